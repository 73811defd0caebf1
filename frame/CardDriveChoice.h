#pragma once
#include <string>
#include <vector>

#include "frame/CardPathCheck.h"

// One entry of the drive selection dialog's list.
struct CardDriveEntry {
    std::string text;  // "<root> 드라이브에 설치"
    std::string root;
};

// The dialog's entries: the removable volumes, and the fixed ones too with the
// all-drives option, sorted by their texts.
std::vector<CardDriveEntry> ListCardDriveEntries(bool allDrives);

// Checks the drive chosen in the dialog. With the all-drives option a drive that is not
// removable needs a Yes to the warning; without it the drive must be reachable and
// removable. Every refusal but the No is explained in a message box.
bool AcceptChosenDrive(const std::string& root, bool allDrives, const MessageBoxFunction& messageBox);

inline constexpr const char* kDriveDialogCaption = "메모리카드 드라이브 선택...";
// Shown in the caption: Escape is the only way out without a drive.
inline constexpr const char* kDriveDialogEscapeHint = "Esc: 취소";
inline constexpr const char* kChooseDriveCaption = "드라이브 선택";
inline constexpr const char* kFixedDriveQuestion =
    "선택된 드라이브는 이동식 드라이브가 아닙니다.\n기존 데이터가 삭제될 수 있으니, 사용에 주의하시기 "
    "바랍니다.\n\n계속하시겠습니까?";
inline constexpr const char* kNoCardInDriveText =
    "선택된 드라이브에 메모리카드가 없거나, 사용할 수 없습니다.\n\n메모리카드가 꽂혀 있는 드라이브를 선택하십시오.";
inline constexpr const char* kDriveNotRemovableText =
    "선택된 드라이브는 이동식 드라이브가 아닙니다.\n\n메모리카드가 꽂혀 있는 드라이브를 선택하십시오.";
inline constexpr const char* kNoRemovableDriveText =
    "이동식 드라이브가 존재하지 않습니다.\n\nPC와 연결 후에 재시도 하시길 바랍니다.";
inline constexpr const char* kNoRemovableDriveCaption = "장치인식 실패";
