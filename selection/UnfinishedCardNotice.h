#pragma once

struct AppContext;

inline constexpr const char* kUnfinishedCardMessage =
    "SD 카드의 지난 업데이트가 끝나지 않아 SD 카드를 사용할 수 없습니다.\n같은 차량의 업데이트를 다시 진행해 주십시오.";
inline constexpr const char* kUnfinishedCardCaption = "SD 업데이트";

// A card without its software version file whose update was cut short (the record of
// update/UnfinishedCardUpdate.h names it): says so, once per start, and names the
// update's vehicle as the card's (m_sdModelCode, m_sdSubmodelCode, recognised in the
// model table), so the model list leads to that vehicle's update as for a card that
// names it itself. True when the record's model is listed; `autoSelected` is set when
// its submodel is too.
bool NoticeUnfinishedCardUpdate(AppContext& context, bool& autoSelected);
