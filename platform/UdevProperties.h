#pragma once
#include <functional>
#include <map>
#include <string>

namespace platform {

// The properties udev keeps for a device ("ID_FS_TYPE" -> "vfat", ...).
using DeviceProperties = std::map<std::string, std::string>;

// Looks up the udev properties of the block device with the given number; an empty
// map when udev knows nothing about it.
using UdevLookup = std::function<DeviceProperties(unsigned major, unsigned minor)>;

// The live udev database, through libudev.
UdevLookup LibudevLookup();

// A udev database folder in the form of "/run/udev/data" (one file "b<major>:<minor>"
// per block device with "E:NAME=value" lines), e.g. one recorded for tests.
UdevLookup UdevDatabaseLookup(std::string dataFolder);

// Parses one database file of that form.
DeviceProperties ParseUdevDatabaseEntry(const std::string& text);

// Decodes the \xNN escapes udev uses in *_ENC properties such as ID_FS_LABEL_ENC.
std::string DecodeUdevEscapes(const std::string& text);

}  // namespace platform
