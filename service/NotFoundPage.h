#pragma once
#include <string_view>

// True when a block of downloaded data holds the text of a "not found" error page
// ("404 Not Found", "HTTP Status 404" with "Not Found", and the Korean pages), which
// some servers and proxies send with a success status in place of the file.
bool HasNotFoundMarker(std::string_view block);

// True when either of two texts occurs in the data. Scans 16 positions per step and
// only compares where a text's first and last bytes both match, so file data, which
// rarely matches, is read once at memory speed.
bool ContainsEither(std::string_view data, std::string_view first, std::string_view second);
