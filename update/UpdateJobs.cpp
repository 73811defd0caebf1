#include "update/UpdateJobs.h"

#include "frame/Workers.h"
#include "service/DownloadEvents.h"
#include "update/CopyEvents.h"

// The per-block events carry either a piece to add up (40: bytes of one block) or a
// running value (41: the file's bytes so far; 6: bytes of the current copy, 8: read-back
// percent): while the UI thread has not taken them, they fold.
UpdateJobs::UpdateJobs()
    : download({{kEventBytes, JobEventRelay::Fold::Sum}, {kEventFileProgress, JobEventRelay::Fold::Newest}}),
      copy({{kCopyEventBytes, JobEventRelay::Fold::Newest}, {kCopyEventVerify, JobEventRelay::Fold::Newest}}) {
    SetUpdateJobsStop(this, [this] { StopAll(); });
}

UpdateJobs::~UpdateJobs() {
    ClearUpdateJobsStop(this);
    StopAll();
}

void UpdateJobs::StopAll() {
    copy.Stop(kCopyStopWaitMs);
    download.Stop(kJobEndWaitMs);
    format.Stop(kJobEndWaitMs);
    cardDelete.Stop(kJobEndWaitMs);
    lists.Stop(kJobEndWaitMs);
}
