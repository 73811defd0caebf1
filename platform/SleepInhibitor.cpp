/*
 * Keeps the machine awake by holding a logind sleep and idle inhibitor. The lock is a file
 * descriptor returned over a private system-bus connection, and closing it releases the lock. A
 * mutex guards the descriptor, so Hold, Release and Held may be called from any thread.
 */
#include "platform/SleepInhibitor.h"

#include <dbus/dbus.h>
#include <unistd.h>

namespace platform {
namespace {

// Asks logind for a blocking inhibitor; returns the lock's descriptor or -1.
int TakeLogindLock(const char* why) {
    DBusError error;
    dbus_error_init(&error);
    // A private connection can be closed afterward without affecting any shared system-bus
    // connection in the process.
    DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SYSTEM, &error);
    if (!bus) {
        dbus_error_free(&error);
        return -1;
    }
    // A dropped bus must not end the process.
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    int fd = -1;
    DBusMessage* call = dbus_message_new_method_call("org.freedesktop.login1", "/org/freedesktop/login1",
                                                     "org.freedesktop.login1.Manager", "Inhibit");
    const char* what = "sleep:idle";
    const char* who = "Norvale";
    const char* mode = "block";
    if (call && dbus_message_append_args(call, DBUS_TYPE_STRING, &what, DBUS_TYPE_STRING, &who, DBUS_TYPE_STRING,
                                         &why, DBUS_TYPE_STRING, &mode, DBUS_TYPE_INVALID)) {
        // Waits at most 2000 ms for logind's reply.
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, 2000, &error);
        if (reply) {
            // The descriptor from the reply belongs to the caller and stays valid after the
            // connection closes.
            if (!dbus_message_get_args(reply, &error, DBUS_TYPE_UNIX_FD, &fd, DBUS_TYPE_INVALID)) fd = -1;
            dbus_message_unref(reply);
        }
    }
    if (call) dbus_message_unref(call);
    dbus_error_free(&error);
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return fd;
}

}  // namespace

SleepInhibitor::~SleepInhibitor() { Release(); }

bool SleepInhibitor::Hold(const char* why) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A second Hold while held keeps the first lock and its reason.
    if (fd_ < 0) fd_ = TakeLogindLock(why ? why : "");
    return fd_ >= 0;
}

void SleepInhibitor::Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool SleepInhibitor::Held() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fd_ >= 0;
}

}  // namespace platform
