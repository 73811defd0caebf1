#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "update/DownloadProgress.h"

namespace {

// One step of a download as the screen sees it, and what it shows afterwards.
struct FileStep {
    const char* what;
    std::function<void(DownloadProgress&)> event;
    std::uint64_t bytes, size;
};

}  // namespace

// The current-file bar counts the open file's own bytes: at the change of file the
// previous file's bytes never stand against the new file's size, and a file's bytes
// never pass its size.
TEST(DownloadProgress, CurrentFileFiguresAcrossTwoFiles) {
    constexpr std::uint64_t kFirst = 614400, kSecond = 29563;  // 600.00KB, 28.87KB
    const std::vector<FileStep> steps = {
        {"first file starts", [](DownloadProgress& p) { p.OnFileStart(kFirst); }, 0, kFirst},
        {"request begins", [](DownloadProgress& p) { p.OnBytes(0, 0); }, 0, kFirst},
        {"half received", [](DownloadProgress& p) { p.OnFileProgress("a.bin", kFirst / 2); }, kFirst / 2, kFirst},
        {"all received", [](DownloadProgress& p) { p.OnFileProgress("a.bin", kFirst); }, kFirst, kFirst},
        {"first file done: its bar stays", [](DownloadProgress& p) { p.OnFileDone(0, 0, "/m/a.bin"); }, kFirst, kFirst},
        {"second file starts at 0", [](DownloadProgress& p) { p.OnFileStart(kSecond); }, 0, kSecond},
        {"its own bytes", [](DownloadProgress& p) { p.OnFileProgress("b.bin", 10000); }, 10000, kSecond},
        {"more than its size is its size", [](DownloadProgress& p) { p.OnFileProgress("b.bin", 40000); }, kSecond,
         kSecond},
        {"failed for its size: stays capped", [](DownloadProgress& p) { p.OnFileDone(31201, 0, "/m/b.bin"); }, kSecond,
         kSecond},
        // A resumed run: the part on disk is reported before the file starts, the
        // request's offset after it.
        {"resumed file's disk bytes", [](DownloadProgress& p) { p.OnBytes(8000, 10, true); }, kSecond, kSecond},
        {"resumed file starts at 0", [](DownloadProgress& p) { p.OnFileStart(kSecond); }, 0, kSecond},
        {"request resumes at its offset", [](DownloadProgress& p) { p.OnResumeOffset(8000); }, 8000, kSecond},
        {"whole: full bar", [](DownloadProgress& p) { p.OnFileDone(0, 0, "/m/b.bin"); }, kSecond, kSecond},
        {"the download ends", [](DownloadProgress& p) { p.ClearCurrentFile(); }, 0, 0},
    };
    DownloadProgress p;
    for (const FileStep& step : steps) {
        step.event(p);
        const DownloadProgress::FileFigures shown = p.CurrentFile();
        EXPECT_EQ(shown.bytes, step.bytes) << step.what;
        EXPECT_EQ(shown.size, step.size) << step.what;
    }
}

// A file already whole on disk is reported without any progress: it shows full once done.
TEST(DownloadProgress, AFileFoundWholeShowsFullOnceDone) {
    DownloadProgress p;
    p.OnFileStart(5000);
    p.OnBytes(5000, 0);
    p.OnFileDone(0, 0, "/m/c.bin");
    EXPECT_EQ(p.CurrentFile().bytes, 5000u);
    EXPECT_EQ(p.CurrentFile().size, 5000u);
}

namespace {

struct SpeedStep {
    const char* what;
    std::function<void(DownloadProgress&)> event;
    const char* speedText;
};

}  // namespace

