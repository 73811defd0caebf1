/*
 * Plain POSIX file helpers: reads that retry on EINTR and stop at end of file or at a limit,
 * replacement of a file through a temporary and a rename, cleanup of temporaries left by writers
 * no longer running, link-chain resolution and operations on open stdio streams.
 * WriteFileAtomically and RemoveStaleTemporaries share one naming rule, the path plus ".tmp." plus
 * the writer's process id, which lets the cleanup tell whose temporary a file is.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/Processes.h"
#include "platform/UniqueFd.h"

namespace platform {
namespace {

// write may take fewer bytes than asked, so the loop resumes from the offset reached; EINTR
// retries, any other error fails.
bool WriteAll(int fd, const std::string& content) {
    size_t done = 0;
    while (done < content.size()) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string TemporaryName(const std::string& path, pid_t writer) { return path + ".tmp." + std::to_string(writer); }

// Syncing the parent folder makes the rename itself durable; a bare file name has an empty parent,
// so the current folder is used. An open failure is ignored.
void SyncFolderOf(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) folder = ".";
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace

bool PathExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool CreateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) == 0) return true;
    struct stat st {};
    // EEXIST counts only when a folder (or a link to one) is there; a file of that name gives
    // false.
    return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateFolders(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool RemoveEmptyFolder(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

std::optional<std::string> ReadWholeFile(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::nullopt;
    std::string content;
    char buffer[16384];
    while (true) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        content.append(buffer, static_cast<size_t>(n));
    }
    return content;
}

std::optional<std::string> ReadFileStart(const std::string& path, std::size_t limit) {
    // O_NONBLOCK keeps the open from waiting on a FIFO and O_NOCTTY keeps a terminal from becoming
    // the controlling one; the S_ISREG check then refuses both.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // Sized to limit up front and cut to what was read; a limit of 0 gives an empty string.
    std::string content(limit, '\0');
    std::size_t done = 0;
    while (done < limit) {
        ssize_t n = ::read(fd.get(), content.data() + done, limit - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    content.resize(done);
    return content;
}

bool WriteFileAtomically(const std::string& path, const std::string& content, bool flush) {
    std::string temp = TemporaryName(path, ::getpid());
    struct stat old {};
    // stat follows links, so for a link to a regular file the target's bits are copied while
    // rename replaces the link itself.
    const bool replaces = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // A file that replaces another is made private first and given the old one's bits
    // once it is ours, so neither the umask nor a moment of wider access get in between.
    UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, replaces ? 0600 : 0644));
    if (fd.get() < 0) return false;
    // Permission bits, then data, then the optional fsync, each only after the one before
    // succeeded.
    bool ok = (!replaces || ::fchmod(fd.get(), old.st_mode & 07777) == 0) && WriteAll(fd.get(), content) &&
              (!flush || ::fsync(fd.get()) == 0);
    // close stands left of && so it always runs; a failed close fails the write too.
    ok = fd.close() && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    if (flush) SyncFolderOf(path);
    return true;
}

void RemoveStaleTemporaries(const std::string& path) {
    const std::filesystem::path file(path);
    const std::string prefix = file.filename().string() + ".tmp.";
    std::error_code ec;
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        // At most nine digits keep std::stol below 2^31, so it cannot throw even with a 32-bit
        // long; names such as "cfg.tmp." or "cfg.tmp.12a" are skipped.
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const long writer = std::stol(digits);
        if (writer == CurrentProcessId() || ProcessRuns(writer)) continue;
        ::unlink(entry.path().c_str());
    }
}

std::optional<std::string> FollowLinks(const std::string& path) {
    std::filesystem::path current(path);
    // One link per turn; a relative target is joined to the link's folder ("/a/l" pointing to "x"
    // continues at "/a/x"), and 40 hops are taken as a loop.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, ec))) {
            if (ec && ec != std::errc::no_such_file_or_directory) return std::nullopt;
            return current.string();
        }
        std::filesystem::path target = std::filesystem::read_symlink(current, ec);
        if (ec) return std::nullopt;
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return std::nullopt;
}

bool ResizeFile(std::FILE* file, std::uint64_t size) {
    return std::fflush(file) == 0 && ::ftruncate(fileno(file), static_cast<off_t>(size)) == 0;
}

bool SeekFile(std::FILE* file, std::uint64_t offset) { return ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0; }

void ReserveFileSpace(std::FILE* file, std::uint64_t offset, std::uint64_t length) {
    // The result is ignored, so a file system without FALLOC_FL_KEEP_SIZE support changes nothing.
    if (length == 0 || std::fflush(file) != 0) return;
    ::fallocate(fileno(file), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(length));
}

bool SyncFile(std::FILE* file) { return std::fflush(file) == 0 && ::fsync(fileno(file)) == 0; }

std::optional<std::uint64_t> FileSize(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace platform

namespace platform {

bool SetFileTimes(const std::string& path, std::int64_t unixNs) {
    timespec times[2];
    times[0].tv_sec = static_cast<time_t>(unixNs / 1000000000);
    times[0].tv_nsec = static_cast<long>(unixNs % 1000000000);
    // Division truncates toward zero: -1 ns gives tv_sec 0, tv_nsec -1, carried here to tv_sec -1,
    // tv_nsec 999999999.
    if (times[0].tv_nsec < 0) {
        times[0].tv_nsec += 1000000000;
        --times[0].tv_sec;
    }
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace platform
