#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "frame/DialogWindow.h"
#include "frame/UI_VW.h"
#include "platform/WindowHost.h"
#include "uikit/UICC.h"

// A window of its own, in the message box's look, that shows the progress of work
// running on a worker: a caption, a title line, a bar, the bytes so far against the
// whole with the percent, and "취  소". Escape, the button and the window's close ask
// the work to stop (CancelRequested); the owner ends the work and closes the panel.
// UI thread only; the worker's progress reaches it through PostToUi.
class ProgressPanel : public UI_VW, public platform::WindowClient {
public:
    static constexpr int kCancelButton = 2;

    ProgressPanel(std::string caption, std::string title);
    ~ProgressPanel() override;

    // Shows the panel; false without a window host or window.
    bool Open();
    // The bytes so far and the whole (0: not known); repaints.
    void SetProgress(std::uint64_t done, std::uint64_t total);
    // Runs the UI loop until `finished` holds; the panel stays responsive meanwhile.
    // False when the loop ended because the program is closing.
    bool RunUntil(const std::function<bool()>& finished);
    bool CancelRequested() const { return m_cancel; }

    // "1.20MB / 6.40MB (18%)", or "1.20MB" while the whole is not known.
    static std::string ProgressText(std::uint64_t done, std::uint64_t total);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    platform::WindowId WindowId() const { return m_frame.Id(); }
    XDC& Dc() { return m_frame.Dc(); }
    void Paint();

    // UI_VW
    int OnCommand(int id, int code, std::intptr_t param) override;
    // WindowClient
    void OnInput(const platform::InputEvent& event) override;
    void OnPaint() override { Paint(); }
    void OnCloseRequest() override { Cancel(); }

private:
    void Cancel();
    void PaintBar();

    std::string m_caption, m_title;
    std::uint64_t m_done = 0, m_total = 0;
    int m_width = 0, m_height = 0;
    bool m_plain = false;
    bool m_cancel = false;
    DialogWindow m_frame;
    UICC m_cc;
};
