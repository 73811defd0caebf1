/*
 * Deletes an older version's files from a model directory, first each listed path as a file, then
 * each distinct top folder as a whole tree. Every removal is made below the directory's parent,
 * naming the model folder inside the relative path.
 */
#include "update/DeleteOldFiles.h"

#include <set>

#include "frame/Log.h"
#include "platform/FileTree.h"
#include "update/ListPaths.h"

namespace {

// The model directory's parent and name: deletions start from the parent so that a
// model directory that is a symbolic link is never followed.
bool SplitDirectory(const std::string& directory, std::string& parent, std::string& name) {
    // Trailing slashes are skipped: for "/a/b/", end is 3 (the 'b'), the slash is at 2, so the
    // parent is "/a" and the name is "b".
    size_t end = directory.find_last_not_of('/');
    if (end == std::string::npos) return false;
    size_t slash = directory.rfind('/', end);
    if (slash == std::string::npos) return false;
    // A folder directly under the root, such as "/m", gets "/" as its parent.
    parent = slash == 0 ? "/" : directory.substr(0, slash);
    name = directory.substr(slash + 1, end - slash);
    return IsUsableModelFolderName(name);
}

std::string WithoutLeadingSeparators(const std::string& path) {
    // Both separator kinds are stripped so that the relative part never starts at a root; a path
    // of only separators gives an empty result, and no file is removed for it.
    size_t start = path.find_first_not_of("/\\");
    return start == std::string::npos ? std::string() : path.substr(start);
}

}  // namespace

void DeleteOldFiles(const std::string& modelDirectory, const std::vector<std::string>& paths) {
    LOG_BOTH("\n    vt size : %d\n\n", static_cast<int>(paths.size()));
    std::string parent, name;
    if (modelDirectory.size() <= 3 || !SplitDirectory(modelDirectory, parent, name)) return;
    std::set<std::string> topFolders;
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        LOG_BOTH("\t%d -> [%s]\n", static_cast<int>(i), path.c_str());
        if (path.empty()) continue;
        const std::string relative = WithoutLeadingSeparators(path);
        if (!relative.empty()) platform::RemoveBelow(parent, name + "/" + relative, platform::Removal::File);
        // Only the first 512 characters of the path are used to find its top folder.
        const std::string top = TopFolderOf(path.substr(0, 512));
        if (!top.empty()) topFolders.insert(top);
    }
    // Folders are removed only after all the files, and each one only once because the set drops
    // duplicates.
    for (const std::string& top : topFolders) platform::RemoveBelow(parent, name + "/" + top, platform::Removal::Tree);
}
