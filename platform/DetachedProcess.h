#pragma once
#include <string>
#include <vector>

namespace platform {

// Starts a program that runs on by itself: the arguments go to it as a list (never
// through a shell), it gets this process's environment, and a thread of its own reaps
// it when it ends, so no zombie is left behind. The first argument is the program's
// path. False when it could not be started.
bool StartDetachedProcess(const std::vector<std::string>& args);

}  // namespace platform
