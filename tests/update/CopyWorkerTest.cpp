#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tests/FailingMedium.h"
#include "tests/TestSupport.h"
#include "tests/update/UpdateFixture.h"
#include "update/CopyEvents.h"
#include "update/CopyWorker.h"

// The copy worker against real folders: a model directory as the source and a folder as
// the card.
namespace {

namespace fs = std::filesystem;

struct Event {
    int type;
    std::uint64_t value;
    std::string text;
};

std::int64_t MtimeNs(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// A model directory with four files and an empty card folder; the worker's events are
// recorded and may trigger a fault.
struct CardCopy {
    CardCopy() {
        source_ = dir_ / "Download/MODEL";
        card_ = dir_ / "card";
        fs::create_directories(card_);
        Add("/NAVI/VX/DATA/a.dat", std::string(3 << 20, 'a'));
        Add("\\NAVI\\VX\\b.bin", "bbbb");
        Add("/empty.txt", "");
        Add("/QRTZ_Navi.apk", std::string(70000, 'q'));
        params_.sourceFolder = source_;
        params_.destinationRoot = card_ + "/";
        params_.send = [this](int type, std::uint32_t a, std::uint32_t b, const std::string& text) {
            std::lock_guard<std::mutex> lock(mutex_);
            events_.push_back({type, static_cast<std::uint64_t>(b) << 32 | a, text});
            if (onEvent_) onEvent_(events_.back());
        };
        params_.deleteMarkers = [](const std::string& root) { fs::remove_all(root + "swversion"); };
        params_.writeMarkers = [](const std::string& root) {
            test::WriteFile(root + "swversion/swversion.info", "TB.1.2.3.4");
            test::WriteFile(root + "swversion/sdversion.info", "TB.1.2.3.4");
        };
        params_.eject = [this](const std::string&) {
            ++ejects_;
            return true;
        };
    }

    // A file of the model directory with its list entry (its time is a fixed past one).
    void Add(const std::string& listPath, const std::string& content) {
        UpdateFileEntry e;
        e.localPath = e.serverPath = listPath;
        e.size = content.size();
        e.serverCrc = test::ZlibCrc(content);
        std::string relative = listPath.substr(1);
        std::replace(relative.begin(), relative.end(), '\\', '/');
        const std::string path = source_ + "/" + relative;
        test::WriteFile(path, content);
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24 * 30));
        params_.files.push_back(e);
        relatives_.push_back(relative);
    }
    std::string Card(const std::string& relative) const { return card_ + "/" + relative; }
    bool MarkersOnCard() const { return fs::exists(Card("swversion/swversion.info")) || fs::exists(Card("swversion")); }
    std::vector<int> Types() const {
        std::vector<int> types;
        for (const Event& e : events_)
            if (types.empty() || types.back() != e.type || (e.type != kCopyEventBytes && e.type != kCopyEventVerify))
                types.push_back(e.type);
        return types;
    }

    test::TempDir dir_{"norvale-copy"};
    std::string source_, card_;
    CopyWorkerParams params_;
    std::vector<std::string> relatives_;
    std::mutex mutex_;
    std::vector<Event> events_;
    std::function<void(const Event&)> onEvent_;
    int ejects_ = 0;
};

}  // namespace

TEST(CopyWorkerTest, AGoodCopyIsIdenticalWithTheSourceTimesThenMarkedAndEjected) {
    CardCopy t;
    test::WriteFile(t.Card("swversion/swversion.info"), "OLD");
    const CopyWorkerResult result = RunCopyWorker(t.params_);
    EXPECT_TRUE(result.Good());
    EXPECT_EQ(result.copied, 4);
    EXPECT_EQ(result.failed, 0);
    EXPECT_TRUE(result.ejected);
    EXPECT_EQ(t.ejects_, 1);
    for (const std::string& relative : t.relatives_) {
        const std::string source = t.source_ + "/" + relative;
        EXPECT_EQ(test::ReadFile(t.Card(relative)), test::ReadFile(source)) << relative;
        // FAT keeps write times to two seconds.
        EXPECT_TRUE(SameCardTime(static_cast<std::uint64_t>(MtimeNs(t.Card(relative)) / 100),
                                 static_cast<std::uint64_t>(MtimeNs(source) / 100)))
            << relative;
    }
    EXPECT_EQ(test::ReadFile(t.Card("swversion/sdversion.info")), "TB.1.2.3.4");
    // Begin, per file: next, size, bytes, done; the read-back; the end.
    const std::vector<int> perFile{kCopyEventNextFile, kCopyEventFileSize, kCopyEventBytes, kCopyEventFileDone};
    std::vector<int> expected{kCopyEventBegin};
    for (int i = 0; i < 4; ++i) expected.insert(expected.end(), perFile.begin(), perFile.end());
    expected.push_back(kCopyEventVerify);
    expected.push_back(kCopyEventEnd);
    EXPECT_EQ(t.Types(), expected);
    // A good empty file reports 0xFFFFFFFF; the read-back ends at 100%.
    for (const Event& e : t.events_)
        if (e.type == kCopyEventFileDone && e.text == "/empty.txt") {
            EXPECT_EQ(e.value, 0xFFFFFFFFu);
        }
    EXPECT_EQ(t.events_[t.events_.size() - 2].value, 100u);
}

