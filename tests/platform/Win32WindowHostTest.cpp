/*
 * Tests Win32WindowHost against real windows. The fixture opens the host and creates one 900 x 600
 * window with a 40-pixel drag strip, giving it a client that records every input, paint, close and
 * activation. Some tests send messages straight to the window procedure with SendMessageW, while
 * others post them and run the host's loop, so that its translation adds character messages.
 * Timers, Quit, RunUntil and Call are checked on that loop, and a modal dialog is checked against
 * the first window.
 */
#include <gtest/gtest.h>

#include <windows.h>
// The host's own CreateWindow, not the system's macro.
#undef CreateWindow

#include <thread>
#include <vector>

#include "platform/Win32WindowHost.h"

using namespace platform;

namespace {

// Records every callback so tests can check what the host passed on and how often.
struct RecordingClient : WindowClient {
    std::vector<InputEvent> inputs;
    int paints = 0, closes = 0, activations = 0;
    void OnInput(const InputEvent& event) override { inputs.push_back(event); }
    void OnPaint() override { ++paints; }
    void OnCloseRequest() override { ++closes; }
    void OnActivated() override { ++activations; }
};

// SetUp opens the host and creates the window; every test then works on that window through hwnd.
struct Win32Host : ::testing::Test {
    Win32WindowHost host;
    RecordingClient client;
    WindowId window = 0;
    HWND hwnd = nullptr;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(host.Open(error)) << error;
        WindowOptions options;
        options.title = "Norvale \xEC\x97\x85\xEB\x8D\xB0\xEC\x9D\xB4\xED\x8A\xB8";  // "Norvale 업데이트"
        options.width = 900;
        options.height = 600;
        // Only the top 40 rows, y from 0 to 39, are the strip.
        options.dragStrip = HostRect{0, 0, 900, 40};
        window = host.CreateWindow(options, &client);
        ASSERT_NE(window, 0);
        hwnd = static_cast<HWND>(host.NativeHandle(window));
        ASSERT_NE(hwnd, nullptr);
    }
    // Sends the message straight to the window procedure, as the system would.
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) { return SendMessageW(hwnd, message, wParam, lParam); }
};

// Builds the expected event; fields a case does not name stay 0.
InputEvent Event(InputKind kind, int x, int y, unsigned flags, int delta = 0, int key = 0, unsigned character = 0) {
    InputEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.flags = flags;
    e.delta = delta;
    e.key = key;
    e.character = character;
    return e;
}

// The kind is cast to int so that EXPECT_EQ can print it on failure.
void ExpectSame(const InputEvent& got, const InputEvent& want, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(static_cast<int>(got.kind), static_cast<int>(want.kind));
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.flags, want.flags);
    EXPECT_EQ(got.delta, want.delta);
    EXPECT_EQ(got.key, want.key);
    EXPECT_EQ(got.character, want.character);
}

}  // namespace

TEST_F(Win32Host, TopLevelWindowOfTheProgramSizeWithItsTitleInUtf16) {
    RECT area{};
    ASSERT_TRUE(GetClientRect(hwnd, &area));
    EXPECT_EQ(area.right, 900);
    EXPECT_EQ(area.bottom, 600);
    const HostRect placement = host.Placement(window);
    EXPECT_EQ(placement.right - placement.left, 900);
    EXPECT_EQ(placement.bottom - placement.top, 600);
    EXPECT_EQ(GetParent(hwnd), nullptr);
    // Neither a caption nor a sizing frame is set, so the window draws no border of its own.
    EXPECT_EQ(GetWindowLongW(hwnd, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0);
    wchar_t title[64] = {};
    GetWindowTextW(hwnd, title, 64);
    // The UTF-8 title must arrive as the same characters in UTF-16.
    EXPECT_STREQ(title, L"Norvale \uC5C5\uB370\uC774\uD2B8");
}

TEST_F(Win32Host, MouseMessagesBecomeTheProgramsEvents) {
    POINT origin{0, 0};
    // The screen position of the client's top-left corner, needed because wheel messages carry
    // screen coordinates.
    ClientToScreen(hwnd, &origin);
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        InputEvent expected;
    } cases[] = {
        {"left down", WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(10, 20),
         Event(InputKind::LeftDown, 10, 20, MK_LBUTTON | MK_SHIFT)},
        {"move", WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 500), Event(InputKind::Move, 300, 500, MK_LBUTTON)},
        {"left up", WM_LBUTTONUP, 0, MAKELPARAM(899, 599), Event(InputKind::LeftUp, 899, 599, 0)},
        {"right down", WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL, MAKELPARAM(5, 6),
         Event(InputKind::RightDown, 5, 6, MK_RBUTTON | MK_CONTROL)},
        {"right up", WM_RBUTTONUP, 0, MAKELPARAM(5, 6), Event(InputKind::RightUp, 5, 6, 0)},
        // The wheel reports where the pointer is on the screen.
        {"wheel away", WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(origin.x + 40, origin.y + 50),
         Event(InputKind::Wheel, 40, 50, 0, 120)},
        {"wheel towards", WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), MAKELPARAM(origin.x + 1, origin.y + 2),
         Event(InputKind::Wheel, 1, 2, 0, -240)},
    };
    for (const Case& c : cases) {
        client.inputs.clear();
        Send(c.message, c.wParam, c.lParam);
        ASSERT_EQ(client.inputs.size(), 1u) << c.what;
        ExpectSame(client.inputs[0], c.expected, c.what);
    }
}

