#include "service/ReportOutbox.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "frame/Log.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Processes.h"
#include "service/ServerApi.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kReportSuffix = ".json";
// A report being sent carries its sender's process id after this mark, so two starts
// never send the same report and a killed sender's claim can be taken back.
constexpr const char* kClaimMark = ".sending-";

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Claims left by processes that no longer run go back to the folder.
void TakeBackStaleClaims(const std::vector<fs::path>& entries) {
    for (const fs::path& entry : entries) {
        const std::string name = entry.filename().string();
        const std::size_t mark = name.rfind(kClaimMark);
        if (mark == std::string::npos) continue;
        const long pid = std::strtol(name.c_str() + mark + std::char_traits<char>::length(kClaimMark), nullptr, 10);
        if (platform::ProcessRuns(pid)) continue;
        std::error_code ec;
        fs::rename(entry, entry.parent_path() / name.substr(0, mark), ec);
    }
}

std::vector<fs::path> FolderEntries() {
    std::vector<fs::path> entries;
    std::error_code ec;
    for (fs::directory_iterator it(UnsentReportFolder(), ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    return entries;
}

// Sends one kept report; true when the server took it.
bool SendOne(const fs::path& report, std::string& token) {
    const fs::path claimed = report.string() + kClaimMark + std::to_string(platform::CurrentProcessId());
    std::error_code ec;
    fs::rename(report, claimed, ec);
    if (ec) return false;  // another start took it first
    const auto body = platform::ReadWholeFile(claimed.string());
    bool taken = false;
    if (body) SendResultReport(*body, token, taken);
    if (taken) {
        platform::RemoveFile(claimed.string());
        LOG_BOTH("kept result report sent: %s", report.filename().string().c_str());
    } else {
        fs::rename(claimed, report, ec);
    }
    return taken;
}

}  // namespace

std::string UnsentReportFolder() { return platform::UserDataFolder() + "/UnsentReports"; }

bool KeepUnsentReport(const std::string& body) {
    static std::atomic<int> counter{0};
    const std::string folder = UnsentReportFolder();
    platform::CreateFolders(folder);
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    char name[96];
    std::snprintf(name, sizeof name, "/report-%lld-%d-%d%s", static_cast<long long>(now), static_cast<int>(platform::CurrentProcessId()),
                  counter++, kReportSuffix);
    const bool kept = platform::WriteFileAtomically(folder + name, body);
    LOG_BOTH(kept ? "result report not taken by the server: kept as %s" : "result report could not be kept: %s", name + 1);
    return kept;
}

int SendUnsentReports(std::string& token) {
    std::vector<fs::path> entries = FolderEntries();
    if (entries.empty()) return 0;
    TakeBackStaleClaims(entries);
    int taken = 0;
    for (const fs::path& entry : FolderEntries()) {
        if (!EndsWith(entry.filename().string(), kReportSuffix)) continue;
        if (!SendOne(entry, token)) break;  // the server does not take reports now: the rest wait too
        ++taken;
    }
    return taken;
}
