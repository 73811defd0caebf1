#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>

#include "frame/AppContext.h"
#include "frame/Log.h"
#include "frame/ProcessFlags.h"
#include "frame/StartupSettings.h"
#include "platform/ProcessSignals.h"
#include "service/CurlEasy.h"
#include "service/DownloadEvents.h"
#include "service/ServerAnswers.h"
#include "service/ServerApi.h"
#include "service/ServiceMessage.h"
#include "service/UI_HTTP_Downloader.h"
#include "tests/service/ServerFixture.h"

namespace {

struct Event {
    int code;
    std::uint32_t a, b;
    std::string text;
    std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now();
};

std::vector<Event> g_events;
std::vector<std::string> g_messages;
int g_pauseAfterBlocks = -1;  // sets the pause request after this many blocks
int g_stopAfterBlocks = -1;
// The stop and pause of the downloader made last (FreshControl).
StopSource g_stop, g_pause;

void RecordEvent(int code, std::uint32_t a, std::uint32_t b, const char* text) {
    g_events.push_back({code, a, b, text ? text : "", std::chrono::steady_clock::now()});
    if (code != 41) return;
    int blocks = 0;
    for (const Event& e : g_events) blocks += e.code == 41;
    if (blocks == g_pauseAfterBlocks) g_pause.RequestStop();
    if (blocks == g_stopAfterBlocks) g_stop.RequestStop();
}

// A control with a new stop and pause, recording the events.
DownloadControl FreshControl() {
    g_stop = StopSource();
    g_pause = StopSource();
    DownloadControl control;
    control.stop = g_stop.Condition();
    control.pause = g_pause.OwnerOnlyCondition();
    control.events = RecordEvent;
    return control;
}

int RecordMessage(const char* text, const char*, unsigned) {
    g_messages.push_back(text);
    return 1;
}

std::vector<int> Codes() {
    std::vector<int> codes;
    for (const Event& e : g_events) codes.push_back(e.code);
    return codes;
}

// Disk room the file occupies, reserved room beyond its end included.
std::uint64_t AllocatedBytes(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_blocks) * 512 : 0;
}

std::string Pattern(size_t size, char seed) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(seed + i * 7 + i / 251);
    return data;
}

class DownloaderTest : public test::SharedServerTest {
protected:
    void SetUp() override {
        g_events.clear();
        g_messages.clear();
        g_pauseAfterBlocks = g_stopAfterBlocks = -1;
        SetServiceMessageHook(RecordMessage);
        g_useSsl = 0;
        AppContext* c = GetAppContext();
        c->m_serverUrl = server_->http();
        c->m_accessToken = ParseSessionToken(NAVI_SVAPI_SESSION_OPEN("dl-test"));
        Rearm();
    }
    void TearDown() override {
        SetServiceMessageHook(nullptr);
        RunCommand("curl -s -o /dev/null -d '' http://" + server_->http() + "/_norvale/faults/clear");
    }
    static void RunCommand(const std::string& c) { test::RunCommand(c); }

    // Puts a file into update 244's map tree and returns its download path.
    std::string Serve(const std::string& name, const std::string& content) {
        test::WriteFile(server_->data() + "/updates/244/map/" + name, content);
        return MakeFileDownloadPath("244", true, name);
    }
    // The fixture's downloader, made again with a new stop and pause (its server and session kept).
    void Rearm() {
        downloader_.emplace(FreshControl());
        downloader_->SetServer(server_->http().c_str());
        downloader_->SetSessionToken(GetAppContext()->m_accessToken);
    }
    int Fetch(const std::string& path, const std::string& local, std::uint64_t size, int resume = 1) {
        return downloader_->Download(path.c_str(), local.c_str(), static_cast<std::uint32_t>(size),
                                    static_cast<std::uint32_t>(size >> 32), 0, resume);
    }

    test::TempDir dir_{"norvale-dl"};
    std::optional<UI_HTTP_Downloader> downloader_{std::in_place, FreshControl()};
};

