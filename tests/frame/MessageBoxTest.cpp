/*
 * Drives the skinned message box on a headless host and checks how it splits its text, which
 * buttons it shows, how clicks and keys answer it, that a worker's question is shown among the
 * windows the test thread runs, and how it paints. Each modal run is answered from the host's idle
 * handler, which sees the box as the top window while `SkinMessageBox` or `DoModal` waits, injects
 * input and is cleared once the call returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "frame/CMessageBoxDlg.h"
#include "tests/GoldenPicture.h"
#include "tests/TestSupport.h"
#include "tests/frame/FrameHarness.h"

using platform::InputKind;
using test::FrameHarness;

// The first "++" found anywhere in the rest wins over an earlier newline, so "a\nb++c" keeps its
// newline inside the first line; only non-empty lines are gathered, so "" yields none and six
// pieces come out as five lines.
TEST(MessageBoxText, SplitsAtPlusPlusBeforeNewlines) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"first++second", {"first", "second"}},
        {"first\nsecond", {"first", "second"}},
        {"a\nb++c", {"a\nb", "c"}},  // "++" is searched first in the whole rest
        {"1++2++3++4++5++6", {"1", "2", "3", "4", "5"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        CMessageBoxDlg dialog;
        dialog.SplitText(c.text);
        std::vector<std::string> lines;
        for (int i = 0; i < CMessageBoxDlg::kLines; ++i)
            if (!dialog.Line(i).empty()) lines.push_back(dialog.Line(i));
        EXPECT_EQ(lines, c.lines) << c.text;
    }
    CMessageBoxDlg dialog;
    const std::string longLine(300, 'x');
    dialog.SplitText(longLine.c_str());
    // A single 300-character line is stored cut to 255 characters.
    EXPECT_EQ(dialog.Line(0).size(), 255u);
}

namespace {

// Runs one message box on the headless host and answers it with `answer`
// (a button id to click, or a key).
struct Answer {
    int button = 0;
    int key = 0;
    std::vector<int> keys = {};  // pressed one after the other; kWithShift adds Shift
};
// Flag bit above the key codes: `key & ~kWithShift` recovers the key, so `kWithShift | VK_TAB`
// sends Tab with MK_SHIFT in the flags.
constexpr int kWithShift = 0x10000;

struct BoxResult {
    int result = -1;
    std::vector<std::pair<int, std::string>> buttons;  // id, label, left to right
    std::vector<int> lefts;
};

BoxResult Ask(FrameHarness& frame, unsigned type, Answer answer, const char* text = "line") {
    BoxResult out;
    // The handler runs on every idle pass while the box is modal, so it must act once only and
    // only after the box is up.
    frame.host.SetIdleHandler([&] {
        platform::WindowId box = frame.host.TopWindow();
        // The frame as top window, or no window, means the box is not shown yet; a filled
        // `out.buttons` means this box was already answered; button -1 leaves the box unanswered
        // here.
        if (box == frame.Id() || box == 0 || !out.buttons.empty() || answer.button == -1) return;
        // Read the buttons off the dialog through its window's client.
        out.buttons.push_back({0, ""});
        platform::InputEvent e;
        // A single key joins the key list, so one key and a sequence go through the same loop,
        // each as a KeyDown followed by a KeyUp.
        if (answer.key) answer.keys.push_back(answer.key);
        if (!answer.keys.empty()) {
            for (int key : answer.keys) {
                e.kind = InputKind::KeyDown;
                e.key = key & ~kWithShift;
                e.flags = (key & kWithShift) ? unsigned{platform::MK_SHIFT} : 0u;
                frame.host.Inject(box, e);
                e.kind = InputKind::KeyUp;
                frame.host.Inject(box, e);
            }
            return;
        }
        const auto* state = frame.host.State(box);
        const int W = state->options.width, H = state->options.height;
        // Left edges of a centred 210-wide and a 450-wide strip: with W = 600, cx = 600 - 195 -
        // 210 = 195 and px = 600 - 75 - 450 = 75.
        const int cx = W - (W - 210) / 2 - 210, px = W - (W - 450) / 2 - 450;
        int x = 0;
        switch (answer.button) {
            // Odd types have two buttons, OK 240 to the left of Cancel at cx; Yes starts the 450
            // strip and No sits 240 to its right.
            case IDOK: x = (type & 1) ? cx - 240 : cx; break;
            case IDCANCEL: x = cx; break;
            case IDYES: x = px; break;
            case IDNO: x = px + 240; break;
        }
        e.kind = InputKind::LeftDown;
        e.x = x + 105;
        // Clicks 105 right of the button's left edge and 55 above the box's bottom.
        e.y = H - 55;
        frame.host.Inject(box, e);
        e.kind = InputKind::LeftUp;
        frame.host.Inject(box, e);
    });
    out.result = SkinMessageBox(text, "caption", type);
    // The handler captures `out` and `answer` by reference, so it must be dropped before they go
    // out of scope.
    frame.host.SetIdleHandler(nullptr);
    return out;
}

}  // namespace

TEST(MessageBox, ButtonSetsAndAnswers) {
    FrameHarness frame([] {});
    struct Case {
        unsigned type;
        Answer answer;
        int expected;
    } cases[] = {
        {MB_OK, {IDOK, 0}, IDOK},
        {0x10, {IDOK, 0}, IDOK},
        {MB_OKCANCEL, {IDOK, 0}, IDOK},
        {MB_OKCANCEL, {IDCANCEL, 0}, IDCANCEL},
        {0x34, {IDYES, 0}, IDYES},
        {0x34, {IDNO, 0}, IDNO},
        {MB_YESNO, {0, platform::VK_ESCAPE}, IDCANCEL},
        {MB_OK, {0, platform::VK_ESCAPE}, IDCANCEL},
    };
    for (const Case& c : cases) EXPECT_EQ(Ask(frame, c.type, c.answer).result, c.expected) << c.type;
}

// Enter answers with the focused button, else the first; Space with the focused one
// only; Tab moves the focus along the buttons and round again, Shift+Tab backwards.
TEST(MessageBox, KeysAnswerWithTheFocusedOrTheFirstButton) {
    using namespace platform;
    FrameHarness frame([] {});
    struct Case {
        unsigned type;
        std::vector<int> keys;
        int expected;
    } cases[] = {
        {MB_OK, {VK_RETURN}, IDOK},
        {MB_YESNO, {VK_RETURN}, IDYES},
        {MB_YESNO, {VK_TAB, VK_TAB, VK_RETURN}, IDNO},
        {MB_YESNO, {VK_TAB, VK_SPACE}, IDYES},
        {MB_YESNO, {VK_SPACE, VK_ESCAPE}, IDCANCEL},
        {MB_OKCANCEL, {VK_TAB, VK_TAB, VK_SPACE}, IDCANCEL},
        {MB_OK | MB_RETRYBUTTON, {VK_TAB, VK_TAB, VK_RETURN}, IDRETRY},
        {MB_OK | MB_RETRYBUTTON, {VK_TAB, VK_TAB, VK_TAB, VK_RETURN}, IDOK},
        {MB_YESNO, {kWithShift | VK_TAB, VK_RETURN}, IDNO},  // from no focus: the last
        {MB_OK | MB_RETRYBUTTON, {VK_TAB, VK_TAB, kWithShift | VK_TAB, VK_RETURN}, IDOK},
        {MB_OKCANCEL, {VK_TAB, kWithShift | VK_TAB, VK_SPACE}, IDCANCEL},  // round the start
    };
    for (const Case& c : cases) {
        Answer answer;
        answer.keys = c.keys;
        EXPECT_EQ(Ask(frame, c.type, answer).result, c.expected) << c.type << " after " << c.keys.size() << " keys";
    }
}

TEST(MessageBox, ButtonLabelsAndPlaces) {
    struct Case {
        unsigned type;
        std::vector<std::string> labels;
        std::vector<int> ids;
    } cases[] = {
        {MB_OK, {"확  인"}, {1}},
        {MB_OKCANCEL, {"확  인", "취  소"}, {1, 2}},
        {MB_YESNOCANCEL, {"확  인", "취  소"}, {1, 2}},
        {MB_YESNO, {"예", "아니오"}, {6, 7}},
        {6, {"예", "아니오"}, {6, 7}},
        {2, {"확  인"}, {1}},
        {MB_OK | MB_RETRYBUTTON, {"확  인", "재시도"}, {1, 4}},
    };
    FrameHarness frame([] {});
    for (const Case& c : cases) {
        CMessageBoxDlg dialog;
        bool checked = false;
        frame.host.SetIdleHandler([&] {
            if (checked) return;
            checked = true;
            // Runs on the first idle pass only, while `DoModal` waits; Escape then ends the box,
            // so `DoModal` returns IDCANCEL and `checked` proves the checks ran.
            ASSERT_EQ(dialog.ButtonCount(), static_cast<int>(c.labels.size()));
            for (int i = 0; i < dialog.ButtonCount(); ++i) {
                EXPECT_EQ(dialog.Button(i)->m_pszText, c.labels[i]);
                EXPECT_EQ(dialog.Button(i)->m_nId, c.ids[i]);
                // Every button shares one top edge, 80 above the dialog's height.
                EXPECT_EQ(dialog.Button(i)->m_rect.top, dialog.Height() - 80);
            }
            platform::InputEvent e;
            e.kind = InputKind::KeyDown;
            e.key = platform::VK_ESCAPE;
            frame.host.Inject(dialog.WindowId(), e);
        });
        EXPECT_EQ(dialog.DoModal(c.type), IDCANCEL);
        EXPECT_TRUE(checked);
        frame.host.SetIdleHandler(nullptr);
    }
}

TEST(MessageBox, AWorkersQuestionIsAskedOnTheUiThread) {
    FrameHarness frame([] {});
    std::atomic<int> result{-1};
    // The worker blocks in `SkinMessageBox`; the box must appear among the host's windows that
    // this thread runs for the idle handler to answer it with Escape.
    std::thread worker([&] { result = SkinMessageBox("from a worker", "caption", MB_YESNO); });
    bool answered = false;
    frame.host.SetIdleHandler([&] {
        platform::WindowId box = frame.host.TopWindow();
        if (box == frame.Id() || answered) return;
        answered = true;
        platform::InputEvent e;
        e.kind = InputKind::KeyDown;
        e.key = platform::VK_ESCAPE;
        frame.host.Inject(box, e);
    });
    // Runs until the answer was sent and the box has gone, leaving only the frame window, before
    // the worker is joined.
    frame.host.RunUntil([&] { return answered && frame.host.Windows().size() == 1; });
    worker.join();
    frame.host.SetIdleHandler(nullptr);
    // `result` is atomic since the worker writes it and this thread reads it.
    EXPECT_EQ(result.load(), IDCANCEL);
}

// Paints the three types with a five-line text, and a line too long for the box.
TEST(MessageBox, MatchesTheGoldenPictures) {
    FrameHarness frame([] {});
    constexpr const char* kFiveLines = "첫째 줄++둘째 줄++셋째 줄++넷째 줄++다섯째 줄";
    struct Case {
        unsigned type;
        const char* name;
        const char* text;
    } cases[] = {{MB_OK, "message_box_ok.png", kFiveLines},
                 {MB_OKCANCEL, "message_box_okcancel.png", kFiveLines},
                 {MB_YESNO, "message_box_yesno.png", kFiveLines},
                 // wrapped inside the box's margins, above the buttons
                 {MB_OK | MB_RETRYBUTTON, "message_box_long_line.png",
                  "선택된 드라이브 /media/norvale-user/NAVIGATION_CARD_2024/ 에 메모리카드가 없거나 사용할 수 "
                  "없습니다.\n\n메모리카드가 꽂혀 있는 드라이브를 선택하십시오."}};
    for (const Case& c : cases) {
        CMessageBoxDlg dialog;
        dialog.SplitText(c.text);
        dialog.SetCaption("노르베일");
        bool compared = false;
        frame.host.SetIdleHandler([&] {
            if (compared) return;
            compared = true;
            platform::FramePixels pixels = frame.host.Frame(dialog.WindowId());
            // Compared on the first idle pass, once the box is painted, then Escape ends the modal
            // run.
            test::ExpectGolden(SurfacePixels{pixels.rows, pixels.width, pixels.height}, c.name);
            platform::InputEvent e;
            e.kind = InputKind::KeyDown;
            e.key = platform::VK_ESCAPE;
            frame.host.Inject(dialog.WindowId(), e);
        });
        dialog.DoModal(c.type);
        frame.host.SetIdleHandler(nullptr);
        EXPECT_TRUE(compared) << c.name;
    }
}
