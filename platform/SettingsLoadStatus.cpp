#include "platform/SettingsStore.h"

namespace platform {

// Gives each load status a fixed lowercase name, and "unknown" for any value outside the four
// named ones.
const char* ToString(SettingsStore::LoadStatus status) {
    switch (status) {
        case SettingsStore::LoadStatus::Ok: return "ok";
        case SettingsStore::LoadStatus::Missing: return "missing";
        case SettingsStore::LoadStatus::Unreadable: return "unreadable";
        case SettingsStore::LoadStatus::Malformed: return "malformed";
    }
    return "unknown";
}

}  // namespace platform