TEST_F(DownloaderTest, DownloadsWholeFileInBlocksWithEvents) {
    std::string content = Pattern(50000, 'a');
    std::string path = Serve("dl/whole file #1 & 50%.dat", content);
    std::string local = dir_ / "whole.dat";
    ASSERT_EQ(Fetch(path, local, content.size()), kDownloadDone);
    EXPECT_EQ(test::ReadFile(local), content);
    std::vector<int> expected = {40, 40, 41, 40, 41, 40, 41};
    EXPECT_EQ(Codes(), expected);
    EXPECT_EQ(g_events[1].a, 20480u);
    EXPECT_EQ(g_events[5].a, 50000u - 40960u);
    EXPECT_EQ(g_events[6].a, 50000u);
    EXPECT_EQ(g_events[6].text, "whole.dat");
    std::string raw = server_->LastRequest();
    EXPECT_EQ(raw.substr(0, raw.find("\r\n")),
              "GET /update/v1/updates/244/map/files/downloads?path=dl/whole%20file%20%231%20%26%2050%25.dat HTTP/1.1");
    std::string token = GetAppContext()->m_accessToken;
    EXPECT_NE(raw.find("\r\nAccept-Ranges: bytes\r\nUser-Agent: HttpDownload\r\nRange: bytes=0-\r\nx-access-token: " + token +
                       "\r\n"),
              std::string::npos)
        << raw;
}

// A partial file is continued after its last whole block (a piece of a block may be what
// a killed run left halfway through a write).
TEST_F(DownloaderTest, ResumesAPartialFile) {
    std::string content = Pattern(70000, 'b');
    std::string path = Serve("dl/resume.dat", content);
    std::string local = dir_ / "sub/resume.dat";
    test::WriteFile(local, content.substr(0, 30000));
    ASSERT_EQ(Fetch(path, local, content.size()), kDownloadDone);
    EXPECT_EQ(test::ReadFile(local), content);
    EXPECT_NE(server_->LastRequest().find("\r\nRange: bytes=20480-\r\n"), std::string::npos);
    ASSERT_GE(g_events.size(), 3u);
    EXPECT_EQ(g_events[1].code, 81);
    EXPECT_EQ(g_events[1].a, 20480u);
    EXPECT_EQ(g_events[3].code, 41);
    EXPECT_EQ(g_events[3].a, 2 * 20480u);
    EXPECT_EQ(g_events.back().a, 70000u);
}

TEST_F(DownloaderTest, WholeOrLongerFilesStartAgain) {
    std::string content = Pattern(30000, 'c');
    std::string path = Serve("dl/again.dat", content);
    struct Case {
        std::string present;
        int noResume;
        int resume;
    } cases[] = {
        {content, 0, 1},                          // exactly as long: fetched again whole
        {content + "trailing garbage", 0, 1},     // longer than the list says
        {content.substr(0, 100), 1, 1},           // no resume for this downloader
        {std::string(100, 'x'), 0, 0},            // no resume for this call
    };
    for (const Case& c : cases) {
        std::string local = dir_ / "again.dat";
        test::WriteFile(local, c.present);
        downloader_->m_noResume = c.noResume;
        EXPECT_EQ(Fetch(path, local, content.size(), c.resume), kDownloadDone);
        EXPECT_EQ(test::ReadFile(local), content);
        EXPECT_NE(server_->LastRequest().find("\r\nRange: bytes=0-\r\n"), std::string::npos);
    }
    downloader_->m_noResume = 0;
    // Without a size from the list a partial file is continued from its own size.
    std::string local = dir_ / "unknown.dat";
    test::WriteFile(local, content.substr(0, 1000));
    EXPECT_EQ(Fetch(path, local, 0), kDownloadDone);
    EXPECT_EQ(test::ReadFile(local), content);
    // ... and a whole one asks for nothing more.
    EXPECT_EQ(Fetch(path, local, 0), kDownloadDone);
    EXPECT_EQ(test::ReadFile(local), content);
}

TEST_F(DownloaderTest, NotFoundPagesAndMarkers) {
    // A "404 Not Found" text inside the third block: the first two stay, nothing after.
    std::string content = Pattern(80000, 'd');
    content.replace(45000, 13, "404 Not Found");
    std::string path = Serve("dl/marker.dat", content);
    std::string local = dir_ / "marker.dat";
    EXPECT_EQ(Fetch(path, local, content.size()), kDownloadNotFound);
    EXPECT_EQ(test::ReadFile(local), content.substr(0, 40960));

    struct Case {
        const char* marker;
    } markers[] = {{"HTTP Status 404 xx Not Found"}, {"HTTP 상태 404 - 찾을 수 없음"}, {"404 - Not Found"}, {"페이지를 찾을 수 없습니다."}};
    for (const Case& m : markers) {
        std::string text = Pattern(1000, 'e') + m.marker;
        EXPECT_EQ(Fetch(Serve("dl/m.dat", text), dir_ / "m.dat", text.size()), kDownloadNotFound) << m.marker;
    }
    // A missing file: the server's 404 page never reaches the partial file.
    std::string partial = dir_ / "missing.dat";
    test::WriteFile(partial, "kept");
    EXPECT_EQ(Fetch(MakeFileDownloadPath("244", true, "dl/none.dat"), partial, 100), kDownloadNotFound);
    EXPECT_EQ(test::ReadFile(partial), "kept");
    // The same page with status 200 is caught by its text.
    server_->Fault("page404=200@none2*1");
    EXPECT_EQ(Fetch(MakeFileDownloadPath("244", true, "dl/none2.dat"), dir_ / "none2.dat", 100), kDownloadNotFound);
}

