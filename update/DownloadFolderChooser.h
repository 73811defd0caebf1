#pragma once
#include <string>

// Asks for a download folder in a dialog of its own, starting on `current`. True with
// the chosen folder in `chosen`; false when the user cancelled.
bool AskDownloadFolder(const std::string& current, std::string& chosen);

// Makes `folder` the download folder (one trailing "/" removed) and stores it as the
// DOWNLOAD_PATH setting.
void StoreDownloadFolder(const std::string& folder);
