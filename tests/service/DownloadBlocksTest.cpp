/*
 * Tests `DownloadBlocks`, which takes received bytes, writes only whole blocks to the file and
 * reports each written block's running total through event 41. The result goes to `result()`. The
 * file is unbuffered, so reading it back shows exactly what was written. The expected totals step
 * by 20480, the block size these checks assume.
 */
#include "service/DownloadBlocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/UniqueFile.h"
#include "service/DownloadEvents.h"
#include "service/UI_HTTP_Downloader.h"
#include "tests/TestSupport.h"

namespace {

std::vector<std::uint32_t> g_totals;  // event 41 totals

void RecordTotal(int code, std::uint32_t a, std::uint32_t, const char*) {
    if (code == 41) g_totals.push_back(a);
}

std::string Data(size_t size) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 31 + i / 509);
    return data;
}

class DownloadBlocksTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_totals.clear();
        // The test requests the pause itself through `pause_`, so `Poll` and `Take` see it at a
        // chosen moment.
        control_.pause = pause_.OwnerOnlyCondition();
        control_.events = RecordTotal;
        file_ = platform::OpenFile(path_.c_str(), "w+b");
        // Without buffering, `FileText` sees each write at once, with no flush needed.
        std::setvbuf(file_.get(), nullptr, _IONBF, 0);
    }
    std::string FileText() const { return test::ReadFile(path_); }

    test::TempDir dir_{"norvale-blocks"};
    std::string path_ = dir_ / "file.dat";
    platform::UniqueFile file_;
    StopSource pause_;
    DownloadControl control_;
};

constexpr size_t kBlock = kDownloadBlockSize;

// Whole blocks wait to be written together, but never past the download's end, a full
// hold of kHeldBlocks, or a stop or pause; and a block that was held counts as written.
TEST_F(DownloadBlocksTest, HeldBlocksAreWrittenBeforeAnyEnd) {
    // Three whole blocks plus 100 bytes: the trailing piece is never written, since only whole
    // blocks reach the file.
    std::string data = Data(3 * kBlock + 100);
    {
        // The scope ends this instance before the second one writes on at offset 3 * kBlock.
        DownloadBlocks blocks(control_, file_.get(), path_, "file.dat", 0);
        blocks.Take(data.data(), data.size());
        EXPECT_TRUE(g_totals.empty()) << "three blocks arriving at once are held";
        // After the pause, `Poll` writes the three held blocks and then reports the paused result.
        pause_.RequestStop();
        blocks.Poll();
        EXPECT_EQ(blocks.result(), kDownloadPausedResult);
        EXPECT_EQ(FileText(), data.substr(0, 3 * kBlock));
        EXPECT_EQ(g_totals, (std::vector<std::uint32_t>{20480, 40960, 61440}));
    }

    static_assert(kHeldBlocks > 3, "three blocks fit in the hold");
    std::string many = Data((kHeldBlocks + 1) * kBlock);
    DownloadBlocks full(control_, file_.get(), path_, "file.dat", 3 * kBlock);
    // The old source is already stopped, so a new one is made and the condition rebound to it.
    pause_ = StopSource();
    control_.pause = pause_.OwnerOnlyCondition();
    full.Take(many.data(), many.size());
    // The hold fills during `Take`, so kHeldBlocks more totals appear; the last block waits for
    // `Finish`.
    EXPECT_EQ(g_totals.size(), 3u + kHeldBlocks) << "a full hold is written at once";
    full.Finish();
    EXPECT_EQ(g_totals.back(), (3 + kHeldBlocks + 1) * kBlock);
    EXPECT_EQ(FileText(), data.substr(0, 3 * kBlock) + many);
    EXPECT_FALSE(full.result());
}

// A not-found page ends the download before its block; the blocks before it are kept.
TEST_F(DownloadBlocksTest, NotFoundPageEndsBeforeItsBlock) {
    std::string data = Data(4 * kBlock);
    // The marker sits inside the third block, so the two blocks before it are written and
    // reported, and nothing after them.
    data.replace(2 * kBlock + 10, 13, "404 Not Found");
    DownloadBlocks blocks(control_, file_.get(), path_, "file.dat", 0);
    blocks.Take(data.data(), data.size());
    EXPECT_EQ(blocks.result(), kDownloadNotFound);
    EXPECT_EQ(FileText(), data.substr(0, 2 * kBlock));
    EXPECT_EQ(g_totals.size(), 2u);
}

}  // namespace
