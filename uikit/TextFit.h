#pragma once
#include <string>
#include <vector>

class XDC;

// Fitting texts into their rectangles: the one way every screen and dialog does it.
//
// `FitText` keeps a text that fits as it is; a wider one is cut at a character
// boundary (never inside a UTF-8 sequence) and ends in "…", and the full text goes to
// the log once per run, so nothing a user needs is lost silently. `XDC::DrawText` does
// this by itself for every one-line text wider than its rectangle; screens call
// `FitText` only when they want the fitted text itself.
//
// `WrapText` breaks a text into lines no wider than the width, after a space where
// there is one, else between two characters; a single character wider than the width
// gets a line of its own.
//
// Both measure with the context's current font size.
std::string FitText(XDC& dc, const std::string& text, int width);
std::vector<std::string> WrapText(XDC& dc, const std::string& text, int width);

// Where the full texts of cut ones are logged; without a hook they are dropped.
using TextFitLogHook = void (*)(const char* line);
void SetTextFitLogHook(TextFitLogHook hook);

// The byte length of the UTF-8 character that starts at `text[at]` (1 for a stray byte).
std::size_t Utf8CharLength(const std::string& text, std::size_t at);
