/*
 * Turns list paths into native file paths and into the forms the list files and the cleanup use.
 * Both "/" and "\" count as separators in every function here.
 */
#include "update/ListPaths.h"

#include <algorithm>
#include <cstddef>

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::string ModelFilePath(const std::string& modelDirectory, const std::string& listPath) {
    size_t start = 0;
    while (start < listPath.size() && IsSeparator(listPath[start])) ++start;
    std::string path = modelDirectory + "/" + listPath.substr(start);
    // The replace starts after the model directory, so that part stays as given: "/d" and
    // "\NAVI\a.dat" give "/d/NAVI/a.dat".
    std::replace(path.begin() + static_cast<std::ptrdiff_t>(modelDirectory.size()), path.end(), '\\', '/');
    return path;
}

std::string ModelRelativePath(const std::string& listPath, const std::string& naviSubPath) {
    const std::string subPath = naviSubPath.substr(0, 30);
    std::string prefix = subPath + "/";
    std::replace(prefix.begin(), prefix.end(), '\\', '/');
    // The prefix is searched for anywhere in the path, but the cut is always taken from its start:
    // "NAVI/a.dat" with sub-path "NAVI" gives "/a.dat".
    if (listPath.find(prefix) == std::string::npos) return listPath;
    return listPath.substr(std::min(subPath.size(), listPath.size()));
}

std::string ListFileForm(const std::string& listPath) {
    std::string text = listPath;
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

std::string TopFolderOf(const std::string& listPath) {
    if (listPath.empty()) return {};
    // The search starts at 1, so a leading separator does not end the folder name.
    size_t end = listPath.find_first_of("/\\", 1);
    if (end == std::string::npos) return {};
    size_t start = IsSeparator(listPath[0]) ? 1 : 0;
    return listPath.substr(start, end - start);
}

bool IsUsableModelFolderName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::vector<std::string> ListPathNames(const std::string& listPath) {
    std::vector<std::string> names;
    std::string name;
    // The added "/" flushes the last name; "/a//b" gives "a" and "b".
    for (const char c : listPath + "/") {
        if (c != '/' && c != '\\') {
            name += c;
        } else if (!name.empty()) {
            names.push_back(std::move(name));
            name.clear();
        }
    }
    return names;
}
