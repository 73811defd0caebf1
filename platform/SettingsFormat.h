#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// One typed setting: a text or a 32-bit number, as the settings file stores them.
struct SettingValue {
    enum class Type { String, Dword };
    Type type = Type::String;
    std::string text;          // Type::String
    std::uint32_t number = 0;  // Type::Dword

    static SettingValue String(std::string s) { return {Type::String, std::move(s), 0}; }
    static SettingValue Dword(std::uint32_t n) { return {Type::Dword, {}, n}; }
    bool operator==(const SettingValue&) const = default;
};

// Key paths and value names compare without regard to ASCII case, like registry names.
struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

using SettingsKey = std::map<std::string, SettingValue, CaseInsensitiveLess>;

struct SettingsDocument {
    std::map<std::string, SettingsKey, CaseInsensitiveLess> keys;
    bool byteOrderMark = false;  // the file began with a UTF-8 byte-order mark; kept on write

    const SettingsKey* FindKey(std::string_view path) const;
    SettingsKey& CreateKey(std::string_view path);
};

// Key paths are kept without leading or trailing backslashes.
std::string NormalizeKeyPath(std::string_view path);

// The settings file is a small text file a person can read and edit:
//
//   ; Norvale settings
//   [Software\Norvale\Updater\reserved]
//   "UPDATE_SERVER_URL"="127.0.0.1:8443"
//   "IS_DW_MAP"=dword:00000001
//
// Strings are quoted with \\, \", \n, \r and \t escaped; numbers are eight hex digits.
// Lines starting with ';' or '#' and blank lines are ignored. A UTF-8 byte-order mark at
// the start (as Windows editors write one) is accepted and written back.
std::optional<SettingsDocument> ParseSettings(std::string_view text, std::string* error = nullptr);
std::string FormatSettings(const SettingsDocument& doc);

}  // namespace platform
