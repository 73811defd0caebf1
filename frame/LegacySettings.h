#pragma once
#include <cstdint>

// The settings block that older installations kept in their configuration file. It is
// saved as "ui_setting.cfg" in the save folder and never read back; an old
// "config\config.ini" is imported into it once.
struct LegacySettingsBlock {
    std::int32_t version;  // the program's build number after an import
    char userName[512];
    char device[256];
    char size[32];
    char download[260];
    char naviPath[260];  // the card path
    char reserved[1240];
};
static_assert(sizeof(LegacySettingsBlock) == 2564, "the block's size is part of the file format");

inline constexpr unsigned kLegacyFileSize = 12821;  // size of a new "ui_setting.cfg"

// Saves the block with the current card path (m_naviPath) into "ui_setting.cfg", or,
// when that file does not exist but "config\config.ini" does, imports the old file's
// values into the block and deletes it. 1 on success, 0 on failure (no message).
int SaveLegacySettings();
