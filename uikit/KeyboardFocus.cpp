/*
 * Moves keyboard focus over the buttons of registered containers and over registered lists, and
 * turns Tab, Enter and Space into focus moves or clicks. Registration order is tab order. The
 * stops are rebuilt from the containers at each use, skipping hidden containers, empty lists and
 * hidden or disabled buttons. A button's focus is held in its UI_FOCUSED flag and a list's in
 * focusedList_, so FocusedStop checks both. Enter falls back to the default button; Space does
 * not.
 */
#include "uikit/KeyboardFocus.h"

#include "platform/VirtualKeys.h"
#include "platform/WindowHost.h"
#include "uikit/UICC.h"
#include "uikit/XDC.h"

namespace {
// Tab, Enter and Space key codes.
constexpr int kTab = 0x09, kEnter = 0x0D, kSpace = 0x20;

// Keys reach the screens without their modifiers; the host knows those of the key
// event it is delivering.
bool ShiftHeld() {
    // Without a current host, Shift counts as released.
    const platform::WindowHost* host = platform::WindowHost::Current();
    return host && (host->KeyModifiers() & platform::MK_SHIFT) != 0;
}

// Only a visible, enabled button can take focus or a click.
bool Usable(const UIBTN* item) {
    return item && (item->m_flags & UI_VISIBLE) && (item->m_flags & UI_ENABLED);
}
}  // namespace

void KeyboardFocus::AddButtons(UICC* container) { parts_.push_back(Part{container, false, nullptr}); }

// `focused` runs when Tab lands on the list, so the list can show its own focus.
void KeyboardFocus::AddList(UICC* list, std::function<void()> focused) {
    parts_.push_back(Part{list, true, std::move(focused)});
}

void KeyboardFocus::SetDefault(UICC* container, int id) {
    defaultContainer_ = container;
    defaultId_ = id;
}

// A repaint hook, when one is set, takes over from the container's own dirty repaint.
void KeyboardFocus::Repaint(UICC* container) {
    if (repaint_)
        repaint_(container);
    else
        container->RepaintDirty();
}

void KeyboardFocus::Clear() {
    parts_.clear();
    focusedList_ = nullptr;
    defaultContainer_ = nullptr;
    defaultId_ = 0;
}

// Each non-empty list is one stop with item -1; each usable button is one stop with its index; the
// Stop pointers into parts_ stay valid only while parts_ is unchanged.
std::vector<KeyboardFocus::Stop> KeyboardFocus::Stops() const {
    std::vector<Stop> stops;
    for (const Part& part : parts_) {
        if (!part.container->m_visible) continue;
        if (part.list) {
            if (part.container->ItemCount() > 0) stops.push_back(Stop{&part, -1});
            continue;
        }
        for (int i = 0; i < part.container->ItemCount(); ++i)
            if (Usable(part.container->GetItem(i))) stops.push_back(Stop{&part, i});
    }
    return stops;
}

// The first stop that holds focus, or -1 when none does.
int KeyboardFocus::FocusedStop() const {
    const std::vector<Stop> stops = Stops();
    for (std::size_t i = 0; i < stops.size(); ++i) {
        const Stop& stop = stops[i];
        if (stop.item < 0 ? focusedList_ == stop.part
                          : (stop.part->container->GetItem(stop.item)->m_flags & UI_FOCUSED) != 0)
            return static_cast<int>(i);
    }
    return -1;
}

const UIBTN* KeyboardFocus::FocusedButton() const {
    const std::vector<Stop> stops = Stops();
    const int current = FocusedStop();
    if (current < 0 || stops[static_cast<std::size_t>(current)].item < 0) return nullptr;
    const Stop& stop = stops[static_cast<std::size_t>(current)];
    return stop.part->container->GetItem(stop.item);
}

// Clears focus everywhere first, so at most one button carries UI_FOCUSED.
void KeyboardFocus::Focus(UICC* container, int id) {
    ClearButtonFocus();
    focusedList_ = nullptr;
    container->ChangeItemFlags(id, UI_FOCUSED, true);
    Repaint(container);
}

// Draws a 2-pixel ring just outside the rectangle; the top and bottom bands are 4 pixels wider
// than it, so they fill the corners that the side bands leave.
void PaintFocusRing(XDC& dc, const XRECT& r, std::uint32_t color) {
    constexpr int kWidth = 2;
    const int w = r.right - r.left, h = r.bottom - r.top;
    dc.FillRect(r.left - kWidth, r.top - kWidth, w + 2 * kWidth, kWidth, color);
    dc.FillRect(r.left - kWidth, r.bottom, w + 2 * kWidth, kWidth, color);
    dc.FillRect(r.left - kWidth, r.top, kWidth, h, color);
    dc.FillRect(r.right, r.top, kWidth, h, color);
}

void KeyboardFocus::ClearButtonFocus() {
    for (const Part& part : parts_) {
        if (part.list) continue;
        bool changed = false;
        for (int i = 0; i < part.container->ItemCount(); ++i)
            changed |= part.container->ChangeItemFlags(part.container->GetItem(i)->m_nId, UI_FOCUSED, false) != 0;
        if (changed) Repaint(part.container);
    }
}

void KeyboardFocus::MoveFocus(bool backwards) {
    const std::vector<Stop> stops = Stops();
    if (stops.empty()) return;
    const int count = static_cast<int>(stops.size());
    const int current = FocusedStop();
    // Backwards from no focus starts at the last stop, as forwards starts at the first.
    const int index = backwards ? (current < 0 ? count - 1 : (current + count - 1) % count) : (current + 1) % count;
    const Stop& next = stops[static_cast<std::size_t>(index)];
    ClearButtonFocus();
    focusedList_ = nullptr;
    // A list takes focus through focusedList_ and its callback, not through an item flag.
    if (next.item < 0) {
        focusedList_ = next.part;
        if (next.part->focused) next.part->focused();
        return;
    }
    UICC* container = next.part->container;
    container->ChangeItemFlags(container->GetItem(next.item)->m_nId, UI_FOCUSED, true);
    Repaint(container);
}

bool KeyboardFocus::ClickFocusedOrDefault(bool useDefault) {
    const std::vector<Stop> stops = Stops();
    const int current = FocusedStop();
    UIBTN* target = nullptr;
    if (current >= 0 && stops[static_cast<std::size_t>(current)].item >= 0) {
        const Stop& stop = stops[static_cast<std::size_t>(current)];
        target = stop.part->container->GetItem(stop.item);
    } else if (useDefault && defaultContainer_ && defaultContainer_->m_visible) {
        target = defaultContainer_->FindById(defaultId_);
    }
    // A missing, hidden or disabled target is not clicked, and the key is reported unhandled.
    if (!Usable(target)) return false;
    target->Notify(UI_NOTIFY_CLICKED, 0);
    return true;
}

// Returns true when the key was used, so the caller can stop passing it on.
bool KeyboardFocus::KeyDown(int key) {
    switch (key) {
        case kTab: MoveFocus(ShiftHeld()); return true;
        case kSpace: return ClickFocusedOrDefault(false);
        case kEnter: return ClickFocusedOrDefault(true);
        default: return false;
    }
}
