#pragma once
#include <cstdint>
#include <string>

#include "frame/DriveInfo.h"
#include "frame/LegacySettings.h"
#include "frame/Theme.h"
#include "uikit/RECORD_ARRAY.h"
#include "uikit/UIB_READER.h"
#include "uikit/XBMP.h"

class CMainWindow;
class UI_VW;

// The one process-wide record of the main program: window, settings, identity,
// drives and card, server answers and the update's shared state. Reached through
// GetAppContext() from any thread; lives until the process ends. Members written by
// workers are described with their synchronisation where the worker is.
struct AppContext {
    AppContext();
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    // Window and skin
    CMainWindow* m_pMainWnd = nullptr;
    UIB_READER m_skin;      // the open skin package "vx2019.uib"
    XBMP m_images[24];      // shared skin images; LoadSkin loads 19 of them

    // Opens the skin package and loads the shared images; non-zero on success.
    int LoadSkin();

    // Identity: the program's build number (set by the build).
    std::int32_t m_version = 0;

    // Settings read at start-up
    std::string m_serverUrl;
    std::string m_uuid;
    char m_mode[64] = {};  // at most 20 characters used
    char m_downloadPath[512] = {};

    // Drives and card. Roots are mount points, so they are sized for a path.
    RECORD_ARRAY m_drives;  // DriveInfo records
    char m_selectedDrive[260] = {};
    char m_naviPath[260] = {};
    bool m_allDrives = false;  // the drive dialog also lists fixed drives

    // The legacy settings block (saved with the card path after the card check)
    LegacySettingsBlock m_legacySettings{};

    // Self-update
    std::uint32_t m_selfUpdateMajor = 0;
    std::string m_selfUpdateUrl;

    // Update workflow and server answers
    std::string m_naviSubPath;
    std::string m_fileName;
    std::string m_updateStartTime;
    std::string m_updateEndTime;
    std::string m_accessToken;
    std::string m_resp_update_id;

    // Vehicle: the model table and the chosen vehicle
    RECORD_ARRAY m_models;  // ModelRecord entries
    char m_modelCode[128] = {};
    char m_modelName[128] = {};
    char m_submodelCode[128] = {};
    char m_submodelName[128] = {};

    // Versions: the server's newest, the download folder's and the card's
    char m_newFirmwareVersion[50] = {};
    char m_newMapVersion[50] = {};
    char m_newAppVersion[50] = {};
    char m_oldFirmwareVersion[1024] = {};
    char m_oldMapVersion[50] = {};
    // The selected versions as LoadVersionInfo saw them (result report, up-to-date check)
    char m_snapFirmwareVersion[1024] = {};
    char m_snapMapVersion[50] = {};
    char m_sdVersion[50] = {};
    char m_sdSwVersion[50] = {};
    char m_sdSwVersionText[1024] = {};
    char m_sdMapVersion[50] = {};
    char m_sdMapDataVersion[64] = {};
    char m_sdModelCode[128] = {};
    char m_sdSubmodelCode[128] = {};
    // Forgets everything read from a card (its versions and the vehicle it names).
    void ClearCardVersions();
    // Forgets what was read from the card's swversion.info.
    void ClearCardSoftware();

    // Input tracking of the main window
    UI_VW* m_pTrackScreen = nullptr;  // the screen that received the last press (mouse or key)
    int m_trackInput = 0;             // 1 after a mouse press, the key code after a key press
    int m_pressX = 0, m_pressY = 0;   // the last left press
    int m_lastX = 0, m_lastY = 0;     // the last position seen while dragging
    int m_moveDist = 0;               // max(|dx|, |dy|) from the press
};

inline constexpr std::size_t kListGrowth = 30;

// The accessor: the single context, constructed on first use (main calls it first).
AppContext* GetAppContext();
