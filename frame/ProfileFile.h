#pragma once
#include <optional>
#include <string>
#include <string_view>

// Reads a value of a Windows profile (".ini") text:
//
//   [section]
//   key = value
//
// Section and key names compare without regard to ASCII case; the first section and
// the first key of that name count. Blanks around names and values are dropped, and so
// is one pair of matching quotes around a value. Nothing when the key is not there.
std::optional<std::string> GetProfileValue(std::string_view text, std::string_view section, std::string_view key);
