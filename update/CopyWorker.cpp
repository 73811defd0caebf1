#include "update/CopyWorker.h"

#include <algorithm>
#include <cstdlib>


#include "frame/Log.h"
#include "platform/CardWriter.h"
#include "platform/FileCopy.h"
#include "platform/FileTree.h"
#include "platform/Files.h"
#include "update/CardVerify.h"
#include "update/CopyEvents.h"
#include "update/FileSizeParts.h"
#include "update/ListPaths.h"

namespace {

constexpr std::uint64_t kFatTimeStep = 20000000;  // two seconds in FILETIME units
constexpr std::uint32_t kGoodEmptyFile = 0xFFFFFFFF;
constexpr const char* kMarkerFolder = "swversion";

class CopyRun {
public:
    explicit CopyRun(const CopyWorkerParams& params) : p_(params) {
        root_ = p_.destinationRoot;
        while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
    }

    CopyWorkerResult Run() {
        // The markers' folder is reached by name below: a link there (to a folder off the
        // card) goes first, so that neither their removal nor their writing leaves the card.
        platform::RemoveBelow(root_, kMarkerFolder, platform::Removal::File);
        if (p_.deleteMarkers) p_.deleteMarkers(p_.destinationRoot);
        if (p_.files.empty() || Quitting()) {
            Send(kCopyEventEnd, 0, {});
            return result_;
        }
        Send(kCopyEventBegin, 0, {});
        for (const UpdateFileEntry& entry : p_.files) {
            if (Quitting() || (p_.fileDelayMs > 0 && !p_.stop.Wait(p_.fileDelayMs))) return Stop();
            if (!CopyOne(entry)) break;
            if (result_.stopped) return result_;
        }
        FlushCopiedFiles();
        if (result_.stopped) return result_;
        if (!result_.rootMissing && result_.failed == 0) Verify();
        if (result_.stopped) return result_;
        if (!result_.rootMissing && result_.failed == 0 && p_.writeMarkers) WriteMarkers();
        Send(kCopyEventEnd, 0, {});
        if (result_.Good() && p_.eject) result_.ejected = p_.eject(p_.destinationRoot);
        return result_;
    }

private:
    bool Quitting() const { return p_.stop.StopRequested(); }

    void Send(int type, std::uint64_t value, const std::string& text) {
        if (p_.send) p_.send(type, Low(value), High(value), text);
    }

    CopyWorkerResult Stop() {
        Send(kCopyEventQuitting, 0, {});
        result_.stopped = true;
        return result_;
    }

    // One entry; false when the loop must end (the card is gone).
    bool CopyOne(const UpdateFileEntry& entry) {
        Send(kCopyEventNextFile, 0, entry.localPath);
        const std::string src = ModelFilePath(p_.sourceFolder, ModelRelativePath(entry.localPath, p_.naviSubPath));
        if (!platform::PathExists(p_.destinationRoot)) {
            Send(kCopyEventFileDone, 0, entry.localPath);
            result_.rootMissing = true;
            ++result_.failed;
            return false;
        }
        Send(kCopyEventFileSize, entry.size, entry.localPath);
        platform::CardCopy copy;
        const platform::CopyOutcome outcome = card_.Copy(
            src, entry.localPath,
            [this](std::uint64_t total, std::uint64_t done) {
                if (Quitting()) return platform::CopyAnswer::Stop;
                Send(kCopyEventBytes, done, {});
                return done == total ? platform::CopyAnswer::Quiet : platform::CopyAnswer::Continue;
            },
            entry.size, copy);
        if (outcome == platform::CopyOutcome::Stopped && Quitting()) {
            Stop();
            return true;
        }
        const bool good = outcome == platform::CopyOutcome::Copied && copy.size == entry.size;
        if (good) {
            if (copy.timesSet)
                TraceLog("[SET TIME] ftLastWriteTime:  %u", static_cast<unsigned>(copy.writeTimeNs / 1000000000));
            copiedFiles_.push_back({&entry, src});
            ++result_.copied;
        } else {
            ++result_.failed;
        }
        const std::uint64_t size = outcome == platform::CopyOutcome::Copied ? copy.size : 0;
        Send(kCopyEventFileDone, !good ? 0 : size == 0 ? kGoodEmptyFile : size, entry.localPath);
        return true;
    }

    // The copy loop leaves the files to the card's cache, so that the card takes the whole
    // tree in one stream; here the loop waits until every file is on it. A write error
    // there is tracked down file by file. The screen shows the read-back meanwhile: the
    // copy is done, the card is being checked.
    void FlushCopiedFiles() {
        if (copiedFiles_.empty()) return;
        if (!result_.rootMissing && result_.failed == 0) Send(kCopyEventVerify, 0, {});
        if (card_.Flush()) return;
        for (std::size_t i = 0; i < copiedFiles_.size(); ++i) {
            if (Quitting()) {
                Stop();
                return;
            }
            if (card_.FlushFile(copiedFiles_[i].entry->localPath)) continue;
            // A file whose data did not reach the card is no copy: it is gone from the
            // card and counted failed, so nothing is read back.
            LogBoth(copiedFiles_[i].entry->localPath + " 복사실패.");
            --result_.copied;
            ++result_.failed;
        }
    }

    // Every copied file read back from the card and compared with its expected CRC.
    void Verify() {
        std::uint64_t total = 0, done = 0;
        for (const Copied& c : copiedFiles_) total += c.entry->size;
        int lastPercent = -1;
        const auto report = [&](std::uint64_t bytes) {
            const int percent = total == 0 ? 100 : static_cast<int>(bytes * 100 / total);
            if (percent != lastPercent) Send(kCopyEventVerify, static_cast<std::uint64_t>(percent), {});
            lastPercent = percent;
        };
        report(0);
        for (const Copied& c : copiedFiles_) {
            if (Quitting()) {
                Stop();
                return;
            }
            std::uint32_t expected = 0;
            const bool known = ExpectedCrc(c.entry->serverCrc, c.source, expected);
            const std::uint64_t before = done;
            if (!known || !VerifyCardFile(card_, c.entry->localPath, expected, [&](std::uint64_t read) {
                    report(before + read);
                    return !Quitting();
                })) {
                LogBoth(c.entry->localPath + " 검증실패.");
                ++result_.failed;
            }
            done = before + c.entry->size;
            report(done);
        }
    }

    void WriteMarkers() {
        if (!platform::CreateFoldersBelow(root_, kMarkerFolder)) return;
        p_.writeMarkers(p_.destinationRoot);
        const std::string folder = root_ + "/" + kMarkerFolder;
        result_.markersWritten =
            platform::PathExists(folder + "/swversion.info") && platform::PathExists(folder + "/sdversion.info");
        platform::SyncFolder(folder);
        platform::SyncFolder(root_);
    }

    struct Copied {
        const UpdateFileEntry* entry;
        std::string source;
    };

    const CopyWorkerParams& p_;
    std::string root_;  // the card root without its trailing '/'
    CopyWorkerResult result_;
    platform::CardWriter card_{p_.destinationRoot};
    std::vector<Copied> copiedFiles_;
};

}  // namespace

CopyWorkerResult RunCopyWorker(const CopyWorkerParams& params) { return CopyRun(params).Run(); }

int CopyFileDelayFromEnvironment() {
    const char* text = std::getenv("NORVALE_COPY_FILE_DELAY_MS");
    if (!text || !*text) return 0;
    return std::clamp(std::atoi(text), 0, 10000);
}

bool SameCardTime(std::uint64_t a, std::uint64_t b) { return (a > b ? a - b : b - a) < kFatTimeStep; }
