#include "platform/SettingsStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UniqueFd.h"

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

// A settings file is a few hundred bytes; anything near this size is not one.
constexpr off_t kLargestSettingsFile = 1 << 20;

SettingsStore::LoadStatus Unreadable(std::string* error, const std::string& why) {
    if (error) *error = why;
    return SettingsStore::LoadStatus::Unreadable;
}

// Reads the file the path (or the links at it) names. A FIFO or device there is never
// opened for a wait or read without end: the open does not block, the type is checked
// before the first read.
SettingsStore::LoadStatus ReadSettingsText(const std::string& file, std::string& text, std::string* error) {
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;  // no file, or no folder for it
        return missing ? SettingsStore::LoadStatus::Missing : Unreadable(error, std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return Unreadable(error, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return Unreadable(error, "not a regular file");
    if (st.st_size > kLargestSettingsFile) return Unreadable(error, "larger than 1 MiB");
    text.assign(static_cast<size_t>(kLargestSettingsFile) + 1, '\0');
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::read(fd.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Unreadable(error, std::strerror(errno));
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    if (done > static_cast<size_t>(kLargestSettingsFile)) return Unreadable(error, "larger than 1 MiB");
    text.resize(done);
    return SettingsStore::LoadStatus::Ok;
}

SettingsStore::LoadStatus LoadUnlocked(const std::string& file, SettingsDocument& out, std::string* error) {
    out = SettingsDocument{};
    std::string text;
    SettingsStore::LoadStatus status = ReadSettingsText(file, text, error);
    if (status != SettingsStore::LoadStatus::Ok) return status;
    auto doc = ParseSettings(text, error);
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
    // A settings file that is a link stays one: the file it names is replaced.
    const std::optional<std::string> target = FollowLinks(file_);
    if (!target) {
        if (error) *error = "cannot follow the links at " + file_;
        return false;
    }
    RemoveStaleTemporaries(*target);
    if (!WriteFileAtomically(*target, FormatSettings(doc))) {
        if (error) *error = "cannot write " + file_;
        return false;
    }
    return true;
}

}  // namespace platform
