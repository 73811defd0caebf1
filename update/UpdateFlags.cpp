/*
 * Defines the stop flag that the update screen and its download workers share.
 */
#include "update/UpdateFlags.h"

std::atomic<bool> g_downloadStopFlag{false};
