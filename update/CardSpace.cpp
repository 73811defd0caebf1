/*
 * Estimates card space for an update: what a freshly formatted FAT32 card of a given capacity
 * needs to hold a file list, whether the list fits, and what is still missing after a clean-up
 * frees space. Sums saturate at the 64-bit maximum instead of wrapping.
 */
#include "update/CardSpace.h"

#include <limits>
#include <map>
#include <string>

#include "update/ListPaths.h"
#include "update/ProgressText.h"

namespace {

constexpr std::uint64_t kGiB = 1ull << 30;
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kEntryBytes = 32;      // one directory entry
constexpr std::uint64_t kLongNameChars = 13;   // characters one long-name entry holds
constexpr std::uint64_t kVolumeStart = 1 << 20;  // reserved sectors, boot copies, alignment

std::uint64_t Add(std::uint64_t a, std::uint64_t b) { return a > kMax - b ? kMax : a + b; }

// Whole units, e.g. 5000 bytes in 4096-byte clusters gives 8192; zero stays zero.
std::uint64_t RoundUp(std::uint64_t bytes, std::uint64_t unit) {
    const std::uint64_t units = bytes / unit + (bytes % unit != 0);
    return units > kMax / unit ? kMax : units * unit;
}

// A name's directory entries: the short entry and the long-name entries before it.
std::uint64_t EntryBytes(const std::string& name) {
    std::uint64_t units = 0;
    // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx).
    for (const char c : name) units += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    // One short entry plus a long-name entry per 13 characters: a 10-character name takes 64
    // bytes, a 26-character name 96.
    return kEntryBytes * (1 + (units + kLongNameChars - 1) / kLongNameChars);
}

}  // namespace

std::uint64_t Fat32ClusterSize(std::uint64_t capacity) {
    // Bounds are inclusive: exactly 8 GiB still gets 4096-byte clusters.
    if (capacity <= 8 * kGiB) return 4096;
    if (capacity <= 16 * kGiB) return 8192;
    if (capacity <= 32 * kGiB) return 16384;
    return 32768;
}

std::uint64_t Fat32BytesNeeded(const std::vector<UpdateFileEntry>& files, std::uint64_t capacity) {
    const std::uint64_t cluster = Fat32ClusterSize(capacity);
    // Two tables of four bytes for each cluster of the volume.
    std::uint64_t needed = Add(kVolumeStart, (capacity / cluster + 2) * 4 * 2);
    // Folder path -> the bytes of its entries ("." and ".." in every folder but the root).
    std::map<std::string, std::uint64_t> folders{{"", 0}};
    for (const UpdateFileEntry& entry : files) {
        // Every file occupies whole clusters.
        needed = Add(needed, RoundUp(entry.size, cluster));
        const std::vector<std::string> names = ListPathNames(entry.localPath);
        std::string folder;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string path = folder + "/" + names[i];
            const bool isFile = i + 1 == names.size();
            // The parent gets an entry for every file, but for a folder only the first time it is
            // seen.
            if (isFile || folders.emplace(path, 2 * kEntryBytes).second) folders[folder] += EntryBytes(names[i]);
            folder = path;
        }
    }
    // Only the root can hold zero bytes; it still takes one cluster.
    for (const auto& [path, bytes] : folders) needed = Add(needed, RoundUp(bytes == 0 ? 1 : bytes, cluster));
    return needed;
}

bool FitsOnFormattedCard(const std::vector<UpdateFileEntry>& files, std::uint64_t capacity) {
    return Fat32BytesNeeded(files, capacity) <= capacity;
}

std::uint64_t BytesMissingAfterCleanup(std::uint64_t listBytes, std::uint64_t freeBytes, std::uint64_t deletedBytes) {
    // E.g. a 10 GB list, 3 GB free and 5 GB deleted leaves 2 GB missing.
    const std::uint64_t room = Add(freeBytes, deletedBytes);
    return listBytes > room ? listBytes - room : 0;
}

std::string CardCapacityMessage(std::uint64_t neededBytes, std::uint64_t capacityBytes) {
    return "SD 카드의 용량이 부족하여 업데이트할 수 없습니다.\n필요한 용량: " + FormatSize(neededBytes) +
           ", SD 카드 용량: " + FormatSize(capacityBytes) + "\n더 큰 SD 카드를 사용해 주세요.";
}
