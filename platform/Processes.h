#pragma once

namespace platform {

// This process's id, as the system numbers processes.
long CurrentProcessId();

// Whether a process with this id runs now (also one of another user that we may not
// signal). Ids are reused, so a yes can name a newer process: callers use it only to
// leave something alone that may still be in use.
bool ProcessRuns(long pid);

}  // namespace platform
