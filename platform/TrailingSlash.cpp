/*
 * Appends '/' only when missing: "/mnt/usb" gives "/mnt/usb/", while "/" stays.
 */
#include "platform/TrailingSlash.h"

namespace platform {

std::string WithTrailingSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

}  // namespace platform