TEST_F(DownloaderTest, PauseAndStopBetweenBlocks) {
    std::string content = Pattern(100000, 'f');
    std::string path = Serve("dl/pause.dat", content);
    std::string local = dir_ / "pause.dat";
    g_pauseAfterBlocks = 2;
    EXPECT_EQ(Fetch(path, local, content.size()), kDownloadPausedResult);
    EXPECT_EQ(test::ReadFile(local), content.substr(0, 40960));
    g_events.clear();
    g_pauseAfterBlocks = -1;
    Rearm();
    EXPECT_EQ(Fetch(path, local, content.size()), kDownloadDone);
    EXPECT_EQ(test::ReadFile(local), content);

    g_stopAfterBlocks = 1;
    g_events.clear();
    std::string stopped = dir_ / "stop.dat";
    EXPECT_EQ(Fetch(path, stopped, content.size()), kDownloadStoppedResult);
    EXPECT_EQ(test::ReadFile(stopped), content.substr(0, 20480));

    g_stopAfterBlocks = -1;
    Rearm();
    g_isQuitting = true;
    EXPECT_EQ(Fetch(path, dir_ / "quit.dat", content.size()), kDownloadStoppedResult);
    g_isQuitting = false;
}

TEST_F(DownloaderTest, NetworkFailuresKeepWhatArrived) {
    std::string content = Pattern(300000, 'g');
    std::string path = Serve("dl/drop.dat", content);
    std::string local = dir_ / "drop.dat";
    server_->Fault("drop=100000@drop.dat*1");
    EXPECT_EQ(Fetch(path, local, content.size()), kDownloadNetworkError);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "서버 연결이 원활치 않습니다.\n\n잠시후 다시 시도해 주십시오.");
    EXPECT_EQ(g_events.back().code, 70);
    std::string partial = test::ReadFile(local);
    EXPECT_EQ(partial, content.substr(0, partial.size()));
    EXPECT_GT(partial.size(), 0u);
    EXPECT_EQ(Fetch(path, local, content.size()), kDownloadDone);
    EXPECT_EQ(test::ReadFile(local), content);

    // A server error or a refused connection: the message, event 70 and 31004; the
    // partial file is untouched.
    test::WriteFile(local, content.substr(0, 5000));
    server_->Fault("status=500@drop.dat*1");
    g_messages.clear();
    EXPECT_EQ(Fetch(path, local, content.size()), kDownloadNetworkError);
    EXPECT_EQ(test::ReadFile(local), content.substr(0, 5000));
    EXPECT_EQ(g_messages.size(), 1u);
    UI_HTTP_Downloader nowhere(FreshControl());
    nowhere.SetServer("127.0.0.1:1");
    EXPECT_EQ(nowhere.Download(path.c_str(), local.c_str(), 0, 0, 0, 1), kDownloadNetworkError);
}

TEST_F(DownloaderTest, ServerThatIgnoresTheRangeNeverCorruptsTheFile) {
    std::string content = Pattern(60000, 'h');
    std::string path = Serve("dl/norange.dat", content);
    std::string local = dir_ / "norange.dat";
    test::WriteFile(local, content.substr(0, 25000));
    server_->Fault("norange@norange.dat*1");
    EXPECT_EQ(Fetch(path, local, content.size()), kDownloadDone);
    EXPECT_EQ(test::ReadFile(local), content);
    for (const Event& e : g_events) EXPECT_NE(e.code, 81);
}

