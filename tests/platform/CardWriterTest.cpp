/*
 * Drives platform::CardWriter against a card folder inside a temporary directory. Copy writes a
 * source file to a path relative to the card root, Flush and FlushFile push it to the medium, and
 * ReadBack streams it back for comparison. A sibling folder named outside holds victim.dat, and
 * the link cases check that nothing on the card can make a copy land there or change it.
 * CopyOutcome reports Copied, Stopped or Failed, and CardCopy reports the size written and whether
 * the source's write time was carried over.
 */
#include "platform/CardWriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include "tests/FailingMedium.h"
#endif
#include "tests/TestSupport.h"
#include "tests/platform/TestLinks.h"

// Copies onto a card folder through CardWriter, with links on the card that lead off it.
namespace {

namespace fs = std::filesystem;
using platform::CardCopy;
using platform::CopyOutcome;

// Fills size bytes from a xorshift state stepped once per byte, each byte being the state's low
// eight bits, so different seeds give files that differ throughout and a misplaced block shows on
// read back.
std::string Pattern(std::size_t size, std::uint32_t seed = 2463534242u) {
    std::string text(size, '\0');
    for (char& c : text) c = static_cast<char>(seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5);
    return text;
}

// Returns a marker text instead of an empty string on failure, so a failed read never equals an
// empty file such as empty.txt.
std::string ReadBack(platform::CardWriter& card, const std::string& relative) {
    std::string data;
    const bool ok = card.ReadBack(relative, [&](const void* p, std::size_t n) {
        data.append(static_cast<const char*>(p), n);
        return true;
    });
    return ok ? data : std::string("<read failed>");
}

// Lists every entry below folder, nested ones included, relative to it, so a file written anywhere
// under outside would show in the comparison.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    return names;
}

class CardWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(card);
        test::WriteFile(outside + "/victim.dat", "outside");
    }
    CopyOutcome Copy(platform::CardWriter& writer, const std::string& content, const std::string& relative,
                     CardCopy* copied = nullptr) {
        test::WriteFile(dir / "src", content);
        CardCopy local;
        // Writes content to dir/src each time, passes no progress routine and content.size() as
        // the expected size, and fills a throwaway CardCopy when the caller wants none back.
        return writer.Copy(dir / "src", relative, nullptr, content.size(), copied ? *copied : local);
    }

    test::TempDir dir{"cardwriter"};
    std::string card = dir / "card", outside = dir / "outside";
};

}  // namespace

TEST_F(CardWriterTest, CopiesATreeWithItsTimesFlushesItAndReadsItBack) {
    // Paths in several spellings: backslashes, a leading slash and a doubled slash must each land
    // where the plain form would, as the native-path checks and the read of NAVI/VX/one.dat show.
    // Sizes run from 0 bytes to 5 MiB plus 17.
    const struct {
        const char* path;
        std::size_t size;
    } files[] = {{"NAVI/VX/DATA/KOR/map.dat", (5 << 20) + 17}, {"\\NAVI\\VX\\small.dat", 4096},
                 {"/empty.txt", 0}, {"NAVI//VX/one.dat", 1}, {"QRTZ_Navi.apk", (1 << 20)}};
    platform::CardWriter writer(card);
    ASSERT_TRUE(writer.IsOpen());
    // Whole seconds: Windows keeps file times in steps of 100 ns.
    const auto past = std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now() - std::chrono::hours(24 * 30));
    std::uint32_t seed = 1;
    for (const auto& f : files) {
        const std::string src = dir / ("src" + std::to_string(seed));
        test::WriteFile(src, Pattern(f.size, seed++));
        fs::last_write_time(src, past);
        CardCopy copied;
        // The expected size passed equals the source's size, which is when timesSet comes back
        // true; the copy of src1 at the end shows the other case.
        ASSERT_EQ(writer.Copy(src, f.path, nullptr, f.size, copied), CopyOutcome::Copied) << f.path;
        EXPECT_EQ(copied.size, f.size);
        EXPECT_TRUE(copied.timesSet);
    }
    EXPECT_TRUE(writer.Flush());
    seed = 1;
    for (const auto& f : files) {
        EXPECT_EQ(ReadBack(writer, f.path), Pattern(f.size, seed++)) << f.path;
        std::string native = f.path;
        // Backslashes become slashes to reach the file through the file system; a leading slash
        // yields a doubled one after card, which the system reads as one.
        std::replace(native.begin(), native.end(), '\\', '/');
        EXPECT_EQ(fs::last_write_time(card + "/" + native), past) << f.path;
        EXPECT_TRUE(writer.FlushFile(f.path));
    }
    EXPECT_EQ(test::ReadFile(card + "/NAVI/VX/one.dat").size(), 1u);
    // A copy of another size than expected keeps its own time.
    CardCopy copied;
    // src1 holds (5 << 20) + 17 bytes but only 7 are announced; the copy still succeeds, and only
    // timesSet stays false.
    ASSERT_EQ(writer.Copy(dir / "src1", "NAVI/wrong.dat", nullptr, 7, copied), CopyOutcome::Copied);
    EXPECT_FALSE(copied.timesSet);
    EXPECT_NE(fs::last_write_time(card + "/NAVI/wrong.dat"), past);
}

