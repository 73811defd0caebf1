/*
 * Hands a press or release to the first of a screen's containers that takes it, and repaints the
 * containers involved.
 */
#include "frame/MouseRouting.h"

#include "uikit/UICC.h"

UICC* RoutePress(std::initializer_list<UICC*> containers, int x, int y) {
    for (UICC* container : containers) {
        if (!container->MouseDown(x, y)) continue;
        container->RepaintDirty();
        return container;
    }
    return nullptr;
}

UICC* RouteRelease(std::initializer_list<UICC*> containers, int x, int y) {
    for (UICC* container : containers) {
        // Returned before any repaint, so the taking container is not touched after its click.
        if (container->MouseUp(x, y)) return container;
        container->RepaintDirty();
    }
    return nullptr;
}
