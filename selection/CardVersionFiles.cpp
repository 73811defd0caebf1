#include "selection/CardVersionFiles.h"

#include <json/json.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "frame/AppContext.h"
#include "frame/CopyText.h"
#include "frame/Log.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "selection/VehicleRecognition.h"

namespace {

constexpr std::size_t kVersionLineLimit = 199;  // characters read of a version line
constexpr std::size_t kMapReadLimit = 1023;     // bytes read of the map file
constexpr std::size_t kWrittenVersionLimit = 511;

std::string Join(const std::string& root, const char* relative) {
    if (!root.empty() && root.back() == '/') return root + relative;
    return root + "/" + relative;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The start of a card file, when it is a regular file: a FIFO or device put in its place
// is never waited on or read.
std::optional<std::string> ReadCardFile(const std::string& path, std::size_t limit) {
    return platform::ReadFileStart(path, limit);
}

// The first line of a version file: at most 199 bytes, ending at the first carriage
// return, line feed or zero byte.
std::string VersionLine(std::string_view text) {
    std::size_t end = text.find_first_of(std::string_view("\r\n\0", 3));
    return std::string(text.substr(0, end));
}

std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = line.find('.', start);
        fields.push_back(line.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) return fields;
        start = dot + 1;
    }
}

void StoreUnknownMapVersion(AppContext& context) {
    CopyText(context.m_sdMapDataVersion, kUnknownMapVersion);
    CopyText(context.m_sdMapVersion, kUnknownMapVersion);
}

// The map version text of the file's JSON, or nothing when it is not JSON of an object.
std::optional<std::string> MapDataVersion(const std::string& text) {
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["stackLimit"] = 16;  // the file is one flat object
    Json::Value root;
    std::string errors;
    std::istringstream stream(text);
    try {
        if (!Json::parseFromStream(builder, stream, &root, &errors)) return std::nullopt;
        return root.get("map_data_version", "").asString();
    } catch (const Json::Exception&) {
        return std::nullopt;  // not an object, or a member that is no text
    }
}

// The root with a trailing '/', or nothing when it is too short to be a root.
std::optional<std::string> CardRoot(const std::string& root) {
    if (root.size() < 3) return std::nullopt;
    return root.back() == '/' ? root : root + "/";
}

}  // namespace

std::string SwVersionPath(const std::string& root) { return Join(root, "swversion/swversion.info"); }
std::string SdVersionPath(const std::string& root) { return Join(root, "swversion/sdversion.info"); }
std::string MapVersionPath(const std::string& root) { return Join(root, "NAVI/VX/DATA/KOR/map_version.set"); }

int ReadSwVersion(const std::string& swPath, const std::string& cardPath, bool* autoSelected) {
    AppContext& context = *GetAppContext();
    const std::optional<std::string> card = ReadCardFile(cardPath, kVersionLineLimit);
    CopyText(context.m_sdVersion, card ? VersionLine(*card) : std::string(), 49);
    const std::optional<std::string> software = ReadCardFile(swPath, kVersionLineLimit + kByteOrderMark.size());
    if (!software) {
        context.ClearCardSoftware();  // a card without the file names no vehicle and no version
        return 0;
    }
    // A file saved by a Windows editor may begin with a byte-order mark; it is no part of
    // the model code.
    std::string_view text(*software);
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    const std::string line = VersionLine(text.substr(0, kVersionLineLimit));
    CopyText(context.m_sdSwVersionText, line);
    CopyText(context.m_sdSwVersion, line);

    // This program writes lines of at most 49 characters with codes under 32; a longer
    // line or code is not one of ours and names no vehicle.
    std::vector<std::string> fields = SplitFields(line);
    fields.resize(std::max<std::size_t>(fields.size(), 6));
    std::string model = fields[0], submodel = fields[5];
    if (model == "RWKE" && submodel == "STD_H") {
        model = "RW";
        submodel = "STD_M";
    }
    const bool lineFits = line.size() < sizeof context.m_sdSwVersion;
    CopyText(context.m_sdModelCode, lineFits && model.size() < 32 ? model : std::string());
    CopyText(context.m_sdSubmodelCode, lineFits && submodel.size() < 32 ? submodel : std::string());

    Recognition found = RecognizeCardVehicle(context);
    if (found.submodel && autoSelected) *autoSelected = true;
    return 1;
}

int ReadMapVersion(const std::string& mapPath) {
    AppContext& context = *GetAppContext();
    const std::optional<std::string> content = ReadCardFile(mapPath, kMapReadLimit);
    if (!content) {
        StoreUnknownMapVersion(context);
        return 0;
    }
    std::string_view text(*content);
    text = text.substr(0, text.find('\0'));
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());

    std::optional<std::string> converted = platform::ConvertCodePage(text, "UTF-8", platform::kProgramCodePage);
    std::optional<std::string> version = converted ? MapDataVersion(*converted) : std::nullopt;
    if (!version) {
        StoreUnknownMapVersion(context);
        return 0;
    }
    CopyText(context.m_sdMapDataVersion, *version, 63);
    CopyText(context.m_sdMapVersion, *version, 49);
    return 1;
}

int WriteCardVersionFiles(const std::string& root) {
    std::optional<std::string> folder = CardRoot(root);
    if (!folder) return 0;
    platform::CreateFolder(*folder + "swversion");
    const AppContext& context = *GetAppContext();
    // The program's code page is UTF-8, so the text is written as it is.
    const std::string text(context.m_newFirmwareVersion,
                           Utf8CutLength(context.m_newFirmwareVersion, kWrittenVersionLimit));
    // Written whole and flushed to the medium, or not at all: a card is pulled out right
    // after the update.
    if (!platform::WriteFileAtomically(SwVersionPath(*folder), text)) return 0;
    if (!platform::WriteFileAtomically(SdVersionPath(*folder), text)) return 0;
    return 1;
}

int DeleteCardVersionFiles(const std::string& root) {
    std::optional<std::string> folder = CardRoot(root);
    if (!folder) return 0;
    platform::RemoveFile(SwVersionPath(*folder));
    platform::RemoveFile(SdVersionPath(*folder));
    // Left in place when the card holds anything else there.
    platform::RemoveEmptyFolder(*folder + "swversion");
    return 1;
}
