#include "platform/Folders.h"

#include <windows.h>
#include <shlobj.h>

#include <cctype>
#include <cstdlib>

#include "platform/Files.h"
#include "platform/WideText.h"

namespace platform {
namespace {

// A known folder of the current user, or nothing when the system has none.
std::string KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::string folder;
    if (SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path) == S_OK) folder = Narrow(path);
    CoTaskMemFree(path);
    return folder;
}

bool IsAbsolute(const char* path) {
    return path && ((std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
                     (path[2] == '\\' || path[2] == '/')) ||
                    (path[0] == '\\' && path[1] == '\\'));
}

// The per-user folder: the XDG variable when it names an absolute path (tests and
// portable runs set it, as on Linux), else the user's local application data.
std::string UserFolder(const char* variable) {
    const char* value = std::getenv(variable);
    if (IsAbsolute(value)) return std::string(value) + "/Norvale";
    const std::string local = KnownFolder(FOLDERID_LocalAppData);
    return (local.empty() ? std::string(".") : local) + "\\Norvale";
}

}  // namespace

std::string ExecutableFolder() {
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return ".";
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? "." : Narrow(path.substr(0, slash));
}

std::string UserDataFolder() {
    std::string folder = UserFolder("XDG_DATA_HOME");
    CreateFolders(folder);
    return folder;
}

std::string ConfigFolder() { return UserFolder("XDG_CONFIG_HOME"); }

}  // namespace platform
