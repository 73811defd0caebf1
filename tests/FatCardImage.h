#pragma once
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/TestSupport.h"

// A card with a real FAT32 file system: an image made by mkfs.fat -F 32 and mounted. Where
// the kernel has vfat (and we are root) it is loop-mounted; elsewhere libguestfs mounts it
// (guestmount), its appliance booting a kernel of its own under qemu without KVM
// (force_tcg), some 30 s a mount: a test mounts its card once and shares it.
//
// mtools reads the image as a reader independent of the kernel that wrote it: after a
// sync of the card (an fsync through the mount), or once it is unmounted.
namespace test {

class FatCardImage {
public:
    // The image of `bytes` (sparse) and its mount point below `folder`, not made yet.
    FatCardImage(const std::string& folder, std::uint64_t bytes)
        : image_(folder + "/card.img"), mount_(folder + "/card"), pidFile_(folder + "/guestmount.pid"), bytes_(bytes) {}
    ~FatCardImage() { Unmount(); }
    FatCardImage(const FatCardImage&) = delete;
    FatCardImage& operator=(const FatCardImage&) = delete;

    // Why this machine cannot mount an image; empty when it can.
    static std::string MissingTools() {
        for (const char* tool : {"mkfs.fat", "mcopy"})
            if (!Installed(tool)) return std::string(tool) + " is not installed (dosfstools, mtools)";
        if (LoopMounts()) return {};
        if (!Installed("guestmount") || !Installed("guestunmount"))
            return "this kernel has no vfat and libguestfs is not installed (libguestfs-tools)";
        if (::access("/dev/fuse", R_OK | W_OK) != 0) return "this kernel has no vfat and /dev/fuse cannot be opened";
        if (RunCommand("ls /boot/vmlinuz-* >/dev/null 2>&1").exitCode != 0)
            return "this kernel has no vfat and /boot has no kernel for libguestfs (linux-image-amd64)";
        return {};
    }

    // Makes the file system anew; true when mkfs.fat made it.
    bool Make() const { return RunCommand(MakeCommand()).exitCode == 0; }
    // Mounts the image at MountPoint(); the mount's complaint, empty on success.
    std::string Mount() {
        std::filesystem::create_directories(mount_);
        const CommandResult result = RunCommand(MountCommand() + " 2>&1");
        if (result.exitCode != 0) return "mounting the image failed: " + result.output;
        mounted_ = true;
        return {};
    }
    // Unmounts; with guestmount, waits until it has written everything and ended.
    bool Unmount() {
        if (!mounted_) return true;
        mounted_ = false;
        return RunCommand("sh -c '" + UnmountScript() + "' >/dev/null 2>&1").exitCode == 0;
    }

    const std::string& Image() const { return image_; }
    const std::string& MountPoint() const { return mount_; }

    // A script that formats the mounted card as a card's format command does: unmount,
    // mkfs.fat, mount again. It takes the mount point as its argument and names no other.
    std::string FormatScript() const {
        return "#!/bin/sh\nset -e\n[ \"${1%/}\" = '" + mount_ + "' ]\n" + UnmountScript() + "\n" + MakeCommand() +
               "\n" + MountCommand() + "\n";
    }

    // Copies the image's `folder` ("/NAVI") into `to` with mtools, with the times FAT
    // keeps and the names in their case.
    bool CopyOut(const std::string& folder, const std::string& to) const {
        std::filesystem::create_directories(to);
        return RunCommand(Mtools() + "mcopy -s -m -n -i '" + image_ + "' '::" + folder + "/*' '" + to +
                          "/' >/dev/null 2>&1")
                   .exitCode == 0;
    }

private:
    static bool Installed(const char* tool) {
        return RunCommand(std::string("command -v ") + tool + " >/dev/null 2>&1").exitCode == 0;
    }
    static bool LoopMounts() {
        if (::geteuid() != 0) return false;
        if (ReadFile("/proc/filesystems").find("\tvfat\n") != std::string::npos) return true;
        return RunCommand("modprobe -n vfat >/dev/null 2>&1").exitCode == 0;
    }
    // FAT keeps local times; the appliance's kernel and mtools here both take them as UTC.
    static std::string Mtools() { return "TZ=UTC MTOOLS_SKIP_CHECK=1 "; }
    std::string MakeCommand() const {
        return "rm -f '" + image_ + "' && truncate -s " + std::to_string(bytes_) + " '" + image_ +
               "' && mkfs.fat -F 32 -n NAVI '" + image_ + "' >/dev/null";
    }
    std::string MountCommand() const {
        if (LoopMounts()) return "mount -o loop -t vfat '" + image_ + "' '" + mount_ + "'";
        return "LIBGUESTFS_BACKEND=direct LIBGUESTFS_BACKEND_SETTINGS=force_tcg guestmount --pid-file '" + pidFile_ +
               "' -a '" + image_ + "' -m /dev/sda '" + mount_ + "' && cat '" + pidFile_ + "' > '" + pidFile_ + ".kept'";
    }
    // guestunmount returns before guestmount has shut its appliance down: wait (at most a
    // minute) for the process the mount kept the id of. No single quotes: run by sh -c '...'.
    std::string UnmountScript() const {
        if (LoopMounts()) return "umount \"" + mount_ + "\"";
        return "guestunmount --retry=10 \"" + mount_ + "\" && pid=$(cat \"" + pidFile_ +
               ".kept\") && n=0 && while kill -0 \"$pid\" 2>/dev/null; do "
               "[ $n -lt 600 ] || exit 1; sleep 0.1; n=$((n+1)); done";
    }

    std::string image_, mount_, pidFile_;
    std::uint64_t bytes_;
    bool mounted_ = false;
};

}  // namespace test
