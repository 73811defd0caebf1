#pragma once
#include <string>
#include <vector>

namespace platform {

// Starts a program (a path, or a name found on PATH) with these arguments (argv[0] is the
// program), never through a shell, with this process's environment and its signals at
// their defaults, and does not wait for it; the child is reaped in the background.
// False when it could not be started.
bool LaunchDetached(const std::vector<std::string>& argv);

// Opens an address in the desktop's browser ("xdg-open" with the address as its one
// argument). False when the opener could not be started.
bool OpenInBrowser(const std::string& url);

}  // namespace platform
