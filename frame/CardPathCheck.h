#pragma once
#include <functional>
#include <string>

// A message box as the frame shows it: (text, caption, type) -> the button pressed.
using MessageBoxFunction = std::function<int(const char* text, const char* caption, unsigned type)>;

// What the card path checks need of the user interface.
struct CardPathUi {
    MessageBoxFunction messageBox;
    std::function<void()> redraw;  // paints the main window at once
};

// 1 when `path` can be the card root: not empty, on a removable volume (unless the
// drive dialog's all-drives option is on) and reachable; else 0, with a message for a
// drive that is not removable or cannot be reached.
int CheckCardPath(const char* path, const CardPathUi& ui);

// Asks for the card drive until the user gives up (0) or names one that passes
// CheckCardPath, which is then written to `out` (1). `askCardDrive` is the drive
// dialog: 1 with the chosen root, anything else when cancelled.
int SelectCardPath(std::string& out, const std::function<int(std::string&)>& askCardDrive, const CardPathUi& ui);

inline constexpr const char* kPathCaption = "경로설정";
inline constexpr const char* kNotRemovablePathText =
    "메모리카드가 꽂혀 있는 이동식 드라이브를 선택하여 주시기 바랍니다.";
inline constexpr const char* kNoCardInPathText =
    "설치 드라이브에 메모리카드가 없거나 사용할 수 없습니다.\n\n메모리카드가 꽂혀 있는 드라이브를 선택하십시오.";
