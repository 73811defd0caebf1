/*
 * Reads a JSON file of simulated volumes into Volume records, and can delete one entry from that
 * file. Both public functions go through ReadVolumeDocument, which reads at most 1 MiB, parses
 * with a nesting limit and requires a top-level object holding a "volumes" array. RootFolder
 * resolves each root against the file's absolute folder, so reading and removal compare roots in
 * the same form. Messages gather in one "; "-separated string when the caller passes one.
 */
#include "platform/SimulatedVolumes.h"

#include <json/json.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "platform/Files.h"
#include "platform/TrailingSlash.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

// A null pointer means the caller wants no messages; later messages are joined to earlier ones
// with "; ".
void AddError(std::string* error, const std::string& text) {
    if (!error) return;
    if (!error->empty()) *error += "; ";
    *error += text;
}

// A missing "type" means removable. A non-string or an unknown word fails the whole entry.
bool ReadType(const Json::Value& entry, DriveType& type) {
    if (!entry.isMember("type")) {
        type = DriveType::Removable;
        return true;
    }
    const Json::Value& value = entry["type"];
    if (!value.isString()) return false;
    const std::string text = value.asString();
    if (text == "removable") type = DriveType::Removable;
    else if (text == "fixed") type = DriveType::Fixed;
    else if (text == "remote") type = DriveType::Remote;
    else return false;
    return true;
}

// An absent field leaves the optional empty. A negative, fractional or string value fails the
// entry.
bool ReadSize(const Json::Value& entry, const char* name, std::optional<std::uint64_t>& size) {
    if (!entry.isMember(name)) return true;
    const Json::Value& value = entry[name];
    if (!value.isUInt64()) return false;
    size = value.asUInt64();
    return true;
}

bool ReadText(const Json::Value& entry, const char* name, std::string& text) {
    if (!entry.isMember(name)) return true;
    if (!entry[name].isString()) return false;
    text = entry[name].asString();
    return true;
}

// An empty array is refused. Parts are appended as they are checked, so a failure leaves `command`
// partly filled, but ReadEntry's caller then drops the volume.
bool ReadCommand(const Json::Value& entry, std::vector<std::string>& command) {
    if (!entry.isMember("format_command")) return true;
    const Json::Value& value = entry["format_command"];
    if (!value.isArray() || value.empty()) return false;
    for (const Json::Value& part : value) {
        if (!part.isString()) return false;
        command.push_back(part.asString());
    }
    return true;
}

// Example: root "card" with base "/tmp/t1" becomes "/tmp/t1/card". lexically_normal folds "." and
// ".." without touching the disk.
std::string RootFolder(const std::string& root, const fs::path& base) {
    fs::path path(root);
    if (path.is_relative()) path = base / path;
    return WithTrailingSlash(path.lexically_normal().string());
}

// 1048576 bytes.
constexpr std::size_t kLargestVolumeList = 1 << 20;

// The field readers run in order and stop at the first failure, leaving `volume` partly filled;
// the caller discards it.
bool ReadEntry(const Json::Value& entry, const fs::path& base, Volume& volume) {
    if (!entry.isObject() || !entry["root"].isString() || entry["root"].asString().empty()) return false;
    volume.root = RootFolder(entry["root"].asString(), base);
    volume.simulated = true;
    return ReadType(entry, volume.type) && ReadText(entry, "label", volume.label) &&
           ReadText(entry, "filesystem", volume.fileSystem) &&
           ReadText(entry, "device", volume.device) && ReadSize(entry, "total_bytes", volume.totalBytes) &&
           ReadSize(entry, "free_bytes", volume.freeBytes) && ReadCommand(entry, volume.formatCommand);
}

// The list as JSON, or nothing (with the reason in `errors`). The list is a flat array of
// flat objects: deeper nesting is refused, never followed until the stack runs out.
std::optional<Json::Value> ParseVolumeList(const std::string& text, std::string& errors) {
    Json::CharReaderBuilder builder;
    // Limits nesting depth, so a deeply nested document fails or throws instead of recursing
    // without bound.
    builder["stackLimit"] = 16;
    Json::Value document;
    std::istringstream stream(text);
    try {
        if (!Json::parseFromStream(builder, stream, &document, &errors)) return std::nullopt;
    } catch (const Json::Exception& e) {
        errors = e.what();
        return std::nullopt;
    }
    return document;
}

// The document of the file, or nothing when it cannot be read or is no volume list.
std::optional<Json::Value> ReadVolumeDocument(const std::string& file, std::string* error) {
    // Read without waiting on a FIFO or device, and no more than a list can need.
    std::optional<std::string> text = ReadFileStart(file, kLargestVolumeList + 1);
    // Reading one byte past the limit tells an over-long file from one that fits: exactly 1048576
    // bytes pass, 1048577 are refused.
    if (!text || text->size() > kLargestVolumeList) {
        AddError(error, "cannot read " + file);
        return std::nullopt;
    }
    std::string parseErrors;
    std::optional<Json::Value> parsed = ParseVolumeList(*text, parseErrors);
    // When the JSON is valid but has the wrong shape, `parseErrors` is empty and the message ends
    // after the colon.
    if (!parsed || !parsed->isObject() || !(*parsed)["volumes"].isArray()) {
        AddError(error, file + " is not a volume list: " + parseErrors);
        return std::nullopt;
    }
    return parsed;
}

// If `absolute` fails, the result is an empty path, so relative roots then stay relative.
fs::path FileFolder(const std::string& file) {
    std::error_code ec;
    return fs::absolute(fs::path(file), ec).parent_path();
}

}  // namespace

std::vector<Volume> ReadSimulatedVolumes(const std::string& file, std::string* error) {
    std::vector<Volume> volumes;
    const std::optional<Json::Value> document = ReadVolumeDocument(file, error);
    if (!document) return volumes;
    const Json::Value& entries = (*document)["volumes"];
    const fs::path base = FileFolder(file);
    // `i` counts skipped entries too, so a message names the entry's position in the file.
    for (Json::ArrayIndex i = 0; i < entries.size(); ++i) {
        Volume volume;
        if (ReadEntry(entries[i], base, volume)) volumes.push_back(std::move(volume));
        else AddError(error, "volume " + std::to_string(i) + " skipped");
    }
    // A stable sort keeps entries with equal roots in file order.
    std::stable_sort(volumes.begin(), volumes.end(), [](const Volume& a, const Volume& b) { return a.root < b.root; });
    return volumes;
}

// An unreadable file gives false. Finding no match gives true without rewriting. Every matching
// entry goes, duplicates included. `root` only gets WithTrailingSlash, so it must already be in
// the resolved form that ReadSimulatedVolumes returns.
bool RemoveSimulatedVolume(const std::string& file, const std::string& root) {
    std::optional<Json::Value> document = ReadVolumeDocument(file, nullptr);
    if (!document) return false;
    const fs::path base = FileFolder(file);
    const std::string wanted = WithTrailingSlash(root);
    Json::Value kept(Json::arrayValue);
    bool removed = false;
    for (const Json::Value& entry : (*document)["volumes"]) {
        const bool match = entry.isObject() && entry["root"].isString() && !entry["root"].asString().empty() &&
                           RootFolder(entry["root"].asString(), base) == wanted;
        if (match)
            removed = true;
        else
            kept.append(entry);
    }
    if (!removed) return true;
    (*document)["volumes"] = kept;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "  ";
    // The whole document is written back with two-space indentation and a final newline.
    return WriteFileAtomically(file, Json::writeString(writer, *document) + "\n");
}

}  // namespace platform
