#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Runs a program (a path, or a name found on PATH) with these arguments (argv[0] is the
// program), never through a shell, with this process's environment, its input from
// /dev/null, and in a process group of its own; waits for it at most `limit`. The exit
// code, or nothing when it could not be started, was ended by a signal, or ran past the
// limit, in which case it is killed together with everything it started.
std::optional<int> RunChildProcess(const std::vector<std::string>& argv, std::chrono::milliseconds limit);

}  // namespace platform
