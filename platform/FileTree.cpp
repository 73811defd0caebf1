/*
 * Deletes or creates paths below a root folder on POSIX by resolving one component at a time
 * relative to the folder opened just before it, so nothing below the root is looked up by a full
 * path. RemoveEntry and RemoveContents call each other to take a tree apart bottom-up: a folder is
 * emptied first, then removed.
 */
#include "platform/FileTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/RelativeNames.h"
#include "platform/UniqueFd.h"

namespace platform {
namespace {

// Read-only, refused when the entry is not a folder or is a symbolic link, and closed across exec.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool RemoveContents(int folder);

// Removes one entry of an open folder without following it.
bool RemoveEntry(int parent, const char* name) {
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW describes a link as itself; an entry already gone (ENOENT) counts as
    // removed.
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    // Files and links, a link to a folder included, are unlinked without touching any target.
    if (!S_ISDIR(st.st_mode)) return ::unlinkat(parent, name, 0) == 0 || errno == ENOENT;
    // Opening with kFolderFlags refuses the entry if it became a link after the fstatat.
    UniqueFd child(::openat(parent, name, kFolderFlags));
    if (child.get() < 0) return false;
    // A read-only folder (a card's read-only attribute) is made writable so that what it
    // holds can be deleted.
    if ((st.st_mode & S_IWUSR) == 0) ::fchmod(child.get(), (st.st_mode & 07777) | S_IWUSR);
    if (!RemoveContents(child.get())) return false;
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

bool RemoveContents(int folder) {
    // The directory stream takes its own descriptor so `folder` stays usable.
    int streamFd = ::dup(folder);
    if (streamFd < 0) return false;
    DIR* dir = ::fdopendir(streamFd);
    if (!dir) {
        ::close(streamFd);
        return false;
    }
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    ::closedir(dir);
    bool ok = true;
    // Every name is tried even after a failure: RemoveEntry stands left of && so it is never
    // skipped, and ok stays false once any removal fails.
    for (const std::string& name : names) ok = RemoveEntry(folder, name.c_str()) && ok;
    return ok;
}

}  // namespace

// For "a/b/c", folders a and b are opened in turn and c is handled inside b.
bool RemoveBelow(const std::string& root, const std::string& relative, Removal what) {
    std::vector<std::string> parts;
    if (root.empty() || !SplitComponents(relative, parts)) return false;
    UniqueFd folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return false;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        UniqueFd next(::openat(folder.get(), parts[i].c_str(), kFolderFlags));
        // A missing folder on the way means there is nothing to delete, which counts as success; a
        // link or a file on the way fails.
        if (next.get() < 0) return errno == ENOENT;  // nothing there to delete
        folder = std::move(next);
    }
    const char* last = parts.back().c_str();
    struct stat st {};
    if (::fstatat(folder.get(), last, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    switch (what) {
        case Removal::File:
            // A real folder is refused; a link to one is not S_ISDIR here, so it is unlinked as a
            // link.
            if (S_ISDIR(st.st_mode)) return false;
            return ::unlinkat(folder.get(), last, 0) == 0 || errno == ENOENT;
        case Removal::Tree:
            return RemoveEntry(folder.get(), last);
        case Removal::Contents: {
            if (!S_ISDIR(st.st_mode)) return false;
            UniqueFd target(::openat(folder.get(), last, kFolderFlags));
            return target.get() >= 0 && RemoveContents(target.get());
        }
    }
    return false;
}

bool CreateFoldersBelow(const std::string& root, const std::string& relative) {
    std::vector<std::string> parts;
    if (!SplitFoldersToMake(root, relative, parts)) return false;
    UniqueFd folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return false;
    for (const std::string& part : parts) {
        UniqueFd next(::openat(folder.get(), part.c_str(), kFolderFlags));
        if (next.get() < 0 && errno == ENOENT) {
            // Another process may make it between the two calls: EEXIST is no error.
            if (::mkdirat(folder.get(), part.c_str(), 0755) != 0 && errno != EEXIST) return false;
            // Reopened with the same flags, so a link put there after mkdirat is still refused.
            next = UniqueFd(::openat(folder.get(), part.c_str(), kFolderFlags));
        }
        if (next.get() < 0) {
            // O_DIRECTORY with O_NOFOLLOW may answer ENOTDIR for a link: tell the two apart.
            struct stat st {};
            if (::fstatat(folder.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) errno = ELOOP;
            return false;
        }
        folder = std::move(next);
    }
    return true;
}

}  // namespace platform
