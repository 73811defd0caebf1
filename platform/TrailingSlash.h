#pragma once
#include <string>

namespace platform {

// `path` ending in exactly the '/' it had or one more, so that a folder can be compared
// with or joined to a volume root; an empty path stays empty.
std::string WithTrailingSlash(std::string path);

}  // namespace platform
