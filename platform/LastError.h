#pragma once
// Windows only: the callers of the file services read errno on both systems, so a failed
// Windows call reports its reason as the errno value Linux gives for the same case.

namespace platform {

// The errno value for GetLastError(); EIO for a reason without a closer match.
int ErrnoOfLastError();
// Sets errno from GetLastError() and answers false, for `return FailWithLastError();`.
bool FailWithLastError();

}  // namespace platform
