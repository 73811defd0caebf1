/*
 * Runs the program's windows on SDL2; Open must succeed before CreateWindow, Wake or PumpEvents do
 * anything. Each window's SDL window and drag strip sit in native_ under the SDL window id that
 * events carry, so Dispatch routes events by that id. PumpEvents waits for one event, then drains
 * the queue, turning mouse, key, text and window events into InputEvents with virtual-key codes
 * and MK_ flags. Present copies the program's 3-byte-per-pixel frame into the window surface, for
 * the asked rectangle only.
 */
#include "platform/SdlWindowHost.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/SdlKeyMap.h"
#include "platform/VirtualKeys.h"
#include "platform/X11Errors.h"

namespace platform {

// Held behind a unique_ptr so dragStrip keeps its address while native_ changes; SDL's hit test
// points at it.
struct SdlWindowHost::NativeWindow {
    SDL_Window* window = nullptr;
    HostRect dragStrip;
};

namespace {

// SDL asks with a point in window coordinates; inside the strip the window manager may drag the
// window.
SDL_HitTestResult HitTest(SDL_Window*, const SDL_Point* point, void* data) {
    const HostRect* strip = static_cast<const HostRect*>(data);
    return strip->Contains(point->x, point->y) ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
}

// Reads the mouse buttons and modifiers at dispatch time, not when the event happened; left button
// with Ctrl held gives MK_LBUTTON | MK_CONTROL.
unsigned KeyFlags() {
    unsigned flags = 0;
    const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    if (buttons & SDL_BUTTON_LMASK) flags |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) flags |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) flags |= MK_MBUTTON;
    const SDL_Keymod mods = SDL_GetModState();
    if (mods & KMOD_SHIFT) flags |= MK_SHIFT;
    if (mods & KMOD_CTRL) flags |= MK_CONTROL;
    return flags;
}

// A mouse event at (x, y) with the buttons and modifier keys held now.
InputEvent MouseInput(InputKind kind, int x, int y) {
    InputEvent input;
    input.kind = kind;
    input.x = x;
    input.y = y;
    input.flags = KeyFlags();
    return input;
}

// The next code point of UTF-8 text; advances the pointer (bad bytes are skipped).
unsigned NextCodePoint(const unsigned char*& p) {
    const unsigned lead = *p++;
    if (lead < 0x80) return lead;
    // The lead byte fixes the count of continuation bytes: 0xC0 and up one, 0xE0 two, 0xF0 three;
    // a stray continuation byte as lead gives 0.
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0;
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07. Example: C3 A9 gives 0x03, then
    // (0x03 << 6) | 0x29 = 0xE9.
    unsigned code = lead & (0x3F >> extra);
    for (; extra > 0; --extra) {
        // A byte that does not continue the sequence, NUL included, is left unread, so
        // DispatchText never runs past the end.
        if ((*p & 0xC0) != 0x80) return 0;
        code = (code << 6) | (*p++ & 0x3F);
    }
    return code;
}

// Keys that also produce a character of their own (as TranslateMessage does).
unsigned ControlCharacter(int vk) {
    // Dispatch sends this code as a Char event right after the key's KeyDown; 0 means the key gets
    // none.
    switch (vk) {
        case VK_BACK: return 8;
        case VK_TAB: return 9;
        case VK_RETURN: return 13;
        case VK_ESCAPE: return 27;
        default: return 0;
    }
}

}  // namespace

SdlWindowHost::SdlWindowHost() = default;

SdlWindowHost::~SdlWindowHost() {
    // SDL_Quit runs only when Open succeeded, since opened_ is set only then; a failed Open
    // already undid its own SDL_Init.
    RefuseCalls();
    for (auto& entry : native_) SDL_DestroyWindow(entry.second->window);
    native_.clear();
    if (opened_) SDL_Quit();
}

namespace {

bool EnvironmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// SDL falls back to drivers that show nothing; a program nobody can see must not run.
bool InvisibleDriver(const char* driver) {
    return !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
           std::strcmp(driver, "evdev") == 0;
}

}  // namespace

bool HasDisplayEnvironment() { return EnvironmentSet("DISPLAY") || EnvironmentSet("WAYLAND_DISPLAY"); }

