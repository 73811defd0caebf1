#pragma once

namespace platform {

// A file-size limit (ulimit -f) would kill the process with SIGXFSZ at the first write
// past it; ignored, the write fails with EFBIG and the caller reports it like a full disk.
void IgnoreFileSizeSignal();

}  // namespace platform
