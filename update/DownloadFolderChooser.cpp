/*
 * Records the download folder: the path is cut to 511 bytes and loses one trailing "/", then goes
 * into the app context, the log and, when the settings key opens for writing, into DOWNLOAD_PATH.
 */
#include "update/DownloadFolderChooser.h"

#include "frame/AppContext.h"
#include "frame/CRegistry.h"
#include "frame/CopyText.h"
#include "frame/Log.h"
#include "frame/StartupSettings.h"

bool AskDownloadFolder(const std::string&, std::string&) { return false; }

void StoreDownloadFolder(const std::string& folder) {
    AppContext& context = *GetAppContext();
    std::string path = folder.substr(0, 511);
    // A lone "/" is kept, so the root stays a path.
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    CopyText(context.m_downloadPath, path);
    DebugLog("%s[%d]", context.m_downloadPath, __LINE__);
    np_VX::CRegistry key;
    if (key.OpenForWrite(np_VX::HKEY_CURRENT_USER_ROOT, kSettingsKey)) key.WriteString("DOWNLOAD_PATH", context.m_downloadPath);
}
