#pragma once
// Windows only: a program's arguments as the one command line CreateProcessW takes.
#include <string>
#include <vector>

namespace platform {

// Joins the arguments so that the C runtime of the started program splits them back into
// exactly these arguments: each is quoted when it is empty or holds a space, tab or
// quote; quotes are escaped, and backslashes are doubled only where a quote follows them.
std::wstring JoinCommandLine(const std::vector<std::wstring>& args);
// The same for arguments in UTF-8.
std::wstring JoinCommandLine(const std::vector<std::string>& args);

}  // namespace platform
