#pragma once
// Windows only: the program keeps its texts in UTF-8, every Windows call takes UTF-16.
#include <string>
#include <string_view>

namespace platform {

// UTF-8 to UTF-16; invalid bytes become U+FFFD.
std::wstring Widen(std::string_view text);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string Narrow(std::wstring_view text);

}  // namespace platform
