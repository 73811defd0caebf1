/*
 * Builds UDisks2 method calls as D-Bus messages and sends them over the system bus. The free
 * functions only build messages (format, mount, unmount, power off, property Get), so they can be
 * checked without a bus. UdisksClient sends each one on its private connection, blocks until the
 * reply or the timeout, and keeps the last failure's text in error_. ResolveBlockDevice and
 * UdisksBlockObject lead from a volume root to the object path the calls take.
 */
#include "platform/Udisks.h"

#include <dbus/dbus.h>

#include <cstdio>

#include "platform/SysfsBlockDevice.h"
#include "platform/TrailingSlash.h"

namespace platform {
namespace {

constexpr const char* kService = "org.freedesktop.UDisks2";
constexpr const char* kBlock = "org.freedesktop.UDisks2.Block";
constexpr const char* kFilesystem = "org.freedesktop.UDisks2.Filesystem";
constexpr const char* kDrive = "org.freedesktop.UDisks2.Drive";
// Unmounting and powering off are quick; a format of a slow card, or a zeroing one, is not.
constexpr int kShortCallMs = 60 * 1000;
// Four hours in milliseconds is 14,400,000, which fits an int.
constexpr int kFormatCallMs = 4 * 60 * 60 * 1000;

DBusMessagePtr NewCall(const std::string& object, const char* interface, const char* method) {
    return DBusMessagePtr(dbus_message_new_method_call(kService, object.c_str(), interface, method));
}

// Writes a{sv} options into the message; each option adds itself to the open array.
class Options {
public:
    // The array opened here stays open until the destructor, so all options must be written, and
    // the Options destroyed, before the message is sent.
    explicit Options(DBusMessageIter* args) : args_(args) {
        dbus_message_iter_open_container(args_, DBUS_TYPE_ARRAY, "{sv}", &array_);
    }
    ~Options() { dbus_message_iter_close_container(args_, &array_); }
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;

    void Text(const char* name, const std::string& value) {
        const char* text = value.c_str();
        // The lambda runs inside Entry before Text returns, so text still points into value when
        // it is appended.
        Entry(name, DBUS_TYPE_STRING_AS_STRING, [&](DBusMessageIter* v) {
            dbus_message_iter_append_basic(v, DBUS_TYPE_STRING, &text);
        });
    }
    void Flag(const char* name, bool value) {
        dbus_bool_t flag = value ? TRUE : FALSE;
        Entry(name, DBUS_TYPE_BOOLEAN_AS_STRING, [&](DBusMessageIter* v) {
            dbus_message_iter_append_basic(v, DBUS_TYPE_BOOLEAN, &flag);
        });
    }
    void Texts(const char* name, const std::vector<std::string>& values) {
        Entry(name, "as", [&](DBusMessageIter* v) {
            DBusMessageIter list;
            dbus_message_iter_open_container(v, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING, &list);
            for (const std::string& value : values) {
                const char* text = value.c_str();
                dbus_message_iter_append_basic(&list, DBUS_TYPE_STRING, &text);
            }
            dbus_message_iter_close_container(v, &list);
        });
    }

private:
    template <typename Fill>
    void Entry(const char* name, const char* signature, Fill fill) {
        // Each entry is a string key and a variant of the given signature, closed innermost first
        // to match the a{sv} layout.
        DBusMessageIter entry, variant;
        dbus_message_iter_open_container(&array_, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &name);
        dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
        fill(&variant);
        dbus_message_iter_close_container(&entry, &variant);
        dbus_message_iter_close_container(&array_, &entry);
    }
    DBusMessageIter* args_;
    DBusMessageIter array_{};
};

// A call whose only argument is an empty a{sv}.
DBusMessagePtr OptionsOnlyCall(const std::string& object, const char* interface, const char* method) {
    DBusMessagePtr call = NewCall(object, interface, method);
    if (!call) return call;
    DBusMessageIter args;
    dbus_message_iter_init_append(call.get(), &args);
    { Options none(&args); }
    return call;
}

// The variant of a Properties.Get answer, opened.
bool OpenVariant(DBusMessage* reply, DBusMessageIter& value) {
    DBusMessageIter args;
    // A Get reply holds one variant; any other reply counts as no value.
    if (!dbus_message_iter_init(reply, &args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_VARIANT)
        return false;
    dbus_message_iter_recurse(&args, &value);
    return true;
}

}  // namespace

void DBusMessageUnref::operator()(DBusMessage* message) const {
    // Null-safe, so an empty DBusMessagePtr can be destroyed.
    if (message) dbus_message_unref(message);
}

std::optional<BlockDevice> ResolveBlockDevice(const std::string& root, const std::vector<MountEntry>& mounts,
                                              const std::string& sysRoot) {
    const MountEntry* found = nullptr;
    for (const MountEntry& entry : mounts)
        if (WithTrailingSlash(entry.mountPoint) == WithTrailingSlash(root)) found = &entry;
    if (!found) return std::nullopt;
    BlockDevice device;
    device.major = found->major;
    device.minor = found->minor;
    // Btrfs and some others report an anonymous number; the source names the device.
    if (device.major == 0 && !FindSysfsDeviceNumber(sysRoot, found->source, device.major, device.minor))
        return std::nullopt;
    SysfsBlockDevice sysfs = ReadSysfsBlockDevice(sysRoot, device.major, device.minor);
    if (!sysfs.found) return std::nullopt;
    device.name = sysfs.name;
    return device;
}

std::string UdisksBlockObject(const std::string& deviceName) {
    std::string object = "/org/freedesktop/UDisks2/block_devices/";
    // Letters and digits are kept and every other byte becomes "_" and two lowercase hex digits,
    // so "dm-0" gives ".../block_devices/dm_2d0"; hex has room for "_ff" and its terminator.
    for (unsigned char c : deviceName) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            object += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "_%02x", c);
            object += hex;
        }
    }
    return object;
}

