/*
 * Creates the title bar's three image buttons in one loop. Each image is given its skin source and
 * cell size and is loaded, then a button of that size is added at its x, with that image as its
 * icon.
 */
#include "frame/TitleBarButtons.h"

#include "uikit/UICC.h"
#include "uikit/XBMP.h"

void AddTitleBarButtons(UICC& bar, XBMP (&images)[3], const int (&ids)[3]) {
    constexpr int kImages[3] = {9, 10, 8}, kLefts[3] = {812, 838, 864};
    constexpr int kWidth = 26, kHeight = 36;
    for (int i = 0; i < 3; ++i) {
        images[i].SetSource(kImages[i], kWidth, kHeight, 0);
        images[i].Load();
        const int index = bar.AddItemAt(ids[i], 0, UI_VISIBLE | UI_ENABLED, kLefts[i], 0, kWidth, kHeight, 0, 15);
        bar.SetItemIcon(index, &images[i], 0, 0, 0, 1, 2, 3, 0);
    }
}
