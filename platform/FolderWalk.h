#pragma once
// Windows only: reaching a folder below a root by its names without passing a link (a
// symbolic link or a junction), for the file tree and the card writer.
#include <windows.h>

#include <string>
#include <vector>

namespace platform {

// True for a folder that is no link.
inline bool IsPlainFolder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The attributes of the entry itself (a link is not followed); INVALID_FILE_ATTRIBUTES
// when it is missing.
DWORD EntryAttributes(const std::wstring& path);

// Checks that `root` is a folder (it may be reached through links); `path` gets it in
// UTF-16. False with errno ENOENT or ENOTDIR.
bool ReachRoot(const std::string& root, std::wstring& path);

// Walks the first `count` of `names` below the folder `path`, each of which must be a
// folder that is no link; a missing one is made when `create`. `path` gets the folder
// reached. False with errno ENOENT (missing), ELOOP (a link on the way), ENOTDIR (a file
// on the way) or the reason the folder could not be made.
bool WalkFolders(std::wstring& path, const std::vector<std::string>& names, std::size_t count, bool create);

// True when the last failed call found its file or folder missing (already gone).
bool LastErrorIsGone();

// Makes a read-only entry writable so that it can be removed, as only the folder's
// permission counts on Linux.
void ClearReadOnly(const std::wstring& path, DWORD attributes);

// Removes a file or a link itself (a read-only file too, as on Linux, where only the
// folder's permission counts); a folder that is no link is left alone (false).
bool RemoveNonFolder(const std::wstring& path, DWORD attributes);

}  // namespace platform
