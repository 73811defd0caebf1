/*
 * Reads available memory from sysinfo, all zeros when that call fails.
 */
#include "platform/MemoryStatus.h"

#include <sys/sysinfo.h>

namespace platform {

MemoryStatus CurrentMemoryStatus() {
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return {};
    // sysinfo counts in units of mem_unit bytes; a zero unit is taken as one.
    const std::uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    const std::uint64_t physical = (static_cast<std::uint64_t>(info.freeram) + info.bufferram) * unit;
    return MemoryStatus{physical, physical + static_cast<std::uint64_t>(info.freeswap) * unit};
}

}  // namespace platform
