#include "update/final/UI_FINI.h"

#include <cstdio>

#include "frame/AppContext.h"
#include "frame/CMainWindow.h"
#include "frame/CaptionButton.h"
#include "frame/FrameServices.h"
#include "frame/HeaderTexts.h"
#include "frame/Log.h"
#include "frame/MouseRouting.h"
#include "frame/ProcessFlags.h"
#include "frame/ScanRemovableDrives.h"
#include "frame/StepHeader.h"
#include "frame/TitleBarButtons.h"
#include "frame/Workers.h"
#include "platform/Launch.h"
#include "frame/UI_SPLASH.h"
#include "uikit/Surface.h"
#include "uikit/XDC.h"
#include "update/final/GuidePage.h"

namespace {

UI_FINI* g_finalScreen = nullptr;

constexpr std::uint32_t kHeadlineColor = 0xFF8B0041;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr int kTextLeft = 130, kTextRight = 730;

void DrawIn(XDC* dc, int size, std::uint32_t color, const XRECT& rect, const char* text, unsigned flags) {
    dc->SetFontSize(size);
    dc->SetTextColor(color);
    dc->DrawText(text, -1, rect, flags, 0);
}

// The art of the outcome: the success tick after a good copy to the card, the download
// sign after a download only, the failure sign otherwise.
constexpr int kSuccessArt = 15, kDownloadOnlyArt = 16, kFailedArt = 6;

int ArtSlot(const UpdateOutcome& outcome) {
    if (outcome.CardUpdated()) return kSuccessArt;
    if (!outcome.cardPresent && outcome.failedFiles == 0) return kDownloadOnlyArt;
    return kFailedArt;
}

// The outcome in the one trace line the screen writes when it opens.
std::string OutcomeTraceLine(const UpdateOutcome& outcome) {
    if (outcome.CardUpdated()) return "final screen: card updated";
    if (!outcome.cardPresent && outcome.failedFiles == 0) return "final screen: download only";
    // A card that was not updated with no file counted failed (refused before the copy,
    // or nothing to copy) is a failure too.
    return "final screen: failed " + std::to_string(outcome.failedFiles);
}

}  // namespace

void ShowFinalScreen(const UpdateOutcome& outcome) {
    if (!g_finalScreen) g_finalScreen = new UI_FINI();
    g_finalScreen->TakeOutcome(outcome);
    g_finalScreen->Open(nullptr);
    g_finalScreen->Activate(nullptr);
}

UI_FINI* GetFinalScreen() { return g_finalScreen; }

UI_FINI::UI_FINI() : DLG_BASE(UI_FINI_ID) {}

UI_FINI::~UI_FINI() {
    if (g_finalScreen == this) g_finalScreen = nullptr;
}

int UI_FINI::OnCreate() {
    DLG_BASE::OnCreate();
    AppContext& context = *GetAppContext();
    m_modelNameText = context.m_modelName;
    TraceLog("%s", OutcomeTraceLine(m_outcome).c_str());
    m_guideCc.Setup(this, 1);
    m_titleCc.Setup(this, 2);
    // The focus goes with the release: a clicked button keeps its normal, readable look.
    m_guideCc.SetExclusiveFocus(false);
    m_titleCc.SetExclusiveFocus(false);
    AddCaptionButton(m_guideCc, m_guideImage, kGuideButton, kGuideButtonX, kGuideButtonY, kGuideCaption);
    AddTitleBarButtons(m_titleCc, m_titleImages, {kHomeButton, kMinimizeButton, kCloseButton});
    for (UICC* container : {&m_guideCc, &m_titleCc}) {
        container->SetVisible(true);
        container->EnableAll(true);
    }
    // Tab: the guide button, then the title bar. Enter goes home, ready for the next
    // vehicle's card; closing stays a deliberate choice.
    m_keys.Clear();
    m_keys.AddButtons(&m_guideCc);
    m_keys.AddButtons(&m_titleCc);
    m_keys.SetDefault(&m_titleCc, kHomeButton);
    return 1;
}

void UI_FINI::UnloadImages() {
    m_guideImage.Unload();
    for (XBMP& image : m_titleImages) image.Unload();
}

void UI_FINI::OnDestroy() {
    UnloadImages();
    m_guideCc.DeleteAll();
    m_titleCc.DeleteAll();
}

const char* UI_FINI::Headline() const {
    if (!m_outcome.cardPresent) return m_outcome.failedFiles > 0 ? kDownloadFailedHeadline : kDownloadDoneHeadline;
    return m_outcome.CardUpdated() ? kUpdateDoneHeadline : kUpdateFailedHeadline;
}

std::vector<std::string> UI_FINI::AdviceLines() const {
    const int failed = m_outcome.failedFiles;
    if (!m_outcome.cardPresent && failed > 0) {
        char count[96];
        std::snprintf(count, sizeof count, "%d개의 파일을 받지 못했습니다.", failed);
        return {count, "네트워크 상태를 확인 후", "업데이트를 다시 진행하여 주시기 바랍니다."};
    }
    if (!m_outcome.cardPresent)
        return {"SD카드가 인식되지 않아 PC에 다운로드만 진행되었습니다.", "SD카드에 복사를 원하시면 PC에 SD카드를 인식 후",
                "업데이트를 진행하여 주시기 바랍니다."};
    if (m_outcome.CardUpdated()) return {"SD카드를 차량의 내비게이션에 삽입하여", "시스템 업데이트를 진행해 주십시오."};
    if (failed > 0) {
        char count[96];
        std::snprintf(count, sizeof count, "%d개의 파일을 SD카드에 복사하지 못했습니다.", failed);
        return {count, "SD카드를 확인 후 다시 진행해 주십시오."};
    }
    return {"SD카드를 확인 후 다시 진행해 주십시오."};
}

