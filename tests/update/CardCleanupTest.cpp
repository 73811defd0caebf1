/*
 * Tests the card clean-up code against real folders in a temporary directory. OldCard builds a
 * card holding old update data, a read-only folder, links that point outside, and a folder beside
 * the card. GetPathSize and DeleteTree are tested one path at a time. RunSdDelete is tested as a
 * whole: it must delete only when the list fits, and inotify shows that it removes the version
 * files first.
 */
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/TestSupport.h"
#include "update/CardCleanup.h"

// Sizing and deleting a card's old update data in real folders.
namespace {

namespace fs = std::filesystem;

// A card with old update data: folders with a read-only folder and file in them, the
// application package as a single file, a link that points off the card, and a folder
// beside the card that must never be touched.
struct OldCard {
    // The list names DATA, NAVI, the link zr2_6, an absent KAVUPLUS, the package file and, last, a
    // folder outside the card.
    OldCard() {
        card = dir / "card";
        outside = dir / "outside";
        test::WriteFile(card + "/NAVI/VX/a.dat", std::string(1000, 'a'));
        test::WriteFile(card + "/NAVI/ro/b.dat", std::string(200, 'b'));
        test::WriteFile(card + "/DATA/c.dat", std::string(30, 'c'));
        test::WriteFile(card + "/QRTZ_Navi.apk", std::string(4, 'q'));
        test::WriteFile(card + "/keep.txt", "mine");
        test::WriteFile(outside + "/big.dat", std::string(5000, 'x'));
        fs::create_symlink(outside, card + "/NAVI/link");
        fs::create_symlink(outside, card + "/zr2_6");
        ::chmod((card + "/NAVI/ro/b.dat").c_str(), 0444);
        ::chmod((card + "/NAVI/ro").c_str(), 0555);
        root = card + "/";
        for (const char* name : {"DATA", "NAVI", "zr2_6", "KAVUPLUS", "QRTZ_Navi.apk"}) paths.push_back(root + name);
        paths.push_back(outside);  // not below the card: left alone
    }
    // Restores write permission so the temporary folder can be removed afterwards.
    ~OldCard() { ::chmod((card + "/NAVI/ro").c_str(), 0755); }
    SdDeleteParams Params(std::uint64_t listBytes, std::optional<std::uint64_t> freeBytes) const {
        SdDeleteParams p;
        p.root = root;
        p.paths = paths;
        p.listBytes = listBytes;
        p.freeBytes = freeBytes;
        // 1 << 20 gives a total of 1 MiB.
        p.totalBytes = 1 << 20;
        return p;
    }
    bool Untouched() const {
        return fs::exists(card + "/NAVI/VX/a.dat") && fs::exists(card + "/DATA/c.dat") && fs::exists(card + "/QRTZ_Navi.apk");
    }

    test::TempDir dir{"norvale-cleanup"};
    std::string card, outside, root;
    std::vector<std::string> paths;
};

}  // namespace

// The total starts at 7 to show that sizes are added to it, not stored. NAVI is 1000 + 200 = 1200,
// while the link and ../outside add nothing.
TEST(CardCleanupTest, SizesCountFilesBelowTheCardOnly) {
    OldCard c;
    const struct {
        const char* relative;
        std::uint64_t size;
    } cases[] = {{"NAVI", 1200}, {"DATA", 30}, {"QRTZ_Navi.apk", 4}, {"zr2_6", 0}, {"missing", 0}, {"../outside", 0}};
    for (const auto& k : cases) {
        std::uint64_t total = 7;
        GetPathSize(c.root, k.relative, total);
        EXPECT_EQ(total, 7 + k.size) << k.relative;
    }
}

