#pragma once
// Windows only: a 24-bit top-down DIB section selected into a memory DC, the frame
// buffer a window is painted from.
#include <windows.h>
// WindowHost has a CreateWindow of its own; the system's macro must not rename it.
#undef CreateWindow

namespace platform {

struct FramePixels;
struct HostRect;

class Win32DibSection {
public:
    Win32DibSection(int width, int height);
    ~Win32DibSection();
    Win32DibSection(const Win32DibSection&) = delete;
    Win32DibSection& operator=(const Win32DibSection&) = delete;

    bool Valid() const { return bits_ != nullptr; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Copies the rectangle of the pixels in (clipped to both); false when nothing was left.
    bool Store(const FramePixels& pixels, HostRect& rect);
    // Draws the rectangle (window coordinates) onto the device context.
    void Blit(HDC target, int left, int top, int right, int bottom) const;

private:
    int width_ = 0, height_ = 0, stride_ = 0;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    unsigned char* bits_ = nullptr;
};

}  // namespace platform
