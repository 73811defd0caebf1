/*
 * Holds a group of buttons that it creates and owns as `unique_ptr`s in `m_pItems`, so each item's
 * index is its position in that vector. `AddItem` and `AddItemAt` append items, and the
 * index-based `SetItem*` setters style them, each returning the index or -1. A press and its
 * release are paired through one pointer shared by every container: `MouseDown` focuses the hit
 * item, sends a pressed notice and marks this container active. `MouseUp` answers only when this
 * container is active, and sends a click only if the release lands on the focused item.
 * `RepaintItems` paints the dirty items, and their twins in `m_pTwin`, between `BeginDraw` and
 * `EndDraw`, presenting each item's rect.
 */
#include "uikit/UICC.h"

#include <new>

#include "uikit/Surface.h"
#include "uikit/XDC.h"

namespace {
// Shared by every container, so at most one holds a press at a time; the destructor clears it so
// it never points at a destroyed container.
UICC* g_activeContainer = nullptr;
}

UICC* UICC::Active() { return g_activeContainer; }
void UICC::SetActive(UICC* container) { g_activeContainer = container; }

UICC::~UICC() {
    if (g_activeContainer == this) g_activeContainer = nullptr;
}

void UICC::Setup(UICommandTarget* screen, int id) {
    m_pView = screen;
    m_nId = id;
}

void UICC::SetBackground(XBMP* bitmap, int x, int y) {
    m_pBackground = bitmap;
    m_bgPos = UIPOS{x, y};
}

void UICC::SetVisible(bool visible) { m_visible = visible; }

// Factory hook: subclasses return their own item type (a list returns `UILISTITEM`); the count
// argument is ignored here.
std::unique_ptr<UIBTN> UICC::CreateItems(int) { return std::make_unique<UIBTN>(); }

