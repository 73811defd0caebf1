#pragma once
#include <sys/types.h>

#include <filesystem>

#include <fstream>
#include <sstream>
#include <string>

// What /proc tells about a running process, for the benchmarks.
namespace xtest {

// utime + stime of the process in clock ticks; -1 when it is gone.
inline long long CpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return -1;
    // The fields after the command name (which may hold spaces) start with field 3.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoll(field);
        if (i == 15) stime = std::stoll(field);
    }
    return utime + stime;
}

// CPU time of all threads of the process in nanoseconds (the scheduler's own count in
// /proc/<pid>/task/*/schedstat, far finer than clock ticks); -1 when it is gone.
inline long long CpuNanoseconds(pid_t pid) {
    std::error_code error;
    std::filesystem::directory_iterator tasks("/proc/" + std::to_string(pid) + "/task", error);
    if (error) return -1;
    long long sum = 0;
    for (const auto& task : tasks) {
        std::ifstream in(task.path() / "schedstat");
        long long ns = 0;
        if (in >> ns) sum += ns;
    }
    return sum;
}

// A "Name:   1234 kB" field of /proc/<pid>/status or smaps_rollup in kB; -1 when missing.
inline long long ProcKilobytes(pid_t pid, const std::string& file, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, name.size() + 1, name + ":") == 0) return std::stoll(line.substr(name.size() + 1));
    return -1;
}

}  // namespace xtest
