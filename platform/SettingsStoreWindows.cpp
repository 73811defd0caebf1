/*
 * Keeps the settings in the registry behind the same Load and Update interface as the file store.
 * Both methods read the branch into a document with ReadTree, which walks keys recursively. Update
 * runs the caller's edit on a copy, refuses any key outside the branch, and then has WriteChanges
 * compare the two documents so that only values that differ are written and dropped values or keys
 * are deleted. A named mutex per root lets one writer in at a time across processes, while Load
 * takes no lock.
 */
#include "platform/SettingsStore.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/WideText.h"

// On Windows the settings are the registry's: every key of the document is a key under
// HKEY_CURRENT_USER, below the store's root (File(): empty for HKEY_CURRENT_USER itself, or a
// key path under it that tests give to keep apart). Only the program's own branch,
// "Software\Norvale", is read and written; an edit outside it is refused.
namespace platform {
namespace {

// ReadTree is given this as the document path, so every key in a loaded document starts with it.
constexpr const char* kBranch = "Software\\Norvale";
// A value larger than this makes the read fail rather than allocate its size.
constexpr std::size_t kMaxValueBytes = 1 << 20;

// Owns one HKEY and closes it on destruction; out() lets the open and create calls fill it in
// place.
class RegistryKey {
public:
    RegistryKey() = default;
    ~RegistryKey() {
        if (key_) RegCloseKey(key_);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// Example: Join("\Tests\", "A\B") gives "Tests\A\B", and Join("", "A") gives "A".
std::string Join(const std::string& root, const std::string& path) {
    const std::string a = NormalizeKeyPath(root), b = NormalizeKeyPath(path);
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + "\\" + b;
}

bool InBranch(const std::string& path) {
    const std::string_view branch = kBranch;
    // The path must equal the branch or go on with a backslash, so a sibling that only starts with
    // the same letters is refused; the comparison ignores ASCII case, like the registry.
    if (path.size() < branch.size() || (path.size() > branch.size() && path[branch.size()] != '\\')) return false;
    return std::equal(branch.begin(), branch.end(), path.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// Reads the values of one open key; false when a value cannot be read or has a type
// the settings do not know (it is then left alone by every write).
bool ReadValues(HKEY key, SettingsKey& values, std::string* error) {
    for (DWORD index = 0;; ++index) {
        wchar_t name[16384];
        DWORD nameLength = static_cast<DWORD>(std::size(name));
        DWORD type = 0, bytes = 0;
        // The first call passes no buffer and only learns the value's type and size in `bytes`.
        LONG rc = RegEnumValueW(key, index, name, &nameLength, nullptr, &type, nullptr, &bytes);
        if (rc == ERROR_NO_MORE_ITEMS) return true;
        if (rc != ERROR_SUCCESS || bytes > kMaxValueBytes) {
            if (error) *error = "cannot read a value";
            return false;
        }
        // Zero-filled, with one extra wide character beyond the reported size.
        std::vector<BYTE> data(bytes + sizeof(wchar_t));
        // The first call overwrote the length with the name's length, so it is reset before the
        // second call.
        nameLength = static_cast<DWORD>(std::size(name));
        if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data.data(), &bytes) != ERROR_SUCCESS) {
            if (error) *error = "cannot read a value";
            return false;
        }
        const std::string valueName = Narrow(std::wstring_view(name, nameLength));
        // A DWORD is taken only when it is exactly four bytes. Values of any other type are not
        // added to the document, so WriteChanges, which deletes only names found in `before`,
        // never touches them.
        if (type == REG_DWORD && bytes == sizeof(DWORD)) {
            DWORD number = 0;
            std::memcpy(&number, data.data(), sizeof number);
            values[valueName] = SettingValue::Dword(number);
        } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
            // Dividing by the character size drops an odd trailing byte; the trailing NULs are
            // trimmed next.
            std::wstring_view text(reinterpret_cast<const wchar_t*>(data.data()), bytes / sizeof(wchar_t));
            while (!text.empty() && text.back() == L'\0') text.remove_suffix(1);
            values[valueName] = SettingValue::String(Narrow(text));
        }
    }
}

// Reads `path` (below the registry's `full` key) and every key below it into the document.
bool ReadTree(const std::string& full, const std::string& path, SettingsDocument& doc, std::string* error) {
    // `full` is the registry path and `path` the document path; both grow in step with the
    // recursion.
    RegistryKey key;
    LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, Widen(full).c_str(), 0, KEY_READ, key.out());
    // A missing key counts as success with nothing added, so a missing branch gives an empty
    // document.
    if (rc == ERROR_FILE_NOT_FOUND) return true;
    if (rc != ERROR_SUCCESS) {
        if (error) *error = "cannot open HKEY_CURRENT_USER\\" + full;
        return false;
    }
    SettingsKey values;
    if (!ReadValues(key.get(), values, error)) return false;
    // A key without values gets no entry, but its subkeys are still walked.
    if (!values.empty()) doc.CreateKey(path) = std::move(values);
    for (DWORD index = 0;; ++index) {
        // 256 characters hold the registry's longest key name plus its terminator.
        wchar_t name[256];
        DWORD length = static_cast<DWORD>(std::size(name));
        rc = RegEnumKeyExW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) return true;
        if (rc != ERROR_SUCCESS) {
            if (error) *error = "cannot list HKEY_CURRENT_USER\\" + full;
            return false;
        }
        const std::string child = Narrow(std::wstring_view(name, length));
        if (!ReadTree(full + "\\" + child, path + "\\" + child, doc, error)) return false;
    }
}

// Strings are always written as REG_SZ, with the length counting the terminating NUL; an unchanged
// REG_EXPAND_SZ is never rewritten, because equal values are skipped before this call.
bool WriteValue(HKEY key, const std::string& name, const SettingValue& value) {
    const std::wstring wideName = Widen(name);
    if (value.type == SettingValue::Type::Dword) {
        DWORD number = value.number;
        return RegSetValueExW(key, wideName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                              sizeof number) == ERROR_SUCCESS;
    }
    const std::wstring text = Widen(value.text);
    return RegSetValueExW(key, wideName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// Makes the registry hold `after` where it held `before`: changed and new values are
// written, removed values and keys deleted.
bool WriteChanges(const std::string& root, const SettingsDocument& before, const SettingsDocument& after,
                  std::string* error) {
    for (const auto& [path, values] : after.keys) {
        RegistryKey key;
        const std::string full = Join(root, path);
        // Opens the key or creates it, so every key in `after` exists afterwards.
        if (RegCreateKeyExW(HKEY_CURRENT_USER, Widen(full).c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                            key.out(), nullptr) != ERROR_SUCCESS) {
            if (error) *error = "cannot create HKEY_CURRENT_USER\\" + full;
            return false;
        }
        const SettingsKey* old = before.FindKey(path);
        for (const auto& [name, value] : values) {
            if (old) {
                auto it = old->find(name);
                // Equality compares the type as well, so dword 1 and the string "1" differ and the
                // value is written.
                if (it != old->end() && it->second == value) continue;
            }
            if (!WriteValue(key.get(), name, value)) {
                if (error) *error = "cannot write " + name + " in HKEY_CURRENT_USER\\" + full;
                return false;
            }
        }
        // A key new in `after` had nothing to remove.
        if (!old) continue;
        for (const auto& [name, value] : *old)
            if (!values.count(name)) RegDeleteValueW(key.get(), Widen(name).c_str());
    }
    // Keys only in `before` are removed with everything below them, after all writes are done.
    for (const auto& [path, values] : before.keys)
        if (!after.FindKey(path)) RegDeleteTreeW(HKEY_CURRENT_USER, Widen(Join(root, path)).c_str());
    return true;
}

// One writer at a time across processes: a named mutex of the user's session.
class WriterLock {
public:
    // The mutex name is a hash of the normalized root, so stores with the same root share one
    // mutex in the session. The wait gives up after 30 s; an abandoned mutex, left by an owner
    // that exited, still counts as held.
    explicit WriterLock(const std::string& root)
        : mutex_(CreateMutexW(nullptr, FALSE, Widen("Local\\NorvaleSettings." + std::to_string(std::hash<std::string>{}(
                                                                                   NormalizeKeyPath(root)))).c_str())) {
        held_ = mutex_ && WaitForSingleObject(mutex_, 30000) != WAIT_TIMEOUT;
    }
    ~WriterLock() {
        if (held_) ReleaseMutex(mutex_);
        if (mutex_) CloseHandle(mutex_);
    }
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    bool held() const { return held_; }

private:
    HANDLE mutex_;
    bool held_ = false;
};

}  // namespace

SettingsStore::SettingsStore(std::string file) : file_(std::move(file)) {}

// Here the value is a registry root rather than a file: empty means HKEY_CURRENT_USER itself, and
// the environment variable lets a test choose another root.
std::string SettingsStore::DefaultFile() {
    const char* explicitRoot = std::getenv("NORVALE_SETTINGS_FILE");
    if (explicitRoot && *explicitRoot) return explicitRoot;
    return {};
}

SettingsStore::LoadStatus SettingsStore::Load(SettingsDocument& out, std::string* error) const {
    out = SettingsDocument{};
    // The root is added only to the registry path, so document paths are the same whatever the
    // root.
    if (!ReadTree(Join(file_, kBranch), kBranch, out, error)) return LoadStatus::Unreadable;
    // A branch that exists but holds no values also reports Missing. Any read failure is
    // Unreadable; Malformed is never returned here.
    return out.keys.empty() ? LoadStatus::Missing : LoadStatus::Ok;
}

bool SettingsStore::Update(const std::function<bool(SettingsDocument&)>& edit, std::string* error) const {
    WriterLock lock(file_);
    if (!lock.held()) {
        if (error) *error = "cannot lock the settings";
        return false;
    }
    SettingsDocument before;
    if (!ReadTree(Join(file_, kBranch), kBranch, before, error)) return false;
    SettingsDocument after = before;
    if (!edit(after)) return false;
    // Every path is checked before any write, so a refused edit leaves the registry unchanged.
    for (const auto& [path, values] : after.keys) {
        if (!InBranch(path)) {
            if (error) *error = path + " is outside " + kBranch;
            return false;
        }
    }
    return WriteChanges(file_, before, after, error);
}

}  // namespace platform
