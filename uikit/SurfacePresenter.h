#pragma once

// The rows of the screen surface as a presenter sees them: `height` rows of `width`
// B, G, R pixels, rows[0] the top row.
struct SurfacePixels {
    unsigned char* const* rows;
    int width;
    int height;
};

// Whatever shows the surface: a window host, or the headless presenter of tests and
// demos. All calls come from the user-interface thread.
class SurfacePresenter {
public:
    virtual ~SurfacePresenter() = default;
    // A paint starts and ends (BeginDraw, EndDraw).
    virtual void BeginFrame() {}
    virtual void EndFrame() {}
    // Copies the rectangle (right and bottom exclusive, already inside the surface)
    // to the screen.
    virtual void Present(const SurfacePixels& surface, int left, int top, int right, int bottom) = 0;
    // Asks for a paint of the rectangle (null: everything) soon, or at once.
    virtual void Invalidate(const int* /*rect: left, top, right, bottom*/) {}
    virtual void Update() {}
};
