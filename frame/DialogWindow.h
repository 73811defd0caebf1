#pragma once
#include <vector>

#include "platform/WindowHost.h"
#include "uikit/XDC.h"

// The window of a dialog that draws itself (message box, drive dialog, folder chooser)
// and the 24-bit B, G, R surface of its size, rows 4-byte aligned, that it paints on.
// Closing (or destroying) removes the window and detaches the drawing context. UI thread.
class DialogWindow {
public:
    DialogWindow() = default;
    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;
    ~DialogWindow() { Close(); }

    // Opens the window for `client` on the current host; false without a host or window.
    bool Open(const platform::WindowOptions& options, platform::WindowClient* client);
    void Close();

    platform::WindowId Id() const { return m_window; }
    XDC& Dc() { return m_dc; }
    platform::FramePixels Pixels() const { return {m_rows.data(), m_width, m_height}; }

private:
    platform::WindowId m_window = 0;
    int m_width = 0, m_height = 0;
    std::vector<unsigned char> m_pixels;
    std::vector<unsigned char*> m_rows;
    XDC m_dc;
};