// Around a pause: no speed while paused, none from before the pause after the resume,
// and the first new figure counts only bytes downloaded after it, over time spent
// downloading. The resumed run first reports the files it finds on disk, at once (here
// 50 KB more than had been counted before the pause): they are no download.
TEST(DownloadProgress, SpeedAroundAPause) {
    constexpr std::uint64_t kSecondOf100KB = 102400, kSecondOf97KB = 99328;
    constexpr bool kOnDisk = true;
    const std::vector<SpeedStep> steps = {
        {"start", [](DownloadProgress& p) { p.OnBytes(0, 0); }, ""},
        {"1 s", [](DownloadProgress& p) { p.OnBytes(kSecondOf100KB, 1000); }, ""},
        {"2 s", [](DownloadProgress& p) { p.OnBytes(kSecondOf100KB, 2000); }, ""},
        {"3 s: a sample", [](DownloadProgress& p) { p.OnBytes(kSecondOf100KB, 3000); }, "100.00 KB/sec,  1분 39초"},
        {"a new sample begins", [](DownloadProgress& p) { p.OnBytes(20480, 3400); }, "100.00 KB/sec,  1분 39초"},
        {"pause", [](DownloadProgress& p) { p.MarkPause(); }, ""},
        {"resume a minute later",
         [](DownloadProgress& p) {
             p.MarkResume();
             p.ResetCounters();
         },
         ""},
        {"a whole file on disk", [](DownloadProgress& p) { p.OnBytes(204800, 60010, kOnDisk); }, ""},
        {"the resumed file's part on disk", [](DownloadProgress& p) { p.OnBytes(174080, 60012, kOnDisk); }, ""},
        {"request begins", [](DownloadProgress& p) { p.OnBytes(0, 60020); }, ""},
        {"1 s of download", [](DownloadProgress& p) { p.OnBytes(kSecondOf97KB, 61020); }, ""},
        {"2 s of download", [](DownloadProgress& p) { p.OnBytes(kSecondOf97KB, 62020); }, ""},
        {"3 s of download: the true speed", [](DownloadProgress& p) { p.OnBytes(kSecondOf97KB, 63020); },
         "97.00 KB/sec,  1분 38초"},
    };
    DownloadProgress p;
    p.totalBytes = 10ull << 20;
    for (const SpeedStep& step : steps) {
        step.event(p);
        EXPECT_EQ(p.speedText, step.speedText) << step.what;
    }
    EXPECT_EQ(p.BytesDone(), 378880u + 3 * kSecondOf97KB) << "bytes on disk count towards the total";
}

// After a pause, the bytes of the resumed run count only once they pass what had been
// received; files counted before the pause are not counted again.
TEST(DownloadProgress, ResumeCountsBytesAndFilesOnce) {
    DownloadProgress p;
    p.totalBytes = 10000;
    p.OnBytes(3000, 0);
    p.OnFileDone(0, 0, "a");
    p.OnFileDone(0, 0, "b");
    EXPECT_EQ(p.doneFiles, 2);
    p.MarkPause();
    EXPECT_EQ(p.pausedBytes, 3000u);
    p.OnBytes(1000, 10);
    EXPECT_EQ(p.receivedBytes, 3000u);
    p.OnBytes(2500, 20);
    EXPECT_EQ(p.receivedBytes, 3500u);
    EXPECT_EQ(p.pausedBytes, 0u);
    // The two files passed again, then a new one.
    p.OnFileDone(0, 0, "a");
    p.OnFileDone(0, 0, "b");
    EXPECT_EQ(p.doneFiles, 2);
    p.OnFileDone(0, 0, "c");
    EXPECT_EQ(p.doneFiles, 3);
    EXPECT_EQ(p.OnFileDone(31201, 0, "/d/x"), "/d/x 파일의 크기가 다릅니다.");
    EXPECT_EQ(p.OnFileDone(31200, 0, "/d/y"), "/d/y 파일의 Crc 값이 다릅니다.");
    EXPECT_EQ(p.failedFiles, (std::vector<std::string>{"/d/x", "/d/y"}));
}

TEST(DownloadProgress, SpeedTextAfterASampleOfThreeSeconds) {
    DownloadProgress p;
    p.totalBytes = 127ull << 20;
    p.OnBytes(0, 1000);
    p.OnBytes(3ull << 20, 2000);
    EXPECT_EQ(p.speedText, "");
    p.OnBytes(4ull << 20, 4500);
    EXPECT_EQ(p.speedText, "2.00 MB/sec,  1분 0초");
}
