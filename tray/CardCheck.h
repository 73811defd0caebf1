#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tray {

// The card's software version file, relative to a volume's root.
inline constexpr const char* kCardVersionFile = "swversion/swversion.info";
// Only this much of the file's first line is read.
inline constexpr std::size_t kFirstLineLimit = 511;

// The model code of a version file, given its first bytes (one leading UTF-8 byte-order
// mark skipped): the first line (up to
// kFirstLineLimit bytes, cut at CR or LF) up to its first "."; the whole line when it has
// none. Nothing when the line is not text (a NUL or another control byte).
std::optional<std::string> ModelCodeOf(std::string_view fileStart);

// "TF", "RW", "TD", "MLRB", "MLTN", "TB" or "TB24V", exactly and case-sensitively.
bool IsSupportedModel(std::string_view code);

// True when the volume root (with or without its trailing "/", or "\\" on Windows) holds a version file that
// names a supported model. A missing, unreadable or binary file gives false.
bool IsSupportedCard(const std::string& root);

}  // namespace tray
