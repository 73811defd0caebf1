/*
 * Owns the one screen surface: a zero-filled, bottom-up 24-bit pixel buffer, its top-first row
 * table and the XDC drawn through it, all in a function-local static. BeginDraw attaches the XDC
 * and EndDraw detaches it, each bracketed by the presenter's frame calls. PresentRect and
 * InvalidateSurface forward to the presenter set by SetSurfaceWindow and do nothing without one.
 */
#include "uikit/Surface.h"

#include <algorithm>
#include <new>
#include <vector>

#include "uikit/XDC.h"

namespace {

struct ScreenSurface {
    SurfacePresenter* presenter = nullptr;
    const std::atomic<bool>* quitting = nullptr;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> memory;
    std::vector<unsigned char*> rows;
    bool drawing = false;
    XDC dc;
};

ScreenSurface& Surface() {
    static ScreenSurface surface;
    return surface;
}

}  // namespace

void SetSurfaceWindow(SurfacePresenter* presenter) { Surface().presenter = presenter; }
SurfacePresenter* GetSurfaceWindow() { return Surface().presenter; }
void SetSurfaceQuitFlag(const std::atomic<bool>* quitting) { Surface().quitting = quitting; }

bool CreateSurface(int width, int height) {
    ScreenSurface& s = Surface();
    // The old surface is dropped first, so any failure leaves an empty surface of size 0.
    s.rows.clear();
    s.memory.clear();
    s.width = s.height = 0;
    if (width <= 0 || height <= 0) return false;
    // Rows are padded to a multiple of 4 bytes; e.g. width 5 needs 15 bytes, and (15 + 3) & ~3
    // gives 16.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    try {
        s.memory.assign(stride * static_cast<std::size_t>(height), 0);
        s.rows.resize(static_cast<std::size_t>(height));
    } catch (const std::bad_alloc&) {
        s.memory.clear();
        s.rows.clear();
        return false;
    }
    // Bottom-up in memory: the top row is the last one.
    for (int k = 0; k < height; ++k)
        s.rows[static_cast<std::size_t>(k)] = s.memory.data() + static_cast<std::size_t>(height - 1 - k) * stride;
    s.width = width;
    s.height = height;
    return true;
}

void DestroySurface() {
    ScreenSurface& s = Surface();
    // Detaching first keeps the XDC from pointing into freed memory.
    if (s.drawing) EndDraw();
    s.rows = {};
    s.memory = {};
    s.width = s.height = 0;
}

bool BeginDraw() {
    ScreenSurface& s = Surface();
    if (s.presenter) s.presenter->BeginFrame();
    // With no surface the XDC gets null pointers and a 0 by 0 size, and BeginDraw still returns
    // true.
    s.dc.AttachSurface(s.memory.empty() ? nullptr : s.memory.data(), s.rows.empty() ? nullptr : s.rows.data(), s.width,
                       s.height);
    s.drawing = true;
    return true;
}

void EndDraw() {
    ScreenSurface& s = Surface();
    s.dc.Detach();
    s.drawing = false;
    if (s.presenter) s.presenter->EndFrame();
}

void PresentRect(const XRECT& rect) {
    ScreenSurface& s = Surface();
    if (!s.presenter || s.rows.empty()) return;
    const int left = std::max(rect.left, 0), top = std::max(rect.top, 0);
    // The rectangle's right and bottom edges are inclusive, hence the + 1 before clipping to the
    // surface.
    const int right = std::min(rect.right + 1, s.width), bottom = std::min(rect.bottom + 1, s.height);
    if (left >= right || top >= bottom) return;
    s.presenter->Present(GetSurfacePixels(), left, top, right, bottom);
}

// Passing width and height as the edges still works, because the + 1 is clipped away.
void PresentAll() { PresentRect(XRECT{0, 0, Surface().width, Surface().height}); }

void InvalidateSurface(const XRECT* rect) {
    ScreenSurface& s = Surface();
    // Nothing is invalidated once the quit flag reads true.
    if (!s.presenter || (s.quitting && s.quitting->load())) return;
    if (!rect) {
        s.presenter->Invalidate(nullptr);
        return;
    }
    const int r[4] = {rect->left, rect->top, rect->right, rect->bottom};
    s.presenter->Invalidate(r);
}

void UpdateSurfaceWindow() {
    if (Surface().presenter) Surface().presenter->Update();
}

XDC* GetSurfaceXDC() { return &Surface().dc; }
int GetSurfaceWidth() { return Surface().width; }
int GetSurfaceHeight() { return Surface().height; }

SurfacePixels GetSurfacePixels() {
    ScreenSurface& s = Surface();
    // The row pointer stays valid only until CreateSurface or DestroySurface replaces the rows.
    return SurfacePixels{s.rows.empty() ? nullptr : s.rows.data(), s.width, s.height};
}
