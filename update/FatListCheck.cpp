#include "update/FatListCheck.h"

#include <cstring>
#include <unordered_map>

#include "update/ListPaths.h"

namespace {

constexpr std::uint64_t kFat32FileLimit = 4ull << 30;
constexpr std::size_t kLongestName = 255;  // UTF-16 units of a long name

// A name's length as FAT's long names count it: UTF-16 units of its UTF-8 text.
std::size_t Utf16Length(const std::string& name) {
    std::size_t units = 0;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

std::optional<FatListFault> NameFault(const std::string& name) {
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || std::strchr(":*?\"<>|", c)) return FatListFault::ForbiddenChar;
    if (name.back() == '.' || name.back() == ' ') return FatListFault::TrailingDotOrSpace;
    if (Utf16Length(name) > kLongestName) return FatListFault::NameTooLong;
    return std::nullopt;
}

// The path as FAT finds it: its names joined by "/", A to Z and the Latin-1 letters
// (U+00C0 to U+00DE but the sign U+00D7) folded to lower case. Linux's vfat refuses a
// short name beside one that differs only in the case of such a letter ("Ünter.dat" and
// "ünter.dat"), and Windows takes any two such names for one.
std::string Folded(const std::vector<std::string>& names, std::size_t count) {
    std::string folded;
    for (std::size_t i = 0; i < count; ++i) {
        folded += '/';
        bool latin1 = false;  // the last byte was 0xC3, the lead byte of U+00C0 to U+00FF
        for (const char c : names[i]) {
            const auto byte = static_cast<unsigned char>(c);
            if (c >= 'A' && c <= 'Z') folded += static_cast<char>(c - 'A' + 'a');
            else if (latin1 && byte >= 0x80 && byte <= 0x9E && byte != 0x97) folded += static_cast<char>(byte + 0x20);
            else folded += c;
            latin1 = byte == 0xC3;
        }
    }
    return folded;
}

std::string Exact(const std::vector<std::string>& names, std::size_t count) {
    std::string exact;
    for (std::size_t i = 0; i < count; ++i) exact += '/' + names[i];
    return exact;
}

}  // namespace

std::optional<FatListProblem> FindFatListProblem(const std::vector<UpdateFileEntry>& files) {
    // Folded path -> the exact path and list path of the file, or of the first entry
    // that holds the folder.
    struct Seen {
        std::string exact, listPath;
        bool file;
    };
    std::unordered_map<std::string, Seen> seen;
    for (const UpdateFileEntry& entry : files) {
        const std::string& path = entry.localPath;
        if (entry.size >= kFat32FileLimit) return FatListProblem{FatListFault::FileTooLarge, path, {}};
        const std::vector<std::string> names = ListPathNames(path);
        for (const std::string& name : names)
            if (const std::optional<FatListFault> fault = NameFault(name)) return FatListProblem{*fault, path, {}};
        for (std::size_t count = 1; count <= names.size(); ++count) {
            const bool file = count == names.size();
            const std::string exact = Exact(names, count);
            const auto [it, added] = seen.try_emplace(Folded(names, count), Seen{exact, path, file});
            // The same path twice is the same place on any card; a file and a folder
            // under one name, or one name in two cases for a file, are not.
            if (!added && (it->second.exact != exact ? file || it->second.file : file != it->second.file))
                return FatListProblem{FatListFault::CaseClash, path, it->second.listPath};
        }
    }
    return std::nullopt;
}

std::string FatListProblemMessage(const FatListProblem& problem) {
    std::string text;
    switch (problem.fault) {
        case FatListFault::FileTooLarge:
            text = "SD 카드(FAT32)에는 4GB 이상인 파일을 저장할 수 없습니다.";
            break;
        case FatListFault::ForbiddenChar:
            text = "SD 카드(FAT32)에는 이름에 : * ? \" < > | 문자나 제어 문자가 들어간 파일을 저장할 수 없습니다.";
            break;
        case FatListFault::TrailingDotOrSpace:
            text = "SD 카드(FAT32)에는 이름이 점(.)이나 공백으로 끝나는 파일을 저장할 수 없습니다.";
            break;
        case FatListFault::NameTooLong:
            text = "SD 카드(FAT32)에는 이름이 255자보다 긴 파일을 저장할 수 없습니다.";
            break;
        case FatListFault::CaseClash:
            text = "SD 카드(FAT32)에는 대소문자만 다른 두 이름을 함께 저장할 수 없습니다.\n" + problem.other;
            break;
    }
    return text + "\n" + problem.path + "\n업데이트 파일 목록을 확인해 주세요.";
}
