/*
 * Opens a file whose UTF-8 path and mode are passed to the C runtime as UTF-16.
 */
#include "platform/UniqueFile.h"

#include <cstdio>

#include "platform/WideText.h"

namespace platform {

UniqueFile OpenFile(const char* path, const char* mode) {
    return UniqueFile(::_wfopen(Widen(path).c_str(), Widen(mode).c_str()));
}

}  // namespace platform
