/*
 * Opens one settings key from the settings store file and serves reads from a copy of the key's
 * values taken when it was opened. OpenForRead loads the document and copies an existing key.
 * OpenForWrite creates the key inside an update of the store and copies it. WriteString writes
 * through to the file first, then to the copy. Every open closes the previously open key first,
 * and the root argument is not used.
 */
#include "frame/CRegistry.h"

#include <cstdio>
#include <cstring>

#include "platform/SettingsStore.h"

namespace np_VX {

CRegistry::CRegistry() : CRegistry(platform::SettingsStore::DefaultFile()) {}

CRegistry::CRegistry(std::string storeFile) : storeFile_(std::move(storeFile)) {}

CRegistry::~CRegistry() { Close(); }

// Any load status other than Ok fails, as does a missing key; the root is ignored.
int CRegistry::OpenForRead(RootKey, const char* subKey) {
    Close();
    if (!subKey) return 0;
    platform::SettingsDocument doc;
    if (platform::SettingsStore(storeFile_).Load(doc) != platform::SettingsStore::LoadStatus::Ok) return 0;
    const platform::SettingsKey* values = doc.FindKey(subKey);
    if (!values) return 0;
    // The path is kept normalized for later writes; values changed in the file after this point
    // are not seen.
    key_ = OpenKey{platform::NormalizeKeyPath(subKey), false, *values};
    return 1;
}

int CRegistry::OpenForWrite(RootKey, const char* subKey) {
    Close();
    if (!subKey) return 0;
    std::string path = platform::NormalizeKeyPath(subKey);
    platform::SettingsKey values;
    bool ok = platform::SettingsStore(storeFile_).Update([&](platform::SettingsDocument& doc) {
        values = doc.CreateKey(path);
        return true;
    });
    if (!ok) return 0;
    key_ = OpenKey{path, true, std::move(values)};
    return 1;
}

const platform::SettingValue* CRegistry::Find(const char* name) const {
    if (!key_ || !name) return nullptr;
    auto it = key_->values.find(name);
    return it == key_->values.end() ? nullptr : &it->second;
}

int CRegistry::ReadString(const char* name, char* buffer, std::size_t size) {
    const platform::SettingValue* value = Find(name);
    if (!value || !buffer || size == 0) return 0;
    // A 32-bit value is written in decimal and cut by snprintf: 42 with size 3 gives "42", with
    // size 2 gives "4".
    if (value->type == platform::SettingValue::Type::Dword) {
        std::snprintf(buffer, size, "%u", value->number);
        return 1;
    }
    // Any value that is not a Dword copies its text, cut to size - 1 characters.
    std::snprintf(buffer, size, "%s", value->text.c_str());
    return 1;
}

int CRegistry::ReadDword(const char* name, std::uint32_t* out) {
    if (!out) return 0;
    *out = 0;
    const platform::SettingValue* value = Find(name);
    if (!value || value->type != platform::SettingValue::Type::Dword) return 0;
    *out = value->number;
    return 1;
}

int CRegistry::WriteString(const char* name, const char* text) {
    // Writing needs a key opened with OpenForWrite and a non-empty name.
    if (!key_ || !key_->writable || !name || !*name || !text) return 0;
    const std::string& path = key_->path;
    bool ok = platform::SettingsStore(storeFile_).Update([&](platform::SettingsDocument& doc) {
        doc.CreateKey(path)[name] = platform::SettingValue::String(text);
        return true;
    });
    // The copy changes only after the store update succeeds, so later reads match the file.
    if (ok) key_->values[name] = platform::SettingValue::String(text);
    return ok ? 1 : 0;
}

void CRegistry::Close() { key_.reset(); }

}  // namespace np_VX
