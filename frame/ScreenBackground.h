#pragma once

class XDC;

#include "frame/StepHeader.h"

// The four strips of a page-like screen from the shared images: title bar (slot 8) at
// y 0, header (9) at 36 with the step's title and dots, the screen's own content image
// at 128 and the bottom (17) at 514.
void DrawScreenBackground(XDC* dc, int contentSlot, UpdateStep step);
