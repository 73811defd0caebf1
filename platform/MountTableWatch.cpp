#include "platform/MountTableWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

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
    if (file_.compare(0, 6, "/proc/") == 0) fd_ = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    snapshot_ = Content(file_);
}

MountTableWatch::~MountTableWatch() {
    if (fd_ >= 0) ::close(fd_);
}

bool MountTableWatch::KernelFlaggedChange() {
    pollfd entry{fd_, POLLPRI, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLPRI | POLLERR)) != 0;
}

bool MountTableWatch::Changed() {
    // The kernel's flag is cheap to ask; the content decides, since the flag also
    // rises for changes that leave the table as it was.
    if (fd_ >= 0 && !KernelFlaggedChange()) return false;
    std::string now = Content(file_);
    if (now == snapshot_) return false;
    snapshot_ = std::move(now);
    return true;
}

}  // namespace platform
