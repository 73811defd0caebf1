#pragma once
#include <functional>
#include <string>

#include "platform/SettingsFormat.h"

namespace platform {

// The settings file that stands in for the registry. Every change is a locked
// read-modify-write: an exclusive lock on a companion lock file, the current file
// read again, the edit applied, the result written to a temporary file, flushed and
// renamed over the old one. A crash or a second process never leaves a half-written
// or mixed file, and a file that cannot be read is never overwritten.
class SettingsStore {
public:
    enum class LoadStatus { Ok, Missing, Unreadable, Malformed };

    explicit SettingsStore(std::string file);

    // $XDG_CONFIG_HOME/Norvale/settings.reg, or the file NORVALE_SETTINGS_FILE names.
    static std::string DefaultFile();

    const std::string& File() const { return file_; }

    // Reads the file under a shared lock. A missing file gives an empty document.
    LoadStatus Load(SettingsDocument& out, std::string* error = nullptr) const;

    // Applies `edit` to the current content and writes it back. Returns false (and
    // leaves the file alone) when the existing file is unreadable or malformed, when
    // `edit` returns false, or when the new file cannot be written.
    bool Update(const std::function<bool(SettingsDocument&)>& edit, std::string* error = nullptr) const;

private:
    std::string file_;
};

const char* ToString(SettingsStore::LoadStatus status);

}  // namespace platform
