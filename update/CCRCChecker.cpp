#include "update/CCRCChecker.h"

#include "frame/Log.h"
#include "update/FileCrc.h"

bool CCRCChecker::GetFileCrc(const std::string& path, std::uint32_t& crc) {
    TraceLog("%s CRC 체크 시작..", path.c_str());
    DebugLog("%s CRC 체크 시작..[%d]", path.c_str(), __LINE__);
    const int error = ReadFileCrc(path, crc);
    TraceLog("%s CRC 체크 완료..", path.c_str());
    DebugLog("%s CRC 체크 완료..[%d]", path.c_str(), __LINE__);
    return error == 0;
}
