/*
 * Tests the Linux UDisks helpers: resolving a mount root to its block device from a recorded
 * mountinfo and sysfs tree, naming UDisks block objects, and building D-Bus method calls. The call
 * tests decode each built message with the local Read and ReadOptions helpers back into a Call
 * holding path, interface, member, signature, a leading string argument and the a{sv} options as
 * text. The tests then compare that Call field by field.
 */
#include "platform/Udisks.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Recorded mountinfo and sys folders of one machine, so the resolution tests read fixed files and
// never the live system.
const std::string kLaptop = std::string(NORVALE_TEST_INPUTS) + "/platform/laptop";

// Both "/media/alice/NAVI/" and "/media/alice/NAVI" must give sdb1. A network mount and a folder
// that only holds mount points give no device.
TEST(UdisksTest, ResolvesTheBlockDeviceMountedAtARoot) {
    const auto mounts = platform::ReadMountInfo(kLaptop + "/mountinfo");
    const std::string sys = kLaptop + "/sys";
    struct Case {
        const char* root;
        const char* name;  // empty: no block device
        unsigned major, minor;
    } cases[] = {
        {"/media/alice/NAVI/", "sdb1", 8, 17},
        {"/media/alice/NAVI", "sdb1", 8, 17},
        {"/media/alice/MAP CARD/", "sdc1", 8, 33},
        {"/home", "nvme0n1p3", 259, 3},  // btrfs: an anonymous number, found by the source's name
        {"/mnt/nas/", "", 0, 0},
        {"/media/alice/", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        auto device = platform::ResolveBlockDevice(c.root, mounts, sys);
        // The expected presence is taken from the case: an empty name means no device must come
        // back.
        ASSERT_EQ(device.has_value(), *c.name != '\0');
        if (!device) continue;
        EXPECT_EQ(device->name, c.name);
        EXPECT_EQ(device->major, c.major);
        EXPECT_EQ(device->minor, c.minor);
    }
}

// '-', '_' and '.' become an underscore followed by their ASCII code in two hex digits, so "dm-0"
// gives "dm_2d0", while letters and digits pass as they are.
TEST(UdisksTest, NamesTheBlockObjectWithUdisksEscapes) {
    EXPECT_EQ(platform::UdisksBlockObject("sdb1"), "/org/freedesktop/UDisks2/block_devices/sdb1");
    EXPECT_EQ(platform::UdisksBlockObject("dm-0"), "/org/freedesktop/UDisks2/block_devices/dm_2d0");
    EXPECT_EQ(platform::UdisksBlockObject("a_b.c"), "/org/freedesktop/UDisks2/block_devices/a_5fb_2ec");
}

// A message's options (a{sv}), each value written as text ("as" joined with spaces).
std::map<std::string, std::string> ReadOptions(DBusMessageIter* array) {
    std::map<std::string, std::string> options;
    DBusMessageIter entry;
    dbus_message_iter_recurse(array, &entry);
    // Walks the dict entries of the array the caller's iterator points at; anything other than a
    // dict entry ends the walk.
    for (; dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&entry)) {
        DBusMessageIter pair, variant;
        dbus_message_iter_recurse(&entry, &pair);
        const char* name = nullptr;
        dbus_message_iter_get_basic(&pair, &name);
        // Each entry is a key string followed by a variant, so the iterator steps once from the
        // key and then opens the variant.
        dbus_message_iter_next(&pair);
        dbus_message_iter_recurse(&pair, &variant);
        std::string value;
        // Only strings, booleans and string arrays are rendered; any other variant type leaves the
        // value empty, so the key is still present with "".
        int type = dbus_message_iter_get_arg_type(&variant);
        if (type == DBUS_TYPE_STRING) {
            const char* text = nullptr;
            dbus_message_iter_get_basic(&variant, &text);
            value = text;
        } else if (type == DBUS_TYPE_BOOLEAN) {
            dbus_bool_t flag = FALSE;
            dbus_message_iter_get_basic(&variant, &flag);
            value = flag ? "true" : "false";
        } else if (type == DBUS_TYPE_ARRAY) {
            DBusMessageIter list;
            dbus_message_iter_recurse(&variant, &list);
            for (; dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRING; dbus_message_iter_next(&list)) {
                const char* text = nullptr;
                dbus_message_iter_get_basic(&list, &text);
                value += (value.empty() ? "" : " ") + std::string(text);
            }
        }
        // A key that occurs twice keeps the value of its last entry.
        options[name] = value;
    }
    return options;
}

