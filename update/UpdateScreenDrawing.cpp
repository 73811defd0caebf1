/*
 * Draws the update screen's progress area. A green bar covers the whole list, with a status line
 * and byte and file totals. A yellow bar covers the current file, with its bytes and name.
 * DrawUpdateProgress chooses the figures by state: copy counters while copying, the download's
 * counters otherwise, and full figures once the copy has ended. Percents over 100 are logged and
 * drawn as 100. The bars' grey background is left out once the last worker event was
 * kEventAllHandled.
 */
#include "update/UpdateScreenDrawing.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "frame/Log.h"
#include "uikit/XDC.h"
#include "uikit/XRECT.h"
#include "update/DownloadProgress.h"
#include "update/ProgressText.h"
#include "update/UpdateState.h"

namespace {

// The status reaches to the bar's right end: the 18-pixel font does not fit 160 pixels.
constexpr XRECT kStatusRect{271, 358, 591, 388};
// The totals area overlaps the lower half of the total bar; the bytes are drawn on its left and
// the file count on its right.
constexpr XRECT kTotalsRect{111, 397, 591, 447};
constexpr XRECT kTotalBar{111, 387, 591, 407};
constexpr XRECT kCurrentBar{111, 458, 591, 478};
constexpr XRECT kCurrentTextRect{111, 478, 591, 498};
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kGreenFill = 0xFF42F8BD;
constexpr std::uint32_t kYellowFill = 0xFFFFE433;
// Corner radius of both bars, and also the narrowest fill drawn, so a short fill keeps its rounded
// ends.
constexpr int kRadius = 18;

// Rounds down, and gives 0 for an empty whole. For example, 512 of 2048 bytes gives 25. A part
// larger than the whole gives more than 100.
int Percent(std::uint64_t part, std::uint64_t whole) {
    return whole != 0 ? static_cast<int>(part * 100 / whole) : 0;
}

// Sets the font size and colour on each call, so no draw depends on the style left by the previous
// one.
void Text(XDC* dc, int size, std::uint32_t color, const XRECT& rect, const std::string& text, unsigned flags) {
    dc->SetFontSize(size);
    dc->SetTextColor(color);
    dc->DrawText(text.c_str(), -1, rect, flags, 0);
}

// One bar: the grey rounded background (left out once every file was handled), then the
// fill of `percent`, at least one corner's width once it has begun.
void DrawBar(XDC* dc, const XRECT& bar, int percent, std::uint32_t color, bool background, bool atLeastOnePixel) {
    if (background) {
        dc->SetLine(1, 0xFF6C6C6C);
        dc->SetGradient(1, 1, 0, 0xFFFFFFFF, 0xFFC7C7C7, 0, 255);
        dc->SetGradientRange(bar.top, bar.bottom);
        dc->RoundRect(bar, 0, kRadius, kRadius, kRadius, kRadius, 0xFFC7C7C7, 0, 1);
    }
    // Fill width in proportion to the bar: both bars are 480 pixels wide, so 37 percent gives
    // 37*480/100 = 177 pixels.
    int width = percent * (bar.right - bar.left) / 100;
    // Keeps a fill that has begun from vanishing on a bar too narrow for one percent to reach a
    // pixel; only the current-file bar asks for this.
    if (atLeastOnePixel && percent > 0 && width < 1) width = 1;
    // At 0 percent only the background is drawn.
    if (width < 1) return;
    XRECT fill = bar;
    // A fill narrower than the corners is widened to kRadius: 2 percent gives 9 pixels and is
    // drawn 18 wide.
    fill.right = bar.left + std::max(width, kRadius);
    dc->SetLine(1, 0x6C000000);
    dc->SetGradient(1, 1, 0, color, color, 0, 255);
    dc->SetGradientRange(fill.top, fill.bottom);
    dc->RoundRect(fill, 0, kRadius, kRadius, kRadius, kRadius, color, 0, 1);
}

// DownloadPercent can exceed 100 as counted. Such values are logged with the caller's name and
// drawn as a full bar. Values of 100 or less pass unchanged.
int Capped(int percent, const char* what) {
    if (percent <= 100) return percent;
    LOG_BOTH("  %s Percent Error: %d ", what, percent);
    return 100;
}

// Builds the status text from the state. The ready text depends on whether a card is present.
// States without a case of their own, such as download start and resume, show the download
// percent.
std::string StatusText(const UpdateProgressView& view, int percent) {
    char text[96];
    switch (view.state) {
        case CURRENT_STATE_READY: return view.cardPresent ? "업데이트를 시작해주세요." : "다운로드를 시작해주세요.";
        case CURRENT_STATE_DOWNLOAD_END: std::snprintf(text, sizeof text, "다운로드 완료. %d%%", percent); return text;
        case CURRENT_STATE_FORMAT_START: return "포맷 시작";
        case CURRENT_STATE_FORMAT_END: return "포맷 종료";
        case CURRENT_STATE_COPY_END: return "SD 카드 복사 완료";
        case CURRENT_STATE_DOWNLOAD_PAUSE:
            std::snprintf(text, sizeof text, "다운로드 일시중지... %d%%", percent);
            return text;
        default: std::snprintf(text, sizeof text, "다운로드 중... %d%%", percent); return text;
    }
}

// Both strings go into the same area, the bytes left-aligned and the file count right-aligned.
void DrawTotals(XDC* dc, const std::string& bytes, const std::string& count) {
    Text(dc, 15, kWhite, kTotalsRect, bytes, XDC_TEXT_VCENTER);
    Text(dc, 15, kWhite, kTotalsRect, count, XDC_TEXT_VCENTER | XDC_TEXT_RIGHT);
}

void DrawProgressTotal(XDC* dc, const UpdateProgressView& view, int percent) {
    const DownloadProgress& p = *view.download;
    DrawBar(dc, kTotalBar, Capped(percent, "DrawProgress_total"), kGreenFill, view.lastWorkerEvent != kEventAllHandled,
            false);
    Text(dc, 18, kGreenFill, kStatusRect, StatusText(view, percent), XDC_TEXT_VCENTER);
    char count[48];
    // Once the copy has ended, the totals show the list as complete: n/n files and total/total
    // bytes.
    if (view.state == CURRENT_STATE_COPY_END) {
        std::snprintf(count, sizeof count, "%d/%d", p.fileCount, p.fileCount);
        DrawTotals(dc, "용량 : " + FormatSize(p.totalBytes) + "/" + FormatSize(p.totalBytes), count);
        return;
    }
    // Files done are this run's finished files plus the list's completeCount; the bytes line ends
    // with the download speed text.
    std::snprintf(count, sizeof count, "%d/%d", p.doneFiles + p.completeCount, p.fileCount);
    DrawTotals(dc, "전체 : " + FormatSize(p.BytesDone()) + "/" + FormatSize(p.totalBytes) + "  " + p.speedText, count);
}

void DrawProgressCopy(XDC* dc, const UpdateProgressView& view, int percent) {
    const DownloadProgress& p = *view.download;
    char status[64], count[48];
    if (view.verifyPercent >= 0) {
        // The read-back has its own progress on the same bar.
        percent = view.verifyPercent;
        std::snprintf(status, sizeof status, "SD 카드 검증 중... %d%%", percent);
    } else {
        std::snprintf(status, sizeof status, "SD 카드 복사 중... %d%%", percent);
    }
    DrawBar(dc, kTotalBar, Capped(percent, "DrawProgress_current"), kGreenFill, view.lastWorkerEvent != kEventAllHandled,
            false);
    Text(dc, 18, 0xFF00FF00, kStatusRect, status, XDC_TEXT_VCENTER);
    // The count is of files copied so far, against the list's file count.
    std::snprintf(count, sizeof count, "%d/%d", view.copiedCount, p.fileCount);
    DrawTotals(dc, "전체 : " + FormatSize(view.copyTotalBytes) + "/" + FormatSize(p.totalBytes), count);
}

void DrawCurrentFile(XDC* dc, const UpdateProgressView& view, int percent, std::uint64_t bytes, std::uint64_t size) {
    DrawBar(dc, kCurrentBar, Capped(percent, "DrawProgress_current"), kYellowFill,
            view.lastWorkerEvent != kEventAllHandled, true);
    char text[128];
    // The copy states show the file's figures without the "현재 : " prefix the download uses.
    if (view.state == CURRENT_STATE_COPY_START || view.state == CURRENT_STATE_COPY_END) {
        std::snprintf(text, sizeof text, "%s/%s (%d%%)", FormatSize(bytes).c_str(), FormatSize(size).c_str(), percent);
    } else {
        std::snprintf(text, sizeof text, "현재 : %s/%s (%d%%)", FormatSize(bytes).c_str(), FormatSize(size).c_str(),
                      percent);
    }
    Text(dc, 15, kWhite, kCurrentTextRect, text, XDC_TEXT_VCENTER);
    // The file name is drawn right-aligned in the same area, and only when one is known.
    if (!view.download->curFileName.empty())
        Text(dc, 15, kWhite, kCurrentTextRect, view.download->curFileName, XDC_TEXT_VCENTER | XDC_TEXT_RIGHT);
}

}  // namespace

int DownloadPercent(const DownloadProgress& progress) { return Percent(progress.BytesDone(), progress.totalBytes); }

void DrawUpdateProgress(XDC* dc, const UpdateProgressView& view) {
    const DownloadProgress& p = *view.download;
    // While copying, the total bar is the copied bytes over the list's total bytes, and the
    // current bar is the copy's current file bytes over its size.
    if (view.state == CURRENT_STATE_COPY_START) {
        DrawProgressCopy(dc, view, Percent(view.copyTotalBytes, p.totalBytes));
        DrawCurrentFile(dc, view, Percent(view.copyCurBytes, view.copyCurSize), view.copyCurBytes, view.copyCurSize);
        return;
    }
    DrawProgressTotal(dc, view, DownloadPercent(p));
    // After the copy, the current bar shows the last file's size as fully written at 100 percent.
    if (view.state == CURRENT_STATE_COPY_END) {
        DrawCurrentFile(dc, view, 100, view.copyCurSize, view.copyCurSize);
        return;
    }
    // During the download, the current bar follows the file the download progress reports as
    // current.
    const DownloadProgress::FileFigures file = p.CurrentFile();
    DrawCurrentFile(dc, view, Percent(file.bytes, file.size), file.bytes, file.size);
}
