#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "platform/UniqueFd.h"

namespace platform {

// The progress routine's answers: go on, stop the copy (the partial file is removed),
// or go on without further calls for this file.
enum class CopyAnswer { Continue, Stop, Quiet };
using CopyProgress = std::function<CopyAnswer(std::uint64_t total, std::uint64_t done)>;
enum class CopyOutcome { Copied, Failed, Stopped };  // Stopped: the progress answered Stop

// A copied file whose data the kernel may still be writing to the medium; it stays open,
// so that a write that fails in the background is still reported here. Flush waits until
// the file's data, size and times are on the medium (`volumeSynced`: a sync of its whole
// volume since the copy already put them there, so only its write errors are left to
// collect); a file that cannot be flushed is removed, as a copy that fails is. Dropping
// it unflushed only closes it.
class UnflushedFile {
public:
    UnflushedFile() = default;
    UnflushedFile(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}
    bool Flush(bool volumeSynced = false);

private:
    friend class FlushQueue;
    bool Finish(bool volumeSynced);

    UniqueFd fd_;
    std::string path_;
};

// Copied files whose flush is still due, each with the caller's tag. They are flushed
// together, with one sync of their volume; at most `open` of them wait at once (each holds
// a descriptor), taking one more flushes those first. A file that fails its flush is
// reported to `failed` with its tag (and removed, see UnflushedFile).
class FlushQueue {
public:
    explicit FlushQueue(std::function<void(int tag)> failed, std::size_t open = 256);
    void Add(UnflushedFile file, int tag);
    // Flushes every file still due, oldest first, until `stop` says so; false when stopped.
    bool FlushAll(const std::function<bool()>& stop = nullptr);
    bool Empty() const { return due_.empty(); }

private:
    std::function<void(int tag)> failed_;
    std::size_t open_;
    std::deque<std::pair<UnflushedFile, int>> due_;
};

// Copies src over dst (created or truncated; mode 0644), the data with copy_file_range,
// falling back to large read/write blocks; calls `progress` after each block (a file
// without data gets one call with 0, 0), so the last call has done == total. Writing to
// the medium starts with each block. Without `unflushed` it fsyncs dst before it answers
// Copied; with it, a Copied dst is handed over there unflushed, so that many files can be
// written out together and flushed later. Never follows a symbolic link at dst and never
// writes to anything but a regular file; src and dst being the same file is refused. A
// copy that fails or is stopped leaves no partial dst behind.
CopyOutcome CopyFileWithProgress(const std::string& src, const std::string& dst, const CopyProgress& progress,
                                 UnflushedFile* unflushed = nullptr);

// fsync of a folder (after files were created or renamed in it); false on failure.
bool SyncFolder(const std::string& folder);

// Reads a whole file from the medium, not from the page cache (its data is flushed and
// dropped from the cache before reading), handing each block to `block`; false on a
// read error or when `block` answers false.
bool ReadUncached(const std::string& path, const std::function<bool(const void* data, std::size_t size)>& block);

}  // namespace platform
