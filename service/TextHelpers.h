#pragma once
#include <string>
#include <string_view>

#include "platform/CodePage.h"

// Text in the program's code page (UTF-8 on this platform; older data may be CP949)
// and the UTF-8 the server speaks. Characters that cannot be converted become "?".
std::string AnsiToUtf8(std::string_view text, const char* codePage = platform::kProgramCodePage);
// At most 1,499 bytes of the result are kept, cut at a character boundary.
std::string Utf8ToAnsi(std::string_view text, const char* codePage = platform::kProgramCodePage);
inline constexpr std::size_t kUtf8ToAnsiLimit = 1499;

// Converts between two code pages, replacing what cannot be converted by "?".
std::string ConvertLeniently(std::string_view text, const char* from, const char* to);

// The text without leading and trailing space, LF, CR and TAB.
std::string TrimSpaces(std::string_view text);

// Replaces every occurrence of `search` in `text`; a replacement that itself holds the
// search text is not searched again.
void ReplaceAll(std::string& text, const std::string& search, const std::string& replacement);

// Local time "%04d-%02d-%02d %02d:%02d:%02d", with ":%03d" milliseconds when asked.
std::string GetTimeString(bool withMilliseconds);

// "%d-%d-%d-%d" of four pseudo-random numbers from 0 to 32767, seeded with the time.
std::string MakeRandomId();
