#include "platform/SettingsStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/Files.h"
#include "platform/Folders.h"

namespace platform {
namespace {

// Holds an flock on "<settings file>.lock" for the lifetime of the object.
class SettingsLock {
public:
    SettingsLock(const std::string& settingsFile, bool exclusive) {
        std::string folder = std::filesystem::path(settingsFile).parent_path().string();
        if (exclusive && !folder.empty()) CreateFolders(folder);
        fd_ = ::open((settingsFile + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) return;
        while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~SettingsLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

SettingsStore::LoadStatus LoadUnlocked(const std::string& file, SettingsDocument& out, std::string* error) {
    out = SettingsDocument{};
    if (!PathExists(file)) return SettingsStore::LoadStatus::Missing;
    auto text = ReadWholeFile(file);
    if (!text) {
        if (error) *error = std::strerror(errno);
        return SettingsStore::LoadStatus::Unreadable;
    }
    auto doc = ParseSettings(*text, error);
    if (!doc) return SettingsStore::LoadStatus::Malformed;
    out = std::move(*doc);
    return SettingsStore::LoadStatus::Ok;
}

}  // namespace

SettingsStore::SettingsStore(std::string file) : file_(std::move(file)) {}

std::string SettingsStore::DefaultFile() {
    const char* explicitFile = std::getenv("NORVALE_SETTINGS_FILE");
    if (explicitFile && *explicitFile) return explicitFile;
    return ConfigFolder() + "/settings.reg";
}

SettingsStore::LoadStatus SettingsStore::Load(SettingsDocument& out, std::string* error) const {
    // Writers replace the file by rename, so a reader never sees a partial file;
    // the shared lock only keeps a read from racing a writer's own re-read.
    SettingsLock lock(file_, false);
    return LoadUnlocked(file_, out, error);
}

bool SettingsStore::Update(const std::function<bool(SettingsDocument&)>& edit, std::string* error) const {
    SettingsLock lock(file_, true);
    if (!lock.held()) {
        if (error) *error = "cannot lock " + file_ + ".lock";
        return false;
    }
    SettingsDocument doc;
    LoadStatus status = LoadUnlocked(file_, doc, error);
    if (status == LoadStatus::Unreadable || status == LoadStatus::Malformed) return false;
    if (!edit(doc)) return false;
    if (!WriteFileAtomically(file_, FormatSettings(doc))) {
        if (error) *error = "cannot write " + file_;
        return false;
    }
    return true;
}

const char* ToString(SettingsStore::LoadStatus status) {
    switch (status) {
        case SettingsStore::LoadStatus::Ok: return "ok";
        case SettingsStore::LoadStatus::Missing: return "missing";
        case SettingsStore::LoadStatus::Unreadable: return "unreadable";
        case SettingsStore::LoadStatus::Malformed: return "malformed";
    }
    return "unknown";
}

}  // namespace platform
