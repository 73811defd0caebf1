#pragma once
// platform/ only: how each system compares a path with the volumes' roots, for the
// volume queries that every system answers alike.
#include <string>

#include "platform/Volume.h"

namespace platform {

// The path in the system's comparable form: absolute, links of its existing part
// resolved, "." and ".." gone, no trailing separator (but the one of a root); empty when
// it cannot be made absolute.
std::string ComparablePath(const std::string& path);

// The volume's root in the same form.
std::string ComparableRoot(const Volume& volume);

// True when the comparable `path` is the comparable `root` or lies below it.
bool Contains(const std::string& root, const std::string& path);

}  // namespace platform
