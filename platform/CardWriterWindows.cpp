/*
 * Carries out the card writer on Windows by walking the folder chain again from the root, by name,
 * on every call, so no folder is held open between calls. Copy splits the relative path, opens the
 * source, walks the folders (making any that are missing), replaces the target entry and copies
 * the data; each successful copy is queued in unflushed_. Flush and FlushFile later reach the same
 * files by name and flush them one by one, and ReadBack reads one file past the cache. A copy that
 * fails after creating its file removes that file through its own handle.
 */
#include "platform/CardWriter.h"

#include <windows.h>

#include "platform/CopyData.h"
#include "platform/FolderWalk.h"
#include "platform/RelativeNames.h"
#include "platform/UniqueHandle.h"
#include "platform/WideText.h"

namespace platform {
namespace {

// Opens `path` as a new file, replacing what is there (a file, a link) without writing
// through it; a folder stays and fails the file. DELETE access lets a failed copy remove
// exactly this file.
UniqueHandle CreateNewFile(const std::wstring& path) {
    // DELETE lets DiscardOnClose remove this very file on failure; FILE_WRITE_ATTRIBUTES lets
    // SetFileTime give it the source's times.
    constexpr DWORD kAccess = GENERIC_WRITE | DELETE | FILE_WRITE_ATTRIBUTES;
    auto create = [&] {
        // CREATE_NEW never opens an existing entry, and FILE_FLAG_OPEN_REPARSE_POINT keeps a link
        // from being followed.
        return UniqueHandle(CreateFileW(path.c_str(), kAccess, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    };
    UniqueHandle file = create();
    // When an entry already exists and is removed, the create is tried once more; if the removal
    // fails, the returned handle stays invalid.
    if (!file.valid() && (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) &&
        RemoveNonFolder(path, EntryAttributes(path)))
        file = create();
    return file;
}

// Opens a copied file to flush it, without following a link there.
UniqueHandle OpenToFlush(const std::wstring& path) {
    return UniqueHandle(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

}  // namespace

CardWriter::CardWriter(const std::string& root) : root_(root) {
    std::wstring path;
    // The path found here is dropped, because every later call reaches the root again.
    open_ = ReachRoot(root, path);
}

bool CardWriter::FolderOf(const std::vector<std::string>& names, bool create, std::wstring& folder) const {
    // The count given to WalkFolders stops before the last name, which is the file's own name.
    return open_ && ReachRoot(root_, folder) && WalkFolders(folder, names, names.size() - 1, create);
}

CopyOutcome CardWriter::Copy(const std::string& src, const std::string& relative, const CopyProgress& progress,
                             std::uint64_t expectedSize, CardCopy& copied) {
    // Reset first, so that any failure leaves size 0 and timesSet false.
    copied = {};
    std::vector<std::string> names;
    if (!SplitNames(relative, names)) return CopyOutcome::Failed;
    SourceFile source;
    if (!OpenSourceFile(src, source)) return CopyOutcome::Failed;
    // Owns the source handle from here on, so every early return closes it.
    UniqueHandle in(source.handle);
    std::wstring folder;
    if (!FolderOf(names, true, folder)) return CopyOutcome::Failed;
    UniqueHandle out = CreateNewFile(folder + L'\\' + Widen(names.back()));
    if (!out.valid()) return CopyOutcome::Failed;
    CopyOutcome outcome = CopyFileData(in.get(), out.get(), source.size, progress, copied.size);
    copied.writeTimeNs = UnixNsOfTicks(source.writeTime);
    // Times are set only when the size matches exactly; a file that grew from 10 to 12 bytes
    // during the copy keeps its new write time.
    if (outcome == CopyOutcome::Copied && copied.size == expectedSize) {
        // FILETIME holds the 64-bit tick count as its low and high 32 bits.
        FILETIME access{static_cast<DWORD>(source.accessTime), static_cast<DWORD>(source.accessTime >> 32)};
        FILETIME write{static_cast<DWORD>(source.writeTime), static_cast<DWORD>(source.writeTime >> 32)};
        copied.timesSet = SetFileTime(out.get(), nullptr, &access, &write) != 0;
    }
    // Closing is part of success: only a copy whose handle closes cleanly is queued for Flush.
    if (outcome == CopyOutcome::Copied && CloseHandle(out.release())) {
        unflushed_.push_back(relative);
        return outcome;
    }
    // Only the file this call created is removed: the handle names it, not the path.
    if (out.valid()) DiscardOnClose(out.get());
    // A copy that finished but could not be closed is reported as Failed; Stopped and Failed pass
    // through unchanged.
    return outcome == CopyOutcome::Copied ? CopyOutcome::Failed : outcome;
}

bool CardWriter::Flush() {
    if (!open_) return false;
    bool ok = true;
    // Each file is reached again by name; a file that cannot be reached is noted, and the rest are
    // still flushed.
    for (const std::string& relative : unflushed_) {
        std::vector<std::string> names;
        std::wstring folder;
        if (!SplitNames(relative, names) || !FolderOf(names, false, folder)) {
            ok = false;
            continue;
        }
        UniqueHandle file = OpenToFlush(folder + L'\\' + Widen(names.back()));
        // ok is tested last, so an earlier failure never skips this file's flush.
        ok = file.valid() && FlushFileBuffers(file.get()) && ok;
    }
    // On any failure the whole list is kept, so the next Flush tries every file again.
    if (ok) unflushed_.clear();
    return ok;
}

bool CardWriter::FlushFile(const std::string& relative) {
    std::vector<std::string> names;
    std::wstring folder;
    if (!SplitNames(relative, names) || !FolderOf(names, false, folder)) return false;
    const std::wstring path = folder + L'\\' + Widen(names.back());
    UniqueHandle file = OpenToFlush(path);
    if (file.valid() && FlushFileBuffers(file.get())) return true;
    // The file is removed by path, since its handle could not be used to flush it.
    RemoveNonFolder(path, EntryAttributes(path));
    return false;
}

bool CardWriter::ReadBack(const std::string& relative,
                          const std::function<bool(const void* data, std::size_t size)>& block) {
    std::vector<std::string> names;
    std::wstring folder;
    if (!SplitNames(relative, names) || !FolderOf(names, false, folder)) return false;
    // Passing false refuses a link at the file's own name.
    return ReadPastCache(folder + L'\\' + Widen(names.back()), false, block);
}

}  // namespace platform
