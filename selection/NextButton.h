#pragma once

class UICC;
class XBMP;

inline constexpr const char* kNextCaption = "다 음";

// The "다 음" button of the model list and selection screens (skin image 11, 210 x 50,
// caption in theme colours 39) added to `container` at (x, y); `image` keeps its picture.
// Returns the button's index in the container.
int AddNextButton(UICC& container, XBMP& image, int id, int x, int y);
