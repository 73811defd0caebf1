#pragma once
#include "uikit/XRECT.h"

// The scroll bar's thumb arithmetic, in one place: where the thumb stands for the rows
// shown, how long it is, where it is drawn on the track, and which row a press on the
// track aims at.
namespace ScrollThumb {

// The thumb's position, 0 (first rows) to 100 (last rows), from the last row shown;
// -1 when every row fits and no thumb is drawn.
int Percent(int lastShown, int visible, int total);

// Track height x visible / rows, at least 6 pixels.
int Length(int trackHeight, int visible, int rows);

// The thumb on `track`: `width` wide (0: half the track) and centred, `length` tall,
// 4 pixels inside the track's ends.
XRECT Rect(const XRECT& track, int percent, int length, int width);

// The row a press at `y` on the track aims at: the track stands for all `total` rows.
int TargetRow(const XRECT& track, int y, int total);

}  // namespace ScrollThumb
