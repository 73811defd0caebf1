#include "update/CardPathsToDelete.h"

namespace {

// The name with A to Z folded to lower case, as FAT compares names.
std::string Folded(std::string name) {
    for (char& c : name) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return name;
}

// The first name of every path, without its case as FAT finds names. One pass over the
// list, since a list may hold 100,000 paths.
std::set<std::string> FirstNamesFolded(const std::vector<std::string>& paths) {
    std::set<std::string> names;
    for (const std::string& path : paths) {
        const std::size_t start = path.find_first_not_of("/\\");
        if (start == std::string::npos) continue;
        const std::size_t end = path.find_first_of("/\\", start);
        names.insert(Folded(path.substr(start, end == std::string::npos ? std::string::npos : end - start)));
    }
    return names;
}

}  // namespace

std::set<std::string> CardPathsToDelete(const std::string& cardRoot, const std::vector<std::string>& mapPaths,
                                        const std::vector<std::string>& firmwarePaths) {
    std::set<std::string> paths;
    if (mapPaths.empty() && firmwarePaths.empty()) return paths;
    const bool everything = !mapPaths.empty() && !firmwarePaths.empty();
    const std::set<std::string> listed = everything ? std::set<std::string>()
                                                    : FirstNamesFolded(mapPaths.empty() ? firmwarePaths : mapPaths);
    for (const char* name : kCardPathsToDelete)
        if (everything || std::string(name) == "swversion" || listed.count(Folded(name))) paths.insert(cardRoot + name);
    return paths;
}
