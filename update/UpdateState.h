#pragma once

// The download events and their results live with the downloader.
#include "service/DownloadEvents.h"

// The update's states; the numbers are the ones the logs and the result reports carry
// (10 is not used). The names are brought into the enclosing scope, so they read as
// they always did, but a state never mixes with a plain number by accident.
enum class UpdateState : int {
    CURRENT_STATE_READY = 0,
    CURRENT_STATE_DOWNLOAD_START = 1,
    CURRENT_STATE_DOWNLOAD_PAUSE = 2,
    CURRENT_STATE_DOWNLOAD_RESUME = 3,
    CURRENT_STATE_DOWNLOAD_END = 4,
    CURRENT_STATE_FORMAT_START = 5,
    CURRENT_STATE_FORMAT_END = 6,
    CURRENT_STATE_COPY_START = 7,
    CURRENT_STATE_COPY_END = 8,
    CURRENT_STATE_COPY_FINISH = 9,
    CURRENT_STATE_GET_MODEL_INFO = 11,
    CURRENT_STATE_GET_MODEL_INFO_END = 12,
    CURRENT_STATE_SDCARD_DROP_START = 13,
    CURRENT_STATE_SDCARD_DROP_END = 14,
};
using enum UpdateState;

// The state's number, as the logs write it.
constexpr int StateNumber(UpdateState state) { return static_cast<int>(state); }

// The log line written when the update enters the state; null for the states that
// write none.
const char* UpdateStateLogLine(UpdateState state);
