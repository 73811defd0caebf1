// Norvale_TrayApp on Windows: the icon in the notification area; starts Norvale when the
// user asks for it, or by itself when the card of a supported vehicle is inserted.
//
//   Norvale_TrayApp          ends a running launcher of this user and takes its place
//   Norvale_TrayApp close    ends a running launcher and starts nothing
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/TrayHost.h"
#include "platform/WideText.h"
#include "tray/CardCheck.h"
#include "tray/CommandLine.h"
#include "tray/LauncherInstance.h"
#include "tray/StartNorvale.h"

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(platform::Narrow(argv[i]));
    if (const std::optional<int> done = tray::AnswerWithoutIcon(arguments)) return *done;

    platform::TrayHost host({
        [] { tray::StartNorvale(); },
        [](const std::string& root) {
            if (tray::IsSupportedCard(root)) tray::StartNorvale();
        },
    });
    if (!host.Valid()) {
        std::fprintf(stderr, "Norvale_TrayApp: cannot make the launcher's window\n");
        return 1;
    }
    // The close request comes on the instance's listener thread; Quit hands it to the loop.
    tray::LauncherInstance instance(tray::LauncherInstance::DefaultName(), [&host] { host.Quit(); });
    if (!instance.TakeOver()) {
        std::fprintf(stderr, "Norvale_TrayApp: the running launcher did not give way\n");
        return 1;
    }
    host.Show();
    host.Run();
    return 0;
}
