#include "platform/CommandLine.h"

#include "platform/WideText.h"

namespace platform {
namespace {

void AppendArgument(std::wstring& line, const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only in front of a quote: double them there, and escape the quote.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    // The closing quote follows: the backslashes before it are doubled too.
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

}  // namespace

std::wstring JoinCommandLine(const std::vector<std::wstring>& args) {
    std::wstring line;
    for (const std::wstring& arg : args) {
        if (!line.empty()) line += L' ';
        AppendArgument(line, arg);
    }
    return line;
}

std::wstring JoinCommandLine(const std::vector<std::string>& args) {
    std::vector<std::wstring> wide;
    for (const std::string& arg : args) wide.push_back(Widen(arg));
    return JoinCommandLine(wide);
}

}  // namespace platform
