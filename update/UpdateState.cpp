/*
 * Maps each state to the log line written when the update enters it. Each line pairs the state's
 * enum name with a short Korean label.
 */
#include "update/UpdateState.h"

const char* UpdateStateLogLine(UpdateState state) {
    switch (state) {
        case CURRENT_STATE_READY: return "CURRENT_STATE_READY(업데이트 준비) 로 변경";
        case CURRENT_STATE_DOWNLOAD_START: return "CURRENT_STATE_DOWNLOAD_START(다운로드 시작) 으로 변경";
        case CURRENT_STATE_DOWNLOAD_PAUSE: return "CURRENT_STATE_DOWNLOAD_PAUSE(다운로드 일시정지) 로 변경";
        case CURRENT_STATE_DOWNLOAD_RESUME: return "CURRENT_STATE_DOWNLOAD_RESUME(다운로드 이어받기) 로 변경";
        case CURRENT_STATE_DOWNLOAD_END: return "CURRENT_STATE_DOWNLOAD_END(다운로드 완료) 로 변경";
        case CURRENT_STATE_FORMAT_START: return "CURRENT_STATE_FORMAT_START(포맷 시작) 으로 변경";
        case CURRENT_STATE_FORMAT_END: return "CURRENT_STATE_FORMAT_END(포맷 종료) 로 변경";
        case CURRENT_STATE_COPY_START: return "CURRENT_STATE_COPY_START(복사 시작) 으로 변경";
        case CURRENT_STATE_COPY_END: return "CURRENT_STATE_COPY_END(복사 완료) 로 변경";
        case CURRENT_STATE_COPY_FINISH: return "CURRENT_STATE_COPY_FINISH(복사 완료2) 로 변경";
        // The model-info and card-delete states (11 to 14) fall here and return null, so entering
        // them writes no log line; any other value outside the enum does the same.
        default: return nullptr;
    }
}
