/*
 * Routes service message boxes through an installable hook; without one, the text is logged and 1
 * is returned.
 */
#include "service/ServiceMessage.h"

#include "frame/Log.h"

namespace {
ServiceMessageHook g_hook;
}

void SetServiceMessageHook(ServiceMessageHook hook) { g_hook = std::move(hook); }

int ServiceMessageBox(const char* text, const char* caption, unsigned type) {
    if (g_hook) return g_hook(text, caption, type);
    TraceLog("[MESSAGE] %s\n", text ? text : "");
    DebugLog("[MESSAGE] %s[%d]", text ? text : "", __LINE__);
    return 1;
}
