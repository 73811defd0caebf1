/*
 * Sets an outcome's card fields from the copy worker's result. A copy counts only when it was not
 * stopped, the root was present and every listed file was copied.
 */
#include "update/UpdateOutcome.h"

#include "update/CopyWorker.h"

void TakeCopyResult(UpdateOutcome& outcome, const CopyWorkerResult& result, int listFiles) {
    outcome.copied = !result.stopped && !result.rootMissing && result.copied == listFiles;
    outcome.verified = result.Good();
    outcome.ejected = result.ejected;
    outcome.failedFiles = result.failed;
}
