/*
 * Formats a simulated volume by running its own command line, with "{root}" replaced in each
 * argument. On exit code 0 it returns the root unchanged; any other outcome leaves a message in
 * error.
 */
#include "tools/format/FormatVolume.h"

#include <chrono>

#include "platform/ChildProcess.h"

namespace {

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains the pattern is
    // not replaced again. For example, "{root}" becomes "/x/{root}/" once and then stops.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

std::optional<std::string> FormatSimulatedVolume(const platform::Volume& volume, std::string& error) {
    if (volume.formatCommand.empty()) {
        error = volume.root + " has no format command";
        return std::nullopt;
    }
    std::vector<std::string> argv;
    for (const std::string& part : volume.formatCommand) argv.push_back(Replaced(part, "{root}", volume.root));
    // The program that started us keeps the time limit; this wait only needs an end.
    std::optional<int> code = platform::RunChildProcess(argv, std::chrono::hours(24));
    if (code == 0) return volume.root;
    // An empty code means the child gave no exit status.
    error = "the format command " + argv[0] + (code ? " ended with " + std::to_string(*code) : " did not end normally");
    return std::nullopt;
}
