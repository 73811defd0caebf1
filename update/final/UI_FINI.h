#pragma once
#include <string>
#include <vector>

#include "frame/DLG_BASE.h"
#include "frame/DriveWatch.h"
#include "uikit/KeyboardFocus.h"
#include "uikit/UICC.h"
#include "uikit/XBMP.h"
#include "update/UpdateOutcome.h"

// The final screen of an update: the outcome (downloaded only, copied to the card, or
// failed), what to do next, the vehicle and the installed versions, and a button that
// opens the system-update guide page in the browser. Closing from here reports the
// outcome to the server.
class UI_FINI : public DLG_BASE {
public:
    enum : int { kGuideButton = 1000, kHomeButton = 1001, kMinimizeButton = 1002, kCloseButton = 1003 };

    UI_FINI();
    ~UI_FINI() override;

    int OnCreate() override;
    void OnDestroy() override;
    void Draw() override;
    int OnCommand(int id, int code, std::intptr_t param) override;
    void OnTick() override;
    int OnMouseDown(int x, int y, unsigned flags) override;
    int OnMouseUp(int x, int y, unsigned flags) override;
    // Tab, Space and Enter (see KeyboardFocus); Enter presses home.
    int OnKeyDown(int key) override;
    // The window manager's close reports the outcome like the close button.
    int OnWindowClose() override;

    // The headline and advice lines of the outcome now.
    const char* Headline() const;
    std::vector<std::string> AdviceLines() const;
    // After a good copy onto a card that was unmounted: that it may be pulled out now.
    const char* RemovalNote() const;
    // What closing reports: result and message.
    int ReportResult() const;
    std::string ReportMessage() const;
    // The outcome the screen tells, as the update handed it over.
    const UpdateOutcome& Outcome() const { return m_outcome; }
    // Takes the outcome of the update that ended; the screen then opens with it.
    void TakeOutcome(const UpdateOutcome& outcome) { m_outcome = outcome; }

    std::string m_modelNameText;
    UICC m_guideCc;
    UICC m_titleCc;
    KeyboardFocus m_keys;
    DriveWatch m_driveWatch;

private:
    void UnloadImages();
    // The exit question, then the outcome's report and the exit.
    void CloseWithReport();

    XBMP m_guideImage;
    XBMP m_titleImages[3];
    UpdateOutcome m_outcome;
};

// Creates the final screen at its first showing, hands it the update's outcome, opens
// and activates it.
void ShowFinalScreen(const UpdateOutcome& outcome);
UI_FINI* GetFinalScreen();

// The guide button sits below the third advice line and the removal note.
inline constexpr int kGuideButtonX = 127, kGuideButtonY = 425;
inline constexpr const char* kGuideCaption = "시스템 업데이트 안내";
inline constexpr const char* kDownloadDoneHeadline = "다운로드가 완료되었습니다.";
inline constexpr const char* kDownloadFailedHeadline = "다운로드에 실패한 파일이 있습니다.";
inline constexpr const char* kUpdateDoneHeadline = "업데이트가 완료되었습니다.";
inline constexpr const char* kUpdateFailedHeadline = "업데이트에 실패하였습니다.";
inline constexpr const char* kFinishedReport = "I'm ok";
// Shown after a good copy when the card was unmounted.
inline constexpr const char* kCardRemovableLine = "SD카드를 이제 안전하게 분리할 수 있습니다.";
