/*
 * Makes and opens an SdlWindowHost, returning null when Open fails; error goes to Open.
 */
#include "platform/SdlWindowHost.h"

namespace platform {

std::unique_ptr<WindowHost> CreateWindowHost(std::string& error) {
    auto host = std::make_unique<SdlWindowHost>();
    if (!host->Open(error)) return nullptr;
    return host;
}

}  // namespace platform
