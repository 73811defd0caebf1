#include "update/CardPathsToDelete.h"

#include "update/ListPaths.h"

namespace {

char FoldedLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal as FAT finds names: the letters A to Z without case.
bool SameCardName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldedLetter(a[i]) != FoldedLetter(b[i])) return false;
    return true;
}

// Whether an entry of `paths` lies in (or is) the card's top name `name`.
bool ListReaches(const std::vector<std::string>& paths, const char* name) {
    for (const std::string& path : paths) {
        const std::vector<std::string> names = ListPathNames(path);
        if (!names.empty() && SameCardName(names.front(), name)) return true;
    }
    return false;
}

}  // namespace

std::set<std::string> CardPathsToDelete(const std::string& cardRoot, const std::vector<std::string>& mapPaths,
                                        const std::vector<std::string>& firmwarePaths) {
    std::set<std::string> paths;
    if (mapPaths.empty() && firmwarePaths.empty()) return paths;
    const bool everything = !mapPaths.empty() && !firmwarePaths.empty();
    const std::vector<std::string>& listed = mapPaths.empty() ? firmwarePaths : mapPaths;
    for (const char* name : kCardPathsToDelete)
        if (everything || std::string(name) == "swversion" || ListReaches(listed, name)) paths.insert(cardRoot + name);
    return paths;
}
