/*
 * Picks the exit question of a card phase: each phase's start and end states share one question,
 * and every other state gets null.
 */
#include "update/CardPhaseExit.h"

const char* CardPhaseExitQuestion(UpdateState state) {
    switch (state) {
        case CURRENT_STATE_FORMAT_START:
        case CURRENT_STATE_FORMAT_END: return kFormatExitQuestion;
        case CURRENT_STATE_SDCARD_DROP_START:
        case CURRENT_STATE_SDCARD_DROP_END: return kDeleteExitQuestion;
        case CURRENT_STATE_COPY_START:
        case CURRENT_STATE_COPY_END: return kCopyExitQuestion;
        default: return nullptr;
    }
}
