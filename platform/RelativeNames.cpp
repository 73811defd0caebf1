/*
 * Splits a relative path into its names for the file services; each splitter appends to the
 * caller's vector, so names pushed before a refusal stay in it.
 */
#include "platform/RelativeNames.h"

#include <cerrno>

namespace platform {

bool SplitComponents(const std::string& relative, std::vector<std::string>& parts, bool strict) {
    // Example: strict, "" and "/NAVI" are refused; not strict, "" gives true with no parts.
    if ((strict && relative.empty()) || (!relative.empty() && (relative[0] == '/' || relative[0] == '\\'))) return false;
    std::string part;
    // Running to size() inclusive ends the last component the same way a separator does.
    for (size_t i = 0; i <= relative.size(); ++i) {
        if (i == relative.size() || relative[i] == '/' || relative[i] == '\\') {
            if (part == "..") return false;
            if (part.empty() || part == ".") {
                if (strict) return false;
            } else {
                parts.push_back(part);
            }
            part.clear();
        } else {
            part += relative[i];
        }
    }
    return true;
}

bool SplitFoldersToMake(const std::string& root, const std::string& relative, std::vector<std::string>& parts) {
    if (!root.empty() && SplitComponents(relative, parts, false)) return true;
    errno = EINVAL;
    return false;
}

bool SplitNames(const std::string& relative, std::vector<std::string>& names) {
    std::string name;
    // The appended "/" closes the last name, so "NAVI//VX" yields NAVI and VX.
    for (const char c : relative + "/") {
        if (c != '/' && c != '\\') {
            name += c;
            continue;
        }
        if (name == "." || name == "..") return false;
        if (!name.empty()) names.push_back(std::move(name));
        name.clear();
    }
    return !names.empty();
}

}  // namespace platform
