/*
 * Tests the two log files written into the log folder. The debug log __DEBUG__.txt is emptied at
 * each new run and stamped with the date and milliseconds. The trace log debug_log.txt is written
 * only when the file existed at OpenTraceLog and is stamped with month, day and time. The tests
 * cover the cut length of each, LogBoth and LOG_BOTH writing one message to both logs, batches
 * that hold lines until the last open batch ends on any thread, and whole lines under concurrent
 * writers.
 */
#include <gtest/gtest.h>

#include <regex>
#include <thread>
#include <vector>

#include "frame/Log.h"
#include "frame/LogBatch.h"
#include "tests/TestSupport.h"

namespace {

// Splits on '\n'; a trailing newline ends the last line without adding an empty one, while two
// newlines in a row give an empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

class LogTest : public ::testing::Test {
protected:
    // Each test starts as a fresh run in its own temporary folder, so the debug log there begins
    // empty.
    void SetUp() override {
        SetLogFolder(dir_.path().c_str());
        ResetLogsForNewRun();
    }
    void TearDown() override {
        CloseTraceLog();
        SetLogFolder(nullptr);
    }
    std::string Debug() { return test::ReadFile(dir_ / "__DEBUG__.txt"); }
    std::string Trace() { return test::ReadFile(dir_ / "debug_log.txt"); }
    test::TempDir dir_;
};

// The debug prefix is 24 characters and the trace prefix 20, the widths the tests below strip with
// substr.
const std::regex kDebugPrefix(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} )");
const std::regex kTracePrefix(R"(\d{2}-\d{2} \d{2}h \d{2}m \d{2}s : )");

TEST_F(LogTest, DebugLogStampsEveryLineAndStartsEachRunEmpty) {
    // Content from an earlier run is dropped, not appended to.
    test::WriteFile(dir_ / "__DEBUG__.txt", "line of an earlier run\n");
    DebugLog("VERSION IS : %d[%d]", 24021401, 12);
    DebugLog("ends with newline\n");
    auto lines = Lines(Debug());
    ASSERT_EQ(lines.size(), 3u);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(lines[0], m, kDebugPrefix));
    EXPECT_EQ(m.position(0), 0);
    EXPECT_EQ(lines[0].substr(m.length(0)), "VERSION IS : 24021401[12]");
    EXPECT_EQ(lines[1].substr(m.length(0)), "ends with newline");
    EXPECT_EQ(lines[2], "");  // the message's own newline gives an empty line

    ResetLogsForNewRun();  // a second run
    DebugLog("second run");
    ASSERT_EQ(Lines(Debug()).size(), 1u);
}

TEST_F(LogTest, DebugLogFollowsTheLogFolderAndIsCompleteAfterEveryLine) {
    DebugLog("first");
    EXPECT_EQ(Lines(Debug()).size(), 1u);  // readable at once, before any close
    test::TempDir other;
    SetLogFolder(other.path().c_str());
    // After the folder changes, new lines go to the new folder's file, and the old file keeps its
    // one line.
    DebugLog("second");
    EXPECT_EQ(Lines(Debug()).size(), 1u);
    EXPECT_EQ(Lines(test::ReadFile(other / "__DEBUG__.txt")).size(), 1u);
    SetLogFolder(dir_.path().c_str());
}

// Inside a batch the lines wait in the open files; the end of the last batch, on
// whichever thread, writes them all, the same lines as without a batch.
TEST_F(LogTest, ABatchWritesItsLinesWhenTheLastBatchEnds) {
    // An empty trace file must exist before OpenTraceLog for trace lines to be written.
    test::WriteFile(dir_ / "debug_log.txt", "");
    OpenTraceLog();
    LogBoth("before");
    {
        const LogBatch outer;
        // The inner batch ends on another thread while the outer one is still open, so its end
        // alone does not write the lines.
        std::thread([] {
            const LogBatch inner;
            for (int i = 0; i < 1000; ++i) LogBoth("file " + std::to_string(i) + " CRC 체크 시작..");
        }).join();
        EXPECT_LT(Lines(Debug()).size(), 1001u);  // 1001 lines pass the buffer, not all of them
        EXPECT_LT(Lines(Trace()).size(), 1001u);
    }
    const auto debug = Lines(Debug()), trace = Lines(Trace());
    // The line logged before the batch plus the thousand from the thread.
    ASSERT_EQ(debug.size(), 1001u);
    ASSERT_EQ(trace.size(), 1001u);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(trace[1000], m, kTracePrefix));
    EXPECT_EQ(trace[1000].substr(m.length(0)), "file 999 CRC 체크 시작..");
    ASSERT_TRUE(std::regex_search(debug[1000], m, kDebugPrefix));
    // The debug copy ends with '[' and a source line number, so only the start is compared.
    EXPECT_EQ(debug[1000].substr(m.length(0)).rfind("file 999 CRC 체크 시작..[", 0), 0u) << debug[1000];
    // After the batch every line is in the files at once again.
    LogBoth("after");
    EXPECT_EQ(Lines(Debug()).size(), 1002u);
    EXPECT_EQ(Lines(Trace()).size(), 1002u);
}

