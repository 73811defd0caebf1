#pragma once
#include <gtk/gtk.h>

#include <functional>

namespace tray {

// What the icon's menu and its activation do.
struct TrayActions {
    std::function<void()> open;   // "Open", and a double click (activation) on the icon
    std::function<void()> close;  // "Close": the launcher ends and the icon goes
};

// The icon's menu: "Open" (the default, shown in bold) and "Close". The menu keeps a
// pointer to the actions, which must outlive it. Owned by the caller (g_object_ref_sink'ed).
struct TrayMenu {
    GtkWidget* menu = nullptr;
    GtkWidget* open = nullptr;  // the "Open" item
};
TrayMenu MakeTrayMenu(const TrayActions& actions);

}  // namespace tray
