#pragma once
#include <json/json.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Reading the server's answers. An answer that is not a JSON object, or is larger than
// `kMaxAnswerSize`, is treated as empty; a member of another JSON type than the one
// the server sends counts as missing.

inline constexpr std::size_t kMaxAnswerSize = 16 * 1024 * 1024;

// The answer as a JSON object (comments allowed), or nothing.
std::optional<Json::Value> ParseAnswerObject(const std::string& answer);

// Session opening: "x-access-token", "" when missing.
std::string ParseSessionToken(const std::string& answer);

struct SubmodelAnswer {
    std::string code, name, year;
    std::int32_t generation = 0;
    std::string description;  // the vehicle key
    std::string imageUrl;
};
struct ModelAnswer {
    std::string code, name;
    std::vector<SubmodelAnswer> submodels;
};
// Model list: models with all of "model", "name", "submodels"; submodels with all six
// members. Elements that lack one are skipped.
std::vector<ModelAnswer> ParseModelList(const std::string& answer);

// The update id of a vehicle key when the server names none; null when the key is unknown.
const char* FallbackUpdateId(const std::string& vehicleKey);

struct LatestVersionAnswer {
    std::string updateId;  // decimal text of "id", else the fallback of the vehicle key, else ""
    std::optional<std::string> firmware, map, app;  // present and not null
};
LatestVersionAnswer ParseLatestVersion(const std::string& answer, const std::string& vehicleKey);

struct FileListEntry {
    std::string path;
    std::int64_t modifiedDate = 0;  // Unix seconds
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};
// File list: entries with all of "path", "modified_date" (64-bit), "size" (unsigned
// 64-bit) and "crc" (a 32-bit number, or a string read as atoi reads it: "" gives 0,
// "12ab" 12), and a plain relative path of at most kMaxListPathLength bytes; other
// elements are skipped. Nothing when the answer is no list at all: empty, not a JSON
// object, nested past the reader's limit, or without a "files" array. A list whose
// sizes add up past kMaxListedBytes is refused the same way: no disk holds it, and its
// total would wrap the counters that check the room for it.
std::optional<std::vector<FileListEntry>> ReadFileList(const std::string& answer);
// The same with a refused answer read as a list without entries.
std::vector<FileListEntry> ParseFileList(const std::string& answer);
inline constexpr std::size_t kMaxListPathLength = 259;

// The largest number of bytes lists may name together: the largest file offset.
inline constexpr std::uint64_t kMaxListedBytes = 0x7FFFFFFFFFFFFFFFULL;
// `before` plus the sizes of `files`; nothing when the sum passes kMaxListedBytes.
std::optional<std::uint64_t> AddListedBytes(std::uint64_t before, const std::vector<FileListEntry>& files);

// True for a path that stays below the folder it is relative to: no drive letter or
// other ":", no ".." component, not empty; it may begin with one "/" or "\" (taken
// from the folder's top), not with two.
bool IsPlainRelativePath(const std::string& path);

struct DownloaderVersionAnswer {
    std::optional<std::int64_t> id;
    std::optional<std::int64_t> majorVersion;
    std::optional<std::string> downloadUrl;
};
DownloaderVersionAnswer ParseDownloaderVersion(const std::string& answer);
