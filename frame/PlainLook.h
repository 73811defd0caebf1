#pragma once
#include <cstdint>

#include "uikit/XRECT.h"

class UIBTN;
class UILIST;

// The plain look of the system dialogs the program draws itself (drive choice, folder
// chooser): colours 0xAABBGGRR and one font size.
namespace plain {
inline constexpr std::uint32_t kFace = 0xFFF0F0F0;
inline constexpr std::uint32_t kWhite = 0xFFFFFFFF;
inline constexpr std::uint32_t kBlack = 0xFF000000;
inline constexpr std::uint32_t kGrey = 0xFF6D6D6D;
inline constexpr std::uint32_t kLine = 0xFFDCDCDC;
inline constexpr std::uint32_t kButtonBorder = 0xFFADADAD;
inline constexpr std::uint32_t kHighlight = 0xFFD77800;
inline constexpr int kFontSize = 13;
}  // namespace plain

// A push button; the default button has a highlighted border.
void ApplyPlainButtonLook(UIBTN* button, bool isDefault);
// A list of `rows` rows over `rect` with its scroll parts; it repaints with its window.
void ApplyPlainListLook(UILIST* list, const XRECT& rect, int rows);
