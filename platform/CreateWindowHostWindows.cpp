/*
 * Makes and opens a Win32WindowHost, returning null when Open fails; error goes to Open.
 */
#include "platform/Win32WindowHost.h"

namespace platform {

std::unique_ptr<WindowHost> CreateWindowHost(std::string& error) {
    auto host = std::make_unique<Win32WindowHost>();
    if (!host->Open(error)) return nullptr;
    return host;
}

}  // namespace platform
