#include "update/CopyWorker.h"

#include <chrono>
#include <filesystem>
#include <set>
#include <system_error>

#include "frame/Log.h"
#include "frame/Workers.h"
#include "platform/FileCopy.h"
#include "platform/Files.h"
#include "update/CardVerify.h"
#include "update/CopyEvents.h"
#include "update/FileSizeParts.h"
#include "update/ListPaths.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kFatTimeStep = 20000000;  // two seconds in FILETIME units
constexpr std::uint32_t kGoodEmptyFile = 0xFFFFFFFF;

// The file's write time in nanoseconds since 1970; nothing when it cannot be read.
std::optional<std::int64_t> WriteTimeNs(const std::string& path) {
    std::error_code ec;
    const fs::file_time_type time = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    const auto system = std::chrono::file_clock::to_sys(time);
    return std::chrono::duration_cast<std::chrono::nanoseconds>(system.time_since_epoch()).count();
}

class CopyRun {
public:
    explicit CopyRun(const CopyWorkerParams& params) : p_(params) {
        root_ = p_.destinationRoot;
        while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
    }

    CopyWorkerResult Run() {
        if (p_.deleteMarkers) p_.deleteMarkers(p_.destinationRoot);
        if (p_.files.empty() || Quitting()) {
            Send(kCopyEventEnd, 0, {});
            return result_;
        }
        Send(kCopyEventBegin, 0, {});
        for (const UpdateFileEntry& entry : p_.files) {
            if (Quitting()) return Stop();
            if (!CopyOne(entry)) break;
            if (result_.stopped) return result_;
        }
        FlushCopiedFiles();
        if (result_.stopped) return result_;
        SyncCreatedFolders();
        if (!result_.rootMissing && result_.failed == 0) Verify();
        if (result_.stopped) return result_;
        if (!result_.rootMissing && result_.failed == 0 && p_.writeMarkers) WriteMarkers();
        Send(kCopyEventEnd, 0, {});
        if (result_.Good() && p_.eject) result_.ejected = p_.eject(p_.destinationRoot);
        return result_;
    }

private:
    bool Quitting() const { return p_.quitting && p_.quitting(); }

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
        const std::string dst = ModelFilePath(root_, entry.localPath);
        const std::string src = ModelFilePath(p_.sourceFolder, ModelRelativePath(entry.localPath, p_.naviSubPath));
        if (!platform::PathExists(p_.destinationRoot)) {
            Send(kCopyEventFileDone, 0, entry.localPath);
            result_.rootMissing = true;
            ++result_.failed;
            return false;
        }
        CreateFoldersFor(dst);
        Send(kCopyEventFileSize, entry.size, entry.localPath);
        platform::UnflushedFile unflushed;
        const platform::CopyOutcome outcome =
            platform::CopyFileWithProgress(
                src, dst,
                [this](std::uint64_t total, std::uint64_t done) {
                    if (Quitting()) {
                        g_copyAborted = true;
                        return platform::CopyAnswer::Stop;
                    }
                    Send(kCopyEventBytes, done, {});
                    return done == total ? platform::CopyAnswer::Quiet : platform::CopyAnswer::Continue;
                },
                &unflushed);
        if (outcome == platform::CopyOutcome::Stopped && Quitting()) {
            Stop();
            return true;
        }
        const bool good = outcome == platform::CopyOutcome::Copied && SizeOf(dst) == entry.size;
        if (good) {
            if (const std::optional<std::int64_t> time = WriteTimeNs(src)) {
                platform::SetFileTimes(dst, *time);
                TraceLog("[SET TIME] ftLastWriteTime:  %u", static_cast<unsigned>(*time / 1000000000));
            }
            // The times go with the file's flush, which comes later.
            flushes_.Add(std::move(unflushed), static_cast<int>(copiedFiles_.size()));
            copiedFiles_.push_back({&entry, dst, src});
            ++result_.copied;
        } else {
            ++result_.failed;
        }
        const std::uint64_t size = SizeOf(dst);
        Send(kCopyEventFileDone, !good ? 0 : size == 0 ? kGoodEmptyFile : size, entry.localPath);
        return true;
    }

    // Creates the folders up to `file`, remembering each new one and its parent, which
    // must be flushed for the new entry to last.
    void CreateFoldersFor(const std::string& file) {
        std::vector<fs::path> missing;
        for (fs::path folder = fs::path(file).parent_path(); folder.string().size() > root_.size();
             folder = folder.parent_path()) {
            if (platform::PathExists(folder.string())) break;
            missing.push_back(folder);
        }
        platform::CreateFolders(fs::path(file).parent_path().string());
        for (const fs::path& folder : missing) {
            createdFolders_.insert(folder.string());
            createdFolders_.insert(folder.parent_path().string());
        }
        filesIn_.insert(fs::path(file).parent_path().string());
    }

    // The copy loop only starts each file on its way to the card, so that the card takes
    // the whole tree in one stream; here the loop waits until every file is on it. The
    // screen shows the read-back meanwhile: the copy is done, the card is being checked.
    void FlushCopiedFiles() {
        if (!flushes_.Empty() && !result_.rootMissing && result_.failed == 0) Send(kCopyEventVerify, 0, {});
        if (!flushes_.FlushAll([this] { return Quitting(); })) Stop();
    }

    // A file whose data did not reach the card is no copy: it is gone from the card and
    // counted failed, so nothing is read back.
    void FlushFailed(int index) {
        const Copied& c = copiedFiles_[static_cast<std::size_t>(index)];
        LogBoth(c.entry->localPath + " 복사실패.");
        --result_.copied;
        ++result_.failed;
    }

    void SyncCreatedFolders() {
        for (const std::string& folder : filesIn_) createdFolders_.insert(folder);
        for (const std::string& folder : createdFolders_) platform::SyncFolder(folder);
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
            if (!known || !VerifyCardFile(c.card, expected, [&](std::uint64_t read) {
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
        p_.writeMarkers(p_.destinationRoot);
        const std::string folder = root_ + "/swversion";
        result_.markersWritten =
            platform::PathExists(folder + "/swversion.info") && platform::PathExists(folder + "/sdversion.info");
        platform::SyncFolder(folder);
        platform::SyncFolder(root_);
    }

    struct Copied {
        const UpdateFileEntry* entry;
        std::string card, source;
    };

    const CopyWorkerParams& p_;
    std::string root_;  // the card root without its trailing '/'
    CopyWorkerResult result_;
    std::vector<Copied> copiedFiles_;
    platform::FlushQueue flushes_{[this](int index) { FlushFailed(index); }};
    std::set<std::string> createdFolders_, filesIn_;
};

}  // namespace

CopyWorkerResult RunCopyWorker(const CopyWorkerParams& params) { return CopyRun(params).Run(); }

bool SameCardTime(std::uint64_t a, std::uint64_t b) { return (a > b ? a - b : b - a) < kFatTimeStep; }
