#include "platform/MountTableWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>

#include "platform/Files.h"
#include "platform/Volumes.h"

namespace platform {
namespace {

std::string Content(const std::string& file) { return ReadWholeFile(file).value_or(std::string()); }

std::string DefaultFile() {
    std::string simulated = SimulatedVolumesFile();
    return simulated.empty() ? "/proc/self/mountinfo" : simulated;
}

}  // namespace

MountTableWatch::MountTableWatch() : MountTableWatch(DefaultFile()) {}

MountTableWatch::MountTableWatch(std::string file) : file_(std::move(file)) {
    if (file_.compare(0, 6, "/proc/") == 0)
        fd_ = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    else
        WatchFileFolder();  // before the first look, so no change falls between
    snapshot_ = Content(file_);
}

MountTableWatch::~MountTableWatch() {
    for (int fd : {fd_, notify_})
        if (fd >= 0) ::close(fd);
}

bool MountTableWatch::KernelFlaggedChange() {
    pollfd entry{fd_, POLLPRI, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLPRI | POLLERR)) != 0;
}

bool MountTableWatch::Changed() {
    // The kernel's flag (or a pending file event) is cheap to ask; the content decides,
    // since both also rise for changes that leave the table as it was. Without either
    // descriptor only the content can tell.
    if (fd_ >= 0 && !KernelFlaggedChange()) return false;
    if (fd_ < 0 && notify_ >= 0 && !FileEventPending()) return false;
    return ContentChanged();
}

bool MountTableWatch::FileEventPending() {
    pollfd entry{notify_, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN) != 0;
}

void MountTableWatch::WatchFileFolder() {
    // The folder, not the file: a writer may replace the file by renaming another over
    // it. Only finished writes count; a file seen half written would look like a table
    // without volumes.
    std::string folder = std::filesystem::path(file_).parent_path().string();
    notify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notify_ >= 0 && ::inotify_add_watch(notify_, folder.empty() ? "." : folder.c_str(),
                                            IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM) < 0) {
        ::close(notify_);
        notify_ = -1;
    }
}

int MountTableWatch::WakeDescriptor() const { return fd_ >= 0 ? fd_ : notify_; }

short MountTableWatch::WakeEvents() const { return fd_ >= 0 ? POLLPRI | POLLERR : POLLIN; }

void MountTableWatch::DrainFileEvents() {
    if (notify_ < 0) return;
    alignas(inotify_event) char events[4096];
    while (::read(notify_, events, sizeof events) > 0) {
    }
}

bool MountTableWatch::ContentChanged() {
    DrainFileEvents();
    std::string now = Content(file_);
    if (now == snapshot_) return false;
    snapshot_ = std::move(now);
    return true;
}

}  // namespace platform
