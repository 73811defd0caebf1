// Stands in for the system's format command in the Windows tests: writes each argument
// in UTF-8 on a line of the file NORVALE_FAKE_FORMAT_LOG names and ends with the code
// NORVALE_FAKE_FORMAT_EXIT gives (0 when unset).
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int wmain(int argc, wchar_t** argv) {
    if (const wchar_t* log = _wgetenv(L"NORVALE_FAKE_FORMAT_LOG")) {
        FILE* out = _wfopen(log, L"wb");
        if (!out) return 101;
        for (int i = 1; i < argc; ++i) {
            char utf8[4096];
            int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, utf8, sizeof utf8, nullptr, nullptr);
            std::fprintf(out, "%s\n", n > 0 ? utf8 : "<unconvertible>");
        }
        std::fclose(out);
    }
    const wchar_t* code = _wgetenv(L"NORVALE_FAKE_FORMAT_EXIT");
    return code ? _wtoi(code) : 0;
}