// Links on the card never lead the copy off it: a linked folder on a file's way fails that
// file, a file linked elsewhere is replaced, and a linked marker folder is removed as a
// link, its target untouched.
TEST(CopyWorkerTest, ALinkOnTheCardNeverLetsTheCopyWriteOutsideIt) {
    CardCopy t;
    const std::string outside = t.dir_ / "outside";
    test::WriteFile(outside + "/swversion.info", "OUTSIDE");
    test::WriteFile(outside + "/app.apk", "OUTSIDE");
    fs::create_directory_symlink(outside, t.Card("EXTRA"));
    fs::create_directory_symlink(outside, t.Card("swversion"));
    fs::create_hard_link(outside + "/app.apk", t.Card("QRTZ_Navi.apk"));
    t.Add("/EXTRA/evil.dat", "evil");
    const CopyWorkerResult result = RunCopyWorker(t.params_);
    EXPECT_EQ(result.failed, 1);
    EXPECT_EQ(result.copied, 4);
    EXPECT_FALSE(result.markersWritten);
    EXPECT_FALSE(fs::exists(fs::symlink_status(t.Card("swversion"))));
    EXPECT_EQ(test::ReadFile(t.Card("QRTZ_Navi.apk")), test::ReadFile(t.source_ + "/QRTZ_Navi.apk"));
    EXPECT_EQ(test::TreeOf(outside), (std::vector<std::string>{"app.apk", "swversion.info"}));
    EXPECT_EQ(test::ReadFile(outside + "/swversion.info"), "OUTSIDE");
    EXPECT_EQ(test::ReadFile(outside + "/app.apk"), "OUTSIDE");
}

