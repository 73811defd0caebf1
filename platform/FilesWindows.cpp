/*
 * Windows counterparts of the same helpers: paths are widened with Widen for the wide Win32 calls,
 * reads and writes go through raw handles in pieces a DWORD can count, and stdio operations reach
 * the stream's handle or descriptor after flushing its buffer. The atomic write and the
 * stale-temporary cleanup share the ".tmp." plus process-id naming.
 */
#include "platform/Files.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>

#include "platform/Processes.h"
#include "platform/UniqueHandle.h"
#include "platform/WideText.h"

namespace platform {
namespace {

// The CRT descriptor of the stream leads to its OS handle.
HANDLE HandleOf(std::FILE* file) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))); }

bool WriteAll(HANDLE file, const std::string& content) {
    std::size_t done = 0;
    while (done < content.size()) {
        // WriteFile takes a DWORD count, so each call writes at most 1 GiB and 3 GiB take three
        // calls; a success that wrote nothing fails, so the loop cannot spin.
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, content.data() + done, chunk, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}

std::string TemporaryName(const std::string& path, DWORD writer) { return path + ".tmp." + std::to_string(writer); }

// Each request is capped by the 16 KiB buffer and by the bytes still allowed; ReadWholeFile passes
// SIZE_MAX to read to the end of the file.
std::optional<std::string> ReadHandle(HANDLE file, std::size_t limit) {
    std::string content;
    char buffer[16384];
    while (content.size() < limit) {
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(sizeof buffer, limit - content.size()));
        DWORD got = 0;
        if (!ReadFile(file, buffer, want, &got, nullptr)) return std::nullopt;
        if (got == 0) break;
        content.append(buffer, got);
    }
    return content;
}

}  // namespace

bool PathExists(const std::string& path) {
    return !path.empty() && GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool CreateFolder(const std::string& path) {
    const std::wstring wide = Widen(path);
    if (CreateDirectoryW(wide.c_str(), nullptr)) return true;
    // A failed create is still success when a folder is already there.
    DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateFolders(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path folder(Widen(path));
    std::filesystem::create_directories(folder, ec);
    return std::filesystem::is_directory(folder, ec);
}

bool RemoveFile(const std::string& path) { return DeleteFileW(Widen(path).c_str()) != 0; }

bool RemoveEmptyFolder(const std::string& path) { return RemoveDirectoryW(Widen(path).c_str()) != 0; }

std::optional<std::string> ReadWholeFile(const std::string& path) {
    // Sharing read, write and delete lets a file that others hold open still be read.
    UniqueHandle file(CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return std::nullopt;
    return ReadHandle(file.get(), static_cast<std::size_t>(-1));
}

std::optional<std::string> ReadFileStart(const std::string& path, std::size_t limit) {
    UniqueHandle file(CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // Only a disk file: a pipe or a device at the path is refused rather than waited on.
    if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    return ReadHandle(file.get(), limit);
}

bool WriteFileAtomically(const std::string& path, const std::string& content, bool flush) {
    const std::string temp = TemporaryName(path, GetCurrentProcessId());
    const std::wstring wideTemp = Widen(temp);
    bool ok = false;
    {
        // Share mode 0 keeps others out while it is written; CREATE_ALWAYS truncates a leftover of
        // the same name.
        UniqueHandle file(CreateFileW(wideTemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                      nullptr));
        if (!file.valid()) return false;
        ok = WriteAll(file.get(), content) && (!flush || FlushFileBuffers(file.get()));
    }
    // The handle was closed with the block above, before the move, as it was opened without delete
    // sharing; MOVEFILE_WRITE_THROUGH returns only once the move is on disk, in place of the POSIX
    // folder sync.
    const DWORD move = MOVEFILE_REPLACE_EXISTING | (flush ? MOVEFILE_WRITE_THROUGH : 0);
    // On any failure the temporary goes and path is left as it was.
    if (!ok || !MoveFileExW(wideTemp.c_str(), Widen(path).c_str(), move)) {
        DeleteFileW(wideTemp.c_str());
        return false;
    }
    return true;
}

void RemoveStaleTemporaries(const std::string& path) {
    const std::filesystem::path file(Widen(path));
    const std::wstring prefix = file.filename().wstring() + L".tmp.";
    std::error_code ec;
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = L".";
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::wstring name = entry.path().filename().wstring();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::wstring digits = name.substr(prefix.size());
        // Nine digits at most keep std::stol from overflowing a 32-bit long.
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of(L"0123456789") != std::wstring::npos) continue;
        const long writer = std::stol(digits);
        // A writer that still runs keeps its temporary; one that is gone left it behind.
        if (writer == CurrentProcessId() || ProcessRuns(writer)) continue;
        DeleteFileW(entry.path().c_str());
    }
}

std::optional<std::string> FollowLinks(const std::string& path) {
    std::filesystem::path current(Widen(path));
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, ec))) {
            if (ec && ec != std::errc::no_such_file_or_directory) return std::nullopt;
            return Narrow(current.wstring());
        }
        std::filesystem::path target = std::filesystem::read_symlink(current, ec);
        if (ec) return std::nullopt;
        // A relative target is taken from the link's folder; 40 hops count as a loop, and the path
        // reached is narrowed back on return.
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return std::nullopt;
}

bool ResizeFile(std::FILE* file, std::uint64_t size) {
    // _chsize_s takes a 64-bit length; growing the file zero-fills the new end.
    return std::fflush(file) == 0 && _chsize_s(_fileno(file), static_cast<long long>(size)) == 0;
}

bool SeekFile(std::FILE* file, std::uint64_t offset) {
    // _fseeki64 allows offsets past the 2 GiB a long can hold.
    return _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0;
}

// NTFS and FAT allocate as they are written; there is no reservation that leaves the
// size alone, so nothing is reserved.
void ReserveFileSpace(std::FILE*, std::uint64_t, std::uint64_t) {}

bool SyncFile(std::FILE* file) { return std::fflush(file) == 0 && FlushFileBuffers(HandleOf(file)) != 0; }

std::optional<std::uint64_t> FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    // The halves join as high << 32 | low: high 1 and low 5 give 4294967301.
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool SetFileTimes(const std::string& path, std::int64_t unixNs) {
    // FILETIME counts 100 ns since 1601; 1970 is 11644473600 s later.
    constexpr std::int64_t kEpochOffset = 116444736000000000LL;
    // Division truncates toward zero, so a negative remainder takes one tick off: -150 ns gives
    // offset - 1, then offset - 2.
    std::int64_t ticks = unixNs / 100 + kEpochOffset;
    if (unixNs % 100 < 0) --ticks;
    // A time before 1601 has no FILETIME.
    if (ticks < 0) return false;
    FILETIME time{};
    time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFF);
    time.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
    UniqueHandle file(CreateFileW(Widen(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    // The creation time is kept (nullptr); access and write times get the same value.
    return file.valid() && SetFileTime(file.get(), nullptr, &time, &time) != 0;
}

}  // namespace platform
