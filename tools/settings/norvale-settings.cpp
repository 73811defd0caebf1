// norvale-settings: reads and changes Norvale's settings from the command line, where the
// program reads them: the settings file (locked and written atomically), or on Windows the
// registry under the current user.

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "NorvaleVersion.h"
#include "platform/SettingsStore.h"
#ifdef _WIN32
#include "platform/WideText.h"
#endif

namespace {

// Every command finds or creates only this one key in the settings document and touches nothing
// else; Location also appends it to the Windows registry path.
constexpr const char* kKey = "Software\\Norvale\\Updater\\reserved";

// Goes to stderr when shown for a usage error and to stdout for --help; the closing sentences
// differ by platform so the text names the same place that the path command reports.
void PrintUsage(FILE* out) {
    std::fputs(
        "usage: norvale-settings [--file PATH] COMMAND\n"
        "\n"
        "commands:\n"
        "  list                      every setting with its type and value\n"
        "  get NAME                  print one value\n"
        "  set NAME VALUE            store VALUE as a string\n"
        "  set --dword NAME NUMBER   store NUMBER as a 32-bit value\n"
        "  delete NAME               remove a setting\n"
        "  path                      print the settings file in use\n"
        "  --help, --version         this text, or the version\n"
        "\n"
        "Settings used by Norvale: UPDATE_SERVER_URL (host[:port] of the update server),\n"
        "SSL (\"0\" for http), MODE, DOWNLOAD_PATH, UUID, IS_DW_MAP and IS_DW_SW (numbers).\n"
#ifdef _WIN32
        "They live in the registry under HKEY_CURRENT_USER\\Software\\Norvale\\Updater\\reserved;\n"
        "NORVALE_SETTINGS_FILE or --file names a key under HKEY_CURRENT_USER to keep them\n"
        "below instead.\n",
#else
        "The file is $XDG_CONFIG_HOME/Norvale/settings.reg unless NORVALE_SETTINGS_FILE or\n"
        "--file names another.\n",
#endif
        out);
}

// Where the settings are: the file, or on Windows the registry key.
std::string Location(const platform::SettingsStore& store) {
#ifdef _WIN32
    // An empty File() gives HKEY_CURRENT_USER\Software\Norvale\Updater\reserved; a File() of
    // "Test" puts the key below it, as HKEY_CURRENT_USER\Test\Software\Norvale\Updater\reserved.
    return "HKEY_CURRENT_USER\\" + (store.File().empty() ? "" : store.File() + "\\") + kKey;
#else
    // Elsewhere the location is simply the store's file path.
    return store.File();
#endif
}

// Dword values print as unsigned decimal, so a value stored with set --dword 0x10 reads back as
// 16; any other type prints its text unchanged.
std::string Describe(const platform::SettingValue& value) {
    if (value.type == platform::SettingValue::Type::Dword) return std::to_string(value.number);
    return value.text;
}

// Base 0 lets strtoull take decimal, 0x hex and leading-zero octal, so "0x10" and "16" both give
// 16 and "010" gives 8. Trailing characters, an empty string, a leading '-', an errno from
// strtoull, or a value above 0xFFFFFFFF such as 4294967296 return false and leave out untouched.
bool ParseNumber(const char* text, std::uint32_t& out) {
    // errno is cleared first because strtoull only sets it on overflow and never resets it.
    errno = 0;
    char* end = nullptr;
    unsigned long long n = std::strtoull(text, &end, 0);
    // The '-' test is needed because strtoull accepts a minus sign and wraps the result, so
    // "-4294967295" would otherwise pass the range check as 1.
    if (errno || !end || *end || end == text || text[0] == '-' || n > 0xFFFFFFFFull) return false;
    out = static_cast<std::uint32_t>(n);
    return true;
}

// Returns exit status 1 so that callers can write return Fail(...).
int Fail(const std::string& message) {
    std::fprintf(stderr, "norvale-settings: %s\n", message.c_str());
    return 1;
}

// Returns 0 or Fail's 1; only Unreadable and Malformed count as failure, and every other status is
// accepted with doc as the store left it.
int Load(const platform::SettingsStore& store, platform::SettingsDocument& doc) {
    std::string error;
    auto status = store.Load(doc, &error);
    if (status == platform::SettingsStore::LoadStatus::Unreadable ||
        status == platform::SettingsStore::LoadStatus::Malformed)
        return Fail(Location(store) + " is " + platform::ToString(status) + (error.empty() ? "" : ": " + error));
    return 0;
}

int List(const platform::SettingsStore& store) {
    platform::SettingsDocument doc;
    if (int rc = Load(store, doc)) return rc;
    // When the key is absent nothing is printed and the command still succeeds.
    if (const auto* key = doc.FindKey(kKey)) {
        for (const auto& [name, value] : *key) {
            bool dword = value.type == platform::SettingValue::Type::Dword;
            std::printf("%s (%s) = %s\n", name.c_str(), dword ? "dword" : "string", Describe(value).c_str());
        }
    }
    return 0;
}

int Get(const platform::SettingsStore& store, const std::string& name) {
    platform::SettingsDocument doc;
    if (int rc = Load(store, doc)) return rc;
    const auto* key = doc.FindKey(kKey);
    // A default iterator fills in when the key is absent; the !key test on the next line comes
    // first, so that iterator is never compared or dereferenced.
    auto it = key ? key->find(name) : platform::SettingsKey::const_iterator{};
    if (!key || it == key->end()) return Fail(name + " is not set");
    std::printf("%s\n", Describe(it->second).c_str());
    return 0;
}

// Runs edit inside the store's Update on the key, which CreateKey makes if absent, and hands the
// edit's result back to Update. When the edit returns false, the caller's `what` message is
// reported instead of any store error, which is how deleting an unset name says "is not set".
// found starts true so a failure before the callback runs reports the store error.
int Change(const platform::SettingsStore& store, const std::function<bool(platform::SettingsKey&)>& edit,
           const std::string& what) {
    std::string error;
    bool found = true;
    bool ok = store.Update(
        [&](platform::SettingsDocument& doc) {
            found = edit(doc.CreateKey(kKey));
            return found;
        },
        &error);
    if (!found) return Fail(what);
    if (!ok) return Fail("cannot change " + Location(store) + (error.empty() ? "" : ": " + error));
    return 0;
}

// --file is recognised only as the very first argument and only with a value after it. Exit status
// is 0 on success, 1 when a command fails and 2 for a usage error, including no arguments at all.
int Run(std::vector<std::string> args) {
    std::string file = platform::SettingsStore::DefaultFile();
    if (args.size() >= 2 && args[0] == "--file") {
        file = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (!args.empty() && args[0] == "--version") return PrintNorvaleVersion("norvale-settings");
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        PrintUsage(args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    platform::SettingsStore store(file);
    const std::string& command = args[0];
    if (command == "list" && args.size() == 1) return List(store);
    // A negative printf result on a write error becomes exit status 1.
    if (command == "path" && args.size() == 1) return std::printf("%s\n", Location(store).c_str()) < 0;
    if (command == "get" && args.size() == 2) return Get(store, args[1]);
    if (command == "delete" && args.size() == 2) {
        // erase returns how many entries it removed, so 1 means the name existed.
        return Change(store, [&](platform::SettingsKey& key) { return key.erase(args[1]) == 1; },
                      args[1] + " is not set");
    }
    if (command == "set" && args.size() == 3) {
        return Change(store, [&](platform::SettingsKey& key) {
            // operator[] creates the name or replaces both its value and its type, so set turns an
            // existing dword into a string.
            key[args[1]] = platform::SettingValue::String(args[2]);
            return true;
        }, "");
    }
    if (command == "set" && args.size() == 4 && args[1] == "--dword") {
        std::uint32_t number = 0;
        // The number is checked before Change, so a bad value never reaches the store's Update.
        if (!ParseNumber(args[3].c_str(), number)) return Fail("not a 32-bit number: " + args[3]);
        return Change(store, [&](platform::SettingsKey& key) {
            key[args[2]] = platform::SettingValue::Dword(number);
            return true;
        }, "");
    }
    PrintUsage(stderr);
    return 2;
}

}  // namespace

#ifdef _WIN32
// The arguments as the system gives them (UTF-16), so that values in any script arrive
// whole, whatever the console's code page.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    // Skips argv[0] and converts each wide argument with Narrow before the shared Run.
    for (int i = 1; i < argc; ++i) args.push_back(platform::Narrow(argv[i]));
    return Run(std::move(args));
}
#else
// argv[0] is dropped and the rest become the argument vector.
int main(int argc, char** argv) { return Run({argv + 1, argv + argc}); }
#endif
