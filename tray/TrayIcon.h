#pragma once
#include <libayatana-appindicator/app-indicator.h>

#include <string>

#include "tray/TrayMenu.h"

namespace tray {

// The launcher's icon in the desktop's notification area, with the tip "Norvale" and
// the menu "Open" / "Close". Where the session has a StatusNotifier host it is a
// StatusNotifierItem (those hosts show the menu on a click and send the middle click as
// "Open"); elsewhere it is an XEmbed status icon, where a double click opens and the
// right button shows the menu. The icon "norvale" is looked up in `iconFolder` first, at
// the size the host asks for.
class TrayIcon {
public:
    TrayIcon(const std::string& iconFolder, TrayActions actions);
    ~TrayIcon();  // removes the icon
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    bool IsStatusNotifierItem() const { return indicator_ != nullptr; }

private:
    void ShowStatusNotifierItem(const std::string& iconFolder);
    void ShowStatusIcon(const std::string& iconFolder);
    const TrayMenu& Menu();

    TrayActions actions_;
    TrayMenu menu_;
    AppIndicator* indicator_ = nullptr;
    GtkStatusIcon* statusIcon_ = nullptr;
};

}  // namespace tray
