/*
 * Keeps a top-down 24-bit GDI bitmap selected into a memory device context. Store copies a
 * rectangle of frame rows into its bits, and Blit draws the same rectangle onto a target context.
 * Neither acts unless construction produced the bits, and the destructor reselects the context's
 * previous bitmap before deleting both objects.
 */
#include "platform/Win32DibSection.h"

#include <algorithm>
#include <cstring>

#include "platform/WindowHost.h"

namespace platform {

Win32DibSection::Win32DibSection(int width, int height) : width_(width), height_(height) {
    // A size that is not positive leaves no bits, so Store and Blit do nothing. A width of 5 gives
    // 15 bytes per row, which the padding rounds up to 16.
    if (width <= 0 || height <= 0) return;
    // 24-bit rows are padded to 4 bytes, as the program's own frames are.
    stride_ = (width * 3 + 3) & ~3;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    dc_ = CreateCompatibleDC(nullptr);
    if (!bitmap_ || !dc_ || !bits) return;
    previous_ = SelectObject(dc_, bitmap_);
    bits_ = static_cast<unsigned char*>(bits);
    std::memset(bits_, 0, static_cast<std::size_t>(stride_) * height);
}

Win32DibSection::~Win32DibSection() {
    if (dc_ && previous_) SelectObject(dc_, previous_);
    if (dc_) DeleteDC(dc_);
    if (bitmap_) DeleteObject(bitmap_);
}

bool Win32DibSection::Store(const FramePixels& pixels, HostRect& rect) {
    if (!bits_ || !pixels.rows) return false;
    // The rectangle is clipped to both the bitmap and the frame and written back, so the caller
    // learns which part was actually copied.
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min({rect.right, width_, pixels.width});
    rect.bottom = std::min({rect.bottom, height_, pixels.height});
    if (rect.Empty()) return false;
    // GDI may still be drawing from the bits.
    GdiFlush();
    const std::size_t bytes = static_cast<std::size_t>(rect.right - rect.left) * 3;
    for (int y = rect.top; y < rect.bottom; ++y)
        std::memcpy(bits_ + static_cast<std::size_t>(y) * stride_ + rect.left * 3, pixels.rows[y] + rect.left * 3,
                    bytes);
    return true;
}

void Win32DibSection::Blit(HDC target, int left, int top, int right, int bottom) const {
    if (!bits_ || right <= left || bottom <= top) return;
    BitBlt(target, left, top, right - left, bottom - top, dc_, left, top, SRCCOPY);
}

}  // namespace platform