TEST(CardCleanupTest, DeleteTreeRemovesReadOnlyDataAndLinksButNotTheirTargets) {
    OldCard c;
    EXPECT_EQ(DeleteTree(c.root, "NAVI", 1), 0);
    EXPECT_FALSE(fs::exists(c.card + "/NAVI"));
    EXPECT_EQ(DeleteTree(c.root, "QRTZ_Navi.apk", 1), -1);
    EXPECT_FALSE(fs::exists(c.card + "/QRTZ_Navi.apk"));
    EXPECT_EQ(DeleteTree(c.root, "zr2_6", 1), -1);
    EXPECT_FALSE(fs::exists(fs::symlink_status(c.card + "/zr2_6")));
    EXPECT_EQ(DeleteTree(c.root, "DATA", 0), 0);
    EXPECT_TRUE(fs::is_directory(c.card + "/DATA"));
    EXPECT_TRUE(fs::is_empty(c.card + "/DATA"));
    // Deleting through the links left their target untouched.
    EXPECT_EQ(test::ReadFile(c.outside + "/big.dat").size(), 5000u);
}

TEST(CardCleanupTest, TheDeleteWorkerDeletesOnlyWhenTheListThenFits) {
    const struct {
        const char* name;
        std::uint64_t listBytes;
        std::optional<std::uint64_t> freeBytes;
        int result;
    } cases[] = {
        {"fits with the old data gone (equal counts)", 1000 + 1234, 1000, kSdDeleted},
        {"too big even then", 1000 + 1235, 1000, kSdTooSmall},
        {"free space unreadable", 10, std::nullopt, kSdSpaceUnreadable},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        OldCard c;
        EXPECT_EQ(RunSdDelete(c.Params(k.listBytes, k.freeBytes)), k.result);
        // The old data stays only when nothing was deleted.
        EXPECT_EQ(c.Untouched(), k.result != kSdDeleted);
        EXPECT_EQ(test::ReadFile(c.card + "/keep.txt"), "mine");
        EXPECT_EQ(test::ReadFile(c.outside + "/big.dat").size(), 5000u);
        if (k.result == kSdDeleted) {
            EXPECT_FALSE(fs::exists(c.card + "/NAVI"));
            EXPECT_FALSE(fs::exists(fs::symlink_status(c.card + "/zr2_6")));
        }
    }
}

// The version files are gone before any other data is touched: the kernel reports the
// deletions in the order they happened.
TEST(CardCleanupTest, TheVersionFilesAreDeletedFirst) {
    OldCard c;
    test::WriteFile(c.card + "/swversion/swversion.info", "TB.1.0.0.0.STD_M12");
    test::WriteFile(c.card + "/swversion/sdversion.info", "TB.1.0.0.0.STD_M12");
    test::WriteFile(c.card + "/NAVI/VX/DATA/KOR/map_version.set", "{}");
    c.paths.push_back(c.root + "swversion");
    // The non-blocking read returns -1 once the queue is empty, which ends the read loop.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    std::map<int, std::string> folders;
    for (const char* folder : {"", "swversion", "NAVI", "NAVI/VX", "NAVI/VX/DATA/KOR", "DATA"})
        folders[::inotify_add_watch(watch, (c.card + "/" + folder).c_str(), IN_DELETE)] = folder;
    ASSERT_EQ(RunSdDelete(c.Params(10, 1 << 20)), kSdDeleted);
    std::vector<std::string> deleted;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (char* p = buffer; p < buffer + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            // Events without a name are skipped.
            if (e->len > 0) deleted.push_back(folders[e->wd] + "/" + e->name);
            // Each record is its header followed by len bytes of name.
            p += sizeof(inotify_event) + e->len;
        }
    ::close(watch);
    ASSERT_GE(deleted.size(), 4u);
    const std::vector<std::string> first(deleted.begin(), deleted.begin() + 3);
    EXPECT_EQ(first, (std::vector<std::string>{"swversion/swversion.info", "swversion/sdversion.info",
                                                "NAVI/VX/DATA/KOR/map_version.set"}));
    EXPECT_FALSE(fs::exists(c.card + "/swversion"));
    EXPECT_FALSE(fs::exists(c.card + "/NAVI"));
}
