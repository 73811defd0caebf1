/*
 * Shows the launcher's icon as an app indicator when a StatusNotifierWatcher owns its bus name,
 * and as a GTK status icon otherwise. Both share one menu built by MakeTrayMenu, whose items call
 * the stored actions. The destructor hides whichever icon exists, then releases the menu.
 */
#include "tray/TrayIcon.h"

#include <gio/gio.h>

namespace tray {
namespace {

constexpr const char* kIconName = "norvale";
constexpr const char* kTip = "Norvale";

// True when a StatusNotifierWatcher owns its name on the session bus. Without a session
// bus there is none.
bool StatusNotifierHostRuns() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    // The call is synchronous and waits at most 2000 ms; a timeout or an error leaves owned FALSE,
    // which selects the status icon.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000,
        nullptr, &error);
    // g_bus_get_sync hands back a reference the caller owns, released here.
    g_object_unref(bus);
    gboolean owned = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    g_clear_error(&error);
    return owned;
}

void Run(const std::function<void()>& action) {
    if (action) action();
}

}  // namespace

TrayIcon::TrayIcon(const std::string& iconFolder, TrayActions actions) : actions_(std::move(actions)) {
    if (StatusNotifierHostRuns())
        ShowStatusNotifierItem(iconFolder);
    else
        ShowStatusIcon(iconFolder);
}

TrayIcon::~TrayIcon() {
    if (indicator_) {
        // Setting the status to passive hides the item before the indicator is released.
        app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
        g_object_unref(indicator_);
    }
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (statusIcon_) {
        gtk_status_icon_set_visible(statusIcon_, FALSE);
        g_object_unref(statusIcon_);
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (menu_.menu) {
        // Destroying the menu detaches it, and the unref drops the reference that MakeTrayMenu
        // sank.
        gtk_widget_destroy(menu_.menu);
        g_object_unref(menu_.menu);
    }
}

const TrayMenu& TrayIcon::Menu() {
    // an XEmbed icon needs it only at the first right click
    if (!menu_.menu) menu_ = MakeTrayMenu(actions_);
    return menu_;
}

void TrayIcon::ShowStatusNotifierItem(const std::string& iconFolder) {
    indicator_ = app_indicator_new_with_path("Norvale_TrayApp", kIconName, APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                             iconFolder.c_str());
    app_indicator_set_title(indicator_, kTip);
    app_indicator_set_menu(indicator_, GTK_MENU(Menu().menu));
    app_indicator_set_secondary_activate_target(indicator_, Menu().open);
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
}

void TrayIcon::ShowStatusIcon(const std::string& iconFolder) {
    // The folder is prepended, so the icon in iconFolder wins over a themed icon of the same name.
    gtk_icon_theme_prepend_search_path(gtk_icon_theme_get_default(), iconFolder.c_str());
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    statusIcon_ = gtk_status_icon_new_from_icon_name(kIconName);
    gtk_status_icon_set_name(statusIcon_, "Norvale_TrayApp");
    gtk_status_icon_set_title(statusIcon_, kTip);
    gtk_status_icon_set_tooltip_text(statusIcon_, kTip);
    G_GNUC_END_IGNORE_DEPRECATIONS
    // A double click with the left button opens; a single click does nothing.
    g_signal_connect(statusIcon_, "button-press-event",
                     G_CALLBACK(+[](GtkStatusIcon*, GdkEventButton* event, gpointer data) -> gboolean {
                         // Returning FALSE for other presses lets GTK go on handling them, so the
                         // right button still reaches popup-menu.
                         if (event->type != GDK_2BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
                         Run(static_cast<TrayIcon*>(data)->actions_.open);
                         return TRUE;
                     }),
                     this);
    g_signal_connect(statusIcon_, "popup-menu", G_CALLBACK(+[](GtkStatusIcon*, guint, guint, gpointer data) {
                         // The menu is placed at the pointer; no triggering event is passed.
                         gtk_menu_popup_at_pointer(GTK_MENU(static_cast<TrayIcon*>(data)->Menu().menu), nullptr);
                     }),
                     this);
}

}  // namespace tray
