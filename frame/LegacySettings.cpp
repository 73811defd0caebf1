#include "frame/LegacySettings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "frame/AppContext.h"
#include "frame/CopyText.h"
#include "frame/ProfileFile.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/UniqueFile.h"
#include "uikit/MAPPED_FILE.h"
#include "uikit/Paths.h"

namespace {

constexpr const char* kLoadError = "Load Error";
constexpr std::size_t kProfileValueLimit = 1023;

// The old file's values are in code page 949; a value that is not, but is valid
// UTF-8 already, is taken as it is; anything else counts as missing.
std::string ToProgramCodePage(const std::string& value, bool utf8File) {
    if (!utf8File) {
        if (auto converted = platform::ConvertCodePage(value, "CP949", platform::kProgramCodePage)) return *converted;
    }
    if (auto same = platform::ConvertCodePage(value, "UTF-8", platform::kProgramCodePage)) return *same;
    return {};
}

// Copies one value of the old file into its field, cut to fit; a missing key, or one
// that says "Load Error", leaves the field empty.
template <std::size_t N>
void ImportValue(const std::string& text, bool utf8File, const char* key, char (&field)[N]) {
    std::optional<std::string> value = GetProfileValue(text, "config", key);
    if (value) value->resize(std::min(value->size(), kProfileValueLimit));
    if (!value || *value == kLoadError) {
        field[0] = '\0';
        return;
    }
    CopyText(field, ToProgramCodePage(*value, utf8File));
}

int ImportConfigIni(const std::string& configPath) {
    std::optional<std::string> text = platform::ReadWholeFile(configPath);
    if (!text) return 0;
    const bool utf8File = text->compare(0, 3, "\xEF\xBB\xBF") == 0;
    if (utf8File) text->erase(0, 3);
    LegacySettingsBlock& block = GetAppContext()->m_legacySettings;
    ImportValue(*text, utf8File, "UserName", block.userName);
    ImportValue(*text, utf8File, "Download", block.download);
    ImportValue(*text, utf8File, "Device", block.device);
    ImportValue(*text, utf8File, "Size", block.size);
    block.version = GetAppContext()->m_version;
    platform::RemoveFile(configPath);
    return 1;
}

bool CreateZeroFile(const std::string& path) {
    platform::UniqueFile file = platform::OpenFile(path.c_str(), "ab");
    if (!file) return false;
    std::vector<char> zeros(kLegacyFileSize, 0);
    bool ok = std::fwrite(zeros.data(), 1, zeros.size(), file.get()) == zeros.size();
    return std::fclose(file.release()) == 0 && ok;
}

}  // namespace

int SaveLegacySettings() {
    const std::string settingsPath = SavePath("\\ui_setting.cfg");
    const std::string configPath = ProgramPath("\\config\\config.ini");
    const bool exists = platform::PathExists(settingsPath);
    if (!exists && platform::PathExists(configPath)) return ImportConfigIni(configPath);
    if (!exists && !CreateZeroFile(settingsPath)) return 0;

    AppContext& context = *GetAppContext();
    LegacySettingsBlock& block = context.m_legacySettings;
    CopyText(block.naviPath, context.m_naviPath);

    MAPPED_FILE file;
    if (!file.Open(settingsPath.c_str(), "w")) return 0;
    const std::int32_t length = sizeof(LegacySettingsBlock);
    // A file shorter than both makes the write fail ("overflow write").
    if (file.Write(&length, sizeof length, 1) <= 0) return 0;
    if (file.Write(&block, sizeof block, 1) <= 0) return 0;
    file.Close();
    return 1;
}