// Whatever link the card holds, the copy writes below the card only: a linked folder on
// the way fails the file, a link or a file linked elsewhere at its place is replaced.
// (A case whose symbolic link this system cannot make, as under Wine, is passed over.)
TEST_F(CardWriterTest, NeverWritesThroughALink) {
    const struct {
        const char* name;
        const char* relative;
        std::function<bool(const std::string& card, const std::string& outside)> prepare;
        bool copied;
    } cases[] = {
        {"a linked folder", "EXTRA/evil.dat", [](auto& c, auto& o) { return test::MakeSymlink(o, c + "/EXTRA", true); },
         false},
        {"a linked folder deeper down", "NAVI/VX/DATA/evil.dat",
         [](auto& c, auto& o) {
             fs::create_directories(c + "/NAVI");
             return test::MakeSymlink(o, c + "/NAVI/VX", true);
         },
         false},
        {"a link at the file's place", "NAVI/victim.dat",
         [](auto& c, auto& o) {
             fs::create_directories(c + "/NAVI");
             return test::MakeSymlink(o + "/victim.dat", c + "/NAVI/victim.dat", false);
         },
         true},
        {"a hard link at the file's place", "NAVI/victim.dat",
         [](auto& c, auto& o) {
             fs::create_directories(c + "/NAVI");
             fs::create_hard_link(o + "/victim.dat", c + "/NAVI/victim.dat");
             return true;
         },
         true},
        {"a climb out of the card", "NAVI/../../outside/evil.dat", [](auto&, auto&) { return true; }, false},
        {"a folder at the file's place", "NAVI",
         [](auto& c, auto&) { return fs::create_directories(c + "/NAVI/keep"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(card);
        fs::create_directories(card);
        // A prepare that returns false could not make its link, so the case is passed over instead
        // of failing.
        if (!c.prepare(card, outside)) continue;
        platform::CardWriter writer(card);
        EXPECT_EQ(Copy(writer, "evil", c.relative), c.copied ? CopyOutcome::Copied : CopyOutcome::Failed);
        EXPECT_TRUE(writer.Flush());
        // outside must still hold exactly victim.dat with its text. With the hard link, writing
        // into the existing entry would have changed that text, so the card's entry has to become
        // a new file.
        EXPECT_EQ(Names(outside), std::vector<std::string>{"victim.dat"});
        EXPECT_EQ(test::ReadFile(outside + "/victim.dat"), "outside");
        if (c.copied) {
            EXPECT_EQ(test::ReadFile(card + "/" + c.relative), "evil");
            // symlink_status looks at the entry itself, so this passes only when the link was
            // replaced by a plain file rather than followed.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(card + "/" + c.relative)));
        } else {
            // ReadBack must fail at that path as well, so the refused copy left no file there by
            // any route.
            EXPECT_EQ(ReadBack(writer, c.relative), "<read failed>");
        }
    }
    // The card still holds the last case's preparation, so this checks that the failed copy onto
    // NAVI left that folder and its keep entry in place; it depends on that case staying last.
    EXPECT_TRUE(fs::is_directory(card + "/NAVI/keep"));
}

// The card's root itself may be reached through a link (a mount point under /media).
TEST_F(CardWriterTest, TheRootMayBeALink) {
    // Skips when no folder link can be made; otherwise the writer opens the card through dir/media
    // and its copy must appear in card.
    if (!test::MakeSymlink(card, dir / "media", true)) GTEST_SKIP() << "no symbolic links here";
    platform::CardWriter writer(dir / "media");
    ASSERT_EQ(Copy(writer, "data", "NAVI/a.dat"), CopyOutcome::Copied);
    EXPECT_EQ(test::ReadFile(card + "/NAVI/a.dat"), "data");
    EXPECT_FALSE(platform::CardWriter(dir / "missing").IsOpen());
}

TEST_F(CardWriterTest, AStoppedOrFailedCopyLeavesNothingAtItsPlace) {
    platform::CardWriter writer(card);
    test::WriteFile(dir / "src", Pattern(9 << 20));
    test::WriteFile(card + "/NAVI/old.dat", "old");
    CardCopy copied;
    // The routine answers Stop at its first call, long before 9 MiB are written, and the file
    // already there is gone afterwards rather than kept or left half written.
    EXPECT_EQ(writer.Copy(dir / "src", "NAVI/old.dat", [](auto, auto) { return platform::CopyAnswer::Stop; }, 9 << 20,
                          copied),
              CopyOutcome::Stopped);
    EXPECT_FALSE(fs::exists(card + "/NAVI/old.dat"));
    EXPECT_EQ(writer.Copy(dir / "missing", "NAVI/x.dat", nullptr, 0, copied), CopyOutcome::Failed);
    // A folder as source fails like a missing one, and neither failure creates x.dat.
    EXPECT_EQ(writer.Copy(dir.path(), "NAVI/x.dat", nullptr, 0, copied), CopyOutcome::Failed);
    EXPECT_FALSE(fs::exists(card + "/NAVI/x.dat"));
}

#ifndef _WIN32
// A medium that takes the writes into the cache and fails to store them: the one flush
// says so, and the file's own flush tells which file it was.
TEST_F(CardWriterTest, AFileThatCannotBeStoredFailsTheFlush) {
    test::FailingMedium medium;
    if (!medium.Reason().empty()) GTEST_SKIP() << medium.Reason() << ": no failing flush here";
    platform::CardWriter writer(medium.Path());
    // Copy still reports Copied; the medium's failure shows only at the flushes that follow.
    ASSERT_EQ(Copy(writer, Pattern(16 << 20), "NAVI/big.dat"), CopyOutcome::Copied);
    EXPECT_FALSE(writer.Flush());
    EXPECT_FALSE(writer.FlushFile("NAVI/big.dat"));
}
#endif