const char* UI_FINI::RemovalNote() const {
    return m_outcome.CardUpdated() && m_outcome.ejected ? kCardRemovableLine : nullptr;
}

// A failed update reports result 0 and how many files failed; only a finished one says
// "I'm ok".
int UI_FINI::ReportResult() const {
    if (!m_outcome.cardPresent) return m_outcome.failedFiles > 0 ? 0 : 1;
    return m_outcome.CardUpdated() ? 1 : 0;
}

std::string UI_FINI::ReportMessage() const {
    if (ReportResult() == 1) return kFinishedReport;
    const std::string failed = std::to_string(m_outcome.failedFiles);
    if (!m_outcome.cardPresent) return failed + " files failed the download.";
    if (m_outcome.failedFiles > 0) return failed + " files failed the copy to the card.";
    return "The card was not updated.";
}

void UI_FINI::Draw() {
    XDC* dc = GetSurfaceXDC();
    AppContext& context = *GetAppContext();
    XBMP* images = context.m_images;
    images[8].Draw(dc, 0, 0, 0, 0, 0);
    images[17].Draw(dc, 0, 514, 0, 0, 0);
    images[11].Draw(dc, 0, 36, 0, 0, 0);
    DrawStepHeader(dc, UpdateStep::Done);
    // The art follows the outcome, so a failed update never shows the success tick; the
    // text's place follows whether a card was there.
    images[ArtSlot(m_outcome)].Draw(dc, 0, 128, 0, 0, 0);

    const int top = m_outcome.cardPresent ? 288 : 278;
    DrawIn(dc, 20, kHeadlineColor, XRECT{kTextLeft, top, kTextRight, top + 20}, Headline(), 0);
    int lineTop = top + 20 + 30;
    for (const std::string& line : AdviceLines()) {
        DrawIn(dc, 19, kHeadlineColor, XRECT{kTextLeft, lineTop, kTextRight, lineTop + 20}, line.c_str(), 0);
        lineTop += 21;
    }

    // Below the advice lines and above the guide button.
    if (const char* note = RemovalNote()) DrawIn(dc, 19, kHeadlineColor, XRECT{kTextLeft, 395, kTextRight, 415}, note, 0);

    for (UICC* container : {&m_guideCc, &m_titleCc})
        if (container->m_visible) container->PaintAll(dc);

    struct Line {
        const char* label;
        XRECT labelRect;
        const char* value;
        XRECT valueRect;
    } const lines[] = {
        // The vehicle's values end before the versions' labels; the labels are wide enough
        // for "소프트웨어 버전:" and the values follow them.
        {"차종:", {80, 200, 180, 220}, m_modelNameText.c_str(), {140, 200, 425, 220}},
        {"모델명:", {80, 220, 180, 250}, context.m_submodelName, {140, 220, 425, 250}},
        {"지도버전:", {435, 195, 565, 220}, context.m_newMapVersion, {570, 195, 835, 220}},
        {"소프트웨어 버전:", {435, 220, 565, 245}, context.m_newFirmwareVersion, {570, 220, 835, 245}},
    };
    for (const Line& line : lines) {
        DrawIn(dc, 15, kWhite, line.labelRect, line.label, XDC_TEXT_VCENTER);
        DrawIn(dc, 15, kWhite, line.valueRect, line.value, XDC_TEXT_VCENTER);
    }
    DrawVersionAndMode(dc);
}

int UI_FINI::OnCommand(int id, int code, std::intptr_t) {
    if (code != UI_NOTIFY_CLICKED) return 0;
    switch (id) {
        case kGuideButton: {
            const std::string url = GuidePageUrl();
            // A desktop without a browser opener leaves the screen as it is.
            if (!platform::OpenInBrowser(url)) TraceLog("guide page not opened: %s", url.c_str());
            RedrawNow();
            return 1;
        }
        case kHomeButton:
            Close();
            Destroy();  // deletes this object
            ShowFirstScreen();
            RedrawNow();
            return 1;
        case kMinimizeButton:
            if (CMainWindow* window = GetFrameWindow()) window->Host()->Minimize(window->Id());
            return 1;
        case kCloseButton: CloseWithReport(); return 1;
        default: return 0;
    }
}

void UI_FINI::CloseWithReport() {
    if (!ConfirmExitWithReport(ExitRequest{ReportResult(), ReportMessage(), GetAppContext()->m_accessToken}))
        RedrawNow();
}

int UI_FINI::OnWindowClose() {
    TraceLog("UI_GetActive() : %s", "UI_FINI");
    CloseWithReport();
    return 1;
}

int UI_FINI::OnKeyDown(int key) {
    if (m_keys.KeyDown(key)) return 1;  // this screen may be gone now
    return DLG_BASE::OnKeyDown(key);
}

// The drives are listed again only when the volumes change; nothing this screen shows
// follows them, so a tick draws nothing.
void UI_FINI::OnTick() {
    if (m_driveWatch.Changed()) ScanRemovableDrives();
}

int UI_FINI::OnMouseDown(int x, int y, unsigned) {
    return RoutePress({&m_guideCc, &m_titleCc}, x, y) ? 1 : 0;
}

int UI_FINI::OnMouseUp(int x, int y, unsigned) {
    // A click may have closed the program, or this screen with home.
    if (RouteRelease({&m_guideCc, &m_titleCc}, x, y)) return 1;
    RedrawNow();
    return 0;
}