TEST_F(LogTest, DebugLogCutsAt9999Characters) {
    std::string longText(12000, 'x');
    DebugLog("%s", longText.c_str());
    auto lines = Lines(Debug());
    ASSERT_EQ(lines.size(), 1u);
    // 24 prefix characters plus the text cut to 9999.
    EXPECT_EQ(lines[0].size(), 24u + 9999u);
}

TEST_F(LogTest, TraceLogWritesOnlyWhenItsFileExisted) {
    OpenTraceLog();
    TraceLog("not written");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "debug_log.txt"));

    // OpenTraceLog empties an existing file: the old line is gone and only the three new ones
    // remain.
    test::WriteFile(dir_ / "debug_log.txt", "old content of an earlier run\n");
    OpenTraceLog();
    TraceLog("VERSION IS : %d", 24021401);
    TraceLog("already ends\n");
    TraceLog("%s", "");
    auto lines = Lines(Trace());
    ASSERT_EQ(lines.size(), 3u);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(lines[0], m, kTracePrefix));
    EXPECT_EQ(m.position(0), 0);
    EXPECT_EQ(lines[0].substr(m.length(0)), "VERSION IS : 24021401");
    EXPECT_EQ(lines[1].substr(m.length(0)), "already ends");  // no second newline
    EXPECT_EQ(lines[2].substr(m.length(0)), "");  // an empty message still ends its line
}

TEST_F(LogTest, TraceLogCutsAt1023AndStillEndsTheLine) {
    test::WriteFile(dir_ / "debug_log.txt", "");
    OpenTraceLog();
    TraceLog("%s", std::string(1023, 'a').c_str());
    TraceLog("%s", std::string(5000, 'b').c_str());
    auto lines = Lines(Trace());
    ASSERT_EQ(lines.size(), 2u);
    // Both lines hold 1023 characters after the 20-character prefix, the second cut down from
    // 5000, and the file still ends with a newline.
    EXPECT_EQ(lines[0].size(), 20u + 1023u);
    EXPECT_EQ(lines[1].size(), 20u + 1023u);
    EXPECT_EQ(Trace().back(), '\n');
}

// One call writes the line to both logs; the debug log's copy names the source line.
TEST_F(LogTest, LogBothWritesTheLineToBothLogsWithTheSourceLineInTheDebugLog) {
    test::WriteFile(dir_ / "debug_log.txt", "");
    OpenTraceLog();
    // The line LOG_BOTH stands on; the debug copy from the LogBoth call just below it must name
    // line + 1.
    const int line = __LINE__ + 1;
    LOG_BOTH("settings %s : %d", "norvale.json", 7);
    LogBoth(std::string("onDownloadStart()"));
    const auto trace = Lines(Trace());
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0].substr(20), "settings norvale.json : 7");
    EXPECT_EQ(trace[1].substr(20), "onDownloadStart()");
    const auto debug = Lines(Debug());
    ASSERT_EQ(debug.size(), 2u);
    EXPECT_EQ(debug[0].substr(24), "settings norvale.json : 7[" + std::to_string(line) + "]");
    EXPECT_EQ(debug[1].substr(24), "onDownloadStart()[" + std::to_string(line + 1) + "]");
}

TEST_F(LogTest, LinesFromManyThreadsStayWhole) {
    test::WriteFile(dir_ / "debug_log.txt", "");
    OpenTraceLog();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i) {
                TraceLog("thread %d line %d", t, i);
                DebugLog("thread %d line %d", t, i);
            }
        });
    for (auto& th : threads) th.join();
    // Four threads each write 50 lines to each log; every one of the 200 lines must match a whole
    // pattern, so none was split or merged with another.
    const std::regex traceLine(R"(\d{2}-\d{2} \d{2}h \d{2}m \d{2}s : thread \d line \d+)");
    const std::regex debugLine(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} thread \d line \d+)");
    auto trace = Lines(Trace());
    auto debug = Lines(Debug());
    ASSERT_EQ(trace.size(), 200u);
    ASSERT_EQ(debug.size(), 200u);
    for (const auto& line : trace) EXPECT_TRUE(std::regex_match(line, traceLine)) << line;
    for (const auto& line : debug) EXPECT_TRUE(std::regex_match(line, debugLine)) << line;
}

}  // namespace
