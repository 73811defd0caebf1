/*
 * Wraps ReadFileCrc with a log line before and after; any nonzero result from it counts as
 * failure.
 */
#include "update/CCRCChecker.h"

#include "frame/Log.h"
#include "update/FileCrc.h"

bool CCRCChecker::GetFileCrc(const std::string& path, std::uint32_t& crc) {
    LOG_BOTH("%s CRC 체크 시작..", path.c_str());
    const int error = ReadFileCrc(path, crc);
    LOG_BOTH("%s CRC 체크 완료..", path.c_str());
    return error == 0;
}
