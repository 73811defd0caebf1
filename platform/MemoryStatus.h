#pragma once
#include <cstdint>

namespace platform {

struct MemoryStatus {
    std::uint64_t availablePhysical;  // bytes of RAM the system can still hand out
    std::uint64_t availableVirtual;   // the above plus free swap
};

MemoryStatus CurrentMemoryStatus();

}  // namespace platform
