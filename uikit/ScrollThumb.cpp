/*
 * Stateless integer arithmetic for a vertical scroll bar: Percent and Length feed Rect, and
 * TargetRow maps a press on the track back to a row.
 */
#include "uikit/ScrollThumb.h"

#include <algorithm>

namespace ScrollThumb {

int Percent(int lastShown, int visible, int total) {
    // E.g. lastShown 29, visible 10, total 50 gives (29 - 10 + 1) * 100 / 40 = 50.
    return visible < total ? (lastShown - visible + 1) * 100 / (total - visible) : -1;
}

int Length(int trackHeight, int visible, int rows) {
    return std::max(6, static_cast<int>(static_cast<long long>(trackHeight) * visible / rows));
}

XRECT Rect(const XRECT& track, int percent, int length, int width) {
    const int trackHeight = track.bottom - track.top, trackWidth = track.right - track.left;
    const int thumbWidth = width >= 1 ? width : trackWidth / 2;
    XRECT thumb;
    // E.g. track 0 to 200, length 40, percent 50 gives 154 * 50 / 100 + 4 = 81.
    thumb.top = track.top + (trackHeight - length - 6) * std::min(percent, 100) / 100 + 4;
    thumb.left = track.left + (trackWidth - thumbWidth) / 2;
    thumb.right = thumb.left + thumbWidth;
    thumb.bottom = thumb.top + length;
    // Percent 100 there gives bottom 198, pulled back to 196 with top 156.
    if (thumb.bottom > track.bottom - 4) {
        thumb.bottom = track.bottom - 4;
        thumb.top = thumb.bottom - length;
    }
    return thumb;
}

int TargetRow(const XRECT& track, int y, int total) {
    const int height = track.bottom - track.top;
    if (height <= 0) return 0;
    return static_cast<int>(static_cast<double>(y - track.top) / height * total);
}

}  // namespace ScrollThumb
