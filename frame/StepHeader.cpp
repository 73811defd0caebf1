/*
 * Draws the header's step title and four step dots, each dot's size and colour chosen by comparing
 * its number with the current step.
 */
#include "frame/StepHeader.h"

#include "uikit/XDC.h"
#include "uikit/XRECT.h"

namespace {

constexpr int kSteps = 4;
constexpr int kDotX = 720, kDotStep = 36, kDotY = 82;
constexpr std::uint32_t kLit = 0xFFFFE433;    // 0xAABBGGRR: the accent cyan #33e4ff
constexpr std::uint32_t kUnlit = 0xFFB09B8E;  // #8e9bb0
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

// A dot is a round rectangle centred at (cx, kDotY), with every corner radius equal to the radius,
// outlined and filled in one colour.
void Dot(XDC* dc, int cx, int radius, std::uint32_t color) {
    dc->SetLine(1, color);
    dc->RoundRect(XRECT{cx - radius, kDotY - radius, cx + radius, kDotY + radius}, 0, radius, radius, radius, radius,
                  color, 0, 0);
}

}  // namespace

const char* StepTitle(UpdateStep step) {
    switch (step) {
        case UpdateStep::Start: return "업데이트 준비";
        case UpdateStep::Vehicle: return "차량 선택";
        case UpdateStep::Update: return "다운로드 및 SD카드 복사";
        case UpdateStep::Done: return "업데이트 결과";
    }
    // A value outside the four steps gets an empty title.
    return "";
}

void DrawStepHeader(XDC* dc, UpdateStep step) {
    const int current = static_cast<int>(step);
    dc->SetFontSize(22);
    dc->SetTextColor(kWhite);
    // Between the accent bar and the dots.
    dc->DrawText(StepTitle(step), -1, XRECT{48, 36, kDotX - 40, 128}, XDC_TEXT_VCENTER, 0);
    for (int i = 1; i <= kSteps; ++i) {
        // The dots sit 36 pixels apart from x 720. For Vehicle (2) they are at 720, 756, 792 and
        // 828; the first two are lit, the second has radius 8 and the others radius 5.
        const int cx = kDotX + (i - 1) * kDotStep;
        Dot(dc, cx, i == current ? 8 : 5, i <= current ? kLit : kUnlit);
    }
}
