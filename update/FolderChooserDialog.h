#pragma once
#include <string>
#include <vector>

#include "frame/UI_VW.h"
#include "platform/WindowHost.h"
#include "uikit/KeyboardFocus.h"
#include "uikit/UICC.h"
#include "uikit/UILIST.h"
#include "frame/DialogWindow.h"
#include "uikit/XDC.h"

// The download-folder chooser: a plain dialog in a window of its own that shows one
// folder at a time. Its list holds ".." (the folder above) and the sub-folders; a click
// on a row opens that folder, "확 인" takes the folder shown, Escape or "취 소" cancels.
// Keys: Tab and Shift+Tab walk the list (framed when focused), "확 인" and "취 소"; the
// arrows move the list's selection and Enter on the focused list opens the selected
// folder; elsewhere Enter presses the focused button or "확 인", Space the focused one.
class FolderChooserDialog : public UI_VW, public platform::WindowClient {
public:
    static constexpr int kOkButton = 1;
    static constexpr int kCancelButton = 2;
    static constexpr int kFolderList = 1000;
    static constexpr int kWidth = 520;
    static constexpr int kHeight = 360;
    static constexpr int kCaptionHeight = 28;

    FolderChooserDialog();
    ~FolderChooserDialog() override;

    // Shows the dialog on `start` (or the nearest folder above it that exists) and waits
    // in a nested loop: IDOK with m_chosen set, or IDCANCEL.
    int DoModal(const std::string& start);

    // Shows `folder` and lists its sub-folders.
    void OpenFolder(const std::string& folder);
    const std::string& Folder() const { return m_folder; }
    const std::vector<std::string>& SubFolders() const { return m_subFolders; }
    const XRECT& ListRect() const { return m_list.m_listRect; }
    platform::WindowId WindowId() const { return m_frame.Id(); }

    // UI_VW
    int OnCommand(int id, int code, std::intptr_t param) override;
    // WindowClient
    void OnInput(const platform::InputEvent& event) override;
    void OnPaint() override;
    void OnCloseRequest() override { End(2); }

    std::string m_chosen;

private:
    bool InitDialog();
    void CreateControls();
    void OpenRow(int key);
    void AddKeyStops();
    void OnKey(int key);
    void Paint();
    void End(int result);

    std::string m_folder;
    std::vector<std::string> m_subFolders;
    DialogWindow m_frame;
    UICC m_cc;
    UILIST m_list;
    KeyboardFocus m_keys;
    bool m_done = false;
    int m_rowToOpen = 0;
};

inline constexpr const char* kFolderChooserTitle = "복사할 디렉토리를 선택하세요";

// Asks for a download folder, starting on `current`. True with the chosen folder in
// `chosen`; false when the user cancelled.
bool AskDownloadFolder(const std::string& current, std::string& chosen);

// Makes `folder` the download folder (one trailing "/" removed) and stores it as the
// DOWNLOAD_PATH setting.
void StoreDownloadFolder(const std::string& folder);
