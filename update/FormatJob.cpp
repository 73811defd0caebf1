/*
 * Formats the card at root as quick FAT32 and puts start and end markers around the work on the
 * debug output.
 */
#include "update/FormatJob.h"

#include "frame/Log.h"
#include "platform/DebugOutput.h"
#include "update/RunFormat.h"

bool RunFormatJob(const std::string& root) {
    platform::DebugOutput("___LOG_FORMAT_START_\n");
    LogBoth(FormatCommandLine(root, "", "FAT32", true));
    const bool formatted = RunFormat(root, "", "FAT32", true);
    platform::DebugOutput("___LOG_FORMAT_END_\n");
    return formatted;
}
