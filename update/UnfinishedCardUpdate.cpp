/*
 * Keeps one record, in the user data folder, of the card that had an update left unfinished and of
 * its model and submodel. The card is identified by its device name when its volume has one, else
 * by its root with a trailing slash. UnfinishedUpdateOf returns the record only for the card it
 * names.
 */
#include "update/UnfinishedCardUpdate.h"

#include <json/json.h>

#include <sstream>

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/TrailingSlash.h"
#include "platform/Volumes.h"

namespace {
constexpr std::size_t kRecordLimit = 16 * 1024;  // the record is a few short texts

std::optional<UnfinishedCardUpdate> ReadRecord() {
    // Only the first kRecordLimit bytes are read; a file that cannot be read gives no record.
    const std::optional<std::string> text = platform::ReadFileStart(UnfinishedCardUpdateFile(), kRecordLimit);
    if (!text) return std::nullopt;
    Json::CharReaderBuilder builder;
    // Nesting deeper than 4 levels fails the parse.
    builder["stackLimit"] = 4;
    Json::Value value;
    std::string errors;
    std::istringstream stream(*text);
    try {
        if (!Json::parseFromStream(builder, stream, &value, &errors) || !value.isObject()) return std::nullopt;
        // Missing members read as empty; a member that asString cannot convert throws, which is
        // caught below.
        UnfinishedCardUpdate record{value.get("card", "").asString(), value.get("model", "").asString(),
                                    value.get("submodel", "").asString()};
        // The card and model are required, while the submodel may be empty.
        if (record.card.empty() || record.modelCode.empty()) return std::nullopt;
        return record;
    } catch (const Json::Exception&) {
        return std::nullopt;  // members of another type: no record of ours
    }
}
}  // namespace

std::string CardIdentity(const std::string& root) {
    const std::optional<platform::Volume> volume = platform::VolumeOfPath(root);
    // The device name comes first, so the same card matches even under another mount root.
    if (volume && !volume->device.empty()) return volume->device;
    return platform::WithTrailingSlash(volume ? volume->root : root);
}

std::string UnfinishedCardUpdateFile() { return platform::UserDataFolder() + "/UnfinishedCardUpdate.json"; }

bool RememberCardUpdate(const std::string& root, const std::string& modelCode, const std::string& submodelCode) {
    Json::Value value(Json::objectValue);
    value["card"] = CardIdentity(root);
    value["model"] = modelCode;
    value["submodel"] = submodelCode;
    Json::StreamWriterBuilder writer;
    // Replaces any earlier record; the result is whether the atomic write succeeded.
    return platform::WriteFileAtomically(UnfinishedCardUpdateFile(), Json::writeString(writer, value) + "\n");
}

void ForgetCardUpdate() { platform::RemoveFile(UnfinishedCardUpdateFile()); }

std::optional<UnfinishedCardUpdate> UnfinishedUpdateOf(const std::string& root) {
    std::optional<UnfinishedCardUpdate> record = ReadRecord();
    // A record for another card gives nothing but stays in the file.
    if (!record || record->card != CardIdentity(root)) return std::nullopt;
    return record;
}
