/*
 * Installs an Xlib error handler, once, that drops BadWindow replies to X_SendEvent and passes
 * every other error on.
 */
#include "platform/X11Errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace platform {
namespace {

XErrorHandler g_previous = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    // With no earlier handler, the error is dropped as well.
    return g_previous ? g_previous(display, error) : 0;
}

}  // namespace

void IgnoreStaleWakeupErrors() {
    static const bool installed = [] {
        g_previous = XSetErrorHandler(OnXError);
        return true;
    }();
    (void)installed;
}

}  // namespace platform
