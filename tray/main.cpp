// Norvale_TrayApp: sits in the notification area and starts Norvale when the user asks
// for it, or by itself when the card of a supported vehicle is inserted.
//
//   Norvale_TrayApp          ends a running launcher of this user and takes its place
//   Norvale_TrayApp close    ends a running launcher and starts nothing
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/Folders.h"
#include "tray/CardWatch.h"
#include "tray/CommandLine.h"
#include "tray/LauncherInstance.h"
#include "tray/StartNorvale.h"
#include "tray/TrayIcon.h"

namespace {

// Ends the loop from any thread (the socket's listener asks from its own).
void QuitSoon() {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        +[](gpointer) -> gboolean {
            gtk_main_quit();
            return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
}

gboolean OnMountTableWake(gint, GIOCondition, gpointer data) {
    auto* cards = static_cast<tray::CardWatch*>(data);
    if (!cards->SupportedCardsArrived().empty()) tray::StartNorvale();
    return G_SOURCE_CONTINUE;
}

// GTK without its OpenGL probe: opening the display would otherwise load the GL driver
// (with a software renderer, over 40 MB) to choose visuals the launcher never draws
// with. The variable is not passed on to the programs the launcher starts.
bool OpenDisplayWithoutGl(int& argc, char**& argv) {
    const bool userChoice = std::getenv("GDK_GL") != nullptr;
    if (!userChoice) setenv("GDK_GL", "disable", 1);
    const bool opened = gtk_init_check(&argc, &argv);
    if (!userChoice) unsetenv("GDK_GL");
    return opened;
}

gboolean OnStopSignal(gpointer) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> done = tray::AnswerWithoutIcon({argv + 1, argv + argc})) return *done;
    if (!OpenDisplayWithoutGl(argc, argv)) {
        std::fprintf(stderr, "Norvale_TrayApp: no desktop to show the icon on (DISPLAY)\n");
        return 1;
    }
    tray::LauncherInstance instance(tray::LauncherInstance::DefaultName(), QuitSoon);
    if (!instance.TakeOver()) {
        std::fprintf(stderr, "Norvale_TrayApp: the running launcher did not give way\n");
        return 1;
    }

    tray::CardWatch cards;
    const int wake = cards.WakeDescriptor();
    // GLib's conditions are poll()'s events.
    if (wake >= 0) g_unix_fd_add(wake, static_cast<GIOCondition>(cards.WakeEvents()), OnMountTableWake, &cards);
    g_unix_signal_add(SIGTERM, OnStopSignal, nullptr);
    g_unix_signal_add(SIGINT, OnStopSignal, nullptr);

    {
        tray::TrayIcon icon(platform::ExecutableFolder() + "/icons", {[] { tray::StartNorvale(); }, [] { gtk_main_quit(); }});
        gtk_main();
    }
    return 0;
}
