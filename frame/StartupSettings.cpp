#include "frame/StartupSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#include "frame/AppContext.h"
#include "frame/CRegistry.h"
#include "frame/Log.h"
#include "platform/SettingsStore.h"

int g_useSsl = 1;

namespace {

constexpr std::size_t kStringLimit = 259;
constexpr std::size_t kModeLimit = 20;
constexpr std::size_t kDownloadPathLimit = 511;

// Reads a string value into a cleared buffer sized for the value's limit.
bool ReadLimited(np_VX::CRegistry& key, const char* name, std::string& out, std::size_t limit) {
    std::string buffer(limit + 1, '\0');
    if (!key.ReadString(name, buffer.data(), buffer.size())) return false;
    out.assign(buffer.c_str());
    return true;
}

void CopyCut(char* target, std::size_t targetSize, const std::string& text, std::size_t limit) {
    std::size_t n = std::min({text.size(), limit, targetSize - 1});
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

void RemoveOneTrailingSeparator(char* path) {
    std::size_t len = std::strlen(path);
    if (len > 0 && (path[len - 1] == '\\' || path[len - 1] == '/')) path[len - 1] = '\0';
}

// Says in both logs what was found where the settings should be, so a support
// person can tell a missing file from a damaged one.
platform::SettingsStore::LoadStatus LogSettingsFile(const std::string& storeFile) {
    platform::SettingsDocument doc;
    std::string error;
    auto status = platform::SettingsStore(storeFile).Load(doc, &error);
    LOG_BOTH("settings %s : %s %s", storeFile.c_str(), platform::ToString(status), error.c_str());
    return status;
}

// Read again on every retry: a value the user removed or changed back must not stay as
// it was ("1", any other text or none selects https).
void ReadServerKey(AppContext& context, np_VX::CRegistry& key) {
    std::string text;
    context.m_serverUrl = ReadLimited(key, "UPDATE_SERVER_URL", text, kStringLimit) ? text : std::string();
    text.clear();
    ReadLimited(key, "SSL", text, kStringLimit);
    g_useSsl = text == "0" ? 0 : 1;
}

void ReadKey(AppContext& context, np_VX::CRegistry& key) {
    std::string text;
    ReadServerKey(context, key);
    context.m_uuid = ReadLimited(key, "UUID", text, kStringLimit) ? text : kUuidPlaceholder;

    text.clear();
    ReadLimited(key, "MODE", text, kStringLimit);
    CopyCut(context.m_mode, sizeof context.m_mode, text, kModeLimit);

    text.clear();
    ReadLimited(key, "DOWNLOAD_PATH", text, kDownloadPathLimit);
    CopyCut(context.m_downloadPath, sizeof context.m_downloadPath, text, kDownloadPathLimit);
    RemoveOneTrailingSeparator(context.m_downloadPath);
    DebugLog("%s[%d]", context.m_downloadPath, __LINE__);
}

}  // namespace

std::string GenerateClientId() {
    // Straight from the system's random source: machines first started in the same
    // second must not share an identifier.
    std::random_device source;
    std::uniform_int_distribution<int> draw(0, 32767);
    char id[64];
    int a = draw(source), b = draw(source), c = draw(source), d = draw(source);
    std::snprintf(id, sizeof id, "%d-%d-%d-%d", a, b, c, d);
    return id;
}

void ReadServerSettings(AppContext& context, const std::string& storeFile) {
    np_VX::CRegistry key(storeFile);
    if (!key.OpenForRead(np_VX::HKEY_CURRENT_USER_ROOT, kSettingsKey)) {
        // No key (the file was removed or damaged): as at a start without settings.
        context.m_serverUrl.clear();
        g_useSsl = 1;
        return;
    }
    ReadServerKey(context, key);
    key.Close();
}

void ReadStartupSettings(AppContext& context, const std::string& storeFile, const std::string& programFolder) {
    platform::SettingsStore::LoadStatus status = LogSettingsFile(storeFile);
    np_VX::CRegistry key(storeFile);
    if (key.OpenForRead(np_VX::HKEY_CURRENT_USER_ROOT, kSettingsKey)) {
        ReadKey(context, key);
        key.Close();
    } else {
        context.m_uuid = kUuidPlaceholder;
    }

    if (context.m_downloadPath[0] == '\0') {
        std::snprintf(context.m_downloadPath, sizeof context.m_downloadPath, "%s/Download", programFolder.c_str());
        DebugLog("%s[%d]", context.m_downloadPath, __LINE__);
    }

    if (context.m_uuid != kUuidPlaceholder) return;
    if (key.OpenForWrite(np_VX::HKEY_CURRENT_USER_ROOT, kSettingsKey)) {
        std::string id = GenerateClientId();
        key.WriteString("UUID", id.c_str());
        context.m_uuid = id;
        key.Close();
    } else if (status == platform::SettingsStore::LoadStatus::Unreadable ||
               status == platform::SettingsStore::LoadStatus::Malformed) {
        // The damaged file is left for a person to repair; this run still gets an identifier.
        context.m_uuid = GenerateClientId();
        LOG_BOTH("settings not written, identifier kept for this run");
    }
}
