#pragma once
#include <sys/types.h>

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

// A "Name:   1234 kB" field of /proc/<pid>/status or smaps_rollup in kB; -1 when missing.
inline long long ProcKilobytes(pid_t pid, const std::string& file, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, name.size() + 1, name + ":") == 0) return std::stoll(line.substr(name.size() + 1));
    return -1;
}

}  // namespace xtest
