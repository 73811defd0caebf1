#pragma once
#include <cstdint>

#include "uikit/XRECT.h"

class UIBTN;
class UILIST;
class XDC;

// The look of the dialogs the program draws itself besides the message box (drive
// choice, folder chooser), in the skinned message box's colours so that every dialog
// looks alike: a dark ground, a darker caption band over an accent line, white text.
// Colours 0xAABBGGRR and one font size.
namespace plain {
inline constexpr std::uint32_t kFace = 0xFF3C3028;         // #28303c
inline constexpr std::uint32_t kCaptionBand = 0xFF29201B;  // #1b2029
inline constexpr std::uint32_t kAccent = 0xFFFFE433;       // #33e4ff
inline constexpr std::uint32_t kText = 0xFFFFFFFF;
inline constexpr std::uint32_t kDarkText = 0xFF342822;  // #222834, on the light and accent faces
inline constexpr std::uint32_t kMuted = 0xFFC3B4AA;     // #aab4c3
inline constexpr std::uint32_t kField = 0xFF2F251F;     // #1f252f, the ground of lists and boxes
inline constexpr std::uint32_t kLine = 0xFF6B584A;      // #4a586b
inline constexpr int kFontSize = 13;
}  // namespace plain

// A push button; the default button has an accent border.
void ApplyPlainButtonLook(UIBTN* button, bool isDefault);
// A list of `rows` rows over `rect` with its scroll parts; it repaints with its window.
void ApplyPlainListLook(UILIST* list, const XRECT& rect, int rows);
// The dialog's ground, caption band with its caption and border.
void PaintDialogFrame(XDC& dc, int width, int height, int captionHeight, const char* caption);