// One method call as the tests compare it; type holds the message's first argument when that is a
// string.
struct Call {
    std::string path, interface, member, signature, type;
    std::map<std::string, std::string> options;
};

// A message with no arguments returns a Call with an empty type and no options.
Call Read(DBusMessage* message) {
    Call call{dbus_message_get_path(message), dbus_message_get_interface(message), dbus_message_get_member(message),
              dbus_message_get_signature(message), "", {}};
    DBusMessageIter args;
    if (!dbus_message_iter_init(message, &args)) return call;
    // For Format ("sa{sv}") this takes the file system type. For the property Get call ("ss") it
    // takes the first string, and the second string is not an array, so options stay empty.
    if (dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_STRING) {
        const char* type = nullptr;
        dbus_message_iter_get_basic(&args, &type);
        call.type = type;
        dbus_message_iter_next(&args);
    }
    if (dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_ARRAY) call.options = ReadOptions(&args);
    return call;
}

TEST(UdisksTest, FormatCallAsksForAQuickFat32FormatWithTheLabel) {
    const std::string block = "/org/freedesktop/UDisks2/block_devices/sdb1";
    // The message returned by UdisksFormatCall is a temporary that lives until the end of the full
    // expression, so Read finishes before it is released.
    Call call = Read(platform::UdisksFormatCall(block, "FAT32", "NAVI", true).get());
    EXPECT_EQ(call.path, block);
    EXPECT_EQ(call.interface, "org.freedesktop.UDisks2.Block");
    EXPECT_EQ(call.member, "Format");
    EXPECT_EQ(call.signature, "sa{sv}");
    // The "FAT32" choice is sent to UDisks as the "vfat" type, with the FAT size carried in
    // mkfs-args.
    EXPECT_EQ(call.type, "vfat");
    // A quick format carries no "erase" option, and update-partition-type is a boolean rendered as
    // "true".
    EXPECT_EQ(call.options, (std::map<std::string, std::string>{
                                {"label", "NAVI"}, {"mkfs-args", "-F 32"}, {"update-partition-type", "true"}}));
    // A slow format zeroes the card first; FAT asks mkfs for FAT16.
    Call slow = Read(platform::UdisksFormatCall(block, "FAT", "", false).get());
    EXPECT_EQ(slow.options["erase"], "zero");
    EXPECT_EQ(slow.options["mkfs-args"], "-F 16");
    // "EXFAT" maps to the "exfat" type.
    EXPECT_EQ(Read(platform::UdisksFormatCall(block, "EXFAT", "", true).get()).type, "exfat");
}

// Each of the three calls has the signature "a{sv}" with an empty dict and is addressed to the
// UDisks2 service.
TEST(UdisksTest, UnmountMountAndPowerOffCallsCarryEmptyOptions) {
    const std::string block = "/org/freedesktop/UDisks2/block_devices/sdb1";
    const std::string drive = "/org/freedesktop/UDisks2/drives/Card_Reader_123";
    struct Case {
        platform::DBusMessagePtr message;
        std::string path, interface, member;
    };
    Case cases[] = {
        {platform::UdisksUnmountCall(block), block, "org.freedesktop.UDisks2.Filesystem", "Unmount"},
        {platform::UdisksMountCall(block), block, "org.freedesktop.UDisks2.Filesystem", "Mount"},
        {platform::UdisksPowerOffCall(drive), drive, "org.freedesktop.UDisks2.Drive", "PowerOff"},
    };
    for (const Case& c : cases) {
        Call call = Read(c.message.get());
        EXPECT_EQ(call.path, c.path);
        EXPECT_EQ(call.interface, c.interface);
        EXPECT_EQ(call.member, c.member);
        EXPECT_EQ(call.signature, "a{sv}");
        EXPECT_TRUE(call.options.empty());
        EXPECT_EQ(std::string(dbus_message_get_destination(c.message.get())), "org.freedesktop.UDisks2");
    }
    // The property call carries two strings; Read puts the first of them into type, and the
    // options stay empty.
    Call property = Read(platform::UdisksPropertyCall(block, "org.freedesktop.UDisks2.Block", "Drive").get());
    EXPECT_EQ(property.member, "Get");
    EXPECT_EQ(property.signature, "ss");
}

}  // namespace
