#pragma once
#include "frame/DLG_BASE.h"
#include "frame/DriveWatch.h"
#include "selection/CardVersionReader.h"
#include "selection/NextButton.h"
#include "uikit/KeyboardFocus.h"
#include "uikit/UICC.h"
#include "uikit/XBMP.h"

class BackgroundTask;

// The model list screen: while its worker loads the model list from the server a wait
// overlay says so; then it looks at the card, goes on by itself when the card names a
// listed vehicle, and otherwise shows "다 음" five seconds after the list arrived.
class UI_MAIN : public DLG_BASE {
public:
    enum : int { kNextButton = 1000, kMinimizeButton = 1001, kCloseButton = 1002, kHomeButton = 1003 };

    UI_MAIN();
    ~UI_MAIN() override;

    int OnCreate() override;
    void OnDestroy() override;
    void Draw() override;
    int OnCommand(int id, int code, std::intptr_t param) override;
    void OnTick() override;
    int OnMouseDown(int x, int y, unsigned flags) override;
    int OnMouseUp(int x, int y, unsigned flags) override;
    // Tab, Space and Enter (see KeyboardFocus).
    int OnKeyDown(int key) override;
    // Reads the card's version files that this screen object has not read yet; non-zero
    // when swversion.info was read.
    virtual int ReadCardVersions();

    BackgroundTask* m_pWorker = nullptr;
    bool m_leave = false;
    bool m_autoSelected = false;
    bool m_nextShown = false;
    int m_spinnerFrame = 0;
    int m_spinnerFrames = 0;
    CardVersionReader m_cardReader;  // m_swVersionRead, m_mapVersionRead
    UICC m_nextCc;
    UICC m_titleCc;
    KeyboardFocus m_keys;
    DriveWatch m_driveWatch;  // the card check runs when the volumes change

private:
    bool ServerAddressSet();
    void TickWorker();
    void TickLoaded();
    void ShowNextButton();
    void UnloadImages();
    void StopWorker();
    // Destroys this screen and shows the next one; nothing of the object is used after.
    void Leave();

    XBMP m_nextImage;
    XBMP m_titleImages[3];
    XBMP m_spinner;
};

// Creates the model list screen when needed, opens and activates it.
void ShowModelListScreen();
// The model list screen now shown, or null.
UI_MAIN* GetModelListScreen();

// The texts of the screen.
inline constexpr const char* kLoadingTitle = "서버에서 차량 정보를 받고 있습니다.";
inline constexpr const char* kLoadingDetail = "잠시만 기다려 주십시오.";
inline constexpr const char* kRetryDetail = "서버 연결을 재시도 중입니다.";
// Both boxes offer "재시도", which reads the address and the SSL switch again; so both
// say how to set them.
inline constexpr const char* kServerFailMessage =
    "서버 연결이 원활치 않습니다.\n\n잠시후 다시 시도해 주십시오.\n"
    "주소: norvale-settings set UPDATE_SERVER_URL host[:port]\n"
    "SSL: norvale-settings set SSL 1 (https) 또는 0 (http)";
inline constexpr const char* kNoServerMessage =
    "업데이트 서버 주소가 설정되지 않았습니다.\nnorvale-settings set UPDATE_SERVER_URL host[:port]\n"
    "norvale-settings set SSL 1 (https) 또는 0 (http)\n명령으로 설정한 후 재시도를 누르십시오.";
inline constexpr const char* kNoCardMessage = "SD 카드가 인식되지 않았습니다.\n\nPC 다운로드만 가능합니다.";
inline constexpr const char* kMessageCaption = "노르베일";
inline constexpr const char* kCancelMessage = "The user canceled the download.";
