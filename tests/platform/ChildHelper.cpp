// A small program the Windows process tests start:
//   child exit N                 ends with code N
//   child args FILE ARG...       writes each ARG in UTF-8 on a line of FILE and ends with 0
//   child read                   reads its input to the end and ends with 0
//   child sleep                  sleeps for ten minutes
//   child grandchild FILE        starts "child sleep", writes its process id to FILE, sleeps
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 100;
    const std::wstring command = argv[1];
    if (command == L"exit" && argc == 3) return _wtoi(argv[2]);
    if (command == L"args" && argc >= 3) {
        FILE* out = _wfopen(argv[2], L"wb");
        if (!out) return 101;
        for (int i = 3; i < argc; ++i) {
            char utf8[4096];
            int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, utf8, sizeof utf8, nullptr, nullptr);
            std::fprintf(out, "%s\n", n > 0 ? utf8 : "<unconvertible>");
        }
        std::fclose(out);
        return 0;
    }
    if (command == L"read") {
        while (std::getchar() != EOF) {
        }
        return 0;
    }
    if (command == L"sleep") {
        Sleep(600000);
        return 0;
    }
    if (command == L"grandchild" && argc == 3) {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring line = L"\"" + std::wstring(self) + L"\" sleep";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return 102;
        FILE* out = _wfopen(argv[2], L"wb");
        if (!out) return 103;
        std::fprintf(out, "%lu", static_cast<unsigned long>(process.dwProcessId));
        std::fclose(out);
        Sleep(600000);
        return 0;
    }
    return 100;
}
