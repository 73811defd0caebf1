#pragma once
#include <string>
#include <vector>

#include "frame/UI_VW.h"
#include "platform/WindowHost.h"
#include "uikit/KeyboardFocus.h"
#include "uikit/UICC.h"
#include "frame/DialogWindow.h"
#include "uikit/XDC.h"

// Message box types and answers (the values callers pass and compare).
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
    // The program's own addition to MB_OK: a second button "재시도" (IDRETRY) beside
    // "확  인", for messages after which the user may try again.
    MB_RETRYBUTTON = 0x4000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDRETRY = 4, IDYES = 6, IDNO = 7 };

// A modal question in a window of its own: the skin's message-box image with a title,
// up to five lines and one or two skin buttons. The plain look (the program's system
// message box, for questions asked before or without the skin) draws the same layout
// without skin images.
class CMessageBoxDlg : public UI_VW, public platform::WindowClient {
public:
    static constexpr int kButtonWidth = 210;
    static constexpr int kButtonHeight = 50;
    static constexpr int kLines = 5;
    static constexpr std::size_t kLineLimit = 255;
    // The plain look's size (and the skinned one's when its image is missing).
    static constexpr int kPlainWidth = 540;
    static constexpr int kPlainHeight = 260;

    explicit CMessageBoxDlg(bool plain = false);
    ~CMessageBoxDlg() override;

    // "++" ends a line before a newline does; five lines at most, 255 characters each.
    void SplitText(const char* text);
    void SetCaption(const char* caption) { m_caption = caption ? caption : ""; }
    // Shows the dialog and waits in a nested loop for the answer (1, 2, 4, 6 or 7).
    // Keys: Enter answers with the focused button, else the first; Space with the
    // focused button; Tab moves the focus; Escape answers 2.
    int DoModal(unsigned type);

    const std::string& Line(int i) const { return m_lines[i]; }
    // The lines as drawn: each wrapped to the box's text width, all above the buttons.
    struct LineLayout {
        std::vector<std::string> lines;
        int fontSize = 20;
        int bandHeight = 28;
    };
    LineLayout DrawnLines();
    int ButtonCount() const { return m_cc.ItemCount(); }
    const UIBTN* Button(int i) const { return m_cc.GetItem(i); }
    platform::WindowId WindowId() const { return m_frame.Id(); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // UI_VW
    int OnCommand(int id, int code, std::intptr_t param) override;
    // WindowClient
    void OnInput(const platform::InputEvent& event) override;
    void OnPaint() override;
    void OnCloseRequest() override {}

private:
    bool InitDialog();
    void CreateButtons();
    void AddButton(int id, const char* label, int x, int y);
    void Paint();
    std::vector<std::string> WrappedLines(int fontSize);
    void End(int result);
    void ClearButtonFlags();

    bool m_plain;
    unsigned m_type = MB_OK;
    std::string m_caption;
    std::string m_lines[kLines];
    int m_width = 0, m_height = 0;
    DialogWindow m_frame;
    UICC m_cc;
    KeyboardFocus m_keys;
    bool m_pressed = false;
    bool m_done = false;
};

// The program's message box: callable from any thread (a worker's call waits for the
// answer given on the UI thread). Returns 1, 2, 4, 6 or 7; 2 when the program is closing.
int SkinMessageBox(const char* text, const char* caption, unsigned type);
// The plain message box (the exit question).
int SystemMessageBox(const char* text, const char* caption, unsigned type);
