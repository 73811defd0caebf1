#pragma once
#include <string>
#include <vector>

// How the file services split a path below a root into names (platform/ only).
namespace platform {

// The names of `relative`, separated by "/" or "\". An absolute path or a ".." name is
// refused. Strict: every component must name an entry (no empty path, no empty or "."
// component); otherwise empty and "." components are passed over ("NAVI//VX", "./NAVI").
bool SplitComponents(const std::string& relative, std::vector<std::string>& parts, bool strict = true);

// The folders to make below `root` (SplitComponents, not strict); false with errno EINVAL
// for an empty root, an absolute path or a ".." component.
bool SplitFoldersToMake(const std::string& root, const std::string& relative, std::vector<std::string>& parts);

// The names of a path below a card's root: empty components are passed over, a "." or
// ".." name is refused (it could leave the folder the path names), and at least one
// name is needed.
bool SplitNames(const std::string& relative, std::vector<std::string>& names);

}  // namespace platform
