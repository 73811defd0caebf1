/*
 * Answers lookups into the data folder. JSON catalogue files are parsed fresh on each call, update
 * file lists come from walking the map or firmware tree, and download paths are resolved to real
 * paths. Each path taken from a request is checked first by IsPlainId or IsPlainRelativePath, then
 * by Jailed, which resolves links and keeps only regular files that RelativeToRoot places under
 * the canonical root. CRCs are kept under a mutex, keyed by real path.
 */
#include "DataStore.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

// Splits on both "/" and "\\", so a "." or ".." part is caught whichever separator is used:
// "a/../b" fails at its second part, while "images/x.png" passes. A ':' is refused, so no drive or
// stream name gets through.
bool IsPlainRelativePath(const std::string& path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
    if (path.find(':') != std::string::npos || path.find('\0') != std::string::npos) return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == ".." || part == ".") return false;
        start = end + 1;
    }
    return true;
}

// With 1 to 32 letters, digits, "_" or "-", an id holds no separator or dot and can be joined into
// a path as one folder name.
bool IsPlainId(const std::string& id) {
    return !id.empty() && id.size() <= 32 &&
           std::all_of(id.begin(), id.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; });
}

std::optional<Json::Value> ReadJsonFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    Json::CharReaderBuilder builder;
    Json::Value value;
    std::string errors;
    if (!Json::parseFromStream(builder, in, &value, &errors)) return std::nullopt;
    return value;
}

// Reads in 1 MiB chunks so a large update file is never held whole.
std::uint32_t FileCrc32(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    uLong crc = crc32(0L, Z_NULL, 0);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        std::streamsize n = in.gcount();
        if (n <= 0) break;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(n));
    }
    return static_cast<std::uint32_t>(crc);
}

// Returns 0 when the time cannot be read; otherwise the file clock is converted to the system
// clock so the value is in Unix seconds.
std::int64_t FileModifiedSeconds(const std::string& path) {
    std::error_code ec;
    auto time = fs::last_write_time(path, ec);
    if (ec) return 0;
    auto sys = std::chrono::file_clock::to_sys(time);
    return std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
}

DataStore::DataStore(std::string root) : root_(std::move(root)) {
    std::error_code ec;
    // On failure realRoot_ stays empty, and Jailed then refuses every path.
    realRoot_ = fs::canonical(root_, ec).string();
}

std::string DataStore::Jailed(const std::string& path) const {
    std::error_code ec;
    // canonical resolves every symbolic link, so the check below sees where the file really is.
    fs::path real = fs::canonical(path, ec);
    if (ec || realRoot_.empty() || !fs::is_regular_file(real, ec)) return {};
    return RelativeToRoot(real.string()).empty() ? std::string() : real.string();
}

std::string DataStore::RelativeToRoot(const std::string& realPath) const {
    // With root "/srv/data", the path "/srv/data/updates/236/map/a.dat" gives
    // "updates/236/map/a.dat". "/srv/other/x" gives "../other/x" and the root itself gives ".";
    // both are turned into an empty result.
    fs::path relative = fs::path(realPath).lexically_relative(realRoot_);
    if (relative.empty() || *relative.begin() == ".." || relative == ".") return {};
    return relative.generic_string();
}

bool DataStore::LooksValid(std::string& error) const {
    if (!fs::is_directory(root_)) {
        error = "data folder not found: " + root_;
        return false;
    }
    if (!Models()) {
        error = "no readable models.json in " + root_ + " (create one with: norvale-server make-demo DIR)";
        return false;
    }
    return true;
}

std::optional<Json::Value> DataStore::Models() const { return ReadJsonFile(root_ + "/models.json"); }

std::optional<Json::Value> DataStore::Channel(const std::string& mode) const {
    if (IsPlainId(mode) && fs::is_regular_file(root_ + "/channels/" + mode + ".json"))
        return ReadJsonFile(root_ + "/channels/" + mode + ".json");
    return ReadJsonFile(root_ + "/channels/normal.json");
}

std::optional<Json::Value> DataStore::Update(const std::string& id) const {
    if (!IsPlainId(id)) return std::nullopt;
    return ReadJsonFile(root_ + "/updates/" + id + "/update.json");
}

std::uint32_t DataStore::CachedCrc(const std::string& path, std::uint64_t size, std::int64_t modified) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = crcCache_.find(path);
        // A hit needs the same size and modification time. The lock is released while hashing so
        // other requests do not wait behind a large file; two threads may hash the same file, and
        // the later store wins.
        if (it != crcCache_.end() && it->second.first == std::make_pair(size, modified)) return it->second.second;
    }
    std::uint32_t crc = FileCrc32(path);
    std::lock_guard<std::mutex> lock(mutex_);
    crcCache_[path] = {{size, modified}, crc};
    return crc;
}

std::optional<std::vector<UpdateFile>> DataStore::Files(const std::string& id, const std::string& kind) {
    // Returns nullopt for a bad id or kind, or when the update folder is missing; an update
    // without this kind's folder gets an empty list instead.
    if (!IsPlainId(id) || (kind != "map" && kind != "firmware")) return std::nullopt;
    std::string base = root_ + "/updates/" + id + "/" + kind;
    if (!fs::is_directory(root_ + "/updates/" + id)) return std::nullopt;
    std::vector<UpdateFile> files;
    std::error_code ec;
    if (!fs::is_directory(base)) return files;
    // Linked folders are entered when they lie inside the data folder, each once.
    std::set<std::string> entered;
    std::error_code baseError;
    entered.insert(fs::canonical(base, baseError).string());
    auto options = fs::directory_options::follow_directory_symlink | fs::directory_options::skip_permission_denied;
    // The walk stops at its first error and keeps the files gathered so far.
    for (auto it = fs::recursive_directory_iterator(base, options, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::error_code ignored;
        fs::path real = fs::canonical(it->path(), ignored);
        bool inside = !ignored && !RelativeToRoot(real.string()).empty();
        if (it->is_directory(ignored)) {
            // The walk does not descend into a folder outside the root or one already entered
            // through another link, so a link cycle cannot loop forever.
            if (!inside || !entered.insert(real.string()).second) it.disable_recursion_pending();
            continue;
        }
        if (!inside || !it->is_regular_file(ignored)) continue;
        UpdateFile file;
        // The listed path is the entry's own name under base, while size, time and CRC come from
        // the real file that a link points to.
        file.path = it->path().lexically_relative(base).generic_string();
        file.size = fs::file_size(real, ignored);
        file.modified = FileModifiedSeconds(real.string());
        file.crc = CachedCrc(real.string(), file.size, file.modified);
        files.push_back(file);
    }
    std::sort(files.begin(), files.end(), [](const UpdateFile& a, const UpdateFile& b) { return a.path < b.path; });
    return files;
}

std::string DataStore::FilePath(const std::string& id, const std::string& kind, const std::string& relative) const {
    if (!IsPlainId(id) || (kind != "map" && kind != "firmware") || !IsPlainRelativePath(relative)) return {};
    return Jailed(root_ + "/updates/" + id + "/" + kind + "/" + relative);
}

std::string DataStore::StaticPath(const std::string& relative) const {
    if (!IsPlainRelativePath(relative)) return {};
    return Jailed(root_ + "/" + relative);
}

