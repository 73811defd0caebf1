/*
 * Keeps the frame's screen bookkeeping: a table of kScreenSlots registry slots that Open fills and
 * Close empties, plus pointers to the active and home screens. Close removes a screen's slot and
 * its active status before OnDestroy runs. The destructor then clears every pointer still aimed at
 * the screen, so a screen may delete itself in OnDestroy. UI_CloseAll walks the slots from the
 * top, closing and deleting, and sets g_closing so the destructor can report a self-deletion.
 */
#include "frame/UI_VW.h"

#include "frame/AppContext.h"
#include "frame/UiThread.h"

namespace {
UI_VW* g_registry[kScreenSlots] = {};
UI_VW* g_active = nullptr;
UI_VW* g_home = nullptr;
// The screen close-all is closing, and whether closing it already deleted it (the
// screens that delete themselves in OnDestroy).
UI_VW* g_closing = nullptr;
bool g_closingDeleted = false;

// Takes the first free slot from 0 up and returns -1 when all kScreenSlots are taken; such a
// screen is open but unregistered, so neither UI_CloseAll nor UI_GetSlot sees it.
int Register(UI_VW* screen) {
    for (int i = 0; i < kScreenSlots; ++i)
        if (!g_registry[i]) {
            g_registry[i] = screen;
            return i;
        }
    return -1;
}
}  // namespace

UI_VW* UI_GetActive() { return g_active; }
void UI_SetActive(UI_VW* screen) {
    AssertUiThread(__func__);
    g_active = screen;
    if (screen) screen->Invalidate();  // whatever covered it is gone: the next tick paints it
}
UI_VW* UI_GetHome() { return g_home; }
void UI_SetHome(UI_VW* screen) { g_home = screen; }
UI_VW* UI_GetSlot(int i) { return i >= 0 && i < kScreenSlots ? g_registry[i] : nullptr; }

UI_VW::UI_VW(int id) : m_nId(id) {}

UI_VW::~UI_VW() {
    // A home screen whose parent is being deleted loses that parent, so a later EndModal on it
    // reports to no parent instead of freed memory.
    if (g_home && g_home->m_pParent == this) g_home->m_pParent = nullptr;
    // A deleted screen must never be reached again.
    if (g_home == this) g_home = nullptr;
    if (g_active == this) g_active = nullptr;
    if (g_closing == this) g_closingDeleted = true;
    // Clears its own slot, which matters when it is deleted without Close, and detaches every
    // registered screen that names it as parent.
    for (UI_VW*& slot : g_registry) {
        if (slot == this) slot = nullptr;
        else if (slot && slot->m_pParent == this) slot->m_pParent = nullptr;
    }
    AppContext* context = GetAppContext();
    if (context->m_pTrackScreen == this) context->m_pTrackScreen = nullptr;
}

void UI_VW::Destroy() { delete this; }
int UI_VW::OnCreate() { return 1; }
void UI_VW::Layout() {}
void UI_VW::OnDestroy() {}
void UI_VW::Draw() {}
void UI_VW::OnChildResult(int, UI_VW*, int) {}
int UI_VW::OnCommand(int, int, std::intptr_t) { return 0; }
void UI_VW::OnTick() {}
int UI_VW::OnWheel(unsigned, int, int, int) { return 1; }
int UI_VW::OnMouseDown(int, int, unsigned) { return 0; }
int UI_VW::OnMouseUp(int, int, unsigned) { return 0; }
int UI_VW::OnMouseMove(int, int, unsigned) { return 0; }
int UI_VW::OnChar(unsigned) { return 0; }
int UI_VW::OnKeyDown(int) { return 0; }
int UI_VW::OnKeyUp(int) { return 0; }
void UI_VW::OnReactivate() {}
int UI_VW::OnWindowClose() { return 0; }

int UI_VW::Open(UI_VW* parent) {
    AssertUiThread(__func__);
    // A second Open keeps the first slot and parent and does not run OnCreate again.
    if (IsOpen()) return 1;
    m_flags |= kOpenFlag;
    m_index = Register(this);
    m_pParent = parent;
    return OnCreate();
}

void UI_VW::Close() {
    AssertUiThread(__func__);
    if (!IsOpen()) return;
    // The slot is cleared only while it still holds this screen; m_index -1 (the registry was
    // full) skips it.
    if (m_index != -1 && m_index < kScreenSlots && g_registry[m_index] == this) g_registry[m_index] = nullptr;
    m_index = -1;
    m_flags &= ~kOpenFlag;
    m_modal = 0;
    if (g_active == this) g_active = nullptr;
    // Last step, because OnDestroy may delete this screen (UI_CloseAll relies on that), so no
    // member is touched after it.
    OnDestroy();
}

void UI_VW::Activate(UI_VW* parent) {
    AssertUiThread(__func__);
    // A null parent keeps the current one.
    if (parent) m_pParent = parent;
    UI_SetActive(this);
}

int UI_VW::EndModal(int result) {
    m_result = result;
    // m_modal is cleared before the check, so of two EndModal calls for one wait only the first
    // goes to the waiting caller; the second tells the parent.
    const int waiting = m_modal;
    m_modal = 0;
    if (waiting) return 1;
    if (m_pParent) m_pParent->OnChildResult(m_nId, this, result);
    return 0;
}

bool UI_CloseAll(int id) {
    // From the last slot down: with a 113 screen in slot 3 and a 114 screen in slot 5,
    // UI_CloseAll(113) deletes the slot 5 screen, reactivates slot 3 and leaves slots 0-2 alone.
    for (int i = kScreenSlots - 1; i >= 0; --i) {
        UI_VW* screen = g_registry[i];
        if (!screen) continue;
        if (id != 0 && screen->m_nId == id) {
            UI_SetActive(screen);
            screen->OnReactivate();
            return true;
        }
        // Screens below kFirstRegisteredScreenId stay open and registered.
        if (screen->m_nId >= kFirstRegisteredScreenId) {
            g_closing = screen;
            g_closingDeleted = false;
            screen->Close();
            // A screen that deletes itself when closed must not be deleted twice.
            if (!g_closingDeleted) screen->Destroy();
            g_closing = nullptr;
            g_registry[i] = nullptr;
        }
    }
    // Reached only when no screen carried the id, or id was 0; the home screen, possibly null,
    // becomes active without a parent.
    UI_SetActive(g_home);
    if (g_home) g_home->m_pParent = nullptr;
    return false;
}
