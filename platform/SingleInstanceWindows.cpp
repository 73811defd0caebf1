#include "platform/SingleInstance.h"

#include <windows.h>
#include <sddl.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Folders.h"
#include "platform/UniqueHandle.h"
#include "platform/WideText.h"

namespace platform {
namespace {

constexpr DWORD kLongestRequest = 15;
// How long either side waits for the other's words.
constexpr DWORD kAnswerWaitMs = 5000;
constexpr DWORD kRequestWaitMs = 1000;

std::wstring PipeName(const std::string& name) { return L"\\\\.\\pipe\\" + Widen(name); }
std::wstring MutexName(const std::string& name) { return L"Local\\" + Widen(name); }

// The user a process runs as, as a SID text; empty when it cannot be told.
std::string UserOfProcess(HANDLE process) {
    HANDLE rawToken = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &rawToken)) return {};
    UniqueHandle token(rawToken);
    DWORD bytes = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &bytes);
    std::vector<unsigned char> buffer(bytes);
    if (bytes == 0 || !GetTokenInformation(token.get(), TokenUser, buffer.data(), bytes, &bytes)) return {};
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) return {};
    std::string sid = Narrow(text);
    LocalFree(text);
    return sid;
}

// True when the process at the other end of the pipe runs as our user.
bool ServerIsSameUser(HANDLE pipe) {
    ULONG pid = 0;
    if (!GetNamedPipeServerProcessId(pipe, &pid)) return false;
    UniqueHandle server(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!server.valid()) return false;
    const std::string ours = UserOfProcess(GetCurrentProcess());
    return !ours.empty() && UserOfProcess(server.get()) == ours;
}

// One overlapped read or write on the pipe, waiting at most `waitMs` (and for `stop`,
// when given). The bytes moved, or -1.
long Transfer(HANDLE pipe, void* data, DWORD size, bool write, DWORD waitMs, HANDLE stop = nullptr) {
    UniqueHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OVERLAPPED overlapped{};
    overlapped.hEvent = done.get();
    BOOL ok = write ? WriteFile(pipe, data, size, nullptr, &overlapped) : ReadFile(pipe, data, size, nullptr, &overlapped);
    if (!ok && GetLastError() != ERROR_IO_PENDING) return -1;
    HANDLE events[2] = {done.get(), stop};
    DWORD waited = WaitForMultipleObjects(stop ? 2 : 1, events, FALSE, waitMs);
    DWORD moved = 0;
    if (waited != WAIT_OBJECT_0) {
        CancelIoEx(pipe, &overlapped);
        GetOverlappedResult(pipe, &overlapped, &moved, TRUE);
        return -1;
    }
    return GetOverlappedResult(pipe, &overlapped, &moved, FALSE) ? static_cast<long>(moved) : -1;
}

// A pipe instance of the name; only the first may claim the name, so no other process
// can have made it before us.
HANDLE NewPipe(const std::string& name, bool first) {
    return CreateNamedPipeW(PipeName(name).c_str(),
                            PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
                            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_REJECT_REMOTE_CLIENTS, PIPE_UNLIMITED_INSTANCES,
                            64, 64, 0, nullptr);
}

}  // namespace

SingleInstance::~SingleInstance() {
    if (listener_.joinable()) {
        SetEvent(stopEvent_);
        listener_.join();
    }
    for (void* handle : {firstPipe_, stopEvent_, mutex_})
        if (handle) CloseHandle(static_cast<HANDLE>(handle));
}

std::string SingleInstance::DefaultName(const std::string& base) {
    // Different settings folders are different profiles; each may run once.
    const std::size_t profile = std::hash<std::string>{}(ConfigFolder());
    return base + "." + UserOfProcess(GetCurrentProcess()) + "." + std::to_string(profile);
}

