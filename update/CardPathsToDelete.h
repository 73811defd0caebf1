#pragma once
#include <set>
#include <string>
#include <vector>

// The names on the card's root that are deleted before copying, in this order.
inline constexpr const char* kCardPathsToDelete[] = {"DATA",     "NAVI",       "zr2_6",        "KAVUPLUS",
                                                     "KAVUPLUS_M", "swversion", "QRTZ_Navi.apk"};

// The card paths (`cardRoot` followed by a name of kCardPathsToDelete) that the delete
// road removes for an update with these map and firmware list paths. With entries in
// both lists, all of them. A list the server sent without entries updates nothing of
// its part, so its data on the card must stay: then only the names that the other
// list's entries lie in go, with "swversion" (the version files are written anew), and
// nothing when both lists are empty. Names are compared as FAT32 compares them,
// without regard to case.
std::set<std::string> CardPathsToDelete(const std::string& cardRoot, const std::vector<std::string>& mapPaths,
                                        const std::vector<std::string>& firmwarePaths);
