// Copy and read-back on a real FAT32 file system: an image made with mkfs.fat -F 32 and
// loop-mounted. Only where the kernel and our privileges allow it; elsewhere it skips and
// says why.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/FileCopy.h"
#include "tests/TestSupport.h"

namespace {

namespace fs = std::filesystem;

bool KernelKnowsVfat() {
    if (test::ReadFile("/proc/filesystems").find("\tvfat\n") != std::string::npos) return true;
    return test::RunCommand("modprobe -n vfat >/dev/null 2>&1").exitCode == 0;
}

class FatImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (test::RunCommand("command -v mkfs.fat >/dev/null 2>&1").exitCode != 0)
            GTEST_SKIP() << "mkfs.fat is not installed (dosfstools): no FAT32 image test here";
        if (::geteuid() != 0) GTEST_SKIP() << "loop-mounting a FAT32 image needs root: no FAT32 image test here";
        if (!KernelKnowsVfat()) GTEST_SKIP() << "this kernel has no vfat: no FAT32 image test here";
        const std::string image = dir_ / "card.img";
        fs::create_directories(mount_);
        if (test::RunCommand("truncate -s 64M '" + image + "' && mkfs.fat -F 32 -n NAVI '" + image + "' >/dev/null")
                .exitCode != 0)
            GTEST_SKIP() << "mkfs.fat could not make the image";
        if (test::RunCommand("mount -o loop -t vfat '" + image + "' '" + mount_ + "' 2>/dev/null").exitCode != 0)
            GTEST_SKIP() << "the FAT32 image could not be loop-mounted here";
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_) test::RunCommand("umount '" + mount_ + "'");
    }

    test::TempDir dir_{"fatimage"};
    std::string mount_ = dir_ / "mnt";
    bool mounted_ = false;
};

TEST_F(FatImageTest, CopiesAndReadsBackFromTheCard) {
    std::string big(9 << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 2654435761u >> 24);
    test::WriteFile(dir_ / "src/empty.dat", "");
    test::WriteFile(dir_ / "src/big.dat", big);
    fs::create_directories(mount_ + "/MAP/DATA");
    for (const char* name : {"empty.dat", "big.dat"}) {
        SCOPED_TRACE(name);
        const std::string dst = mount_ + "/MAP/DATA/" + name;
        ASSERT_EQ(platform::CopyFileWithProgress(dir_ / ("src/" + std::string(name)), dst, nullptr),
                  platform::CopyOutcome::Copied);
        std::string back;
        ASSERT_TRUE(platform::ReadUncached(dst, [&](const void* data, std::size_t size) {
            back.append(static_cast<const char*>(data), size);
            return true;
        }));
        EXPECT_EQ(back, test::ReadFile(dir_ / ("src/" + std::string(name))));
    }
    EXPECT_TRUE(platform::SyncFolder(mount_ + "/MAP/DATA"));
    EXPECT_TRUE(platform::SyncFolder(mount_));
}

}  // namespace
