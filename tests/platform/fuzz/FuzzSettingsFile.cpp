// libFuzzer target: the settings file reader. Whatever it accepts, written back and read
// again, must give the same settings (a write never changes or loses a value).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/SettingsFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto doc = platform::ParseSettings(text);
    if (!doc) return 0;
    const auto again = platform::ParseSettings(platform::FormatSettings(*doc));
    if (!again || again->byteOrderMark != doc->byteOrderMark || again->keys.size() != doc->keys.size()) std::abort();
    for (const auto& [path, values] : doc->keys) {
        const platform::SettingsKey* key = again->FindKey(path);
        if (!key || *key != values) std::abort();
    }
    return 0;
}
