#pragma once

class XDC;

// The version and server mode at the top of the screens with a title bar: "ver. %d" in
// white at (195, 8) and the mode in red at (290, 9), both at size 15. A version text
// wider than 95 pixels would run into the mode, so the mode then starts 8 pixels after
// the version's end. Every screen draws the pair through this.
void DrawVersionAndMode(XDC* dc);
