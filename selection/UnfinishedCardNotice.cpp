/*
 * Detects a card cut short mid-update, warns once per start, and adopts the unfinished update's
 * vehicle codes as the card's.
 */
#include "selection/UnfinishedCardNotice.h"

#include <optional>

#include "frame/AppContext.h"
#include "frame/CMessageBoxDlg.h"
#include "frame/CopyText.h"
#include "frame/Log.h"
#include "platform/Files.h"
#include "selection/CardVersionFiles.h"
#include "selection/VehicleRecognition.h"
#include "update/UnfinishedCardUpdate.h"

namespace {
bool g_noticeShown = false;  // once per start: the model list looks at the card on every tick
}

bool NoticeUnfinishedCardUpdate(AppContext& context, bool& autoSelected) {
    const std::string root = context.m_selectedDrive;
    // No selected drive means no card; a card that still has its software version file names its
    // own vehicle, so the record is not read.
    if (root.empty() || platform::PathExists(SwVersionPath(root))) return false;
    const std::optional<UnfinishedCardUpdate> record = UnfinishedUpdateOf(root);
    if (!record) return false;
    // The model list calls this on every tick, so only the box is limited to once; the codes are
    // copied again on each call.
    if (!g_noticeShown) {
        g_noticeShown = true;
        LOG_BOTH("SD 카드의 업데이트가 끝나지 않음: %s %s", record->modelCode.c_str(), record->submodelCode.c_str());
        SkinMessageBox(kUnfinishedCardMessage, kUnfinishedCardCaption, MB_OK | MB_ICONEXCLAMATION);
    }
    CopyText(context.m_sdModelCode, record->modelCode);
    CopyText(context.m_sdSubmodelCode, record->submodelCode);
    const Recognition found = RecognizeCardVehicle(context);
    // autoSelected is only ever set here, never cleared; the return value reports only the model.
    if (found.submodel) autoSelected = true;
    return found.model;
}
