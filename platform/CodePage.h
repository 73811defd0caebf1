#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The program's own code page, in which it keeps and compares its texts.
inline constexpr const char* kProgramCodePage = "UTF-8";

// Converts text between two iconv code pages ("UTF-8", "CP949", "UTF-16LE", ...).
// Returns nothing when a code page is unknown or the text is not valid in `from`.
std::optional<std::string> ConvertCodePage(std::string_view text, const char* from, const char* to);

}  // namespace platform
