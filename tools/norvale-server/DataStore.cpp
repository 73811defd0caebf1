#include "DataStore.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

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

std::int64_t FileModifiedSeconds(const std::string& path) {
    std::error_code ec;
    auto time = fs::last_write_time(path, ec);
    if (ec) return 0;
    auto sys = std::chrono::file_clock::to_sys(time);
    return std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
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
        if (it != crcCache_.end() && it->second.first == std::make_pair(size, modified)) return it->second.second;
    }
    std::uint32_t crc = FileCrc32(path);
    std::lock_guard<std::mutex> lock(mutex_);
    crcCache_[path] = {{size, modified}, crc};
    return crc;
}

std::optional<std::vector<UpdateFile>> DataStore::Files(const std::string& id, const std::string& kind) {
    if (!IsPlainId(id) || (kind != "map" && kind != "firmware")) return std::nullopt;
    std::string base = root_ + "/updates/" + id + "/" + kind;
    if (!fs::is_directory(root_ + "/updates/" + id)) return std::nullopt;
    std::vector<UpdateFile> files;
    std::error_code ec;
    if (!fs::is_directory(base)) return files;
    for (auto it = fs::recursive_directory_iterator(base, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        UpdateFile file;
        file.path = fs::relative(it->path(), base).generic_string();
        file.size = it->file_size();
        file.modified = FileModifiedSeconds(it->path().string());
        file.crc = CachedCrc(it->path().string(), file.size, file.modified);
        files.push_back(file);
    }
    std::sort(files.begin(), files.end(), [](const UpdateFile& a, const UpdateFile& b) { return a.path < b.path; });
    return files;
}

std::string DataStore::FilePath(const std::string& id, const std::string& kind, const std::string& relative) const {
    if (!IsPlainId(id) || (kind != "map" && kind != "firmware") || !IsPlainRelativePath(relative)) return {};
    std::string path = root_ + "/updates/" + id + "/" + kind + "/" + relative;
    std::error_code ec;
    return fs::is_regular_file(path, ec) ? path : std::string();
}

std::string DataStore::StaticPath(const std::string& relative) const {
    if (!IsPlainRelativePath(relative)) return {};
    std::string path = root_ + "/" + relative;
    std::error_code ec;
    return fs::is_regular_file(path, ec) ? path : std::string();
}

bool DataStore::AppendReport(const Json::Value& line) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    std::string text = Json::writeString(builder, line);
    std::lock_guard<std::mutex> lock(mutex_);
    std::ofstream out(root_ + "/reports.jsonl", std::ios::binary | std::ios::app);
    out << text << '\n';
    return static_cast<bool>(out.flush());
}
