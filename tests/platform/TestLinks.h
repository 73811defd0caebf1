#pragma once
// Symbolic links for the tests of both systems. On Windows the C++ library cannot make
// them; the system call can (Wine makes them as Unix links).
#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <string>

namespace test {

// Makes a symbolic link at `link` to the file or folder `target`; false when this system
// (or this user) cannot, as under Wine.
inline bool MakeSymlink(const std::string& target, const std::string& link, bool folder) {
#ifdef _WIN32
    const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    const std::wstring from = std::filesystem::u8path(link).make_preferred().wstring();
    const std::wstring to = std::filesystem::u8path(target).make_preferred().wstring();
    // Wine 8 answers success and makes nothing: the link must be there to count.
    if (!CreateSymbolicLinkW(from.c_str(), to.c_str(), flags)) return false;
    const DWORD attributes = GetFileAttributesW(from.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
    std::error_code ec;
    if (folder)
        std::filesystem::create_directory_symlink(target, link, ec);
    else
        std::filesystem::create_symlink(target, link, ec);
    return !ec;
#endif
}

}  // namespace test
