#pragma once
#include "frame/DLG_BASE.h"
#include "frame/DriveWatch.h"
#include "uikit/KeyboardFocus.h"
#include "uikit/UICC.h"
#include "uikit/UILIST.h"
#include "uikit/XBMP.h"

// The vehicle selection screen: the models of the model table beside the submodels of
// the selected one, with the vehicle's picture. The card's vehicle is preselected; "다 음"
// stores the choice in the global context and goes on to the update screen. Created once,
// then kept as the home screen.
class DLG_CAR_SELECT : public DLG_BASE {
public:
    enum : int {
        kNextButton = 1000,
        kMinimizeButton = 1001,
        kCloseButton = 1002,
        kModelList = 1003,
        kSubmodelList = 1004,
        kHomeButton = 1005,
    };

    DLG_CAR_SELECT();
    ~DLG_CAR_SELECT() override;

    int OnCreate() override;
    void Layout() override;
    void OnDestroy() override;
    void Draw() override;
    int OnCommand(int id, int code, std::intptr_t param) override;
    void OnTick() override;
    int OnWheel(unsigned flags, int delta, int x, int y) override;
    int OnMouseDown(int x, int y, unsigned flags) override;
    int OnMouseUp(int x, int y, unsigned flags) override;
    int OnMouseMove(int x, int y, unsigned flags) override;
    int OnKeyDown(int key) override;
    int OnKeyUp(int key) override;

    virtual void FillModelList();
    virtual void FillSubmodelList(int model);
    virtual void RestoreChoice();

    // The selected rows (-1 for none).
    int SelectedModel() const;
    int SelectedSubmodel() const;

    UILIST m_modelList;
    UILIST m_submodelList;
    UICC m_nextCc;
    UICC m_titleCc;
    KeyboardFocus m_keys;
    DriveWatch m_driveWatch;  // the drives are scanned again when the volumes change
    bool m_cardMatched = false;
    int m_focusedList = 0;  // the list control that carries the focus mark (1003, 1004, 0 = none)

private:
    void Accept();
    void GoHome();
    // Moves the selection of a list one row (down when `down`), inside its rows only.
    void MoveSelection(UILIST& list, bool down);
    void DrawPicture(XDC* dc);
    void UnloadImages();

    XBMP m_nextImage;
    XBMP m_titleImages[3];
};

// Creates the screen at its first showing (it then becomes the home screen), opens and
// activates it; with `restoreChoice` the stored vehicle is selected again.
void ShowCarSelectScreen(bool restoreChoice);
DLG_CAR_SELECT* GetCarSelectScreen();

inline constexpr const char* kChooseVehicleMessage = "차종/모델을 선택해주세요.";
inline constexpr const char* kQuestionLine = "* 보유하신 차량이 맞습니까?";
inline constexpr const char* kNoCardLine = "* SD카드가 인식되지 않습니다.";
inline constexpr const char* kCardMismatchLine = "* SD카드에 차량 정보가 정확하지 않습니다.";
inline constexpr const char* kRegisterLine = "* SD카드에 차량 정보를 등록합니다.";
