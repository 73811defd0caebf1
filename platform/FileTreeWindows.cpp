/*
 * Removes or creates paths below a root on Windows with full UTF-16 paths instead of open handles.
 * ReachRoot checks the root and WalkFolders checks each folder on the way, refusing links and
 * junctions; RemoveEntry and RemoveContents then empty a tree bottom-up and remove any link as an
 * entry without entering it.
 */
#include "platform/FileTree.h"

#include <windows.h>

#include <cerrno>
#include <vector>

#include "platform/FolderWalk.h"
#include "platform/LastError.h"
#include "platform/RelativeNames.h"
#include "platform/WideText.h"

namespace platform {
namespace {

bool RemoveContents(const std::wstring& folder);

// Removes one entry without following it: a folder with everything in it, anything else
// (a file, a link) as itself.
bool RemoveEntry(const std::wstring& path) {
    const DWORD attributes = EntryAttributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrorIsGone();
    // Files, links and junctions go as themselves; only a plain folder is entered.
    if (!IsPlainFolder(attributes)) return RemoveNonFolder(path, attributes);
    // A read-only folder (a card's read-only attribute) is made writable so that it can go.
    ClearReadOnly(path, attributes);
    if (!RemoveContents(path)) return false;
    return RemoveDirectoryW(path.c_str()) || LastErrorIsGone();
}

bool RemoveContents(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    // All names are listed and the search is closed before anything is deleted; a folder that
    // cannot be searched counts as done only when it is gone.
    HANDLE search = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                     nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return LastErrorIsGone();
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    bool ok = true;
    for (const std::wstring& name : names) ok = RemoveEntry(folder + L'\\' + name) && ok;
    return ok;
}

}  // namespace

bool RemoveBelow(const std::string& root, const std::string& relative, Removal what) {
    std::vector<std::string> parts;
    if (root.empty() || !SplitComponents(relative, parts)) return false;
    std::wstring folder;
    if (!ReachRoot(root, folder)) return false;
    // All parts but the last are walked without creating anything; a missing folder there (ENOENT)
    // counts as already removed.
    if (!WalkFolders(folder, parts, parts.size() - 1, false)) return errno == ENOENT;  // nothing there to delete
    const std::wstring last = folder + L'\\' + std::wstring(Widen(parts.back()));
    const DWORD attributes = EntryAttributes(last);
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrorIsGone();
    switch (what) {
        case Removal::File:
            return RemoveNonFolder(last, attributes);
        case Removal::Tree:
            return RemoveEntry(last);
        case Removal::Contents:
            // Contents needs a plain folder; a link or junction at that place is refused.
            return IsPlainFolder(attributes) && RemoveContents(last);
    }
    return false;
}

bool CreateFoldersBelow(const std::string& root, const std::string& relative) {
    std::vector<std::string> parts;
    if (!SplitFoldersToMake(root, relative, parts)) return false;
    std::wstring folder;
    return ReachRoot(root, folder) && WalkFolders(folder, parts, parts.size(), true);
}

}  // namespace platform