TEST_F(DownloaderTest, SlowServerIsFollowedAndStalledOneEnds) {
    std::string content = Pattern(60000, 'i');
    std::string path = Serve("dl/slow.dat", content);
    server_->Fault("rate=60000@slow.dat*1");
    EXPECT_EQ(Fetch(path, dir_ / "slow.dat", content.size()), kDownloadDone);
    EXPECT_EQ(test::ReadFile(dir_ / "slow.dat"), content);
    // Blocks of a slow download are not held back until the end: progress keeps coming
    // while the data trickles in (about 1 s here), not in one burst at the end. The
    // trickle is long enough that a client held off the processor for a few hundred
    // milliseconds on a loaded machine still sees its blocks arrive apart.
    std::vector<std::chrono::steady_clock::time_point> progress;
    for (const Event& e : g_events)
        if (e.code == 41) progress.push_back(e.at);
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_GE(progress.back() - progress.front(), std::chrono::milliseconds(30));
    NetworkLimits saved = GetNetworkLimits();
    SetNetworkLimits({2, 1});
    server_->Fault("delay=4000@slow.dat*1");
    EXPECT_EQ(Fetch(path, dir_ / "stalled.dat", content.size()), kDownloadNetworkError);
    SetNetworkLimits(saved);
}

// A write past the file-size limit fails with EFBIG instead of killing the process, and
// is reported like a full disk; the file keeps only whole blocks and is continued later.
TEST_F(DownloaderTest, FileSizeLimitTakesTheDiskFullPath) {
    std::string content = Pattern(100000, 'q');
    std::string path = Serve("dl/limited.dat", content);
    std::string local = dir_ / "limited.dat";
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = 50000;
    platform::IgnoreFileSizeSignal();
    setrlimit(RLIMIT_FSIZE, &limited);
    int result = Fetch(path, local, content.size());
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(result, kDownloadPausedResult);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "디스크가 가득 찼습니다. 디스크를 정리 후 다운로드를 시도하세요.");
    EXPECT_EQ(g_events.back().code, 70);
    EXPECT_EQ(test::ReadFile(local), content.substr(0, 40960));
    EXPECT_EQ(Fetch(path, local, content.size()), kDownloadDone);
    EXPECT_EQ(test::ReadFile(local), content);
}