int UICC::AddItem(int id, int itemValue, unsigned flags, const XRECT* rect, int secondValue, int fontSize) {
    std::unique_ptr<UIBTN> item;
    try {
        item = CreateItems(1);
        // Reserving inside the `try` lets a failed growth be caught here, and the later
        // `push_back` then needs no reallocation.
        m_pItems.reserve(m_pItems.size() + 1);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // A subclass factory may return null; that is reported as -1, like an allocation failure.
    if (!item) return -1;
    item->Init(m_pView, id, flags, rect, fontSize, 0);
    item->m_itemValue = itemValue;
    item->m_userValue2 = secondValue;
    item->m_pParent = this;
    m_pItems.push_back(std::move(item));
    // The new item is last, so its index is the count minus one, e.g. 0 for the first item.
    return ItemCount() - 1;
}

int UICC::AddItemAt(int id, int itemValue, unsigned flags, int x, int y, int width, int height, int secondValue,
                    int fontSize) {
    // Width and height become right and bottom edges: x=10, width=100 gives right=110.
    const XRECT rect{x, y, x + width, y + height};
    return AddItem(id, itemValue, flags, &rect, secondValue, fontSize);
}

void UICC::DeleteAll() { m_pItems.clear(); }

UIBTN* UICC::GetItem(int index) const {
    // Out-of-range indexes give null, which every index-based setter below turns into -1.
    return index >= 0 && index < ItemCount() ? m_pItems[static_cast<std::size_t>(index)].get() : nullptr;
}

int UICC::SetItemText(int index, const char* text, const std::uint32_t* colors, unsigned textFlags, int margin,
                      int lineGap) {
    UIBTN* item = GetItem(index);
    if (!item) return -1;
    item->SetText(text);
    item->m_lineGap = lineGap;
    // Text flags live in `m_flags` shifted left by 16; any bits that fall outside
    // `UI_TEXT_FLAGS_MASK` after the shift are dropped.
    item->ReplaceFlags(UI_TEXT_FLAGS_MASK, (textFlags << 16) & UI_TEXT_FLAGS_MASK);
    item->m_textMargin = margin;
    // Null colors leave the item's current text colors as they are.
    if (colors) item->SetTextColors(colors, nullptr);
    return index;
}

int UICC::SetItemFills(int index, const std::uint32_t* fills, const std::uint32_t* borders) {
    UIBTN* item = GetItem(index);
    if (!item) return -1;
    item->SetFills(fills, borders);
    return index;
}

int UICC::SetItemIcon(int index, XBMP* bitmap, int x, int y, int cell0, int cell1, int cell2, int cell3, int mode) {
    UIBTN* item = GetItem(index);
    if (!item) return -1;
    item->SetIcon(bitmap, x, y, cell0, cell1, cell2, cell3, mode);
    return index;
}

int UICC::SetItemRadii(int index, int r1, int r2, int r3, int r4) {
    UIBTN* item = GetItem(index);
    if (!item) return -1;
    item->SetRadii(r1, r2, r3, r4);
    return index;
}

int UICC::SetItemBorderWidths(int index, int left, int top, int right, int bottom) {
    UIBTN* item = GetItem(index);
    if (!item) return -1;
    item->SetBorderWidths(left, top, right, bottom);
    return index;
}

int UICC::SetItemGradient(int index, bool on, std::uint32_t start, int rampEnd) {
    UIBTN* item = GetItem(index);
    if (!item) return -1;
    item->SetGradient(on, start, rampEnd);
    return index;
}

void UICC::SetItemTextIfChanged(int id, const char* text) {
    UIBTN* item = FindById(id);
    // A null text is compared as empty, so clearing an already empty item does not call `SetText`.
    if (item && item->m_pszText != (text ? text : "")) item->SetText(text);
}

void UICC::EnableAll(bool on) {
    for (auto& item : m_pItems) item->SetFlags(UI_ENABLED, on);
}

void UICC::ClearItemFlags(unsigned mask) {
    for (auto& item : m_pItems) item->SetFlags(mask, false);
}

UIBTN* UICC::FindById(int id) const {
    // Linear search: the first item with the id wins, and later duplicates are never found.
    for (const auto& item : m_pItems)
        if (item->m_nId == id) return item.get();
    return nullptr;
}

UIBTN* UICC::FindByValue(int value) const {
    for (const auto& item : m_pItems)
        if (item->m_itemValue == value) return item.get();
    return nullptr;
}

int UICC::IndexOf(int key, bool byId) const {
    for (int i = 0; i < ItemCount(); ++i) {
        const UIBTN* item = GetItem(i);
        if ((byId ? item->m_nId : item->m_itemValue) == key) return i;
    }
    return -1;
}

UIBTN* UICC::ItemAt(int x, int y) const {
    for (const auto& item : m_pItems)
        if ((item->m_flags & UI_VISIBLE) && (item->m_flags & UI_ENABLED) && item->HitTest(x, y)) return item.get();
    return nullptr;
}

UIBTN* UICC::GetFocused() const {
    for (const auto& item : m_pItems)
        if (item->m_flags & UI_FOCUSED) return item.get();
    return nullptr;
}

bool UICC::TestItemFlags(int id, unsigned mask) const {
    const UIBTN* item = FindById(id);
    return item && (item->m_flags & mask) != 0;
}

int UICC::ChangeItemFlags(int id, unsigned mask, bool on) {
    UIBTN* item = FindById(id);
    if (!item) return 0;
    // Returns 1 only if the masked bits changed and ended all set (on) or all clear (off): with
    // mask 0x3, bits 0x1 and on=true, they end at 0x3, so the result is 1; starting from 0x3, the
    // result is 0.
    const unsigned before = item->m_flags & mask;
    item->SetFlags(mask, on);
    const unsigned after = item->m_flags & mask;
    return before != after && (on ? after == mask : after == 0) ? 1 : 0;
}

bool UICC::SetFocusIndex(int index) {
    if (index > ItemCount()) return false;
    // A negative index means the first enabled item; if none is enabled, focus is left untouched
    // and false is returned.
    if (index < 0) {
        index = -1;
        for (int i = 0; i < ItemCount(); ++i)
            if (GetItem(i)->m_flags & UI_ENABLED) {
                index = i;
                break;
            }
        if (index < 0) return false;
    }
    // Only the first focused item found is unfocused, keeping a single focus.
    if (UIBTN* focused = GetFocused()) focused->SetFlags(UI_FOCUSED, false);
    UIBTN* item = GetItem(index);
    if (!item) return false;
    item->SetFlags(UI_FOCUSED, true);
    return true;
}

bool UICC::SetFocusId(int id) {
    // Id 0 only removes focus and always reports success.
    if (id == 0) {
        if (UIBTN* focused = GetFocused()) focused->SetFlags(UI_FOCUSED, false);
        return true;
    }
    // An unknown id gives index -1, so the first enabled item takes focus.
    return SetFocusIndex(IndexOf(id, true));
}

void UICC::ActivateFocused() {
    if (UIBTN* focused = GetFocused()) focused->Notify(UI_NOTIFY_CLICKED, 0);
}

int UICC::FocusByValue(int value) {
    UIBTN* item = FindByValue(value);
    // Returns 1 only for a visible, enabled item that ends up focused; an item whose id is 0 just
    // clears focus and gives 0.
    if (!item || !(item->m_flags & UI_VISIBLE) || !(item->m_flags & UI_ENABLED)) return 0;
    return SetFocusId(item->m_nId) && (item->m_flags & UI_FOCUSED) ? 1 : 0;
}

int UICC::ActivateByValue(int value) {
    UIBTN* item = FindByValue(value);
    // Sends the click without moving focus.
    if (!item || !(item->m_flags & UI_VISIBLE) || !(item->m_flags & UI_ENABLED)) return 0;
    item->Notify(UI_NOTIFY_CLICKED, 0);
    return 1;
}

void UICC::PaintAll(XDC* dc) {
    if (!m_visible) return;
    // Items are painted in order, so later items are drawn over earlier ones.
    for (auto& item : m_pItems)
        if (item->m_flags & UI_VISIBLE) item->Paint(dc);
}

int UICC::RepaintItems(const std::vector<UIBTN*>& items) {
    std::size_t first = 0;
    // Leading items that are not both dirty and visible are skipped; if none qualifies, nothing is
    // drawn and `BeginDraw` is never called.
    while (first < items.size() &&
           !((items[first]->m_flags & UI_DIRTY) && (items[first]->m_flags & UI_VISIBLE)))
        ++first;
    if (first == items.size()) return 0;
    BeginDraw();
    XDC* dc = GetSurfaceXDC();
    int twinPainted = 0;
    for (std::size_t i = first; i < items.size(); ++i) {
        UIBTN* item = items[i];
        if (!(item->m_flags & UI_DIRTY)) continue;
        if (item->m_flags & UI_VISIBLE) {
            item->Paint(dc);
            if (m_pTwin) {
                // `m_twinByIndex` 0 pairs the item with the twin item at the same position, and
                // any other value pairs it with the twin item of the same id.
                UIBTN* twin = m_twinByIndex == 0 ? m_pTwin->GetItem(static_cast<int>(i)) : m_pTwin->FindById(item->m_nId);
                if (twin && (twin->m_flags & UI_VISIBLE)) {
                    twin->Paint(dc);
                    twinPainted = 1;
                }
            }
        } else {
            item->m_flags &= ~UI_DIRTY;  // presented anyway, so that it disappears
        }
        // Every dirty item after the first is presented, whether painted or hidden.
        PresentRect(item->m_rect);
    }
    EndDraw();
    return twinPainted;
}

int UICC::RepaintDirty() {
    if (!m_visible || m_pItems.empty()) return 0;
    // Copies raw pointers so the shared `RepaintItems` can walk the owned items.
    std::vector<UIBTN*> items;
    items.reserve(m_pItems.size());
    for (auto& item : m_pItems) items.push_back(item.get());
    return RepaintItems(items);
}

int UICC::MouseDown(int x, int y) {
    if (!m_visible) return 0;
    UIBTN* hit = ItemAt(x, y);
    if (!hit) return 0;
    m_capturing = true;
    // With exclusive focus, every focused item is cleared first, so only the pressed item holds
    // focus.
    if (m_exclusiveFocus)
        for (auto& item : m_pItems)
            if (item->m_flags & UI_FOCUSED) item->SetFlags(UI_FOCUSED, false);
    hit->SetFlags(UI_FOCUSED, true);
    hit->Notify(UI_NOTIFY_PRESSED, 0);
    // Marks this container as the one whose `MouseUp` will answer the release.
    SetActive(this);
    return 1;
}

int UICC::MouseUp(int x, int y) {
    if (Active() != this) return 0;
    // Active is cleared before the visibility check, so a container hidden during the press still
    // releases its claim.
    SetActive(nullptr);
    if (!m_visible) return 0;
    UIBTN* focused = GetFocused();
    if (!focused) return 0;
    // Without exclusive focus, focus lasts only while the button is held.
    if (!m_exclusiveFocus) focused->SetFlags(UI_FOCUSED, false);
    m_capturing = false;
    UIBTN* hit = ItemAt(x, y);
    // A click needs the release over the same item that holds focus; releasing elsewhere cancels
    // it.
    if (hit && hit == focused) {
        hit->Notify(UI_NOTIFY_CLICKED, 0);
        return 1;
    }
    if (!m_exclusiveFocus) focused->SetFlags(UI_FOCUSED, false);
    return 0;
}
