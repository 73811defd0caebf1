#include "platform/CardWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/CopyData.h"
#include "platform/RelativeNames.h"

namespace platform {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr std::size_t kOpenFolders = 64;  // a list keeps the files of a folder together

// Opens a folder below `parent` without following a link, making it when it is missing.
UniqueFd OpenFolder(int parent, const std::string& name, bool create) {
    UniqueFd folder(::openat(parent, name.c_str(), kFolderFlags));
    if (folder.get() < 0 && errno == ENOENT && create) {
        // Another process may make it between the two calls: EEXIST is no error.
        if (::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) return folder;
        folder = UniqueFd(::openat(parent, name.c_str(), kFolderFlags));
    }
    return folder;
}

}  // namespace

CardWriter::CardWriter(const std::string& root) : root_(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

int CardWriter::FolderOf(const std::vector<std::string>& names, bool create) {
    if (!IsOpen()) return -1;
    int folder = root_.get();
    std::string path;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        path += '/' + names[i];
        const auto known = folders_.find(path);
        if (known != folders_.end()) {
            folder = known->second.get();
            continue;
        }
        UniqueFd next = OpenFolder(folder, names[i], create);
        if (next.get() < 0) return -1;
        if (folders_.size() >= kOpenFolders) {
            // Keep the folders on the way to this one; the others are opened again if needed.
            std::map<std::string, UniqueFd> kept;
            for (auto& [known_path, fd] : folders_)
                if (path.compare(0, known_path.size() + 1, known_path + '/') == 0) kept.emplace(known_path, std::move(fd));
            folders_ = std::move(kept);
        }
        folder = folders_.emplace(path, std::move(next)).first->second.get();
    }
    return folder;
}

UniqueFd CardWriter::CreateFile(int folder, const std::string& name) {
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    UniqueFd file(::openat(folder, name.c_str(), kFlags, 0644));
    // What is there goes, whatever it is (a link, a file linked elsewhere); a folder stays
    // and fails the file.
    if (file.get() < 0 && errno == EEXIST && ::unlinkat(folder, name.c_str(), 0) == 0)
        file = UniqueFd(::openat(folder, name.c_str(), kFlags, 0644));
    return file;
}

CopyOutcome CardWriter::Copy(const std::string& src, const std::string& relative, const CopyProgress& progress,
                             std::uint64_t expectedSize, CardCopy& copied) {
    copied = {};
    std::vector<std::string> names;
    if (!SplitNames(relative, names)) return CopyOutcome::Failed;
    UniqueFd in(::open(src.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat source {};
    if (in.get() < 0 || ::fstat(in.get(), &source) != 0 || !S_ISREG(source.st_mode)) return CopyOutcome::Failed;
    const int folder = FolderOf(names, true);
    if (folder < 0) return CopyOutcome::Failed;
    const std::string& name = names.back();
    UniqueFd out = CreateFile(folder, name);
    if (out.get() < 0) return CopyOutcome::Failed;
    const auto total = static_cast<std::uint64_t>(source.st_size);
    CopyOutcome outcome = CopyFileData(in.get(), out.get(), total, progress, copied.size);
    copied.writeTimeNs = static_cast<std::int64_t>(source.st_mtim.tv_sec) * 1000000000 + source.st_mtim.tv_nsec;
    if (outcome == CopyOutcome::Copied && copied.size == expectedSize) {
        const struct timespec times[2] = {source.st_atim, source.st_mtim};
        copied.timesSet = ::futimens(out.get(), times) == 0;
    }
    if (outcome == CopyOutcome::Copied && out.close()) return outcome;
    // Only the file this call created is removed: its entry is no link.
    out.close();
    ::unlinkat(folder, name.c_str(), 0);
    return outcome == CopyOutcome::Copied ? CopyOutcome::Failed : outcome;
}

bool CardWriter::Flush() {
    // One sync of the card's volume takes every file, folder and table in one stream; it
    // reports a write error that met any file since the root was opened.
    return IsOpen() && ::syncfs(root_.get()) == 0;
}

bool CardWriter::FlushFile(const std::string& relative) {
    std::vector<std::string> names;
    if (!SplitNames(relative, names)) return false;
    const int folder = FolderOf(names, false);
    if (folder < 0) return false;
    UniqueFd file(::openat(folder, names.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // A write error of the file that nobody has collected yet is still reported to a
    // descriptor opened after it.
    if (file.get() >= 0 && ::fsync(file.get()) == 0) return true;
    ::unlinkat(folder, names.back().c_str(), 0);
    return false;
}

bool CardWriter::ReadBack(const std::string& relative,
                          const std::function<bool(const void* data, std::size_t size)>& block) {
    std::vector<std::string> names;
    if (!SplitNames(relative, names)) return false;
    const int folder = FolderOf(names, false);
    if (folder < 0) return false;
    return ReadUncached(UniqueFd(::openat(folder, names.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)),
                        block);
}

}  // namespace platform
