#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/FileCopy.h"
#ifndef _WIN32
#include "platform/UniqueFd.h"
#endif

namespace platform {

// What one copy onto the card gave.
struct CardCopy {
    std::uint64_t size = 0;          // bytes the copy holds
    std::int64_t writeTimeNs = 0;    // the source's write time (ns since 1970)
    bool timesSet = false;           // the copy took the source's times
};

// Writes a tree of files below a card's root and never follows a link there. The root is
// opened once; every folder on the way is opened without following links (and made when
// it is missing), and a file already there is replaced (its entry removed, a new file
// created), never written through. So neither a symbolic link to a folder elsewhere nor
// a hard link to a file elsewhere lets the copy write outside the card; a path through a
// link, a "." or ".." name fails its file.
//
// Files are written into the page cache and left to the card: only files of 1 MiB or
// more start their writeback as they are copied. Flush then waits for the whole tree
// once, so that the card takes it in one stream.
class CardWriter {
public:
    explicit CardWriter(const std::string& root);
#ifdef _WIN32
    bool IsOpen() const { return open_; }
#else
    bool IsOpen() const { return root_.get() >= 0; }
#endif

    // Copies `src` to `relative` below the root ("/" or "\" between names), calling
    // `progress` as CopyFileWithProgress does. A copy of `expectedSize` bytes takes the
    // source's access and write times. A copy that fails or is stopped leaves nothing at
    // `relative`.
    CopyOutcome Copy(const std::string& src, const std::string& relative, const CopyProgress& progress,
                     std::uint64_t expectedSize, CardCopy& copied);

    // Waits until everything copied is on the card (one sync of its volume). False when
    // the volume reported a write error; FlushFile then tells which file it was.
    bool Flush();
    // Waits for one file's data; a file that cannot be flushed is removed and the answer
    // is false.
    bool FlushFile(const std::string& relative);

    // Reads a file below the root from the card itself, as ReadUncached does, reaching it
    // the way Copy did.
    bool ReadBack(const std::string& relative, const std::function<bool(const void* data, std::size_t size)>& block);

private:
#ifdef _WIN32
    // Windows: the folders on the way are checked by name each time (no folder is held
    // open, so the card can be ejected while the writer lives); the flush takes the files
    // one by one, since a volume's flush needs an administrator.
    // The folder that holds `names` minus its last, made when `create`; false when it
    // cannot be reached without a link (errno tells why).
    bool FolderOf(const std::vector<std::string>& names, bool create, std::wstring& folder) const;

    std::string root_;
    bool open_ = false;
    std::vector<std::string> unflushed_;  // files copied since the last Flush
#else
    // The open folder that holds `names` minus its last, made when `create`; -1 when it
    // cannot be reached without a link (errno tells why).
    int FolderOf(const std::vector<std::string>& names, bool create);
    // Opens `name` in `folder` as a new file, replacing what is there.
    UniqueFd CreateFile(int folder, const std::string& name);

    UniqueFd root_;
    std::map<std::string, UniqueFd> folders_;  // folders opened so far, by their path below the root
#endif
};

}  // namespace platform
