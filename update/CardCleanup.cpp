#include "update/CardCleanup.h"

#include <filesystem>
#include <system_error>

#include "frame/Log.h"
#include "frame/Invariant.h"
#include "platform/DebugOutput.h"
#include "platform/FileCopy.h"
#include "platform/FileTree.h"
#include "update/CardSpace.h"

namespace fs = std::filesystem;

namespace {

void LogSize(const std::string& path, std::uint64_t size) {
    const auto bytes = static_cast<unsigned long long>(size);
    LOG_BOTH("  >> Reserved SDcard DirectoryPath : [%s], DirectorySize : %llu", path.c_str(), bytes);
}

// The part of `path` below `root`, or empty when the path is not below it.
std::string RelativeToRoot(const std::string& root, const std::string& path) {
    if (root.empty() || path.size() <= root.size() || path.compare(0, root.size(), root) != 0) return {};
    std::string relative = path.substr(root.size());
    while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
    return relative;
}

// The version files go first and their removal is made to last before the rest is
// deleted: a card pulled or a program killed in the middle then names no version.
void DeleteVersionFiles(const std::string& root) {
    for (const char* file : kCardVersionFiles) {
        platform::RemoveBelow(root, file, platform::Removal::File);
        platform::SyncFolder((fs::path(root) / file).parent_path().string());
    }
}

}  // namespace

void GetPathSize(const std::string& root, const std::string& relative, std::uint64_t& total) {
    if (relative.empty() || relative.find("..") != std::string::npos) return;
    const fs::path start = fs::path(root) / relative;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(start, ec);
    if (ec) return;
    if (fs::is_regular_file(status)) {
        const std::uintmax_t size = fs::file_size(start, ec);
        if (!ec) total += size;
        return;
    }
    if (!fs::is_directory(status)) return;
    // The iterator does not descend into linked folders; linked files are skipped below.
    for (auto it = fs::recursive_directory_iterator(start, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code entryError;
        if (!it->is_symlink(entryError) && it->is_regular_file(entryError)) {
            const std::uintmax_t size = it->file_size(entryError);
            if (!entryError) total += size;
        }
    }
}

int DeleteTree(const std::string& root, const std::string& relative, int depth) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(fs::path(root) / relative, ec);
    if (ec || !fs::is_directory(status)) {
        // Nothing to list: a file (or a link) there is deleted as such.
        if (!ec) platform::RemoveBelow(root, relative, platform::Removal::File);
        return -1;
    }
    platform::RemoveBelow(root, relative, depth > 0 ? platform::Removal::Tree : platform::Removal::Contents);
    return 0;
}

std::uint64_t DeletableBytes(const std::string& root, const std::vector<std::string>& paths, bool log) {
    std::uint64_t total = 0;
    for (const std::string& path : paths) {
        const std::string relative = RelativeToRoot(root, path);
        std::error_code ec;
        if (relative.empty() || !fs::exists(fs::symlink_status(path, ec))) continue;
        std::uint64_t size = 0;
        GetPathSize(root, relative, size);
        if (log) LogSize(path, size);
        total = total > ~size ? ~0ull : total + size;
    }
    return total;
}

int RunSdDelete(const SdDeleteParams& params) {
    // Minutes of work on the card: the UI thread would stand still meanwhile.
    AssertThread(ThreadRole::Job, __func__);
    const std::uint64_t reserved = DeletableBytes(params.root, params.paths, true);
    LOG_BOTH("  >> SDcard uSDcardFileSizeTotal: %llu", static_cast<unsigned long long>(reserved));
    if (!params.freeBytes) {
        LOG_BOTH("DLG_CAR_INFO::CheckFreeDiskSpace 남은 디스크 용량을 얻지 못함, err : %d", 2);
        return kSdSpaceUnreadable;
    }
    const std::uint64_t free = *params.freeBytes;
    LOG_BOTH("  >> SDcard  GetDiskFreeSpaceEx :  %llu,  %llu,  %llu", static_cast<unsigned long long>(free),
             static_cast<unsigned long long>(params.totalBytes), static_cast<unsigned long long>(free));
    const std::uint64_t used = params.totalBytes > free ? params.totalBytes - free : 0;
    LOG_BOTH("  >> SDcard  UsedBytes :  %llu", static_cast<unsigned long long>(used));
    if (BytesMissingAfterCleanup(params.listBytes, free, reserved) > 0) return kSdTooSmall;
    DeleteVersionFiles(params.root);
    for (const std::string& path : params.paths) {
        const std::string relative = RelativeToRoot(params.root, path);
        if (!relative.empty()) DeleteTree(params.root, relative, 1);
    }
    platform::DebugOutput("___LOG_SDDEL_END_\n");
    return kSdDeleted;
}
