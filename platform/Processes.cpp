/*
 * Probes processes on POSIX: signal 0 sends nothing, and EPERM still means the pid exists.
 */
#include "platform/Processes.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

long CurrentProcessId() { return static_cast<long>(::getpid()); }

bool ProcessRuns(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

}  // namespace platform