// Targets that are no plain file of their own, or that cannot be made: nothing is written
// through them, the call ends at once as designed (0, state 3, the caller's size check
// fails) and the log names the file and the reason.
TEST_F(DownloaderTest, TargetsThatAreNoFileOfTheirOwnAreRefused) {
    std::string content = Pattern(30000, 'j');
    std::string path = Serve("dl/target.dat", content);
    test::WriteFile(dir_ / "victim.txt", "nineteen bytes here");
    std::filesystem::create_symlink(dir_ / "victim.txt", dir_ / "x.bin");
    std::filesystem::create_symlink(dir_ / "nowhere.txt", dir_ / "dangling.bin");
    ASSERT_EQ(mkfifo((dir_ / "fifo.bin").c_str(), 0644), 0);
    test::WriteFile(dir_ / "plain", "a file where a folder should be");
    std::filesystem::create_directories(dir_ / "locked");
    std::filesystem::permissions(dir_ / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const bool locksHold = geteuid() != 0;  // root writes into any folder
    struct Case {
        std::string target;
        bool applies;
    } cases[] = {
        {dir_ / "x.bin", true},          {dir_ / "dangling.bin", true},  {dir_ / "fifo.bin", true},
        {"/dev/full", true},             {dir_ / "no/such/f.dat", true}, {dir_ / "plain/f.dat", true},
        {dir_ / "locked/f.dat", locksHold},
    };
    SetLogFolder(dir_.path().c_str());
    for (const Case& c : cases) {
        if (!c.applies) continue;
        ResetLogsForNewRun();
        EXPECT_EQ(Fetch(path, c.target, content.size()), kDownloadDone) << c.target;
        EXPECT_NE(test::ReadFile(dir_ / "__DEBUG__.txt").find("[Download][ERR] open " + c.target + " : "), std::string::npos)
            << c.target;
    }
    SetLogFolder(nullptr);
    EXPECT_EQ(test::ReadFile(dir_ / "victim.txt"), "nineteen bytes here");
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "x.bin"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "nowhere.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "locked/f.dat"));
    EXPECT_TRUE(g_messages.empty());
}

// A server that sends more than the list's size: no byte past it reaches the file, and the
// download fails with its own result instead of passing as done.
TEST_F(DownloaderTest, AnswerLongerThanExpectedFails) {
    std::string content = Pattern(200000, 'r');
    std::string path = Serve("dl/long.dat", content);
    struct Case {
        std::uint64_t expected;
        std::string present;
    } cases[] = {
        {1000, ""},                          // inside the first block
        {50000, ""},                         // after two whole blocks
        {60000, content.substr(0, 45000)},   // a resumed file
    };
    for (const Case& c : cases) {
        std::string local = dir_ / "long.dat";
        test::WriteFile(local, c.present);
        EXPECT_EQ(Fetch(path, local, c.expected), kDownloadTooLongResult) << c.expected;
        EXPECT_EQ(test::ReadFile(local), content.substr(0, c.expected)) << c.expected;
        EXPECT_LE(AllocatedBytes(local), c.expected + 65536) << c.expected;
    }
    // Without a size from the list the whole answer is taken.
    EXPECT_EQ(Fetch(path, dir_ / "unsized.dat", 0), kDownloadDone);
    EXPECT_EQ(test::ReadFile(dir_ / "unsized.dat"), content);
}

// A list's size of 0 names an empty file: any byte more fails it, from the start or
// after a file that an earlier run left longer.
TEST_F(DownloaderTest, AnExactSizeOfZeroIsAnEmptyFile) {
    downloader_->m_exactSize = 1;
    const std::string empty = Serve("dl/empty.dat", "");
    const std::string full = Serve("dl/full.dat", Pattern(100000, 'z'));
    const struct {
        const char* name;
        std::string path;
        std::string present;
        int result;
    } cases[] = {
        {"an empty file", empty, "", kDownloadDone},
        {"an empty file over a longer one", empty, Pattern(30000, 'o'), kDownloadDone},
        {"a file with data", full, "", kDownloadTooLongResult},
        {"a file with data over a longer one", full, Pattern(30000, 'o'), kDownloadTooLongResult},
    };
    for (const auto& c : cases) {
        const std::string local = dir_ / "zero.dat";
        test::WriteFile(local, c.present);
        EXPECT_EQ(Fetch(c.path, local, 0), c.result) << c.name;
        EXPECT_EQ(test::ReadFile(local), "") << c.name;
        EXPECT_LE(AllocatedBytes(local), 65536u) << c.name;
    }
    downloader_->m_exactSize = 0;
}

// The room reserved for the answer is given back when the download stops early, and a
// partial file that an earlier run left with room reserved past its end is cut back.
TEST_F(DownloaderTest, InterruptedDownloadsKeepNoReservedRoom) {
    std::string content = Pattern(4 << 20, 's');
    std::string path = Serve("dl/reserve.dat", content);
    std::string local = dir_ / "reserve.dat";
    server_->Fault("drop=300000@reserve.dat*1");
    EXPECT_EQ(Fetch(path, local, content.size()), kDownloadNetworkError);
    std::uint64_t kept = std::filesystem::file_size(local);
    EXPECT_LE(AllocatedBytes(local), kept + 65536);

    test::WriteFile(local, content.substr(0, 30000));
    {
        int fd = open(local.c_str(), O_WRONLY);
        ASSERT_EQ(fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 8 << 20), 0);
        close(fd);
    }
    ASSERT_GE(AllocatedBytes(local), 8u << 20);
    UI_HTTP_Downloader nowhere(FreshControl());
    nowhere.SetServer("127.0.0.1:1");
    EXPECT_EQ(nowhere.Download(path.c_str(), local.c_str(), static_cast<std::uint32_t>(content.size()), 0, 0, 1),
              kDownloadNetworkError);
    EXPECT_EQ(test::ReadFile(local), content.substr(0, 20480));
    EXPECT_LE(AllocatedBytes(local), 20480u + 65536);
}

TEST_F(DownloaderTest, HttpsAndNonAsciiNames) {
    std::string content = Pattern(25000, 'k');
    std::string path = Serve("dl/안내 음성.wav", content);
    g_useSsl = 1;
    downloader_->SetServer(server_->https().c_str());
    EXPECT_EQ(Fetch(path, dir_ / "voice.wav", content.size()), kDownloadDone);
    EXPECT_EQ(test::ReadFile(dir_ / "voice.wav"), content);
    test::TestServer stranger({{}, true});
    downloader_->SetServer(stranger.https().c_str());
    EXPECT_EQ(Fetch(path, dir_ / "stranger.wav", content.size()), kDownloadNetworkError);
    g_useSsl = 0;
}

TEST_F(DownloaderTest, DemoFilesMatchTheirListEntries) {
    // Every file of one demo update arrives whole, with the size its list names.
    auto files = ParseFileList(NAVI_SVAPI_FILE_LIST(0, "243", GetAppContext()->m_accessToken));
    ASSERT_FALSE(files.empty());
    for (const FileListEntry& f : files) {
        std::string local = dir_ / ("fw/" + f.path);
        std::filesystem::create_directories(std::filesystem::path(local).parent_path());
        ASSERT_EQ(Fetch(MakeFileDownloadPath("243", false, f.path), local, f.size), kDownloadDone) << f.path;
        EXPECT_EQ(std::filesystem::file_size(local), f.size) << f.path;
    }
}

}  // namespace
