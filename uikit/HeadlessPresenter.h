#pragma once
#include <string>
#include <vector>

#include "uikit/SurfacePresenter.h"
#include "uikit/XRECT.h"

// A presenter without a window: keeps what was presented in a frame of its own, counts
// presents and invalidations, and writes the frame as PNG on request.
class HeadlessPresenter : public SurfacePresenter {
public:
    void Present(const SurfacePixels& surface, int left, int top, int right, int bottom) override;
    void Invalidate(const int* rect) override;

    // The presented frame (B, G, R, top row first, no padding).
    const std::vector<unsigned char>& Frame() const { return frame_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<XRECT>& Presented() const { return presented_; }
    int Invalidations() const { return invalidations_; }
    bool WritePng(const std::string& path) const;

private:
    std::vector<unsigned char> frame_;
    int width_ = 0;
    int height_ = 0;
    std::vector<XRECT> presented_;
    int invalidations_ = 0;
};
