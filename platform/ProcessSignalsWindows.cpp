#include "platform/ProcessSignals.h"

namespace platform {

// Windows has no file-size signal: a write past a limit already fails with an error that
// the caller reports like a full disk. Ctrl+C, Ctrl+Break and the console's close reach
// the window host's console handler, which asks the program to end as SIGTERM does.
void IgnoreFileSizeSignal() {}

}  // namespace platform
