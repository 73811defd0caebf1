#pragma once
#include <string>

namespace platform {

// What RemoveBelow deletes at the place it is given.
enum class Removal {
    File,      // one file (or a symbolic link itself); a folder there is left alone
    Tree,      // a folder with everything in it, the folder included
    Contents,  // everything inside a folder; the folder stays
};

// Deletes `relative` (components separated by "/" or "\") below the folder `root`.
// The root itself may be reached through symbolic links; nothing below it ever is: a
// link on the way stops the deletion, a link inside a tree is removed as a link and its
// target is untouched. A relative path that is empty, absolute, or has an empty, "." or
// ".." component is refused. True when the place is gone afterwards (or was never there).
bool RemoveBelow(const std::string& root, const std::string& relative, Removal what);

// Makes the folder `relative` (components separated by "/" or "\") below the folder
// `root`, with every missing folder on the way (mode 0755); existing ones are kept. As
// with RemoveBelow, the root may be reached through symbolic links and nothing below it
// is: a link on the way (errno ELOOP) or a file (ENOTDIR) refuses the folder. Empty and
// "." components are passed over; an absolute path or a ".." component is refused
// (EINVAL). An empty `relative` only checks that the root is a folder.
bool CreateFoldersBelow(const std::string& root, const std::string& relative);

}  // namespace platform
