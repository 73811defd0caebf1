#pragma once

class UICC;
class XBMP;

// The title bar's three buttons, home, minimise and close (skin images 9, 10 and 8 in
// cells of 26 x 36 at x 812, 838 and 864), added to `bar` with the screen's identifiers
// in that order; `images` keeps their pictures for the screen's lifetime.
void AddTitleBarButtons(UICC& bar, XBMP (&images)[3], const int (&ids)[3]);