bool SdlWindowHost::Open(std::string& error) {
    if (opened_) return true;
    if (!HasDisplayEnvironment()) {
        error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return false;
    }
    // The screen saver may run unless a keep-awake worker asks otherwise.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Closing the last window is the program's decision, not SDL's.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A click that focuses a window is also delivered as a click, so the first click on an
    // inactive window is not lost.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The program paints every pixel itself; presenting through a GL renderer would make
    // SDL recreate the native window after it was shown (a close request sent to the
    // first window is then lost) and start GL threads for nothing.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    IgnoreStaleWakeupErrors();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = SDL_GetError();
        return false;
    }
    // The chosen driver is known only after SDL_Init, so the check comes here and SDL_Quit undoes
    // the start; opened_ stays false.
    if (InvisibleDriver(SDL_GetCurrentVideoDriver())) {
        const char* driver = SDL_GetCurrentVideoDriver();
        error = std::string("no display (only the video driver \"") + (driver ? driver : "") + "\" is available)";
        SDL_Quit();
        return false;
    }
    // Wake pushes this registered event type and Dispatch ignores it, so its only effect is to end
    // a wait in PumpEvents.
    wakeEvent_ = SDL_RegisterEvents(1);
    opened_ = true;
    return true;
}

WindowId SdlWindowHost::CreateWindow(const WindowOptions& options, WindowClient* client) {
    if (!opened_ || !client) return 0;
    int screenWidth = 0, screenHeight = 0;
    ScreenSize(screenWidth, screenHeight);
    SDL_Rect bounds{0, 0, screenWidth, screenHeight};
    SDL_GetDisplayBounds(0, &bounds);
    // Centred on display 0: a 400x300 window on a 1920x1080 screen at origin 0,0 starts at 760,
    // 390.
    int x = bounds.x + screenWidth / 2 - options.width / 2;
    int y = bounds.y + screenHeight / 2 - options.height / 2;
    // A modal dialog is centred on the window it belongs to, wherever that was moved.
    if (SDL_Window* owner = options.modal && !native_.empty() ? native_.begin()->second->window : nullptr) {
        int ownerX = 0, ownerY = 0, ownerWidth = 0, ownerHeight = 0;
        SDL_GetWindowPosition(owner, &ownerX, &ownerY);
        SDL_GetWindowSize(owner, &ownerWidth, &ownerHeight);
        x = ownerX + (ownerWidth - options.width) / 2;
        y = ownerY + (ownerHeight - options.height) / 2;
    }
    auto native = std::make_unique<NativeWindow>();
    native->dragStrip = options.dragStrip;
    native->window = SDL_CreateWindow(options.title.c_str(), x, y, options.width, options.height,
                                      SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
    if (!native->window) return 0;
    // The hit test gets the strip's address inside the heap NativeWindow, which stays valid after
    // the unique_ptr moves into native_.
    if (!options.dragStrip.Empty()) SDL_SetWindowHitTest(native->window, HitTest, &native->dragStrip);
    if (!options.icon.argb.empty()) {
        // The surface borrows the icon's ARGB words, one 32-bit word per pixel, so the pitch is
        // width * 4 and the masks read 0xAARRGGBB.
        SDL_Surface* icon = SDL_CreateRGBSurfaceFrom(const_cast<std::uint32_t*>(options.icon.argb.data()),
                                                     options.icon.width, options.icon.height, 32,
                                                     options.icon.width * 4, 0x00FF0000, 0x0000FF00, 0x000000FF,
                                                     0xFF000000);
        if (icon) {
            SDL_SetWindowIcon(native->window, icon);
            SDL_FreeSurface(icon);
        }
    }
    // The SDL window id keys native_ and is carried by every SDL event, so Dispatch passes it on
    // unchanged.
    const WindowId id = static_cast<WindowId>(SDL_GetWindowID(native->window));
    if (options.modal && !native_.empty()) SDL_SetWindowModalFor(native->window, native_.begin()->second->window);
    native_[id] = std::move(native);
    AddWindow(id, client, options.modal);
    RequestPaint(id);
    return id;
}

void SdlWindowHost::DestroyWindow(WindowId id) {
    auto it = native_.find(id);
    if (it == native_.end()) return;
    RemoveWindow(id);
    SDL_DestroyWindow(it->second->window);
    native_.erase(it);
}

void SdlWindowHost::Present(WindowId id, const FramePixels& pixels, const HostRect& rect) {
    auto it = native_.find(id);
    if (it == native_.end() || !pixels.rows) return;
    SDL_Surface* surface = SDL_GetWindowSurface(it->second->window);
    if (!surface) return;
    // Clipped to surface and frame: {-10, 0, 900, 600} on an 800x600 surface and frame draws 0 to
    // 800, 0 to 600.
    const int left = std::max(rect.left, 0), top = std::max(rect.top, 0);
    const int right = std::min({rect.right, surface->w, pixels.width});
    const int bottom = std::min({rect.bottom, surface->h, pixels.height});
    if (left >= right || top >= bottom) return;
    // A surface that needs locking and cannot be locked skips the whole frame.
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    const SDL_PixelFormat* format = surface->format;
    // The fast path writes whole 32-bit pixels when the surface is 4-byte XRGB; any other format
    // goes through SDL_MapRGB per pixel.
    const bool xrgb = format->BytesPerPixel == 4 && format->Rmask == 0x00FF0000 && format->Gmask == 0x0000FF00 &&
                      format->Bmask == 0x000000FF;
    for (int y = top; y < bottom; ++y) {
        // Source rows hold 3 bytes per pixel in blue, green, red order: src[2] is red.
        const unsigned char* src = pixels.rows[y] + left * 3;
        // Rows are stepped by the surface's pitch, computed in size_t, since a row can be longer
        // than width * bytes per pixel.
        auto* line = static_cast<unsigned char*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch;
        if (xrgb) {
            auto* dst = reinterpret_cast<Uint32*>(line) + left;
            for (int x = left; x < right; ++x, src += 3)
                *dst++ = 0xFF000000u | (Uint32{src[2]} << 16) | (Uint32{src[1]} << 8) | src[0];
        } else {
            for (int x = left; x < right; ++x, src += 3) {
                const Uint32 value = SDL_MapRGB(format, src[2], src[1], src[0]);
                SDL_memcpy(line + x * format->BytesPerPixel, &value, format->BytesPerPixel);
            }
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    const SDL_Rect area{left, top, right - left, bottom - top};
    SDL_UpdateWindowSurfaceRects(it->second->window, &area, 1);
}

void SdlWindowHost::Raise(WindowId id) {
    auto it = native_.find(id);
    if (it == native_.end()) return;
    if (SDL_GetWindowFlags(it->second->window) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(it->second->window);
    SDL_RaiseWindow(it->second->window);
}

void SdlWindowHost::Minimize(WindowId id) {
    auto it = native_.find(id);
    if (it != native_.end()) SDL_MinimizeWindow(it->second->window);
}

HostRect SdlWindowHost::Placement(WindowId id) const {
    auto it = native_.find(id);
    if (it == native_.end()) return {};
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(it->second->window, &x, &y);
    SDL_GetWindowSize(it->second->window, &w, &h);
    // Right and bottom are exclusive: a 400x300 window at 10,20 gives {10, 20, 410, 320}; an
    // unknown id gives an empty rect.
    return HostRect{x, y, x + w, y + h};
}

void SdlWindowHost::ScreenSize(int& width, int& height) const {
    SDL_DisplayMode mode{};
    if (opened_ && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        width = mode.w;
        height = mode.h;
    } else {
        width = height = 0;
    }
}

void SdlWindowHost::InhibitScreenSaver(bool on) {
    if (on)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

std::int64_t SdlWindowHost::NowMs() const { return static_cast<std::int64_t>(SDL_GetTicks64()); }

void SdlWindowHost::Wake() {
    if (!opened_) return;
    SDL_Event event{};
    event.type = wakeEvent_;
    SDL_PushEvent(&event);
}

bool SdlWindowHost::PumpEvents(int timeoutMs) {
    if (!opened_) return false;
    SDL_Event event;
    // A negative timeout waits with no limit; returns false when the wait ended with no event or
    // the host is not open.
    const int got = timeoutMs < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeoutMs);
    if (!got) return false;
    Dispatch(event);
    // Everything else already queued goes in the same round.
    while (SDL_PollEvent(&event)) Dispatch(event);
    return true;
}

// The event goes through SDL's queue and is handled by the next PumpEvents like a real single
// click.
void SdlWindowHost::PushLeftButton(WindowId id, int x, int y, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.timestamp = SDL_GetTicks();
    event.button.windowID = static_cast<Uint32>(id);
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
}

void SdlWindowHost::Dispatch(const SDL_Event& event) {
    switch (event.type) {
        // SDL turns SIGINT and SIGTERM into this event (no window sends it: closing the
        // last window does not quit).
        case SDL_QUIT: DeliverTerminate(); return;
        case SDL_WINDOWEVENT: DispatchWindowEvent(event); return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            InputKind kind;
            // Only left and right buttons become input; middle and extra buttons are dropped.
            if (event.button.button == SDL_BUTTON_LEFT)
                kind = down ? InputKind::LeftDown : InputKind::LeftUp;
            else if (event.button.button == SDL_BUTTON_RIGHT)
                kind = down ? InputKind::RightDown : InputKind::RightUp;
            else
                return;
            DeliverInput(static_cast<WindowId>(event.button.windowID), MouseInput(kind, event.button.x, event.button.y));
            return;
        }
        case SDL_MOUSEMOTION:
            DeliverInput(static_cast<WindowId>(event.motion.windowID),
                         MouseInput(InputKind::Move, event.motion.x, event.motion.y));
            return;
        case SDL_MOUSEWHEEL: {
            int x = 0, y = 0;
            // The wheel's position is taken from the current mouse state rather than from the
            // event.
            SDL_GetMouseState(&x, &y);
            InputEvent input = MouseInput(InputKind::Wheel, x, y);
            // A flipped wheel is negated, so y = 1 flipped gives a delta of -kWheelDelta.
            const int steps = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            input.delta = steps * kWheelDelta;
            DeliverInput(static_cast<WindowId>(event.wheel.windowID), input);
            return;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            InputEvent input;
            input.kind = event.type == SDL_KEYDOWN ? InputKind::KeyDown : InputKind::KeyUp;
            input.key = VirtualKeyFromSdl(event.key.keysym.sym);
            if (input.key == 0) return;
            // Key events carry modifier flags from the event itself, and no mouse buttons.
            if (event.key.keysym.mod & KMOD_SHIFT) input.flags |= MK_SHIFT;
            if (event.key.keysym.mod & KMOD_CTRL) input.flags |= MK_CONTROL;
            const WindowId id = static_cast<WindowId>(event.key.windowID);
            DeliverInput(id, input);
            // Return pressed gives KeyDown VK_RETURN, then Char 13; releasing it gives only KeyUp.
            if (input.kind == InputKind::KeyDown && ControlCharacter(input.key) != 0) {
                InputEvent character;
                character.kind = InputKind::Char;
                character.character = ControlCharacter(input.key);
                DeliverInput(id, character);
            }
            return;
        }
        case SDL_TEXTINPUT: DispatchText(static_cast<WindowId>(event.text.windowID), event.text.text); return;
        default: return;  // the wake-up event and everything else
    }
}

void SdlWindowHost::DispatchWindowEvent(const SDL_Event& event) {
    const WindowId id = static_cast<WindowId>(event.window.windowID);
    switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: RequestPaint(id); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: DeliverActivated(id); break;
        case SDL_WINDOWEVENT_CLOSE: DeliverClose(id); break;
        default: break;
    }
}

void SdlWindowHost::DispatchText(WindowId id, const char* utf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        const unsigned code = NextCodePoint(p);
        // Bad bytes give 0 and are skipped; "é" (C3 A9) gives one Char 0xE9.
        if (code == 0) continue;
        InputEvent input;
        input.kind = InputKind::Char;
        input.character = code;
        DeliverInput(id, input);
    }
}

void ShowPlainMessage(const char* caption, const char* text) {
    // Always written to stderr first, so it is seen even without a display; the box has no parent
    // window.
    std::fprintf(stderr, "%s: %s\n", caption, text);
    if (!HasDisplayEnvironment()) return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr);
}

}  // namespace platform