TEST_F(Win32Host, KeysArriveAsVirtualKeysWithTheirCharacters) {
    // Posted as the keyboard would, so the loop's translation adds the characters.
    struct Case {
        int key;
        std::vector<unsigned> characters;
    } cases[] = {{VK_TAB, {9}}, {VK_RETURN, {13}}, {VK_ESCAPE, {27}}, {VK_LEFT, {}}, {VK_RIGHT, {}},
                 {VK_UP, {}},   {VK_DOWN, {}},     {'A', {'a'}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        client.inputs.clear();
        // The scan code goes in bits 16 to 23 of lParam, and a repeat count of 1 in the low word.
        const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(c.key, MAPVK_VK_TO_VSC)) << 16;
        PostMessageW(hwnd, WM_KEYDOWN, c.key, scan | 1);
        // The key goes up only once its press was handled, as with a real keyboard, so its
        // character (queued while the press was translated) comes between.
        bool released = false;
        // A lost message must fail the case, not hang it.
        host.SetTimer(0, 99, 5000, [&] { host.Quit(1); });
        host.RunUntil([&] {
            std::vector<InputEvent> keys;
            for (const InputEvent& e : client.inputs)
                if (e.kind == InputKind::KeyDown || e.kind == InputKind::KeyUp || e.kind == InputKind::Char)
                    keys.push_back(e);
            if (!released && !keys.empty()) {
                released = true;
                // Bit 30 says the key was down before and bit 31 that it is being released.
                PostMessageW(hwnd, WM_KEYUP, c.key, scan | 1 | (1u << 30) | (1u << 31));
            }
            // Keeps only key and character events, dropping mouse moves.
            client.inputs = keys;  // the pointer over the window adds moves
            return !keys.empty() && keys.back().kind == InputKind::KeyUp;
        });
        // The timer is killed so that it cannot fire during the next case.
        host.KillTimer(0, 99);
        std::vector<InputEvent> expected{Event(InputKind::KeyDown, 0, 0, 0, 0, c.key)};
        // Arrow keys give no character, and 'A' without Shift gives 'a'.
        for (unsigned character : c.characters) expected.push_back(Event(InputKind::Char, 0, 0, 0, 0, 0, character));
        expected.push_back(Event(InputKind::KeyUp, 0, 0, 0, 0, c.key));
        ASSERT_EQ(client.inputs.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) ExpectSame(client.inputs[i], expected[i], "key");
    }
}

TEST_F(Win32Host, CharactersAreCodePointsAndOnlyTheProgramsControlCharactersPass) {
    struct Case {
        std::vector<WPARAM> units;
        std::vector<unsigned> expected;
    } cases[] = {
        {{L'\uC5C5'}, {0xC5C5}},
        {{0xD83D, 0xDE97}, {0x1F697}},  // a surrogate pair is one character
        {{0xDE97}, {}},                 // a lone low surrogate is dropped
        {{8, 9, 13, 27}, {8, 9, 13, 27}},
        {{1, 26, 127}, {}},  // Ctrl+A, Ctrl+Z, Ctrl+Backspace
    };
    for (const Case& c : cases) {
        client.inputs.clear();
        // Sent one unit at a time, so a high surrogate must be held until its low surrogate
        // arrives.
        for (WPARAM unit : c.units) Send(WM_CHAR, unit, 1);
        std::vector<unsigned> got;
        for (const InputEvent& e : client.inputs) got.push_back(e.character);
        EXPECT_EQ(got, c.expected) << c.units.size() << " units from " << c.units[0];
    }
}

TEST_F(Win32Host, CloseIsARequestAndTheDragStripIsACaption) {
    // Closing only asks the client; the window itself must stay.
    Send(WM_CLOSE, 0, 0);
    EXPECT_EQ(client.closes, 1);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(host.Exists(window));

    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    // Row 39 is the last row of the strip and counts as caption, while row 40 is already client
    // area.
    EXPECT_EQ(Send(WM_NCHITTEST, 0, MAKELPARAM(origin.x + 450, origin.y + 39)), HTCAPTION);
    EXPECT_EQ(Send(WM_NCHITTEST, 0, MAKELPARAM(origin.x + 450, origin.y + 40)), HTCLIENT);
    // A double click on the strip is handled as 0 and must not maximise the window.
    EXPECT_EQ(Send(WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(origin.x + 450, origin.y + 10)), 0);
    EXPECT_FALSE(IsZoomed(hwnd));

    host.DestroyWindow(window);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(host.Exists(window));
}

