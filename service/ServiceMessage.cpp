#include "service/ServiceMessage.h"

#include <atomic>

#include "frame/Log.h"

namespace {
std::atomic<ServiceMessageHook> g_hook{nullptr};
}

void SetServiceMessageHook(ServiceMessageHook hook) { g_hook = hook; }

int ServiceMessageBox(const char* text, const char* caption, unsigned type) {
    if (ServiceMessageHook hook = g_hook.load()) return hook(text, caption, type);
    TraceLog("[MESSAGE] %s\n", text ? text : "");
    DebugLog("[MESSAGE] %s[%d]", text ? text : "", __LINE__);
    return 1;
}
