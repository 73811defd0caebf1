#pragma once

// A rectangle of the toolkit: right and bottom are exclusive unless said otherwise.
struct XRECT {
    int left;
    int top;
    int right;
    int bottom;
};
