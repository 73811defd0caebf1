#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/SettingsFormat.h"

namespace np_VX {

// The settings root the program uses; the registry's other roots have no counterpart.
enum class RootKey { CurrentUser };
inline constexpr RootKey HKEY_CURRENT_USER_ROOT = RootKey::CurrentUser;

// One open settings key over the settings store. Results are 1 (done) and 0 (failed).
class CRegistry {
public:
    CRegistry();
    // For tests and the settings tool: a store file other than the user's own.
    explicit CRegistry(std::string storeFile);
    virtual ~CRegistry();
    CRegistry(const CRegistry&) = delete;
    CRegistry& operator=(const CRegistry&) = delete;

    // Opens an existing key; fails when the key or a readable settings file is missing.
    int OpenForRead(RootKey root, const char* subKey);
    // Opens the key, creating it when missing; fails when the settings file exists but
    // cannot be read (it is never overwritten then) or cannot be written.
    int OpenForWrite(RootKey root, const char* subKey);
    // Copies a string value (cut to size - 1 characters), or a 32-bit value as "%u".
    // Any other type leaves the buffer unchanged and fails.
    int ReadString(const char* name, char* buffer, std::size_t size);
    // Sets the output to 0, then reads a 32-bit value.
    int ReadDword(const char* name, std::uint32_t* value);
    int WriteString(const char* name, const char* text);
    void Close();

    bool IsOpen() const { return key_.has_value(); }

private:
    struct OpenKey {
        std::string path;
        bool writable = false;
        platform::SettingsKey values;  // the key's content when it was opened
    };

    const platform::SettingValue* Find(const char* name) const;

    std::string storeFile_;
    std::optional<OpenKey> key_;
};

}  // namespace np_VX