TEST_F(Win32Host, PresentedPixelsAreKeptForRepaints) {
    // A 900 x 600 frame: red on the left half, blue on the right (B, G, R bytes).
    const int stride = 900 * 3;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(stride) * 600);
    std::vector<unsigned char*> rows(600);
    for (int y = 0; y < 600; ++y) {
        rows[y] = &bytes[static_cast<std::size_t>(y) * stride];
        for (int x = 0; x < 900; ++x) {
            // Bytes are blue, green, red; green stays 0 from the zero-filled vector.
            rows[y][x * 3 + 0] = x < 450 ? 0 : 255;
            rows[y][x * 3 + 2] = x < 450 ? 255 : 0;
        }
    }
    // The whole frame is given as the changed area.
    host.Present(window, FramePixels{rows.data(), 900, 600}, HostRect{0, 0, 900, 600});

    // A repaint draws from the kept frame, not from the program.
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 900, 600);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const int paintsBefore = client.paints;
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // No OnPaint call: the repaint was drawn from the frame the host kept.
    EXPECT_EQ(client.paints, paintsBefore);
    HDC windowDc = GetDC(hwnd);
    // Copies what the window shows into a memory bitmap so that its pixels can be read.
    BitBlt(memory, 0, 0, 900, 600, windowDc, 0, 0, SRCCOPY);
    ReleaseDC(hwnd, windowDc);
    EXPECT_EQ(GetPixel(memory, 10, 300), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(memory, 890, 300), RGB(0, 0, 255));
    // The old bitmap is selected back before the new one is deleted, because GDI cannot delete a
    // bitmap while a device context holds it.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

TEST_F(Win32Host, FrameTimerTicksOnTheLoop) {
    int ticks = 0;
    const std::int64_t start = host.LoopNow();
    // The fifth tick quits the loop, and Run returns that code.
    host.SetTimer(window, 1, 20, [&] {
        if (++ticks == 5) host.Quit(7);
    });
    EXPECT_EQ(host.Run(), 7);
    EXPECT_EQ(ticks, 5);
    // Five 20 ms intervals span about 100; only 90 is required.
    EXPECT_GE(host.LoopNow() - start, 90);
}

TEST_F(Win32Host, WorkersReachTheUiThreadWhileTheLoopWaits) {
    // No timer runs: only the worker's call can end the wait.
    bool ranOnUi = false, done = false;
    std::thread worker([&] {
        // The pause lets the loop start waiting before the call arrives.
        Sleep(50);
        host.Call([&] {
            ranOnUi = host.IsUiThread();
            done = true;
        });
    });
    // RunUntil returns true once the call has set done.
    EXPECT_TRUE(host.RunUntil([&] { return done; }));
    // Refused once the loop has stopped, so the worker cannot be left blocked before the join.
    host.RefuseCalls();  // a call that never ran must not keep the worker waiting
    worker.join();
    EXPECT_TRUE(ranOnUi);
}

TEST_F(Win32Host, ModalWindowIsOwnedAndCentredOnTheFirstWindow) {
    RecordingClient dialogClient;
    WindowOptions options;
    options.title = "dialog";
    options.width = 300;
    options.height = 200;
    options.modal = true;
    options.icon.width = options.icon.height = 16;
    // A 16 x 16 opaque icon, which must reach the dialog as its big icon.
    options.icon.argb.assign(16 * 16, 0xFF3366CCu);
    const WindowId dialog = host.CreateWindow(options, &dialogClient);
    ASSERT_NE(dialog, 0);
    HWND dialogHwnd = static_cast<HWND>(host.NativeHandle(dialog));
    EXPECT_EQ(GetWindow(dialogHwnd, GW_OWNER), hwnd);
    EXPECT_NE(SendMessageW(dialogHwnd, WM_GETICON, ICON_BIG, 0), 0);
    const HostRect main = host.Placement(window), placed = host.Placement(dialog);
    // Centred on the 900 x 600 window: (900 - 300) / 2 = 300 and (600 - 200) / 2 = 200.
    EXPECT_EQ(placed.left, main.left + 300);
    EXPECT_EQ(placed.top, main.top + 200);

    // The main window hears nothing while the dialog is open.
    client.inputs.clear();
    // While the modal dialog is open, input to the main window must not reach its client.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 50));
    EXPECT_TRUE(client.inputs.empty());
    host.DestroyWindow(dialog);
    // Once the dialog is destroyed, the same click reaches the client again.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 50));
    EXPECT_EQ(client.inputs.size(), 1u);
}
