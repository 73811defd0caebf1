/*
 * Turns the server's JSON answer texts into plain structs. Every parser first passes the text
 * through ParseAnswerObject, which caps size and nesting and demands an object, then copies only
 * members of the expected type. The file list also filters paths through IsPlainRelativePath, and
 * AddListedBytes refuses the whole list when its sizes pass the limit. ParseLatestVersion falls
 * back to a fixed table of update ids keyed by vehicle when the answer names none.
 */
#include "service/ServerAnswers.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace {

struct FallbackRow {
    const char* key;
    const char* id;
};

// Searched front to back by FallbackUpdateId; the first row whose key equals the vehicle key
// exactly, case included, wins.
const FallbackRow kFallbackIds[] = {
    {"TF_H_dravon_telewave", "236"}, {"TF_M_dravon", "237"},   {"RW_H_altair_telewave", "238"},
    {"RWKE_M_altair", "239"},        {"TD_M_corvo", "240"},    {"MLRB_M_elmira_electric", "241"},
    {"MLTN_M_elmira", "242"},        {"TB_M_brava_24V", "243"}, {"TB_M_brava_12V", "244"},
};

// Missing, null, numeric and other non-string members all give nothing.
std::optional<std::string> StringMember(const Json::Value& object, const char* name) {
    const Json::Value& value = object[name];
    if (!value.isString()) return std::nullopt;
    return value.asString();
}

bool HasStrings(const Json::Value& object, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (!object[name].isString()) return false;
    return true;
}

// A number must fit 32 bits; a string is read as C's atoi reads it ("" gives 0, "12ab"
// gives 12, a leading "-" negates), keeping the low 32 bits, so every CRC written as
// text comes back whole.
std::optional<std::uint32_t> CrcOf(const Json::Value& value) {
    // A non-negative integral value up to 0xFFFFFFFF is taken as is; negative, larger or
    // fractional numbers fall through and, not being strings, give nothing.
    if (value.isIntegral() && value.isUInt64() && value.asUInt64() <= 0xFFFFFFFFULL)
        return static_cast<std::uint32_t>(value.asUInt64());
    if (!value.isString()) return std::nullopt;
    // Example: "-1" gives -1 as a long long, whose low 32 bits are 0xFFFFFFFF, the same value
    // "4294967295" gives.
    return static_cast<std::uint32_t>(std::strtoll(value.asCString(), nullptr, 10));
}

}  // namespace

// Empty or oversized text is refused before parsing. The reader stops at 200 nested levels. Parse
// errors are collected but dropped. A valid array or scalar at the top is refused too.
std::optional<Json::Value> ParseAnswerObject(const std::string& answer) {
    if (answer.empty() || answer.size() > kMaxAnswerSize) return std::nullopt;
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["stackLimit"] = 200;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    try {
        if (!reader->parse(answer.data(), answer.data() + answer.size(), &root, &errors)) return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;  // the reader throws when the nesting is too deep
    }
    if (!root.isObject()) return std::nullopt;
    return root;
}

// A missing, non-string or unparsable token gives "", which callers read as a failed log-in.
std::string ParseSessionToken(const std::string& answer) {
    auto root = ParseAnswerObject(answer);
    if (!root) return {};
    return StringMember(*root, "x-access-token").value_or("");
}

// A bad model element is skipped whole, but a bad submodel only drops itself: a model whose
// submodels all fail is still returned with an empty list.
std::vector<ModelAnswer> ParseModelList(const std::string& answer) {
    std::vector<ModelAnswer> models;
    auto root = ParseAnswerObject(answer);
    if (!root || !(*root)["models"].isArray()) return models;
    for (const Json::Value& element : (*root)["models"]) {
        if (!element.isObject() || !HasStrings(element, {"model", "name"}) || !element["submodels"].isArray()) continue;
        ModelAnswer model;
        model.code = element["model"].asString();
        model.name = element["name"].asString();
        for (const Json::Value& sub : element["submodels"]) {
            if (!sub.isObject() || !HasStrings(sub, {"submodel", "name", "year", "description", "image_url"}) ||
                !sub["generation"].isInt())
                continue;
            SubmodelAnswer submodel;
            submodel.code = sub["submodel"].asString();
            submodel.name = sub["name"].asString();
            submodel.year = sub["year"].asString();
            submodel.generation = sub["generation"].asInt();
            submodel.description = sub["description"].asString();
            submodel.imageUrl = sub["image_url"].asString();
            model.submodels.push_back(std::move(submodel));
        }
        models.push_back(std::move(model));
    }
    return models;
}

