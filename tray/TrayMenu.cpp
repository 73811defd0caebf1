/*
 * Builds the icon's GTK menu with a bold "Open" item and a "Close" item, each running its action
 * when activated.
 */
#include "tray/TrayMenu.h"

namespace tray {
namespace {

GtkWidget* AddItem(GtkWidget* menu, const char* markup, const std::function<void()>& action) {
    GtkWidget* item = gtk_menu_item_new_with_label("");
    gtk_label_set_markup(GTK_LABEL(gtk_bin_get_child(GTK_BIN(item))), markup);
    // The swapped connect passes the action pointer as the handler's only argument; an empty
    // function is skipped.
    g_signal_connect_swapped(item, "activate", G_CALLBACK(+[](gpointer data) {
                                 const auto* run = static_cast<const std::function<void()>*>(data);
                                 if (*run) (*run)();
                             }),
                             const_cast<std::function<void()>*>(&action));
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    return item;
}

}  // namespace

TrayMenu MakeTrayMenu(const TrayActions& actions) {
    TrayMenu menu;
    menu.menu = gtk_menu_new();
    // The floating reference is sunk, so the menu stays alive without a parent until the caller's
    // unref.
    g_object_ref_sink(menu.menu);
    menu.open = AddItem(menu.menu, "<b>Open</b>", actions.open);
    AddItem(menu.menu, "Close", actions.close);
    gtk_widget_show_all(menu.menu);
    return menu;
}

}  // namespace tray
