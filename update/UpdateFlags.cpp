#include "update/UpdateFlags.h"

std::atomic<bool> g_rebuildFormatToggle{false};
std::atomic<bool> g_downloadStopFlag{false};
