/*
 * Paints a page-like screen's background strips from the shared image array, top to bottom,
 * drawing the step header's text and dots over the header image before the content strip;
 * contentSlot picks the screen's own image.
 */
#include "frame/ScreenBackground.h"

#include "frame/AppContext.h"
#include "uikit/XBMP.h"

void DrawScreenBackground(XDC* dc, int contentSlot, UpdateStep step) {
    XBMP* images = GetAppContext()->m_images;
    images[8].Draw(dc, 0, 0, 0, 0, 0);
    images[9].Draw(dc, 0, 36, 0, 0, 0);
    DrawStepHeader(dc, step);
    images[contentSlot].Draw(dc, 0, 128, 0, 0, 0);
    images[17].Draw(dc, 0, 514, 0, 0, 0);
}
