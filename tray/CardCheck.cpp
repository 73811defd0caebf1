#include "tray/CardCheck.h"

#include <algorithm>
#include <array>

#include "platform/Files.h"

namespace tray {
namespace {

constexpr std::array<std::string_view, 7> kSupportedModels = {"TF", "RW", "TD", "MLRB", "MLTN", "TB", "TB24V"};

// A Windows editor saves the file with this mark in front; it is no part of the code.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsControlByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t') || byte == 0x7F;
}

}  // namespace

std::optional<std::string> ModelCodeOf(std::string_view fileStart) {
    if (fileStart.substr(0, kByteOrderMark.size()) == kByteOrderMark) fileStart.remove_prefix(kByteOrderMark.size());
    std::string_view line = fileStart.substr(0, kFirstLineLimit);
    line = line.substr(0, line.find_first_of("\r\n"));
    if (std::any_of(line.begin(), line.end(), IsControlByte)) return std::nullopt;
    return std::string(line.substr(0, line.find('.')));
}

bool IsSupportedModel(std::string_view code) {
    return std::find(kSupportedModels.begin(), kSupportedModels.end(), code) != kSupportedModels.end();
}

bool IsSupportedCard(const std::string& root) {
    if (root.empty()) return false;
    // a drive root on Windows ends in a backslash ("E:\")
    const bool endsInSeparator = root.back() == '/' || root.back() == '\\';
    const std::string path = root + (endsInSeparator ? "" : "/") + kCardVersionFile;
    const std::optional<std::string> start = platform::ReadFileStart(path, kByteOrderMark.size() + kFirstLineLimit);
    if (!start) return false;
    const std::optional<std::string> code = ModelCodeOf(*start);
    return code && IsSupportedModel(*code);
}

}  // namespace tray