SingleInstance::Delivery SingleInstance::Send(const std::string& name, const std::string& word) {
    const std::wstring pipeName = PipeName(name);
    UniqueHandle pipe;
    for (int attempt = 0; attempt < 20 && !pipe.valid(); ++attempt) {
        pipe = UniqueHandle(CreateFileW(pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OVERLAPPED, nullptr));
        if (pipe.valid()) break;
        if (GetLastError() != ERROR_PIPE_BUSY) return Delivery::NoHolder;
        WaitNamedPipeW(pipeName.c_str(), 250);  // the holder is serving another asker
    }
    if (!pipe.valid()) return Delivery::Refused;
    // another user's process squatting on the name learns nothing from us
    if (!ServerIsSameUser(pipe.get())) return Delivery::Refused;
    std::string request = word + "\n";
    char answer = 0;
    // wait until the holder has acted on the request
    if (Transfer(pipe.get(), request.data(), static_cast<DWORD>(request.size()), true, kAnswerWaitMs) !=
            static_cast<long>(request.size()) ||
        Transfer(pipe.get(), &answer, 1, false, kAnswerWaitMs) != 1)
        return Delivery::Refused;
    return Delivery::Done;
}

SingleInstance::Role SingleInstance::Bind() {
    if (listener_.joinable()) return Role::Failed;  // holds the name already, or gave it up
    HANDLE mutex = CreateMutexW(nullptr, FALSE, MutexName(name_).c_str());
    if (!mutex) return Role::Failed;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return Role::Secondary;
    }
    mutex_ = mutex;
    // A holder that has just released the name may still be closing its pipe: wait a little.
    HANDLE pipe = NewPipe(name_, true);
    for (int attempt = 0; attempt < 20 && pipe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED;
         ++attempt) {
        Sleep(50);
        pipe = NewPipe(name_, true);
    }
    firstPipe_ = pipe;
    if (firstPipe_ == INVALID_HANDLE_VALUE) {
        firstPipe_ = nullptr;
        return Role::Failed;
    }
    if (!stopEvent_) stopEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!stopEvent_) return Role::Failed;
    listener_ = std::thread([this] { Listen(); });
    return Role::Primary;
}

void SingleInstance::Listen() {
    UniqueHandle pipe(static_cast<HANDLE>(firstPipe_));
    firstPipe_ = nullptr;
    UniqueHandle connected(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    while (pipe.valid()) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = connected.get();
        ResetEvent(connected.get());
        BOOL now = ConnectNamedPipe(pipe.get(), &overlapped);
        DWORD error = now ? ERROR_PIPE_CONNECTED : GetLastError();
        if (error == ERROR_IO_PENDING) {
            HANDLE events[2] = {connected.get(), static_cast<HANDLE>(stopEvent_)};
            if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
                CancelIoEx(pipe.get(), &overlapped);
                return;
            }
            DWORD ignored = 0;
            error = GetOverlappedResult(pipe.get(), &overlapped, &ignored, FALSE) ? ERROR_PIPE_CONNECTED : GetLastError();
        }
        const bool released = error == ERROR_PIPE_CONNECTED && Serve(pipe.get());
        DisconnectNamedPipe(pipe.get());
        if (released) return;
        // A fresh instance for the next asker, made before this one goes so the name stays ours.
        UniqueHandle next(NewPipe(name_, false));
        pipe = std::move(next);
    }
}

bool SingleInstance::Serve(void* pipe) {
    // a peer that connects and says nothing must not block the listener
    char request[kLongestRequest + 1] = {};
    if (Transfer(pipe, request, kLongestRequest, false, kRequestWaitMs, stopEvent_) <= 0) return false;
    const char* end = std::strchr(request, '\n');
    const std::string word = end ? std::string(request, static_cast<std::size_t>(end - request)) : std::string();
    const Answer answer = word.empty() || !onRequest_ ? Answer::Refuse : onRequest_(word);
    if (answer == Answer::Refuse) return false;
    if (answer == Answer::Release) {
        CloseHandle(static_cast<HANDLE>(mutex_));
        mutex_ = nullptr;
    }
    char done = 'k';
    Transfer(pipe, &done, 1, true, kAnswerWaitMs);
    FlushFileBuffers(pipe);
    return answer == Answer::Release;
}

}  // namespace platform
