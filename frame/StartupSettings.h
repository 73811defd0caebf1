#pragma once
#include <string>

struct AppContext;

// The settings key every value of the program lives under.
inline constexpr const char* kSettingsKey = "Software\\Norvale\\Updater\\reserved\\";
inline constexpr const char* kUuidPlaceholder = "0000-0000-0000-0000";

// 1 selects "https" for every server URL, 0 "http".
extern int g_useSsl;

// Reads the settings into the context at start-up: the server, the client identifier
// (generated and stored once when missing), the mode, the SSL switch, the download
// folder (default: `programFolder` + "/Download") and the two download flags.
// `storeFile` is the settings file to use.
void ReadStartupSettings(AppContext& context, const std::string& storeFile, const std::string& programFolder);

// Reads the server's address and the SSL switch again (the user may have set them with
// norvale-settings while the program runs): a removed address is empty afterwards, and
// a removed or changed SSL value selects https again unless it is "0".
void ReadServerSettings(AppContext& context, const std::string& storeFile);

// Four numbers from 0 to 32767 joined by hyphens ("%d-%d-%d-%d"), from a generator
// seeded with the current time in seconds.
std::string GenerateClientId();
