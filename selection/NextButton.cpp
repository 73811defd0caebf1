/*
 * Adds the "다 음" button through the shared caption-button helper.
 */
#include "selection/NextButton.h"

#include "frame/CaptionButton.h"

int AddNextButton(UICC& container, XBMP& image, int id, int x, int y) {
    return AddCaptionButton(container, image, id, x, y, kNextCaption);
}
