/*
 * Drives UpdateStateMachine through scripted sequences of screen events and fake download and copy
 * jobs, then checks the state it ends in and the outcome it records. Each Step is a callable run
 * against a fresh machine, and Then joins step lists so that shared beginnings are written once.
 * Road pairs a script with the expected state, card-updated flag, ejected flag and failed-file
 * count. A second test checks the counters the screen reads, and a death test checks that unlisted
 * events and calls from a non-UI thread abort with the expected message.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/HeadlessWindowHost.h"
#include "update/CopyEvents.h"
#include "update/CopyWorker.h"
#include "update/UpdateStateMachine.h"

// The update's state machine driven without a screen: the events the screen hands it and
// fake jobs that send what the download and copy jobs send, then complete.
namespace {

using E = UpdateEvent;
using Step = std::function<void(UpdateStateMachine&)>;

// The event is captured by value, so the Step can sit in a table and run later on any machine.
Step Ev(UpdateEvent event) {
    return [event](UpdateStateMachine& m) { m.Handle(event); };
}

// A download job over files of `sizes` bytes: each starts, arrives whole and is done,
// then the list's end; `failed` names a file whose check failed.
Step FakeDownload(std::vector<std::uint32_t> sizes, std::string failed = {}) {
    return [sizes, failed](UpdateStateMachine& m) {
        m.TakeDownloadEvent(kEventWorkerStarted, 0, 0, {}, 0);
        int index = 0;
        // Each file sends start, bytes, progress and done in that order, so the machine sees one
        // whole file before the next starts.
        for (const std::uint32_t size : sizes) {
            // Paths are numbered from 0 in the order of `sizes`, so "/dl/f1" is the second file;
            // the roads pick the failing file by this name.
            const std::string path = "/dl/f" + std::to_string(index++);
            m.TakeDownloadEvent(kEventFileStart, size, 0, path, 0);
            m.TakeDownloadEvent(kEventBytes, size, 0, {}, 10);
            m.TakeDownloadEvent(kEventFileProgress, size, 0, "f", 10);
            // Only the path equal to `failed` reports kFileCrcDiffers; every other file reports
            // kFileOk.
            const bool bad = path == failed;
            m.TakeDownloadEvent(kEventFileDone, bad ? kFileCrcDiffers : kFileOk, 0, path, 10);
        }
        // Sizes {100, 200} with "/dl/f1" failing end, after DownloadEnded and the outcome, with
        // failedFiles 1.
        m.TakeDownloadEvent(kEventAllHandled, 0, 0, {}, 20);
    };
}

// A copy job over files of `sizes` bytes; a size of 0 is a failed file. It sends the
// copy's events and then its result, as the screen hands them on.
Step FakeCopy(std::vector<std::uint32_t> sizes, bool ejected) {
    return [sizes, ejected](UpdateStateMachine& m) {
        // The result is tallied from the same loop that sends the events, so TakeCopyResult gets
        // totals that match what the machine was told.
        CopyWorkerResult result;
        m.TakeCopyEvent(kCopyEventBegin, 0, 0, {});
        for (const std::uint32_t size : sizes) {
            m.TakeCopyEvent(kCopyEventNextFile, 0, 0, "NAVI\\f.bin");
            m.TakeCopyEvent(kCopyEventFileSize, size, 0, "f.bin");
            // Bytes come in two reports, half and then the full size. The second carries the
            // running total rather than an increment, so the machine must not add the two.
            m.TakeCopyEvent(kCopyEventBytes, size / 2, 0, {});
            m.TakeCopyEvent(kCopyEventBytes, size, 0, {});
            m.TakeCopyEvent(kCopyEventFileDone, size, 0, "f.bin");
            // A size of 0 bumps `failed`, any other size `copied`: {10, 0, 30} gives copied 2 and
            // failed 1.
            ++(size != 0 ? result.copied : result.failed);
        }
        m.TakeCopyEvent(kCopyEventVerify, 100, 0, {});
        m.TakeCopyEvent(kCopyEventEnd, 0, 0, {});
        // Markers and ejection are reported only with no failed file. One failure leaves ejected
        // false even when `ejected` is true, as the "copy with a failed file" road expects.
        result.markersWritten = result.failed == 0;
        result.ejected = ejected && result.failed == 0;
        m.TakeCopyResult(result, static_cast<int>(sizes.size()));
    };
}

// Roads that go on to format or delete pass true here, since those steps come after a card is
// found.
Step Outcome(bool cardPresent) {
    return [cardPresent](UpdateStateMachine& m) { m.BeginOutcome(cardPresent); };
}

// One scripted path. Its steps run in order on a new machine, and then the state and three outcome
// fields are compared.
struct Road {
    const char* name;
    std::vector<Step> steps;
    UpdateState state;
    bool cardUpdated, ejected;
    int failedFiles;
};

// List fetch begins, lists arrive, download begins: the shared way into the download.
const std::vector<Step> kToDownload = {Ev(E::ListFetchBegins), Ev(E::ListsFetched), Ev(E::DownloadBegins)};

// `first` is taken by value, so kToDownload stays unchanged and each road gets its own list.
std::vector<Step> Then(std::vector<Step> first, const std::vector<Step>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

}  // namespace

TEST(UpdateStateMachine, RoadsEndInTheirStateAndOutcome) {
    const std::vector<Road> roads = {
        {"list fetch fails", {Ev(E::ListFetchBegins), Ev(E::ListFetchFailed)}, CURRENT_STATE_READY, false, false, 0},
        {"no room for the download", {Ev(E::ListFetchBegins), Ev(E::ListsFetched), Ev(E::NoRoomToDownload)},
         CURRENT_STATE_READY, false, false, 0},
        {"download only, one file failed",
         Then(kToDownload, {FakeDownload({100, 200}, "/dl/f1"), Ev(E::DownloadEnded), Outcome(false)}),
         CURRENT_STATE_DOWNLOAD_END, false, false, 1},
        {"pause, no room to resume, resume, end",
         Then(kToDownload, {Ev(E::DownloadPaused), Ev(E::NoRoomToDownload), Ev(E::DownloadBegins),
                            FakeDownload({100}), Ev(E::DownloadEnded), Outcome(false)}),
         CURRENT_STATE_DOWNLOAD_END, false, false, 0},
        {"the list's end meets a pause", Then(kToDownload, {Ev(E::DownloadPaused), FakeDownload({5}), Ev(E::DownloadEnded)}),
         CURRENT_STATE_DOWNLOAD_END, false, false, 0},
        {"failed files retried from the list fetch",
         Then(kToDownload, {FakeDownload({1}, "/dl/f0"), Ev(E::RetryFailedFiles), Ev(E::ListFetchBegins)}),
         CURRENT_STATE_GET_MODEL_INFO, false, false, 0},
        {"format, copy, card updated and ejected",
         Then(kToDownload, {FakeDownload({10, 20}), Ev(E::DownloadEnded), Outcome(true), Ev(E::FormatBegins),
                            Ev(E::FormatEnded), Ev(E::CopyBegins), FakeCopy({10, 20}, true), Ev(E::CopyEnded),
                            Ev(E::CopyFinished)}),
         CURRENT_STATE_COPY_FINISH, true, true, 0},
        {"nothing to download, delete, copy with a failed file",
         {Ev(E::ListFetchBegins), Ev(E::ListsFetched), Ev(E::DownloadEnded), Outcome(true), Ev(E::DeleteBegins),
          Ev(E::DeleteEnded), Ev(E::CopyBegins), FakeCopy({10, 0, 30}, true), Ev(E::CopyEnded)},
         CURRENT_STATE_COPY_END, false, false, 1},
        {"failed format, retry, delete instead",
         Then(kToDownload, {FakeDownload({1}), Ev(E::DownloadEnded), Outcome(true), Ev(E::FormatBegins),
                            Ev(E::FormatEnded), Ev(E::CardPhaseFailed), Ev(E::DownloadEnded), Ev(E::DeleteBegins)}),
         CURRENT_STATE_SDCARD_DROP_START, false, false, 0},
        {"unreadable card during the delete", Then(kToDownload, {FakeDownload({1}), Ev(E::DownloadEnded), Outcome(true),
                                                                  Ev(E::DeleteBegins), Ev(E::CardPhaseFailed)}),
         CURRENT_STATE_DOWNLOAD_END, false, false, 0},
    };
    for (const Road& road : roads) {
        // A new machine per road keeps one road's state from leaking into the next.
        UpdateStateMachine machine;
        for (const Step& step : road.steps) step(machine);
        EXPECT_EQ(machine.State(), road.state) << road.name;
        EXPECT_EQ(machine.Outcome().CardUpdated(), road.cardUpdated) << road.name;
        EXPECT_EQ(machine.Outcome().ejected, road.ejected) << road.name;
        EXPECT_EQ(machine.Outcome().failedFiles, road.failedFiles) << road.name;
    }
}

// The counters the screen draws: a pause keeps where the download stood, a resumed
// download counts anew, the copy counts every file's bytes once.
TEST(UpdateStateMachine, CountersFollowTheJobsEvents) {
    UpdateStateMachine m;
    for (const Step& step : kToDownload) step(m);
    // A 1000-byte file is paused at 400 bytes; pausedBytes must keep that 400.
    m.TakeDownloadEvent(kEventFileStart, 1000, 0, "/dl/a", 0);
    m.TakeDownloadEvent(kEventBytes, 400, 0, {}, 0);
    m.Handle(E::DownloadPaused);
    EXPECT_EQ(m.Progress().pausedBytes, 400u);
    EXPECT_EQ(m.LastWorkerEvent(), kEventBytes);
    // Resuming after a pause lands in CURRENT_STATE_DOWNLOAD_RESUME with receivedBytes back at 0.
    m.Handle(E::DownloadBegins);
    EXPECT_EQ(m.State(), CURRENT_STATE_DOWNLOAD_RESUME);
    EXPECT_EQ(m.Progress().receivedBytes, 0u) << "a (re)started download counts anew";
    m.TakeDownloadEvent(kEventBytes, 600, 0, {}, 0);
    m.TakeDownloadEvent(kEventAllHandled, 0, 0, {}, 0);
    m.Handle(E::DownloadEnded);
    m.BeginOutcome(true);
    m.Handle(E::DeleteBegins);
    m.Handle(E::DeleteEnded);
    m.Handle(E::CopyBegins);
    // VerifyPercent is -1 until a verify event arrives, then 40 after kCopyEventVerify with 40.
    EXPECT_EQ(m.VerifyPercent(), -1);
    m.TakeCopyEvent(kCopyEventFileSize, 300, 0, "a");
    m.TakeCopyEvent(kCopyEventBytes, 100, 0, {});
    m.TakeCopyEvent(kCopyEventBytes, 300, 0, {});
    // A done event with a non-zero size counts as copied; "b" is done with 0, so CopiedCount stays
    // 1 and its text differs.
    EXPECT_EQ(m.TakeCopyEvent(kCopyEventFileDone, 300, 0, "a"), "a 복사완료.");
    m.TakeCopyEvent(kCopyEventFileSize, 50, 0, "b");
    m.TakeCopyEvent(kCopyEventBytes, 50, 0, {});
    EXPECT_EQ(m.TakeCopyEvent(kCopyEventFileDone, 0, 0, "b"), "b 복사실패.");
    m.TakeCopyEvent(kCopyEventVerify, 40, 0, {});
    // 300 + 50 from the two FileSize events; the 100 and 300 byte reports of "a" add nothing
    // extra.
    EXPECT_EQ(m.CopyTotalBytes(), 350u) << "each file's bytes count once";
    EXPECT_EQ(m.CopiedCount(), 1);
    EXPECT_EQ(m.VerifyPercent(), 40);
}

// Every pair of state and event outside the table is refused, and the machine ends the
// program rather than go on in a state nobody planned; so does a call off the UI thread.
TEST(UpdateStateMachineDeathTest, RefusesWhatTheTableHasNot) {
    // The threadsafe style re-runs the test binary for each death check, which the last check
    // needs because it starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Wrong {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<Wrong> wrongs = {
        {"copy end while ready", {Ev(E::CopyEnded)}},
        {"download before the list", {Ev(E::DownloadBegins)}},
        {"format twice", Then(kToDownload, {Ev(E::DownloadEnded), Ev(E::FormatBegins), Ev(E::FormatBegins)})},
        {"copy finished before the copy ended",
         Then(kToDownload, {Ev(E::DownloadEnded), Ev(E::DeleteBegins), Ev(E::DeleteEnded), Ev(E::CopyBegins),
                            Ev(E::CopyFinished)})},
        {"a copy result before any copy", {Ev(E::ListFetchBegins), [](UpdateStateMachine& m) {
                                               // TakeCopyResult with no copy begun must abort like
                                               // an unlisted event.
                                               m.TakeCopyResult(CopyWorkerResult{}, 0);
                                           }}},
    };
    for (const Wrong& wrong : wrongs) {
        // Each wrong script runs on its own machine inside the check and must die with "invariant
        // broken"; the name tells which one failed.
        EXPECT_DEATH(
            {
                UpdateStateMachine m;
                for (const Step& step : wrong.steps) step(m);
            },
            "invariant broken")
            << wrong.name;
    }
    // With the headless host set as current, Handle called from a second thread must abort with
    // "off the UI thread".
    EXPECT_DEATH(
        {
            platform::HeadlessWindowHost host;
            platform::WindowHost::SetCurrent(&host);
            UpdateStateMachine m;
            std::thread job([&] { m.Handle(E::ListFetchBegins); });
            job.join();
        },
        "off the UI thread");
}
