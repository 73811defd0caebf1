/*
 * Reads udev properties of block devices, either live through libudev or from files laid out like
 * the udev database, and decodes udev's \xNN escapes. Both lookups return an empty map rather than
 * failing.
 */
#include "platform/UdevProperties.h"

#include <libudev.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <memory>

#include "platform/Files.h"

namespace platform {
namespace {

struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
};
struct UdevDeviceDeleter {
    void operator()(udev_device* d) const { udev_device_unref(d); }
};

DeviceProperties ReadWithLibudev(unsigned major, unsigned minor) {
    DeviceProperties properties;
    // The unref deleters release the context and the device on every return below.
    std::unique_ptr<udev, UdevDeleter> context(udev_new());
    if (!context) return properties;
    std::unique_ptr<udev_device, UdevDeviceDeleter> device(
        udev_device_new_from_devnum(context.get(), 'b', makedev(major, minor)));
    if (!device) return properties;
    for (udev_list_entry* entry = udev_device_get_properties_list_entry(device.get()); entry;
         entry = udev_list_entry_get_next(entry)) {
        const char* name = udev_list_entry_get_name(entry);
        const char* value = udev_list_entry_get_value(entry);
        // A null value is stored as an empty string; a repeated name keeps its last value.
        if (name) properties[name] = value ? value : "";
    }
    return properties;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

UdevLookup LibudevLookup() { return ReadWithLibudev; }

UdevLookup UdevDatabaseLookup(std::string dataFolder) {
    return [folder = std::move(dataFolder)](unsigned major, unsigned minor) {
        char name[32];
        std::snprintf(name, sizeof name, "/b%u:%u", major, minor);
        // Device 8:17 reads the file folder + "/b8:17"; a missing file gives an empty map.
        std::optional<std::string> text = ReadWholeFile(folder + name);
        return text ? ParseUdevDatabaseEntry(*text) : DeviceProperties{};
    };
}

DeviceProperties ParseUdevDatabaseEntry(const std::string& text) {
    DeviceProperties properties;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.compare(0, 2, "E:") != 0) continue;
        std::size_t equals = line.find('=', 2);
        // The key must be non-empty and the value is everything after the first '=', so
        // "E:ID_FS_LABEL=A=B" stores "A=B"; a later line with the same key wins.
        if (equals == std::string::npos || equals == 2) continue;
        properties[line.substr(2, equals - 2)] = line.substr(equals + 1);
    }
    return properties;
}

std::string DecodeUdevEscapes(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // i + 3 < size keeps all four characters inside the text; "My\x20Card" gives "My Card",
        // while a bad digit as in "\xZZ" keeps the backslash as plain text.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            int high = HexDigit(text[i + 2]);
            int low = HexDigit(text[i + 3]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 3;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace platform
