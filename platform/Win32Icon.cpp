/*
 * Builds a Windows icon from a WindowIcon's ARGB pixels. The pixels are copied into a top-down
 * 32-bit DIB section with explicit channel masks, a one-bit mask bitmap is paired with it, and
 * CreateIconIndirect turns the two into the icon. The icon is destroyed with the object.
 */
#include "platform/Win32Icon.h"

#include <cstring>

#include "platform/WindowHost.h"

namespace platform {

Win32Icon::Win32Icon(const WindowIcon& icon) {
    const auto count = static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height);
    // On an empty icon or a size mismatch, icon_ stays null and Get returns null; for example, 16
    // by 16 needs exactly 256 entries.
    if (icon.width <= 0 || icon.height <= 0 || icon.argb.size() != count) return;
    // A 32-bit colour bitmap carries the alpha; the mask is still required, and ignored.
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof(header);
    header.bV5Width = icon.width;
    // A negative height makes the rows run top down, matching argb's top-row-first order.
    header.bV5Height = -icon.height;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP color = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    HBITMAP mask = CreateBitmap(icon.width, icon.height, 1, 1, nullptr);
    if (color && mask && bits) {
        std::memcpy(bits, icon.argb.data(), count * 4);
        ICONINFO info{};
        info.fIcon = TRUE;
        info.hbmColor = color;
        info.hbmMask = mask;
        icon_ = CreateIconIndirect(&info);
    }
    // CreateIconIndirect takes copies of the bitmaps, so both are deleted whether the icon was
    // made or not.
    if (color) DeleteObject(color);
    if (mask) DeleteObject(mask);
}

Win32Icon::~Win32Icon() {
    if (icon_) DestroyIcon(icon_);
}

}  // namespace platform
