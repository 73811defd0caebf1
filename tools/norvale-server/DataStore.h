#pragma once
#include <json/json.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// One file of an update as the file list names it.
struct UpdateFile {
    std::string path;  // relative to the update's map or firmware folder, with "/"
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // Unix seconds
    std::uint32_t crc = 0;
};

// The data folder the server answers from:
//   models.json                    {"models":[{model,name,submodels:[{submodel,name,year,
//                                   generation,description,image}]}]}
//   channels/<mode>.json           {"vehicles":{key:update id}, "downloader":{...}}
//   updates/<id>/update.json       the latest-version answer of that update
//   updates/<id>/map/..., firmware/...   the files
//   images/, guide/, down/         served as they are
//   reports.jsonl                  result reports (ReportLog)
// Everything is read again on every request, so a test can change the folder while
// the server runs. CRCs are cached by path, size and modification time.
// The folder is a jail: a file is served or listed only when its real path (symbolic
// links resolved) lies inside the folder, and a list names a file by its path under the
// update's folder, never by where a link points.
class DataStore {
public:
    explicit DataStore(std::string root);

    const std::string& root() const { return root_; }
    bool LooksValid(std::string& error) const;

    std::optional<Json::Value> Models() const;
    // The channel file for a mode: "channels/<mode>.json" when that exists and the mode
    // is a plain name, else "channels/normal.json".
    std::optional<Json::Value> Channel(const std::string& mode) const;
    std::optional<Json::Value> Update(const std::string& id) const;
    std::optional<std::vector<UpdateFile>> Files(const std::string& id, const std::string& kind);
    // The real path of an update's file for a download, or empty when the path is not a
    // plain relative path to a regular file of that update inside the data folder.
    std::string FilePath(const std::string& id, const std::string& kind, const std::string& relative) const;
    // The real path of a file under one of the static folders ("images", "guide", "down").
    std::string StaticPath(const std::string& relative) const;
    // A real path inside the data folder, relative to it ("updates/236/map/a.dat").
    std::string RelativeToRoot(const std::string& realPath) const;

private:
    std::uint32_t CachedCrc(const std::string& path, std::uint64_t size, std::int64_t modified);
    // The real path of `path` when it is a regular file inside the data folder, else empty.
    std::string Jailed(const std::string& path) const;

    std::string root_;
    std::string realRoot_;
    std::mutex mutex_;
    std::map<std::string, std::pair<std::pair<std::uint64_t, std::int64_t>, std::uint32_t>> crcCache_;
};

bool IsPlainRelativePath(const std::string& path);
bool IsPlainId(const std::string& id);
std::optional<Json::Value> ReadJsonFile(const std::string& path);
std::uint32_t FileCrc32(const std::string& path);
std::int64_t FileModifiedSeconds(const std::string& path);
