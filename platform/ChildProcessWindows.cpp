#include "platform/ChildProcess.h"

#include <windows.h>

#include <algorithm>

#include "platform/CommandLine.h"
#include "platform/UniqueHandle.h"
#include "platform/WideText.h"

namespace platform {
namespace {

// The program's full path: a path as it is, a bare name searched on PATH (with ".exe"
// added when it has no extension), as CreateProcessW would not do for a name alone.
std::wstring ProgramPath(const std::wstring& program) {
    if (program.find_first_of(L"\\/:") != std::wstring::npos) return program;
    std::wstring found(MAX_PATH, L'\0');
    DWORD length = SearchPathW(nullptr, program.c_str(), L".exe", static_cast<DWORD>(found.size()), found.data(), nullptr);
    if (length == 0 || length >= found.size()) return program;
    found.resize(length);
    return found;
}

}  // namespace

std::optional<int> RunChildProcess(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
    if (argv.empty()) return std::nullopt;
    std::vector<std::wstring> args;
    for (const std::string& arg : argv) args.push_back(Widen(arg));
    const std::wstring program = ProgramPath(args[0]);
    std::wstring line = JoinCommandLine(args);

    // Input from NUL, so a program that reads its input ends instead of waiting.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    UniqueHandle nul(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul.get();
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);

    // Started suspended and put into its job before it runs, so that whatever it starts
    // is in the job too and ends with it at the limit.
    UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process))
        return std::nullopt;
    UniqueHandle processHandle(process.hProcess);
    UniqueHandle thread(process.hThread);
    if (job.valid()) AssignProcessToJobObject(job.get(), processHandle.get());
    ResumeThread(thread.get());

    const DWORD waitMs = static_cast<DWORD>(std::min<long long>(limit.count(), INFINITE - 1));
    if (WaitForSingleObject(processHandle.get(), waitMs) != WAIT_OBJECT_0) {
        if (job.valid()) TerminateJobObject(job.get(), 1);
        TerminateProcess(processHandle.get(), 1);
        WaitForSingleObject(processHandle.get(), 5000);
        return std::nullopt;
    }
    DWORD code = 0;
    if (!GetExitCodeProcess(processHandle.get(), &code)) return std::nullopt;
    return static_cast<int>(code);
}

}  // namespace platform