// Every fault leaves the card without markers, is counted, and nothing is ejected.
TEST(CopyWorkerTest, AnyFailedFileLeavesNoMarkers) {
    struct Case {
        const char* name;
        std::function<void(CardCopy&)> arrange;
        int failed;
        bool rootMissing;
    } const cases[] = {
        {"size in the list differs", [](CardCopy& t) { t.params_.files[1].size = 5; }, 1, false},
        {"CRC in the list differs", [](CardCopy& t) { t.params_.files[0].serverCrc ^= 1; }, 1, false},
        {"source file missing", [](CardCopy& t) { fs::remove(t.source_ + "/QRTZ_Navi.apk"); }, 1, false},
        {"card file changed before the read-back",
         [](CardCopy& t) {
             t.onEvent_ = [&t](const Event& e) {
                 if (e.type == kCopyEventVerify && e.value == 0) test::WriteFile(t.Card("NAVI/VX/b.bin"), "bbbB");
             };
         },
         1, false},
        {"card pulled after the first file",
         [](CardCopy& t) {
             t.onEvent_ = [&t](const Event& e) {
                 if (e.type == kCopyEventFileDone) fs::remove_all(t.card_);
             };
         },
         1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CardCopy t;
        test::WriteFile(t.Card("swversion/swversion.info"), "OLD");
        c.arrange(t);
        const CopyWorkerResult result = RunCopyWorker(t.params_);
        t.onEvent_ = nullptr;
        EXPECT_FALSE(result.Good());
        EXPECT_EQ(result.failed, c.failed);
        EXPECT_EQ(result.rootMissing, c.rootMissing);
        EXPECT_FALSE(result.markersWritten);
        EXPECT_FALSE(t.MarkersOnCard());
        EXPECT_EQ(t.ejects_, 0);
        EXPECT_EQ(t.events_.back().type, kCopyEventEnd);
    }
}

TEST(CopyWorkerTest, AFullCardFailsTheFileThatDoesNotFit) {
    CardCopy t;
    // A file-size limit below the largest file stands in for a card that fills up.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    struct rlimit small = old;
    small.rlim_cur = 1 << 20;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const CopyWorkerResult result = RunCopyWorker(t.params_);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_EQ(result.failed, 1);
    EXPECT_EQ(result.copied, 3);
    EXPECT_FALSE(t.MarkersOnCard());
    EXPECT_EQ(t.ejects_, 0);
}

// A card that takes the data into the cache and fails to store it: the copy loop sees
// nothing wrong, the flush after it does; the file counts as failed, there is no read-back
// and no markers, and nothing is ejected.
TEST(CopyWorkerTest, AFileThatFailsItsFlushFailsTheCopy) {
    test::FailingMedium medium;
    if (!medium.Reason().empty()) GTEST_SKIP() << medium.Reason() << ": no failing card here";
    CardCopy t;
    t.Add("/NAVI/VX/DATA/big.dat", std::string(16 << 20, 'z'));
    t.card_ = medium.Path();
    t.params_.destinationRoot = t.card_ + "/";
    const CopyWorkerResult result = RunCopyWorker(t.params_);
    EXPECT_FALSE(result.Good());
    EXPECT_GE(result.failed, 1);
    EXPECT_EQ(result.copied + result.failed, static_cast<int>(t.params_.files.size()));
    EXPECT_FALSE(result.markersWritten);
    EXPECT_FALSE(t.MarkersOnCard());
    EXPECT_EQ(t.ejects_, 0);
    EXPECT_EQ(t.events_.back().type, kCopyEventEnd);
    // No file was read back: the flush already failed the copy.
    int verifyEvents = 0;
    for (const Event& e : t.events_) verifyEvents += e.type == kCopyEventVerify ? 1 : 0;
    EXPECT_LE(verifyEvents, 1);
}

TEST(CopyWorkerTest, TheProgramClosingStopsTheCopyWithoutMarkers) {
    CardCopy t;
    StopSource stop;
    t.params_.stop = stop.Condition();
    t.onEvent_ = [&stop](const Event& e) {
        if (e.type == kCopyEventFileDone) stop.RequestStop();
    };
    const CopyWorkerResult result = RunCopyWorker(t.params_);
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(t.MarkersOnCard());
    EXPECT_EQ(t.events_.back().type, kCopyEventQuitting);
    EXPECT_EQ(t.ejects_, 0);
}

TEST(CopyWorkerTest, AnEmptyListOnlyRemovesTheMarkers) {
    CardCopy t;
    test::WriteFile(t.Card("swversion/swversion.info"), "OLD");
    t.params_.files.clear();
    const CopyWorkerResult result = RunCopyWorker(t.params_);
    EXPECT_FALSE(result.Good());
    EXPECT_FALSE(t.MarkersOnCard());
    ASSERT_EQ(t.events_.size(), 1u);
    EXPECT_EQ(t.events_[0].type, kCopyEventEnd);
}

// A program killed in the middle of the copy leaves a card without version files, and
// the next run copies everything again.
TEST(CopyWorkerTest, AProgramKilledDuringTheCopyLeavesNoMarkersAndTheNextRunCopiesAll) {
    // The child is a fork of this process, so it writes to this test's card folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    CardCopy t;
    test::WriteFile(t.Card("swversion/swversion.info"), "OLD");
    t.onEvent_ = [](const Event& e) {
        if (e.type == kCopyEventFileDone) ::raise(SIGKILL);
    };
    EXPECT_EXIT(RunCopyWorker(t.params_), ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_TRUE(fs::exists(t.Card("NAVI/VX/DATA/a.dat")));
    EXPECT_FALSE(t.MarkersOnCard());

    t.onEvent_ = nullptr;
    const CopyWorkerResult result = RunCopyWorker(t.params_);
    EXPECT_TRUE(result.Good());
    EXPECT_EQ(result.copied, 4);
    EXPECT_EQ(test::ReadFile(t.Card("swversion/swversion.info")), "TB.1.2.3.4");
}

// With an install sub-path the source is read where the download put it (the sub-path
// left out) and the card gets the list's path unchanged.
TEST(CopyWorkerTest, TheInstallSubPathIsLeftOutOfTheSourceOnly) {
    CardCopy t;
    t.params_.naviSubPath = "\\NAVI";
    fs::create_directories(t.source_ + "/VX");
    fs::rename(t.source_ + "/NAVI/VX/DATA", t.source_ + "/VX/DATA");
    const CopyWorkerResult result = RunCopyWorker(t.params_);
    EXPECT_TRUE(result.Good());
    EXPECT_EQ(test::ReadFile(t.Card("NAVI/VX/DATA/a.dat")), test::ReadFile(t.source_ + "/VX/DATA/a.dat"));
    EXPECT_FALSE(fs::exists(t.Card("VX")));
}

TEST(CardTimeTest, TimesWithinTwoSecondsAreTheSame) {
    constexpr std::uint64_t kSecond = 10000000;
    const struct {
        std::uint64_t a, b;
        bool same;
    } cases[] = {{100 * kSecond, 100 * kSecond, true},
                 {100 * kSecond, 101 * kSecond, true},
                 {101 * kSecond + kSecond - 1, 100 * kSecond, true},
                 {100 * kSecond, 102 * kSecond, false},
                 {105 * kSecond, 100 * kSecond, false}};
    for (const auto& c : cases) EXPECT_EQ(SameCardTime(c.a, c.b), c.same) << c.a << " " << c.b;
}

namespace {

// Runs `body` in a child process whose private mount namespace has a small tmpfs over
// `card`, filled by `fill` and then remounted read-only: a card write-protected by its
// switch. The child's exit code comes back; 77 when this process may not mount (not
// root), since chmod does not stop root from writing.
int WithReadOnlyCard(const std::string& card, const std::function<void()>& fill, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child < 0) return 77;
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", card.c_str(), "tmpfs", 0, "size=8m") != 0)
            ::_exit(77);
        fill();
        if (::mount("tmpfs", card.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=8m") != 0) ::_exit(77);
        std::error_code ec;
        fs::create_directory(card + "/probe", ec);
        if (ec != std::errc::read_only_file_system) ::_exit(78);
        ::_exit(body());
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

// A write-protected card: every file fails, nothing is reported as copied, no markers are
// written and the card keeps what it held (its old markers describe its old data still).
TEST(CopyWorkerTest, AReadOnlyCardFailsEveryFileAndKeepsItsData) {
    CardCopy t;
    // Markers are removed without throwing, as the program's own removal does.
    t.params_.deleteMarkers = [](const std::string& root) {
        std::error_code ec;
        fs::remove_all(root + "swversion", ec);
    };
    const int code = WithReadOnlyCard(
        t.card_, [&t] { test::WriteFile(t.Card("swversion/swversion.info"), "OLD"); },
        [&t] {
            const CopyWorkerResult result = RunCopyWorker(t.params_);
            int fileDone = 0, goodDone = 0;
            for (const Event& e : t.events_) {
                fileDone += e.type == kCopyEventFileDone ? 1 : 0;
                goodDone += e.type == kCopyEventFileDone && e.value != 0 ? 1 : 0;
            }
            const struct {
                bool ok;
                const char* what;
            } checks[] = {
                {!result.Good() && !result.stopped && !result.rootMissing, "the copy counts as failed"},
                {result.failed == 4 && result.copied == 0, "every file failed"},
                {fileDone == 4 && goodDone == 0, "every file reported as failed"},
                {!result.markersWritten && t.ejects_ == 0, "no markers, no eject"},
                {test::ReadFile(t.Card("swversion/swversion.info")) == "OLD", "the old markers stay"},
                {!fs::exists(t.Card("QRTZ_Navi.apk")) && !fs::exists(t.Card("NAVI")), "nothing new on the card"},
                {!t.events_.empty() && t.events_.back().type == kCopyEventEnd, "the copy ends with its end event"},
            };
            int failures = 0;
            for (const auto& c : checks) {
                if (c.ok) continue;
                std::fprintf(stderr, "read-only card: %s: no\n", c.what);
                ++failures;
            }
            return failures;
        });
    if (code == 77) GTEST_SKIP() << "no private mount namespace here (needs root): read-only card not tested";
    EXPECT_EQ(code, 0) << "see the child's lines above";
}
