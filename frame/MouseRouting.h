#pragma once
#include <initializer_list>

class UICC;

// A screen's presses and releases go to its widget containers in the screen's order;
// each container hit-tests its own items' rectangles, so a screen only names its
// containers. UI thread only.

// Offers the press to each container in turn. The first with an item under (x, y) takes
// it and repaints what the press changed; that container is returned, or null.
UICC* RoutePress(std::initializer_list<UICC*> containers, int x, int y);

// Offers the release to each container in turn. The container that turns it into a
// click is returned at once and nothing more is touched: the click may have closed the
// screen or the program. A container that does not take it repaints what its press had
// changed. Null when no container took it.
UICC* RouteRelease(std::initializer_list<UICC*> containers, int x, int y);