const char* FallbackUpdateId(const std::string& vehicleKey) {
    for (const FallbackRow& row : kFallbackIds)
        if (vehicleKey == row.key) return row.id;
    return nullptr;
}

// "id" counts only as a 32-bit integer. A string id, or a failed parse, leaves updateId empty so
// the vehicle table decides. The three versions are read independently of each other.
LatestVersionAnswer ParseLatestVersion(const std::string& answer, const std::string& vehicleKey) {
    LatestVersionAnswer result;
    auto root = ParseAnswerObject(answer);
    if (root) {
        if ((*root)["id"].isInt()) result.updateId = std::to_string((*root)["id"].asInt());
        result.firmware = StringMember(*root, "firmware");
        result.map = StringMember(*root, "map");
        result.app = StringMember(*root, "app");
    }
    if (result.updateId.empty())
        if (const char* id = FallbackUpdateId(vehicleKey)) result.updateId = id;
    return result;
}

// Example: "/a/../b" passes the first checks, then its components "a" and ".." are compared and
// ".." refuses it. Looping while start equals the size also checks the empty piece after a
// trailing separator, so "a/" passes.
bool IsPlainRelativePath(const std::string& path) {
    // One leading separator is allowed: the path is still taken from the folder's top.
    size_t first = !path.empty() && (path[0] == '/' || path[0] == '\\') ? 1 : 0;
    // "//x" fails on its second character; a ':' is refused anywhere in the path, not only after a
    // drive letter.
    if (path.size() == first || path[first] == '/' || path[first] == '\\' || path.find(':') != std::string::npos)
        return false;
    size_t start = first;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// Each element is checked on its own and dropped when any test fails; only an unparsable answer, a
// missing array or the byte total refuses the list.
std::optional<std::vector<FileListEntry>> ReadFileList(const std::string& answer) {
    auto root = ParseAnswerObject(answer);
    if (!root || !(*root)["files"].isArray()) return std::nullopt;
    std::vector<FileListEntry> files;
    for (const Json::Value& element : (*root)["files"]) {
        if (!element.isObject() || !element["path"].isString() || !element["modified_date"].isInt64() ||
            !element["size"].isUInt64())
            continue;
        auto crc = CrcOf(element["crc"]);
        std::string path = element["path"].asString();
        if (!crc || path.size() > kMaxListPathLength || !IsPlainRelativePath(path) || path.find('\0') != std::string::npos)
            continue;
        FileListEntry entry;
        entry.path = path;
        entry.modifiedDate = element["modified_date"].asInt64();
        entry.size = element["size"].asUInt64();
        entry.crc = *crc;
        files.push_back(std::move(entry));
    }
    if (!AddListedBytes(0, files)) return std::nullopt;
    return files;
}

std::vector<FileListEntry> ParseFileList(const std::string& answer) {
    return ReadFileList(answer).value_or(std::vector<FileListEntry>());
}

// Example: with before 0 and sizes kMaxListedBytes and 1, the first fits exactly, then 1 > 0
// refuses the list.
std::optional<std::uint64_t> AddListedBytes(std::uint64_t before, const std::vector<FileListEntry>& files) {
    if (before > kMaxListedBytes) return std::nullopt;
    std::uint64_t total = before;
    for (const FileListEntry& file : files) {
        // Compared before adding, so the sum itself can never wrap.
        if (file.size > kMaxListedBytes - total) return std::nullopt;
        total += file.size;
    }
    return total;
}

DownloaderVersionAnswer ParseDownloaderVersion(const std::string& answer) {
    DownloaderVersionAnswer result;
    auto root = ParseAnswerObject(answer);
    if (!root) return result;
    if ((*root)["id"].isInt64()) result.id = (*root)["id"].asInt64();
    if ((*root)["major_version"].isInt64()) result.majorVersion = (*root)["major_version"].asInt64();
    result.downloadUrl = StringMember(*root, "download_url");
    return result;
}
