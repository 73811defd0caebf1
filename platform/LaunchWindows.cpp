#include "platform/Launch.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/CommandLine.h"
#include "platform/UniqueHandle.h"
#include "platform/WideText.h"

namespace platform {

bool LaunchDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::vector<std::wstring> args;
    for (const std::string& arg : argv) args.push_back(Widen(arg));
    std::wstring line = JoinCommandLine(args);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // A bare name is searched as CreateProcessW searches the command line's first word.
    const bool bareName = args[0].find_first_of(L"\\/:") == std::wstring::npos;
    if (!CreateProcessW(bareName ? nullptr : args[0].c_str(), line.data(), nullptr, nullptr, FALSE,
                        CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &process))
        return false;
    UniqueHandle processHandle(process.hProcess);
    UniqueHandle thread(process.hThread);
    return true;
}

// Only web addresses are handed to the shell: anything else (a path, a program) would be
// opened or run by it.
bool OpenInBrowser(const std::string& url) {
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", Widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace platform
