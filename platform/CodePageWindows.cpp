/*
 * Converts text between code pages on Windows using a fixed table of names. The text goes to
 * UTF-16 with MultiByteToWideChar, then from UTF-16 to the target with WideCharToMultiByte.
 * UTF-16LE is handled by copying bytes, and a name that is not in the table fails the conversion.
 */
#include "platform/CodePage.h"

#include <windows.h>

#include <cstring>
#include <strings.h>

namespace platform {
namespace {

constexpr UINT kUtf16 = 1200;  // the program's name for UTF-16LE, which has no ANSI code page

struct NamedCodePage {
    const char* name;
    UINT id;
};

// Names compare without regard to case, and several names share one id; for example, UHC and
// EUC-KR both give 949.
constexpr NamedCodePage kCodePages[] = {
    {"UTF-8", CP_UTF8}, {"UTF8", CP_UTF8}, {"CP949", 949}, {"UHC", 949},  {"EUC-KR", 949},
    {"UTF-16LE", kUtf16}, {"ASCII", 20127}, {"CP1252", 1252}, {"ISO-8859-1", 28591},
};

std::optional<UINT> CodePageId(const char* name) {
    for (const NamedCodePage& cp : kCodePages)
        if (strcasecmp(cp.name, name) == 0) return cp.id;
    return std::nullopt;
}

std::optional<std::wstring> ToWide(std::string_view text, UINT from) {
    if (from == kUtf16) {
        // An odd byte count cannot be UTF-16 and fails; 6 bytes give 3 wide characters.
        if (text.size() % 2 != 0) return std::nullopt;
        std::wstring out(text.size() / 2, L'\0');
        // The bytes are copied as they are, which relies on wchar_t being 16-bit little-endian, as
        // it is on Windows.
        std::memcpy(out.data(), text.data(), text.size());
        return out;
    }
    int length = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                     nullptr, 0);
    // MB_ERR_INVALID_CHARS makes an invalid sequence return 0, so bad input fails; empty text
    // never reaches this point.
    if (length <= 0) return std::nullopt;
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    // The first call measured the length; this one fills the buffer.
    MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), out.data(),
                        length);
    return out;
}

std::optional<std::string> FromWide(const std::wstring& text, UINT to) {
    if (to == kUtf16) return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    // A character the target cannot hold is a failure, never a silent '?'.
    BOOL usedDefault = FALSE;
    // For UTF-8 the used-default flag must be null, so it is asked for only with other targets.
    BOOL* usedDefaultOut = to == CP_UTF8 ? nullptr : &usedDefault;
    // For UTF-8 an invalid sequence fails; for other targets no near match is substituted, so a
    // missing character sets usedDefault and fails.
    DWORD flags = to == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    int length = WideCharToMultiByte(to, flags, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                     usedDefaultOut);
    if (length <= 0 || usedDefault) return std::nullopt;
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(to, flags, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr, nullptr);
    return out;
}

}  // namespace

std::optional<std::string> ConvertCodePage(std::string_view text, const char* from, const char* to) {
    std::optional<UINT> fromId = CodePageId(from);
    std::optional<UINT> toId = CodePageId(to);
    if (!fromId || !toId) return std::nullopt;
    // Empty text is answered here, because both converters return 0 for it and that would read as
    // a failure.
    if (text.empty()) return std::string();
    std::optional<std::wstring> wide = ToWide(text, *fromId);
    if (!wide) return std::nullopt;
    return FromWide(*wide, *toId);
}

}  // namespace platform
