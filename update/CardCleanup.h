#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Deleting the old update data from a card before the new files are copied.

// Adds to `total` the sizes of every file at or below root + relative. Symbolic links are
// neither followed nor counted, so the sum never reaches outside the card.
void GetPathSize(const std::string& root, const std::string& relative, std::uint64_t& total);

// Deletes root + relative: at depth 0 everything inside the folder (the folder stays),
// at depth 1 or more the folder itself as well, or the file when it is one. Never follows
// a symbolic link and never leaves `root`; read-only folders are made writable so their
// contents can go. 0 when a folder was there to list, -1 otherwise (a file there is
// still deleted).
int DeleteTree(const std::string& root, const std::string& relative, int depth);

// The card's files that name its versions, below its root. The clean-up deletes them
// before anything else, so that a clean-up cut short leaves a card that names no version.
inline constexpr const char* kCardVersionFiles[] = {"swversion/swversion.info", "swversion/sdversion.info",
                                                    "NAVI/VX/DATA/KOR/map_version.set"};

// The bytes of the files at or below those of `paths` (full paths) that lie below `root`.
std::uint64_t DeletableBytes(const std::string& root, const std::vector<std::string>& paths, bool log = false);

// The delete worker's results.
enum SdDeleteResult : int { kSdDeleted = 1, kSdSpaceUnreadable = 2, kSdTooSmall = 3 };

struct SdDeleteParams {
    std::string root;                     // the card root, with a trailing '/'
    std::vector<std::string> paths;       // full paths below the root to delete
    std::uint64_t listBytes = 0;          // what the new files need
    std::optional<std::uint64_t> freeBytes;  // the card's free space now; none when unreadable
    std::uint64_t totalBytes = 0;            // the card's size (for the log)
};

// Sizes what would be deleted first; deletes it only when the card then has room for the
// list, the version files first. Paths outside the root are left alone.
int RunSdDelete(const SdDeleteParams& params);
