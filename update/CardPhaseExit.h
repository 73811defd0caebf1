#pragma once
#include "update/UpdateState.h"

// Closing while the card is being formatted, emptied or written leaves it without its
// version files, which the navigation needs: the exit question of those states says so.
inline constexpr const char* kFormatExitQuestion =
    "SD 카드를 포맷 중입니다. 지금 종료하면 SD 카드를 사용할 수 없습니다. 종료하시겠습니까?";
inline constexpr const char* kDeleteExitQuestion =
    "SD 카드의 이전 데이터를 삭제 중입니다. 지금 종료하면 SD 카드를 사용할 수 없습니다. 종료하시겠습니까?";
inline constexpr const char* kCopyExitQuestion =
    "SD 카드에 복사 중입니다. 지금 종료하면 SD 카드를 사용할 수 없습니다. 종료하시겠습니까?";

// The question of a card phase, or null outside them (the program's own exit question).
const char* CardPhaseExitQuestion(UpdateState state);
