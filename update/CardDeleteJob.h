#pragma once
#include "update/CardCleanup.h"

// The delete job's work: reads the card's free and total space now, then deletes the old
// update data as RunSdDelete does; its result (kSdDeleted when the list has room).
int RunCardDeleteJob(SdDeleteParams params);
