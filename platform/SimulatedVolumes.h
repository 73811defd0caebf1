#pragma once
#include <string>
#include <vector>

#include "platform/Volume.h"

namespace platform {

// Reads a file of simulated volumes, which stands in for the mount table in tests and
// the demo:
//
//   { "volumes": [ { "root": "/tmp/t1/card", "label": "NAVI", "type": "removable",
//                    "filesystem": "FAT32", "total_bytes": 7948206080,
//                    "free_bytes": 7000000000,
//                    "format_command": ["/path/to/script", "{root}"] } ] }
//
// "type" is "removable" (the default), "fixed" or "remote"; a relative root is taken
// from the file's folder. Entries that do not fit this form are skipped and named in
// `error`; a file that cannot be read or parsed gives no volumes. The result is in the
// order of the roots.
std::vector<Volume> ReadSimulatedVolumes(const std::string& file, std::string* error = nullptr);

// Takes the volume at `root` out of the file, as unmounting takes a card out of the
// mount table: it is listed again only once someone writes its description again. The
// other entries stay as they were; the file is replaced atomically. True when the file
// no longer lists the volume.
bool RemoveSimulatedVolume(const std::string& file, const std::string& root);

}  // namespace platform
