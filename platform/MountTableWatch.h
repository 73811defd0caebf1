#pragma once
#include <string>

namespace platform {

// Tells when the mount table changed: a card was inserted or pulled, a share mounted.
// Watches the file NORVALE_VOLUMES names when it is set (its content), else the
// process's mount table (the kernel flags a change on it for poll()).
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

private:
    bool KernelFlaggedChange();

    std::string file_;
    int fd_ = -1;  // open on a /proc mount table only
    std::string snapshot_;
};

}  // namespace platform
