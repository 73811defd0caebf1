#pragma once
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/TestSupport.h"

namespace test {

// A folder on a medium that takes writes into the page cache but fails to store them: an
// ext4 image of 64 MiB, loop-mounted, whose backing file lies on a tmpfs of only 8 MiB. A
// file of more than a few MiB copies without an error and fails when it is written out,
// the way a worn or pulled card fails under the cache. Needs root and loop devices;
// `Reason()` says why it is not there.
class FailingMedium {
public:
    FailingMedium() {
        if (::geteuid() != 0) {
            reason_ = "mounting a loop device needs root";
            return;
        }
        std::filesystem::create_directories(backing_);
        std::filesystem::create_directories(mount_);
        if (RunCommand("mount -t tmpfs -o size=8M tmpfs '" + backing_ + "' 2>/dev/null").exitCode != 0) {
            reason_ = "a tmpfs could not be mounted here";
            return;
        }
        backingMounted_ = true;
        const std::string image = backing_ + "/card.img";
        if (RunCommand("truncate -s 64M '" + image + "' && mkfs.ext4 -q '" + image + "' 2>/dev/null").exitCode != 0) {
            reason_ = "mkfs.ext4 could not make the image";
            return;
        }
        if (RunCommand("mount -o loop '" + image + "' '" + mount_ + "' 2>/dev/null").exitCode != 0) {
            reason_ = "the image could not be loop-mounted here";
            return;
        }
        mounted_ = true;
    }
    ~FailingMedium() {
        if (mounted_) RunCommand("umount '" + mount_ + "'");
        if (backingMounted_) RunCommand("umount '" + backing_ + "'");
    }
    FailingMedium(const FailingMedium&) = delete;
    FailingMedium& operator=(const FailingMedium&) = delete;

    // Empty when the medium is mounted at Path().
    const std::string& Reason() const { return reason_; }
    const std::string& Path() const { return mount_; }

private:
    TempDir dir_{"failing-medium"};
    std::string backing_ = dir_ / "backing";
    std::string mount_ = dir_ / "mnt";
    std::string reason_;
    bool backingMounted_ = false;
    bool mounted_ = false;
};

}  // namespace test
