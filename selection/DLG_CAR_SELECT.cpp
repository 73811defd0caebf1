#include "selection/DLG_CAR_SELECT.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "frame/AppContext.h"
#include "frame/CMainWindow.h"
#include "frame/CMessageBoxDlg.h"
#include "frame/FrameServices.h"
#include "frame/HeaderTexts.h"
#include "frame/KeepAwakeWorker.h"
#include "frame/Log.h"
#include "frame/ModelTable.h"
#include "frame/PlainLook.h"
#include "frame/MouseRouting.h"
#include "frame/ProcessFlags.h"
#include "frame/ScanRemovableDrives.h"
#include "frame/ScreenBackground.h"
#include "frame/TitleBarButtons.h"
#include "frame/Workers.h"
#include "platform/VirtualKeys.h"
#include "selection/CardVersionReader.h"
#include "selection/NextButton.h"
#include "selection/ScreenLinks.h"
#include "selection/SelectionFlags.h"
#include "selection/UI_MAIN.h"
#include "selection/VehiclePreselection.h"
#include "uikit/Surface.h"
#include "uikit/XDC.h"
#include "update/DLG_CAR_INFO.h"

namespace {

DLG_CAR_SELECT* g_carSelectScreen = nullptr;
KeepAwakeWorker g_carSelectKeepAwake;

constexpr XRECT kModelListRect{362, 186, 590, 351};
constexpr XRECT kSubmodelListRect{570, 186, 848, 351};
constexpr int kScrollBarWidth = 30;
constexpr int kVisibleRows = 5;
constexpr int kPictureX = 64, kPictureY = 186;
// The picture area on the white card left of the lists; a larger server picture is cut
// to it rather than drawn over the model list and the question line.
constexpr int kPictureMaxWidth = 258, kPictureMaxHeight = 200;
// The two white lines reach further right than their first layout, which cut their last
// characters in this font; they stay clear of the submodel list and of "다 음".
constexpr XRECT kMismatchLineRect{352, 361, 848, 381};
constexpr XRECT kRegisterLineRect{352, 421, 596, 441};

bool Inside(const XRECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

void DrawLine(XDC* dc, std::uint32_t color, const XRECT& rect, const char* text) {
    dc->SetFontSize(15);
    dc->SetTextColor(color);
    dc->DrawText(text, -1, rect, XDC_TEXT_VCENTER, 0);
}

const ModelRecord* ModelAt(int index) {
    const RECORD_ARRAY& models = GetAppContext()->m_models;
    return index >= 0 && index < models.Count() ? models.Get<ModelRecord>(index) : nullptr;
}

const SubmodelRecord* SubmodelAt(const ModelRecord* model, int index) {
    if (!model || !model->submodels || index < 0 || index >= model->submodels->Count()) return nullptr;
    return model->submodels->Get<SubmodelRecord>(index);
}

}  // namespace

void ShowCarSelectScreen(bool restoreChoice) {
    const bool created = !g_carSelectScreen;
    if (created) g_carSelectScreen = new DLG_CAR_SELECT();
    DLG_CAR_SELECT* screen = g_carSelectScreen;
    if (created) UI_SetHome(screen);
    // A screen shown again keeps its lists, unless the card has named a vehicle since.
    const bool wasOpen = screen->IsOpen();
    screen->Open(nullptr);
    screen->Activate(nullptr);
    if (wasOpen && g_autoSelectPending) screen->FillModelList();
    if (restoreChoice) screen->RestoreChoice();
}

DLG_CAR_SELECT* GetCarSelectScreen() { return g_carSelectScreen; }

DLG_CAR_SELECT::DLG_CAR_SELECT() : DLG_BASE(DLG_CAR_SELECT_ID) {}

DLG_CAR_SELECT::~DLG_CAR_SELECT() {
    if (g_carSelectScreen == this) g_carSelectScreen = nullptr;
}

int DLG_CAR_SELECT::OnCreate() {
    DLG_BASE::OnCreate();
    g_carSelectKeepAwake.periodSeconds = 60;
    if (!g_carSelectKeepAwake.IsRunning() && !g_carSelectKeepAwake.Start()) return 0;

    m_nextCc.Setup(this, 1);
    // The focus goes with the release: "다 음" keeps no focused look after a click.
    m_nextCc.SetExclusiveFocus(false);
    m_titleCc.Setup(this, 2);
    m_titleCc.SetExclusiveFocus(false);
    AddNextButton(m_nextCc, m_nextImage, kNextButton, 600, 411);
    AddTitleBarButtons(m_titleCc, m_titleImages, {kHomeButton, kMinimizeButton, kCloseButton});
    Layout();
    // Tab: model list, submodel list, "다 음", title bar; Enter presses "다 음".
    for (UILIST* list : {&m_modelList, &m_submodelList})
        m_keys.AddList(list, [this, list] {
            m_focusedList = list == &m_modelList ? kModelList : kSubmodelList;
            // A list reached by keyboard with no row chosen takes its first one: the focus
            // then shows, and the arrows move from there.
            if (list->GetFocusedRow() < 0 && list->RowCount() > 0) {
                list->SelectRow(0);
                list->ActivateFocused();
            }
            RedrawNow();
        });
    m_keys.AddButtons(&m_nextCc);
    m_keys.AddButtons(&m_titleCc);
    m_keys.SetDefault(&m_nextCc, kNextButton);
    return 1;
}

void DLG_CAR_SELECT::Layout() {
    // Paged selection: a row chosen off the page shows its whole page.
    m_modelList.Setup(this, kModelList, true);
    m_submodelList.Setup(this, kSubmodelList, true);
    XRECT models = kModelListRect;
    models.right -= kScrollBarWidth;  // room for the scroll bar
    ApplyStandardListLook(&m_modelList, models, kVisibleRows, 15, 0);
    ApplyStandardListLook(&m_submodelList, kSubmodelListRect, kVisibleRows, 15, 0);
    FillModelList();
}

void DLG_CAR_SELECT::UnloadImages() {
    m_nextImage.Unload();
    for (XBMP& image : m_titleImages) image.Unload();
}

void DLG_CAR_SELECT::OnDestroy() {
    UnloadImages();
    m_nextCc.DeleteAll();
    m_titleCc.DeleteAll();
    StopAllWorkers();
    g_carSelectKeepAwake.StopAndWait();
}

int DLG_CAR_SELECT::SelectedModel() const { return m_modelList.GetFocusedRow(); }
int DLG_CAR_SELECT::SelectedSubmodel() const { return m_submodelList.GetFocusedRow(); }

void DLG_CAR_SELECT::FillModelList() {
    AppContext& context = *GetAppContext();
    m_modelList.ClearRows();
    if (context.m_models.Count() == 0) {
        g_autoSelectPending = 0;
        return;
    }
    for (int i = 0; i < context.m_models.Count(); ++i)
        m_modelList.AddRow(i, ModelItemText(*ModelAt(i)).c_str());
    const ModelPreselection found = PreselectModel(context);
    if (found.index >= 0) {
        LOG_BOTH("SD 카드에 있는 차량정보가 리스트에 존재함. %s 자동 선택!", context.m_sdModelCode);
        m_modelList.SelectRow(found.index);
        FillSubmodelList(found.index);
    }
    m_cardMatched = found.cardMatched;
    g_autoSelectPending = 0;
}

void DLG_CAR_SELECT::FillSubmodelList(int model) {
    m_submodelList.ClearRows();
    const ModelRecord* record = ModelAt(model);
    if (record && record->submodels) {
        for (int s = 0; s < record->submodels->Count(); ++s)
            m_submodelList.AddRow(s, record->submodels->Get<SubmodelRecord>(s)->name);
        const int preselect = PreselectSubmodel(*GetAppContext(), *record);
        if (preselect >= 0) m_submodelList.SelectRow(preselect);
    }
    RedrawNow();
}

void DLG_CAR_SELECT::RestoreChoice() {
    const ListedChoice choice = FindStoredChoice(*GetAppContext());
    if (choice.model >= 0) {
        m_modelList.SelectRow(choice.model);
        // The submodel list is filled for the restored model before its row is selected.
        FillSubmodelList(choice.model);
        if (choice.submodel >= 0) m_submodelList.SelectRow(choice.submodel);
    }
    g_keepSelection = 0;
}

void DLG_CAR_SELECT::Accept() {
    const ModelRecord* model = ModelAt(SelectedModel());
    const SubmodelRecord* submodel = SubmodelAt(model, SelectedSubmodel());
    if (!model || !submodel) {
        SkinMessageBox(kChooseVehicleMessage, kMessageCaption, MB_ICONQUESTION);
        return;
    }
    WriteVehicleChoice(*GetAppContext(), *model, *submodel);
    ShowUpdateScreen();
    RedrawNow();
}

void DLG_CAR_SELECT::GoHome() { ShowStartScreen(); }

int DLG_CAR_SELECT::OnCommand(int id, int code, std::intptr_t) {
    const bool fromList = id == kModelList || id == kSubmodelList;
    if (fromList && (code == UI_LIST_PRESSED || code == UI_LIST_SCROLLED || code == UI_LIST_FOCUS_NOTICE)) {
        m_focusedList = id;
        return 1;
    }
    if (fromList && (code == UI_LIST_ROW_CLICKED || code == UI_LIST_ROW_ACTIVATED)) {
        if (id == kModelList) FillSubmodelList(SelectedModel());
        m_focusedList = id;
        RedrawNow();
        return 1;
    }
    if (code != UI_NOTIFY_CLICKED) return 0;
    switch (id) {
        case kNextButton: Accept(); return 1;
        case kMinimizeButton:
            if (CMainWindow* window = GetFrameWindow()) window->Host()->Minimize(window->Id());
            return 1;
        case kCloseButton:
            if (!ConfirmExitWithReport(ExitRequest{-1, kCancelMessage, GetAppContext()->m_accessToken})) RedrawNow();
            return 1;
        case kHomeButton: GoHome(); return 1;
        default: return 0;
    }
}

void DLG_CAR_SELECT::OnTick() {
    // The drives change only with the volumes; an unchanged screen is not drawn again.
    if (!m_driveWatch.Changed()) return;
    AppContext& context = *GetAppContext();
    const int before = context.m_drives.Count();
    ScanRemovableDrives();
    const int after = context.m_drives.Count();
    if (before > 0 && after == 0) {
        m_cardMatched = false;
        g_autoSelectPending = 0;
    }
    if (before == 0 && after > 0) {
        // A card was inserted: read it afresh and preselect its vehicle.
        CardVersionReader reader;
        if (reader.ReadCardVersions()) {
            g_autoSelectPending = 1;
            FillModelList();
        }
    }
    Invalidate();
}

void DLG_CAR_SELECT::MoveSelection(UILIST& list, bool down) {
    const int current = list.GetFocusedRow();
    const int target = current + (down ? 1 : -1);
    if (current < 0 || target < 0 || target >= list.RowCount()) return;
    list.SelectRow(target);
    list.ActivateFocused();
}

int DLG_CAR_SELECT::OnWheel(unsigned, int delta, int x, int y) {
    // A turn towards the user (bit 0x8000 of the delta) moves down.
    const bool down = (delta & 0x8000) != 0;
    // The lists' own areas: the model list ends at its scroll bar (x 560), before the
    // submodel list begins (x 570).
    if (Inside(m_modelList.m_listRect, x, y)) {
        MoveSelection(m_modelList, down);
    } else if (Inside(m_submodelList.m_listRect, x, y)) {
        MoveSelection(m_submodelList, down);
    }
    return 1;
}

int DLG_CAR_SELECT::OnKeyDown(int key) {
    if (key != platform::VK_UP && key != platform::VK_DOWN) {
        if (m_keys.KeyDown(key)) return 1;  // this screen may be hidden or gone now
        return DLG_BASE::OnKeyDown(key);
    }
    if (m_focusedList == kModelList) {
        MoveSelection(m_modelList, key == platform::VK_DOWN);
    } else if (m_focusedList == kSubmodelList) {
        MoveSelection(m_submodelList, key == platform::VK_DOWN);
    }
    return 1;
}

int DLG_CAR_SELECT::OnKeyUp(int key) {
    if (key == platform::VK_UP || key == platform::VK_DOWN) return 1;
    return DLG_BASE::OnKeyUp(key);
}

int DLG_CAR_SELECT::OnMouseDown(int x, int y, unsigned) {
    UICC* const took = RoutePress({&m_modelList, &m_submodelList, &m_nextCc, &m_titleCc}, x, y);
    if (took == &m_nextCc) g_keepSelection = 1;
    return took ? 1 : 0;
}

int DLG_CAR_SELECT::OnMouseUp(int x, int y, unsigned) {
    UICC* const took = RouteRelease({&m_modelList, &m_submodelList, &m_nextCc, &m_titleCc}, x, y);
    if (!took) {
        RedrawNow();
        return 0;
    }
    // A click may have closed the program, and this screen with it.
    if (!g_isQuitting && took == &m_modelList) m_modelList.ActivateFocused();
    return 1;
}

int DLG_CAR_SELECT::OnMouseMove(int x, int y, unsigned) {
    m_modelList.MouseMove(x, y);
    m_submodelList.MouseMove(x, y);
    return 1;
}

void DLG_CAR_SELECT::DrawPicture(XDC* dc) {
    const ModelRecord* model = ModelAt(SelectedModel());
    if (!model) return;
    const int selected = SelectedSubmodel();
    const SubmodelRecord* submodel = SubmodelAt(model, selected >= 0 ? selected : 0);
    if (submodel && submodel->picture) {
        XBMP* picture = submodel->picture;
        picture->Draw(dc, kPictureX, kPictureY, 0, 0, 0, std::min(picture->Width(), kPictureMaxWidth),
                      std::min(picture->Height(), kPictureMaxHeight));
        return;
    }
    const UILIST_ROW* row = m_modelList.GetRow(SelectedModel());
    const int slot = row ? FallbackPictureSlot(row->columns[0]) : -1;
    if (slot >= 0) GetAppContext()->m_images[slot].Draw(dc, kPictureX, kPictureY, 0, 0, 0);
}

void DLG_CAR_SELECT::Draw() {
    XDC* dc = GetSurfaceXDC();
    AppContext* context = GetAppContext();
    DrawScreenBackground(dc, 13, UpdateStep::Vehicle);
    m_modelList.PaintAll(dc);
    m_submodelList.PaintAll(dc);
    // The list the keyboard works on is framed, so the arrows' target shows.
    for (const UILIST* list : {&m_modelList, &m_submodelList})
        if (m_keys.ListFocused(list)) PaintFocusRing(*dc, list->m_listRect, plain::kAccent);
    DrawPicture(dc);
    if (SelectedSubmodel() >= 0)
        DrawLine(dc, 0xFF0000FF, XRECT{64, 401, 590, 461}, context->m_drives.Count() > 0 ? kQuestionLine : kNoCardLine);
    if (!m_cardMatched) DrawLine(dc, 0xFFFFFFFF, kMismatchLineRect, kCardMismatchLine);
    DrawLine(dc, 0xFFFFFFFF, kRegisterLineRect, kRegisterLine);
    m_nextCc.PaintAll(dc);
    m_titleCc.PaintAll(dc);
    DrawVersionAndMode(dc);
}
