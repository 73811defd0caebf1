#include "service/PatchDownload.h"

#include <functional>
#include <optional>

#include "frame/BackgroundTask.h"
#include "frame/ProgressPanel.h"
#include "frame/StopCondition.h"
#include "frame/UiThread.h"
#include "frame/WorkerThread.h"
#include "platform/SealedProgram.h"
#include "platform/WindowHost.h"
#include "service/DownloadControl.h"
#include "service/DownloadEvents.h"
#include "service/UI_HTTP_Downloader.h"

namespace {

constexpr const char* kSignatureSuffix = ".sig";
constexpr std::uint64_t kProgressStep = 64 * 1024;

using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// One file from the start into a fresh private `target`; 0 when it arrived whole. The
// download is stopped once it has more bytes than `limit`.
int FetchFile(const std::string& server, const std::string& path, const std::string& target, std::uint64_t limit,
              StopSource stop, const Progress& progress) {
    if (!platform::ReplaceWithPrivateFile(target)) return kTargetNotReplaced;
    bool tooLarge = false;   // the download's own thread only
    std::uint64_t total = 0;
    DownloadControl control;
    control.stop = stop.Condition();
    control.announcedSize = [&](std::uint64_t size) {
        total = size;
        if (progress) progress(0, total);
    };
    control.events = [&](int code, std::uint32_t low, std::uint32_t high, const char*) {
        if (code != kEventFileProgress) return;
        const std::uint64_t done = (static_cast<std::uint64_t>(high) << 32) | low;
        if (done > limit) {
            tooLarge = true;
            stop.RequestStop();
        } else if (progress) {
            progress(done, total);
        }
    };
    UI_HTTP_Downloader downloader(control);
    downloader.SetServer(server.c_str());
    downloader.m_noResume = 1;
    const int result = downloader.Download(path.c_str(), target.c_str(), 0, 0, 0, 1);
    if (tooLarge) return kTooLarge;
    return stop.StopRequested() && result != kDownloadDone ? kFetchStopped : result;
}

PatchFetch FetchBoth(const PatchFiles& files, const StopSource& stop, const Progress& progress) {
    PatchFetch fetch;
    fetch.code = FetchFile(files.server, files.path, files.target, kMaxPatchBytes, stop, progress);
    fetch.reason = "the patch did not arrive";
    if (fetch.code == kDownloadDone) {
        fetch.code = FetchFile(files.server, files.path + kSignatureSuffix, files.signatureFile, kMaxSignatureBytes, stop,
                               nullptr);
        fetch.reason = "the signature did not arrive";
    }
    if (fetch.code == kFetchStopped) fetch.reason = "the download was stopped";
    return fetch;
}

}  // namespace

PatchFetch FetchPatch(const PatchFiles& files, const char* caption) {
    ProgressPanel panel(caption ? caption : "", kPatchDownloadTitle);
    if (!platform::WindowHost::Current() || !OnUiThread() || !panel.Open()) return FetchBoth(files, StopSource(), nullptr);

    // `download` stops the transfers (the user, or a patch past its cap); `posts` is the
    // worker's own stop, asked for only here: from then on nothing it posts runs, so
    // neither the panel nor the result is reached after this call.
    StopSource download, posts;
    std::optional<PatchFetch> fetched;
    ProgressPanel* shown = &panel;
    std::optional<PatchFetch>* result = &fetched;
    WorkerThread worker;
    const bool started = worker.Start([files, download, posts, shown, result] {
        ScopedThreadStop scoped(posts.Condition());
        std::uint64_t posted = 0, postedTotal = 0;
        const PatchFetch fetch = FetchBoth(files, download, [&, shown](std::uint64_t done, std::uint64_t total) {
            // A picture per 64 KiB is plenty; the whole as soon as it is known, and the last
            // bytes, always show.
            if (total == postedTotal && done < posted + kProgressStep && done != total) return;
            posted = done;
            postedTotal = total;
            PostToUi([shown, done, total] { shown->SetProgress(done, total); });
        });
        // Last: when it runs, every progress posted before it has run.
        PostToUi([result, fetch] { *result = fetch; });
    });
    if (!started) return PatchFetch{kTargetNotReplaced, "no worker for the download"};
    panel.RunUntil([&] { return fetched.has_value() || panel.CancelRequested(); });
    if (!fetched) {
        // The user's stop, or the program closing.
        download.RequestStop();
        posts.RequestStop();
    }
    if (!worker.WaitFor(BackgroundTask::kStopWaitMs)) worker.Abandon();
    if (fetched) return *fetched;
    return PatchFetch{kFetchStopped, "the download was stopped"};
}
