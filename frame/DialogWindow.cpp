/*
 * Creates a dialog's host window with a 24-bit pixel buffer and row table for the drawing context;
 * closing removes them and asks the active screen to repaint.
 */
#include "frame/DialogWindow.h"

#include <cstddef>

#include "frame/UI_VW.h"

bool DialogWindow::Open(const platform::WindowOptions& options, platform::WindowClient* client) {
    // Reopening closes any previous window first, so one object holds at most one window.
    Close();
    platform::WindowHost* host = platform::WindowHost::Current();
    if (!host) return false;
    m_window = host->CreateWindow(options, client);
    if (m_window == 0) return false;
    m_width = options.width;
    m_height = options.height;
    // Rows round 3 bytes per pixel up to a multiple of 4: a width of 10 gives 30 bytes, stored in
    // 32.
    const std::size_t stride = (static_cast<std::size_t>(m_width) * 3 + 3) & ~std::size_t{3};
    m_pixels.assign(stride * static_cast<std::size_t>(m_height), 0);
    m_rows.resize(static_cast<std::size_t>(m_height));
    for (int y = 0; y < m_height; ++y) m_rows[static_cast<std::size_t>(y)] = m_pixels.data() + y * stride;
    m_dc.AttachSurface(m_pixels.data(), m_rows.data(), m_width, m_height);
    return true;
}

void DialogWindow::Close() {
    // The context is detached even when no window was open.
    m_dc.Detach();
    if (m_window == 0) return;
    if (platform::WindowHost* host = platform::WindowHost::Current()) host->DestroyWindow(m_window);
    m_window = 0;
    // The main window's screen shows again where the dialog was: the next tick paints it.
    if (UI_VW* active = UI_GetActive()) active->Invalidate();
}
