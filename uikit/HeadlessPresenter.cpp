/*
 * Stands in for a window: each present copies a rectangle of the surface into the presenter's own
 * BGR frame and records it, invalidations are only counted, and WritePng saves the collected
 * frame.
 */
#include "uikit/HeadlessPresenter.h"

#include <cstring>

#include "uikit/PngWriter.h"

// A change of surface size discards the frame and starts again from black.
void HeadlessPresenter::Present(const SurfacePixels& surface, int left, int top, int right, int bottom) {
    if (surface.width != width_ || surface.height != height_) {
        width_ = surface.width;
        height_ = surface.height;
        frame_.assign(static_cast<std::size_t>(width_) * height_ * 3, 0);
    }
    // Copies rows top to bottom-1 and columns left to right-1, at 3 bytes per pixel.
    for (int y = top; y < bottom; ++y)
        std::memcpy(&frame_[(static_cast<std::size_t>(y) * width_ + left) * 3], surface.rows[y] + left * 3,
                    static_cast<std::size_t>(right - left) * 3);
    presented_.push_back(XRECT{left, top, right, bottom});
}

void HeadlessPresenter::Invalidate(const int*) { ++invalidations_; }

bool HeadlessPresenter::WritePng(const std::string& path) const {
    if (frame_.empty()) return false;
    std::vector<unsigned char*> rows(static_cast<std::size_t>(height_));
    // SurfacePixels holds non-const row pointers, so the frame's const data is cast to build one.
    auto* base = const_cast<unsigned char*>(frame_.data());
    for (int y = 0; y < height_; ++y) rows[static_cast<std::size_t>(y)] = base + static_cast<std::size_t>(y) * width_ * 3;
    return WriteSurfacePng(SurfacePixels{rows.data(), width_, height_}, path);
}
