#include "frame/CaptionButton.h"

#include "frame/Theme.h"
#include "uikit/UICC.h"
#include "uikit/XBMP.h"

int AddCaptionButton(UICC& container, XBMP& image, int id, int x, int y, const char* caption) {
    constexpr int kImage = 11, kWidth = 210, kHeight = 50;
    constexpr unsigned kCaptionTextFlags = 0x25;  // centred both ways, one line
    image.SetSource(kImage, kWidth, kHeight, 0);
    image.Load();
    const int index = container.AddItemAt(id, 0, UI_VISIBLE | UI_ENABLED, x, y, kWidth, kHeight, 0, 15);
    // The art's four faces: normal, focused (light, for the dark label of that state),
    // pressed and disabled.
    container.SetItemIcon(index, &image, 0, 0, 0, 1, 2, 3, 0);
    container.SetItemText(index, caption, &g_theme[39], kCaptionTextFlags, 0, 4);
    return index;
}
