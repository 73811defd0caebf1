#pragma once
// Windows only: a window icon made from the program's ARGB pixels, destroyed with it.
#include <windows.h>
// WindowHost has a CreateWindow of its own; the system's macro must not rename it.
#undef CreateWindow

namespace platform {

struct WindowIcon;

class Win32Icon {
public:
    explicit Win32Icon(const WindowIcon& icon);
    ~Win32Icon();
    Win32Icon(const Win32Icon&) = delete;
    Win32Icon& operator=(const Win32Icon&) = delete;

    HICON Get() const { return icon_; }

private:
    HICON icon_ = nullptr;
};

}  // namespace platform
