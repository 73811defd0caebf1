#pragma once

class UICC;
class XBMP;

// A 210 x 50 skin button (skin image 11) with a caption in theme colours 39 to 42,
// centred both ways, added to `container` at (x, y); `image` keeps its picture for the
// screen's lifetime. Returns the button's index in the container.
int AddCaptionButton(UICC& container, XBMP& image, int id, int x, int y, const char* caption);