DBusMessagePtr UdisksFormatCall(const std::string& blockObject, const std::string& fileSystem,
                                const std::string& label, bool quick) {
    DBusMessagePtr call = NewCall(blockObject, kBlock, "Format");
    if (!call) return call;
    const bool fat = fileSystem == "FAT32" || fileSystem == "FAT";
    // "FAT32" and "FAT" give vfat, exactly "EXFAT" gives exfat, and any other name gives ntfs.
    const char* type = fat ? "vfat" : fileSystem == "EXFAT" ? "exfat" : "ntfs";
    DBusMessageIter args;
    dbus_message_iter_init_append(call.get(), &args);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &type);
    // These options close their array when destroyed as the function returns, before the caller
    // can send the call.
    Options options(&args);
    options.Text("label", label);
    options.Flag("update-partition-type", true);
    // mkfs.vfat picks the FAT size from the card's size; ask for the one wanted.
    if (fat) options.Texts("mkfs-args", {"-F", fileSystem == "FAT32" ? "32" : "16"});
    // A full format asks UDisks to overwrite the device with zeros.
    if (!quick) options.Text("erase", "zero");
    return call;
}

DBusMessagePtr UdisksUnmountCall(const std::string& blockObject) {
    return OptionsOnlyCall(blockObject, kFilesystem, "Unmount");
}

DBusMessagePtr UdisksMountCall(const std::string& blockObject) {
    return OptionsOnlyCall(blockObject, kFilesystem, "Mount");
}

DBusMessagePtr UdisksPowerOffCall(const std::string& driveObject) {
    return OptionsOnlyCall(driveObject, kDrive, "PowerOff");
}

DBusMessagePtr UdisksPropertyCall(const std::string& object, const char* interface, const char* property) {
    DBusMessagePtr call = NewCall(object, DBUS_INTERFACE_PROPERTIES, "Get");
    // A failed append drops the call, and Call() then returns null.
    if (call && !dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                                          DBUS_TYPE_INVALID))
        call.reset();
    return call;
}

UdisksClient::UdisksClient() {
    DBusError error;
    dbus_error_init(&error);
    // A private connection belongs to this client alone, so the destructor may close it; clearing
    // exit-on-disconnect keeps a lost bus from ending the process.
    bus_ = dbus_bus_get_private(DBUS_BUS_SYSTEM, &error);
    if (bus_) dbus_connection_set_exit_on_disconnect(bus_, FALSE);
    else error_ = error.message ? error.message : "no system bus";
    dbus_error_free(&error);
}

UdisksClient::~UdisksClient() {
    if (!bus_) return;
    // A private connection is closed before its last reference is dropped.
    dbus_connection_close(bus_);
    dbus_connection_unref(bus_);
}

DBusMessagePtr UdisksClient::Call(DBusMessagePtr call, int timeoutMs) {
    // A missing bus or a call that could not be built gives null and leaves error_ as it was.
    if (!bus_ || !call) return nullptr;
    DBusError error;
    dbus_error_init(&error);
    DBusMessagePtr reply(dbus_connection_send_with_reply_and_block(bus_, call.get(), timeoutMs, &error));
    // error_ becomes "name: message" of the failed call; a success leaves the previous text.
    if (!reply) error_ = std::string(error.name ? error.name : "") + ": " + (error.message ? error.message : "");
    dbus_error_free(&error);
    return reply;
}

bool UdisksClient::Unmount(const std::string& blockObject) {
    return Call(UdisksUnmountCall(blockObject), kShortCallMs) != nullptr;
}

bool UdisksClient::Format(const std::string& blockObject, const std::string& fileSystem, const std::string& label,
                          bool quick) {
    return Call(UdisksFormatCall(blockObject, fileSystem, label, quick), kFormatCallMs) != nullptr;
}

std::optional<std::string> UdisksClient::Mount(const std::string& blockObject) {
    DBusMessagePtr reply = Call(UdisksMountCall(blockObject), kShortCallMs);
    const char* path = nullptr;
    // The reply carries the mount path as a string; a missing or non-string argument gives
    // nullopt.
    if (!reply || !dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_STRING, &path, DBUS_TYPE_INVALID) || !path)
        return std::nullopt;
    return std::string(path);
}

std::optional<std::string> UdisksClient::DriveOf(const std::string& blockObject) {
    DBusMessagePtr reply = Call(UdisksPropertyCall(blockObject, kBlock, "Drive"), kShortCallMs);
    DBusMessageIter value;
    if (!reply || !OpenVariant(reply.get(), value) || dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_OBJECT_PATH)
        return std::nullopt;
    const char* path = nullptr;
    dbus_message_iter_get_basic(&value, &path);
    // A null path reads as "/".
    return std::string(path ? path : "/");
}

bool UdisksClient::CanPowerOff(const std::string& driveObject) {
    DBusMessagePtr reply = Call(UdisksPropertyCall(driveObject, kDrive, "CanPowerOff"), kShortCallMs);
    DBusMessageIter value;
    if (!reply || !OpenVariant(reply.get(), value) || dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_BOOLEAN)
        return false;
    dbus_bool_t flag = FALSE;
    dbus_message_iter_get_basic(&value, &flag);
    return flag;
}

bool UdisksClient::PowerOff(const std::string& driveObject) {
    return Call(UdisksPowerOffCall(driveObject), kShortCallMs) != nullptr;
}

}  // namespace platform
