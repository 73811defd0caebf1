/*
 * Windows helpers for the file tree: they check a root, walk named folders below it while refusing
 * reparse points, and turn failures into errno values matching the POSIX code. Paths are built by
 * appending a backslash and each name to one wide string the caller keeps.
 */
#include "platform/FolderWalk.h"

#include <cerrno>

#include "platform/LastError.h"
#include "platform/UniqueHandle.h"
#include "platform/WideText.h"

namespace platform {
namespace {

bool FolderFailure(DWORD attributes) {
    if (attributes == INVALID_FILE_ATTRIBUTES) return FailWithLastError();
    // A reparse point (a link or junction) reports ELOOP, any other entry that is no folder
    // ENOTDIR.
    errno = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? ELOOP : ENOTDIR;
    return false;
}

}  // namespace

DWORD EntryAttributes(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

bool ReachRoot(const std::string& root, std::wstring& path) {
    path = Widen(root);
    // The root itself may be a link: its target's attributes count.
    UniqueHandle folder(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!folder.valid() || !GetFileInformationByHandle(folder.get(), &info)) return FailWithLastError();
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

bool WalkFolders(std::wstring& path, const std::vector<std::string>& names, std::size_t count, bool create) {
    for (std::size_t i = 0; i < count; ++i) {
        // path grows by one name per step, so after a failure it names the entry that failed.
        path += L'\\' + Widen(names[i]);
        DWORD attributes = EntryAttributes(path);
        if (attributes == INVALID_FILE_ATTRIBUTES && create) {
            // Another process may make it between the two calls: an existing one is no error.
            if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
                return FailWithLastError();
            // Read again, so a link or file that appeared there instead is still caught below.
            attributes = EntryAttributes(path);
        }
        if (!IsPlainFolder(attributes)) return FolderFailure(attributes);
    }
    return true;
}

bool LastErrorIsGone() {
    const DWORD error = GetLastError();
    // A missing entry and a missing folder on its way both count as gone.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

void ClearReadOnly(const std::wstring& path, DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
}

bool RemoveNonFolder(const std::wstring& path, DWORD attributes) {
    if (IsPlainFolder(attributes)) return false;
    ClearReadOnly(path, attributes);
    // A link to a folder is a folder entry and goes as one; its target stays.
    const bool removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str())
                                                                  : DeleteFileW(path.c_str());
    return removed || LastErrorIsGone();
}

}  // namespace platform
