#pragma once
#include <string>

namespace platform {

// Tells when the mount table changed: a card was inserted or pulled, a share mounted.
// Watches the file NORVALE_VOLUMES names when it is set (its content), else the
// process's mount table (the kernel flags a change on it for poll()). On Windows the drive
// letters in use and the serial of each drive's medium stand for the mount table (an empty
// file name), and there is no descriptor to wait on: callers ask at their tick.
class MountTableWatch {
public:
    MountTableWatch();
    // Watches the given file: a /proc mount table or any other file by its content.
    explicit MountTableWatch(std::string file);
    ~MountTableWatch();
    MountTableWatch(const MountTableWatch&) = delete;
    MountTableWatch& operator=(const MountTableWatch&) = delete;

    // True once for each change since the last call (or since construction). Does not block.
    bool Changed();

    // For callers that sleep in an event loop instead of asking on a timer: a descriptor
    // that poll() reports when the table may have changed.
    // The kernel's flag on a /proc table is taken by that poll, so the caller then asks
    // ContentChanged(), not Changed(). -1 when no descriptor can be had.
    int WakeDescriptor() const;
    // The poll() events to wait for on it: POLLPRI and POLLERR on a /proc table (which
    // is always readable), POLLIN on the others.
    short WakeEvents() const;

    // Clears what woke the descriptor and tells whether the table's content differs from
    // the last one seen (the wake also comes for writes that leave it as it was).
    bool ContentChanged();

private:
    bool KernelFlaggedChange();
    bool FileEventPending();
    void WatchFileFolder();
    void DrainFileEvents();

    std::string file_;
    int fd_ = -1;      // open on a /proc mount table only
    int notify_ = -1;  // inotify on the folder of any other file
    std::string snapshot_;
};

}  // namespace platform
