/*
 * Shows a scrolling window over a list of owned rows (`m_rows`) through a fixed set of row widgets
 * made by `Create`, with optional up and down buttons and a track that draws a thumb. `m_top` is
 * the first shown row. Changes to it, or to the rows, bump `m_rebind`, and `Rebind` then binds
 * each widget to row `m_top + i`, marks changed widgets dirty and recomputes the thumb percent.
 * Navigation moves `m_top` and focus and tells the screen through `OnCommand`, passing the list id
 * and the list pointer. Mouse presses on the arrows start a repeat timer, track presses and drags
 * jump to the row under the pointer, and row releases send activated or clicked.
 * `SetScrollGeometry` must precede `Create`, which reads the bar sizes.
 */
#include "uikit/UILIST.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/WindowHost.h"
#include "uikit/ScrollThumb.h"
#include "uikit/Surface.h"
#include "uikit/XBMP.h"
#include "uikit/XDC.h"

namespace {
// Colors are ARGB; painting treats a zero top byte as "no color".
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBlack = 0xFF000000;
}  // namespace

// ---- row widgets and the thumb track ----

void UILISTITEM::PaintText(XDC* dc, const XRECT& rect, int state) {
    // Draws the bound row's first column rather than `m_pszText`; a widget bound to no row draws
    // nothing.
    if (!m_pRow) return;
    dc->SetTextColor(m_textColor[state & 3]);
    // Text flags are kept in `m_flags` above bit 16 (see `SetItemText`) and shifted back here.
    unsigned flags = (m_flags & UI_TEXT_FLAGS_MASK) >> 16;
    XRECT box = rect;
    // The margin is applied on the side the text is aligned to.
    if (flags & XDC_TEXT_RIGHT)
        box.right -= m_textMargin;
    else
        box.left += m_textMargin;
    // A shadow is drawn only when the state's shadow color has nonzero alpha.
    if ((m_shadowColor[state & 3] >> 24) != 0) {
        flags |= XDC_TEXT_SHADOW;
        dc->SetShadowColor(m_shadowColor[state & 3]);
    }
    const std::string& text = m_pRow->columns[0];
    // "++" marks multi-line text; the thumb label "3++/++40" built by `UpdateThumbText` takes this
    // path.
    if (text.find("++") != std::string::npos)
        DrawMultiLineText(dc, text.c_str(), box, flags, m_lineGap);
    else
        dc->DrawText(text.c_str(), -1, box, flags, 0);
}

void UILIST_SCROLL_POS::Paint(XDC* dc) {
    // Dirty is cleared first, even when hidden or without a dc, so a hidden track is not presented
    // again and again.
    m_flags &= ~UI_DIRTY;
    if (!(m_flags & UI_VISIBLE) || !dc) return;
    const XRECT face = m_rect;
    // Redraws the part of the parent's background bitmap under the track, offset by the parent's
    // `m_bgPos`.
    if (m_pParent && m_pParent->m_pBackground)
        m_pParent->m_pBackground->DrawPart(dc, face.left, face.top, face.right - face.left, face.bottom - face.top, 0,
                                           m_pParent->m_bgPos.x + face.left, m_pParent->m_bgPos.y + face.top);
    const unsigned style = (m_flags & UI_BG_MASK) >> 24;
    if (style == UI_BG_FILL) {
        PaintFill(dc, face, 0);
    } else if (style == UI_BG_NONE && (m_borderColor[0] >> 24) != 0) {
        dc->SetLine(1, m_borderColor[0]);
        dc->FrameRect(face.left, face.top, face.right, face.bottom);
    }
    // The thumb appears only in fill style and once a percent is known; `Create` sets -1 until the
    // next `Rebind`.
    if (style != UI_BG_FILL || !m_pScroll || m_pScroll->m_percent < 0) return;
    const XRECT thumb = ScrollThumb::Rect(face, m_pScroll->m_percent, m_pScroll->m_thumbLength, m_thumbWidth);
    dc->SetLine(2, m_thumbBorder);
    dc->RoundRect(thumb, 0, m_thumbRadius, m_thumbRadius, m_thumbRadius, m_thumbRadius, m_thumbFill, 0, 0);
    if (m_showText && !m_pszText.empty()) {
        // A font size of 0 falls back to 15.
        dc->SetFontSize(m_fontSize != 0 ? m_fontSize : 15);
        PaintText(dc, thumb, 0);
    }
}

// ---- set-up and rows ----

UILIST::~UILIST() {
    // Stopping the timer and clearing active keeps `RepeatStep`, which finds its list through
    // `Active()`, from reaching a destroyed list.
    StopRepeat();
    if (Active() == this) SetActive(nullptr);
}

void UILIST::Setup(UICommandTarget* screen, int id, bool pagedSelect) {
    UICC::Setup(screen, id);
    m_pagedSelect = pagedSelect;
}

// Both arrows get the same height; these values are read by `Create`.
void UILIST::SetScrollGeometry(int barWidth, int gap, int buttonHeight, int layoutMode, int thumbWidth) {
    m_barWidth = barWidth;
    m_barGap = gap;
    m_upHeight = m_downHeight = buttonHeight;
    m_layoutMode = layoutMode;
    m_thumbWidth = thumbWidth;
}

std::unique_ptr<UIBTN> UILIST::CreateItems(int) { return std::make_unique<UILISTITEM>(); }

// Rebuilds every widget: rows get ids from `UI_LIST_ROW_ID` upward and are stacked with `rowGap`
// between them, e.g. n=3, y=0, height 20, gap 2 gives rows 0–20, 22–42, 44–64. Returns the track,
// or null when there is no bar or a row cannot be added.
UILIST_SCROLL_POS* UILIST::Create(int n, int x, int y, int width, int rowHeight, int rowGap, int textMargin) {
    DeleteAll();
    m_pUp.reset();
    m_pDown.reset();
    m_pTrack.reset();
    if (n < 0) n = 0;
    // One slot per widget, plus one for the row just after the window, used by `LineDown`.
    m_bound.assign(static_cast<std::size_t>(n) + 2, nullptr);
    m_nVisible = 0;
    // Layout mode 1 narrows the rows to leave room for the bar and its gap; otherwise rows run
    // under the bar.
    const int rowRight = m_layoutMode == 1 ? x + width - m_barGap - m_barWidth : x + width;
    const std::uint32_t noColors[4] = {};
    int top = y, bottom = y;
    for (int i = 0; i < n; ++i) {
        const XRECT rect{x, top, rowRight, top + rowHeight};
        const int index = AddItem(UI_LIST_ROW_ID + i, 0, UI_VISIBLE | UI_ENABLED, &rect, 0, -1);
        if (index < 0) {
            DeleteAll();
            return nullptr;
        }
        // Rows start with no text, zero colors and a line gap of 4.
        SetItemText(index, nullptr, noColors, 0x24, textMargin, 4);
        bottom = top + rowHeight;
        top = bottom + rowGap;
        ++m_nVisible;
    }
    m_listRect = XRECT{x, y, x + width, bottom};
    if (m_barWidth != 0) {
        const int left = x + width - m_barWidth, right = x + width;
        // Font size 0: the thumb's position text then takes its own size (15).
        auto makePart = [this](UIBTN* part, int id, const XRECT& rect) {
            part->Init(m_pView, id, UI_VISIBLE | UI_ENABLED, &rect, 0, 0);
            part->m_pParent = this;
        };
        if (m_upHeight > 0) {
            m_pUp = std::make_unique<UIBTN>();
            makePart(m_pUp.get(), UI_SCROLL_UP_ID, XRECT{left, y, right, y + m_upHeight});
        }
        if (m_downHeight > 0) {
            m_pDown = std::make_unique<UIBTN>();
            makePart(m_pDown.get(), UI_SCROLL_DOWN_ID, XRECT{left, bottom - m_downHeight, right, bottom});
        }
        m_pTrack = std::make_unique<UILIST_SCROLL_POS>();
        // The track spans the space between the arrows, using the up height at both ends.
        makePart(m_pTrack.get(), UI_SCROLL_TRACK_ID, XRECT{left, y + m_upHeight, right, bottom - m_upHeight});
        m_pTrack->m_pScroll = this;
        const std::uint32_t black[4] = {kBlack, kBlack, kBlack, kBlack};
        m_pTrack->SetTextColors(black, nullptr);
        m_pTrack->ReplaceFlags(UI_TEXT_FLAGS_MASK, 0x5u << 16);
    }
    // With no rows, the stored thumb length is kept, matching what `ThumbLength` returns then.
    if (!m_rows.empty()) m_thumbLength = ThumbLength();
    if (m_pfnRowPaint)
        for (auto& item : m_pItems) item->SetPaintCallback(m_pfnRowPaint);
    if (m_pTrack) m_pTrack->m_thumbWidth = m_thumbWidth;
    // Percent -1 hides the thumb, and the bumped `m_rebind` makes the next paint bind rows to the
    // new widgets.
    m_percent = -1;
    ++m_rebind;
    return m_pTrack.get();
}

void UILIST::ShowThumbText(bool on) {
    if (m_pTrack) m_pTrack->m_showText = on;
    if (!on) m_total = 0;
}

// Returns -1 without a track; with no rows it returns the stored length.
int UILIST::ThumbLength() const {
    if (!m_pTrack) return -1;
    if (m_rows.empty()) return m_thumbLength;
    return ScrollThumb::Length(m_pTrack->m_rect.bottom - m_pTrack->m_rect.top, m_nVisible, RowCount());
}

int UILIST::AddRow(int key, const char* text, const char* s1, const char* s2, const char* s3, const char* s4,
                   const char* s5) {
    const char* texts[6] = {text, s1, s2, s3, s4, s5};
    // Only the first `m_nColumns` texts (clamped to 1–6) must be non-null; the rest are ignored.
    const int columns = std::clamp(m_nColumns, 1, 6);
    for (int c = 0; c < columns; ++c)
        if (!texts[c]) return -1;
    try {
        auto row = std::make_unique<UILIST_ROW>();
        row->key = key;
        for (int c = 0; c < columns; ++c) row->columns[c] = texts[c];
        m_rows.push_back(std::move(row));
    } catch (const std::bad_alloc&) {
        return -2;
    }
    // Returns the new row count, -1 for a missing text or -2 when allocation fails; binding waits
    // for the next `RebindIfNeeded`.
    if (m_nVisible > 0 && m_pTrack) m_thumbLength = ThumbLength();
    ++m_rebind;
    return RowCount();
}

void UILIST::SetTop(int top) {
    // Not clamped; the binding is deferred.
    m_top = top;
    ++m_rebind;
}

void UILIST::ClearRows() {
    m_rows.clear();
    m_top = 0;
    ++m_rebind;
    // Rebinds at once, because widgets keep raw pointers to rows that `clear` has just freed.
    Rebind();
}

int UILIST::GetRowKey(int index) const {
    const UILIST_ROW* row = GetRow(index);
    return row ? row->key : -1;
}

const UILIST_ROW* UILIST::GetRow(int index) const {
    return index >= 0 && index < RowCount() ? m_rows[static_cast<std::size_t>(index)].get() : nullptr;
}

UILISTITEM* UILIST::Row(int i) const { return static_cast<UILISTITEM*>(GetItem(i)); }

int UILIST::FocusedIndex() const {
    // Gives the widget position in the window, not the row index; only row widgets are scanned.
    for (int i = 0; i < m_nVisible; ++i)
        if (GetItem(i)->m_flags & UI_FOCUSED) return i;
    return -1;
}

int UILIST::GetFocusedRow() const {
    const int i = FocusedIndex();
    if (i < 0) return -1;
    const int row = m_top + i;
    // The row index is `m_top` plus the widget position; a widget past the last row gives -1.
    return row < RowCount() ? row : -1;
}

int UILIST::GetFocusedRowKey() const { return GetRowKey(GetFocusedRow()); }

bool UILIST::GetFocusedRowText(char* buffer, std::size_t size) const {
    const UILIST_ROW* row = GetRow(GetFocusedRow());
    if (!row || !buffer || size == 0) return false;
    // Copies column 0, truncated to `size` and always NUL-terminated.
    std::snprintf(buffer, size, "%s", row->columns[0].c_str());
    return true;
}

// ---- binding ----

void UILIST::Rebind() {
    m_rebind = 0;
    const int count = RowCount();
    if (m_bound.size() < static_cast<std::size_t>(m_nVisible) + 2) m_bound.resize(static_cast<std::size_t>(m_nVisible) + 2);
    int last = -1;
    for (int i = 0; i < m_nVisible; ++i) {
        const int index = m_top + i;
        const UILIST_ROW* row = index < count ? m_rows[static_cast<std::size_t>(index)].get() : nullptr;
        UILISTITEM* widget = Row(i);
        // A widget is marked dirty only when its row changed, so unchanged rows are not repainted.
        if (m_bound[static_cast<std::size_t>(i)] != row || widget->m_pRow != row) widget->SetFlags(UI_DIRTY, true);
        m_bound[static_cast<std::size_t>(i)] = row;
        widget->m_pRow = row;
        widget->m_pszText = row ? row->columns[0] : std::string();
        // Widgets past the last row are disabled, so hit tests and focus search skip them.
        widget->SetFlags(UI_ENABLED, row != nullptr);
        if (row) last = index;
    }
    const int after = m_top + m_nVisible;
    // Keeps the row after the window: with 10 rows, top 7 and 3 widgets, `after` is 10, so the
    // slot is null and `LineDown` reports the end.
    m_bound[static_cast<std::size_t>(m_nVisible)] = after < count ? m_rows[static_cast<std::size_t>(after)].get() : nullptr;
    const int percent = ScrollThumb::Percent(last, m_nVisible, TotalRows());
    // The track is repainted only when the percent actually changes.
    if (percent != m_percent && m_pTrack) m_pTrack->SetFlags(UI_DIRTY, true);
    m_percent = percent;
}

void UILIST::RebindIfNeeded() {
    if (m_rebind != 0) Rebind();
}

// With overlap, the last row of a page stays in view: 5 widgets step by 4.
int UILIST::Page() const { return m_pageOverlap ? m_nVisible - 1 : m_nVisible; }

void UILIST::NotifyList(int code) {
    if (m_pView) m_pView->OnCommand(m_nId, code, reinterpret_cast<std::intptr_t>(this));
}

void UILIST::NotifyFocused(int code) {
    const int i = FocusedIndex();
    // Sent under the list's id, with the list as the parameter, not the row's own id.
    if (i >= 0) GetItem(i)->NotifyAs(m_nId, code, reinterpret_cast<std::intptr_t>(this));
}

// ---- navigation ----

// Without a focused row, a line step only focuses the first row (when there is one).
int UILIST::FocusFirstRow() {
    if (m_nVisible == 0 || !m_bound[0]) return 0;
    SetFocusIndex(0);
    return 1;
}

int UILIST::LineUp() {
    // Rebinding first makes `m_bound` match the current `m_top`.
    RebindIfNeeded();
    const int focused = FocusedIndex();
    if (focused < 0) return FocusFirstRow();
    // At the top widget, the window scrolls instead, leaving focus on widget 0, which now shows
    // the previous row; at row 0, a top notice is sent and 0 is returned.
    if (focused == 0) {
        if (m_top == 0) {
            NotifyList(UI_LIST_TOP);
            return 0;
        }
        --m_top;
        Rebind();
    } else {
        SetFocusIndex(focused - 1);
    }
    NotifyList(UI_LIST_FOCUS_MOVED);
    return 1;
}

int UILIST::LineDown() {
    RebindIfNeeded();
    const int focused = FocusedIndex();
    if (focused < 0) return FocusFirstRow();
    if (focused == m_nVisible - 1) {
        // At the bottom widget, the window scrolls only if a row follows it; otherwise an end
        // notice is sent.
        if (!m_bound[static_cast<std::size_t>(m_nVisible)]) {
            NotifyList(UI_LIST_END);
            return 0;
        }
        ++m_top;
        Rebind();
    } else {
        // Focus never moves onto an empty widget below the last row.
        if (!m_bound[static_cast<std::size_t>(focused) + 1]) return 0;
        SetFocusIndex(focused + 1);
    }
    NotifyList(UI_LIST_FOCUS_MOVED);
    return 1;
}

int UILIST::PageUp(bool repaint) {
    const int old = m_top;
    m_top = std::max(0, m_top - Page());
    if (m_top == old) return 0;
    ++m_rebind;
    // `repaint` false defers binding, so `ScrollToRow` can page several times and bind once.
    if (repaint) Rebind();
    NotifyList(UI_LIST_SCROLLED);
    UpdateThumbText();
    return 1;
}

int UILIST::PageDown(bool repaint) {
    const int old = m_top;
    const int count = RowCount();
    bool end = false;
    m_top += Page();
    // Clamps so the last page is full: 23 rows, 5 widgets, top 15 gives 20 ≥ 18, so top is 18 and
    // the end is reached. With fewer rows than widgets, the top would go negative and is reset to
    // 0.
    if (m_top >= count - m_nVisible) {
        m_top = count - m_nVisible;
        end = true;
    }
    if (m_top < 0) m_top = 0;
    const bool moved = m_top != old;
    if (moved) {
        ++m_rebind;
        if (repaint) Rebind();
        NotifyList(UI_LIST_SCROLLED);
        UpdateThumbText();
    }
    // The end notice is sent each time the end is reached, even when the window did not move.
    if (end) {
        NotifyList(UI_LIST_END);
        UpdateThumbText();
    }
    // The owner may have appended rows while it heard about the end: page into them.
    const int grown = RowCount();
    // Example: old 18, 5 widgets, 23 rows; if the owner grew the list to 25, then 25 < 28, so the
    // top becomes 20. If it grew to 30, the top becomes 23.
    if (grown > count && old + m_nVisible < grown) {
        m_top = grown < old + 2 * m_nVisible ? grown - m_nVisible : old + m_nVisible;
        Rebind();
        NotifyList(UI_LIST_SCROLLED);
        return 1;
    }
    return moved ? 1 : 0;
}

int UILIST::SelectRow(int index) {
    RebindIfNeeded();
    const int count = RowCount();
    int result = 0;
    if (index < 0 || index >= count || m_nVisible == 0) {
        // An out-of-range index removes focus and returns 0.
        SetFocusId(0);
    } else if (m_pagedSelect) {
        // The top snaps to a page start: 5 widgets and index 12 give top 10 and widget 2; with 13
        // rows it is clamped to 8 and widget 4.
        m_top = m_nVisible * (index / m_nVisible);
        if (m_top > count - m_nVisible) m_top = count - m_nVisible;
        if (m_top < 0) m_top = 0;
        Rebind();
        result = SetFocusIndex(index - m_top) ? 1 : 0;
    } else if (index >= m_top && index < m_top + m_nVisible) {
        result = SetFocusIndex(index - m_top) ? 1 : 0;
    } else {
        // Otherwise the row becomes the top, unless that would leave empty widgets at the end;
        // then the window ends at the last row.
        if (index > count - m_nVisible) {
            m_top = std::max(0, count - m_nVisible);
        } else {
            m_top = index;
        }
        Rebind();
        result = SetFocusIndex(index - m_top) ? 1 : 0;
    }
    UpdateThumbText();
    return result;
}

void UILIST::ActivateFocused() {
    // Only a focused widget showing a row counts; it sends activated, then clicked.
    if (GetFocusedRow() < 0) return;
    NotifyFocused(UI_LIST_ROW_ACTIVATED);
    NotifyFocused(UI_LIST_ROW_CLICKED);
}

void UILIST::UpdateThumbText() {
    if (!m_pTrack || !m_pTrack->m_showText) return;
    const int focused = GetFocusedRow();
    const int current = focused >= 0 ? focused + 1 : m_top + 1;
    char text[64];
    // The label is the 1-based focused row, or the top row, over the total, e.g. "3++/++40";
    // `SetText` runs only when it changes.
    std::snprintf(text, sizeof text, "%d++/++%d", current, TotalRows());
    if (m_pTrack->m_pszText != text) m_pTrack->SetText(text);
}

// ---- painting ----

void UILIST::SetVisible(bool visible) { m_visible = visible; }

void UILIST::PaintAll(XDC* dc) {
    if (!m_visible) return;
    RebindIfNeeded();
    // Only the row widgets are painted here, after a rebind so they show current rows; the track
    // is skipped with two rows or fewer.
    for (int i = 0; i < m_nVisible; ++i)
        if (GetItem(i)->m_flags & UI_VISIBLE) GetItem(i)->Paint(dc);
    if (m_pTrack && m_nVisible > 2) m_pTrack->Paint(dc);
    if (m_pUp) m_pUp->Paint(dc);
    if (m_pDown) m_pDown->Paint(dc);
}

int UILIST::RepaintDirty() {
    RebindIfNeeded();
    // Uses its own loop instead of `RepaintItems` so the arrows and track are repainted too;
    // returns 1 whenever anything was dirty.
    UIBTN* parts[3] = {m_pUp.get(), m_pDown.get(), m_pTrack.get()};
    int firstRow = -1;
    for (int i = 0; i < m_nVisible && firstRow < 0; ++i)
        if (GetItem(i)->m_flags & UI_DIRTY) firstRow = i;
    bool partDirty = false;
    for (UIBTN* part : parts) partDirty |= part && (part->m_flags & UI_DIRTY);
    if (firstRow < 0 && !partDirty) return 0;
    BeginDraw();
    XDC* dc = GetSurfaceXDC();
    for (int i = std::max(firstRow, 0); firstRow >= 0 && i < m_nVisible; ++i) {
        UIBTN* row = GetItem(i);
        if (!(row->m_flags & UI_DIRTY)) continue;
        if (row->m_flags & UI_VISIBLE) row->Paint(dc);
        // A hidden dirty row is still cleared and presented, so it disappears.
        row->m_flags &= ~UI_DIRTY;
        PresentRect(row->m_rect);
    }
    for (UIBTN* part : parts) {
        if (!part || !(part->m_flags & UI_DIRTY)) continue;
        part->Paint(dc);
        PresentRect(part->m_rect);
    }
    EndDraw();
    return 1;
}

// ---- mouse ----

void UILIST::StartRepeat(int ms) {
    platform::WindowHost* host = platform::WindowHost::Current();
    if (!host) return;
    // The callback is static and finds its list through `Active()`; without a host, no repeat
    // runs.
    host->SetTimer(0, kListRepeatTimerId, ms, &UILIST::RepeatStep);
    m_repeatTimer = true;
}

void UILIST::StopRepeat() {
    if (!m_repeatTimer) return;
    m_repeatTimer = false;
    if (platform::WindowHost* host = platform::WindowHost::Current()) host->KillTimer(0, kListRepeatTimerId);
}

void UILIST::RepeatStep() {
    UILIST* list = dynamic_cast<UILIST*>(Active());
    // The timer is killed and restarted at 100 ms each step, so holding an arrow steps after 300
    // ms, then every 100 ms.
    if (platform::WindowHost* host = platform::WindowHost::Current()) host->KillTimer(0, kListRepeatTimerId);
    if (!list) return;
    list->m_repeatTimer = false;
    UIBTN* held = nullptr;
    int moved = 0;
    if (list->m_pDown && (list->m_pDown->m_flags & UI_FOCUSED)) {
        held = list->m_pDown.get();
        moved = list->m_pageMode ? list->PageDown(true) : list->LineDown();
    } else if (list->m_pUp && (list->m_pUp->m_flags & UI_FOCUSED)) {
        held = list->m_pUp.get();
        moved = list->m_pageMode ? list->PageUp(true) : list->LineUp();
    }
    if (moved) {
        // `m_invalidateAll` repaints the whole surface instead of only the dirty parts.
        if (list->m_invalidateAll)
            InvalidateSurface(nullptr);
        else
            list->RepaintDirty();
    }
    // The pressed notice is sent on every step, even when the list did not move.
    if (held) held->NotifyAs(list->m_nId, UI_LIST_PRESSED, reinterpret_cast<std::intptr_t>(list));
    list->StartRepeat(100);
}

int UILIST::MouseDown(int x, int y) {
    // Only a row press records the prior focus; arrow and track presses leave it null.
    m_pPressedFocus = nullptr;
    if (!m_visible) return 0;
    StopRepeat();
    if (m_rows.empty()) return 0;
    RebindIfNeeded();
    // The bar parts respond only when the rows do not all fit.
    if (RowCount() > m_nVisible) {
        UIBTN* buttons[2] = {m_pUp.get(), m_pDown.get()};
        for (int b = 0; b < 2; ++b) {
            UIBTN* button = buttons[b];
            if (!button || !button->HitTest(x, y)) continue;
            button->SetFlags(UI_FOCUSED, true);
            // Unfocusing the other arrow leaves a single held arrow for `RepeatStep` and `MouseUp`
            // to find.
            if (buttons[1 - b]) buttons[1 - b]->SetFlags(UI_FOCUSED, false);
            SetActive(this);
            StartRepeat(300);
            return 1;
        }
        // A track press only focuses the track: `MouseMove` drags and `MouseUp` jumps.
        if (m_pTrack && m_pTrack->HitTest(x, y)) {
            m_pTrack->SetFlags(UI_FOCUSED, true);
            SetActive(this);
            m_pPressedFocus = nullptr;
            return 1;
        }
    }
    UIBTN* hit = nullptr;
    for (int i = 0; i < m_nVisible && !hit; ++i) {
        UIBTN* row = GetItem(i);
        if ((row->m_flags & UI_VISIBLE) && (row->m_flags & UI_ENABLED) && row->HitTest(x, y)) hit = row;
    }
    if (!hit) return 0;
    // Remembers the focus before the press: releasing on a row that was already focused gives
    // activated, any other row gives clicked.
    m_pPressedFocus = GetFocused();
    if (hit != m_pPressedFocus) SetFocusIndex(hit->m_nId - UI_LIST_ROW_ID);
    m_capturing = true;
    hit->NotifyAs(m_nId, UI_LIST_PRESSED, reinterpret_cast<std::intptr_t>(this));
    SetActive(this);
    UpdateThumbText();
    return 1;
}

int UILIST::TargetRow(int y) const {
    // Needs `m_pTrack`; it is called only while the track is pressed.
    return ScrollThumb::TargetRow(m_pTrack->m_rect, y, TotalRows());
}

void UILIST::ShowLoading() {
    const int width = GetSurfaceWidth(), height = GetSurfaceHeight();
    // The middle half of the surface, e.g. width 800 gives 200–600; it is presented at once,
    // before a long silent paging loop.
    const XRECT area{width / 4, height / 4, width * 3 / 4, height * 3 / 4};
    BeginDraw();
    XDC* dc = GetSurfaceXDC();
    dc->SetFontSize(50);
    dc->SetTextColor(0xC8FAFAFA);
    dc->DrawText("Loading...", -1, area, XDC_TEXT_CENTER | XDC_TEXT_VCENTER | XDC_TEXT_SINGLELINE, 0);
    PresentRect(area);
    EndDraw();
}

void UILIST::RepaintAfterScroll(bool down) {
    if (m_invalidateAll) {
        InvalidateSurface(nullptr);
    } else {
        // With `m_focusNotify`, the focused row is told before the partial repaint and again
        // afterwards with the direction.
        if (m_focusNotify && m_visible) NotifyFocused(UI_LIST_FOCUS_NOTICE);
        RepaintDirty();
    }
    if (m_focusNotify) NotifyFocused(down ? UI_LIST_SCROLLED_DOWN : UI_LIST_SCROLLED_UP);
}

// Pages until the row is visible: silently, then the last step painted.
void UILIST::ScrollToRow(int row, bool showLoading) {
    if (row >= m_top + m_nVisible) {
        // Loading text is shown only when the target lies beyond the rows already loaded, since
        // `PageDown` may make the owner append more.
        if (showLoading && row >= RowCount()) ShowLoading();
        while (row >= m_top + m_nVisible)
            if (!PageDown(false)) break;
        Rebind();
        RepaintAfterScroll(true);
    } else if (row < m_top) {
        // Example: top 20, page 5, row 12: one silent step gives top 15, then the painted step
        // gives top 10, bringing row 12 into view.
        while (m_top - row > Page())
            if (!PageUp(false)) break;
        PageUp(true);
        RepaintAfterScroll(false);
    }
}

int UILIST::MouseUp(int x, int y) {
    if (Active() != this) return 0;
    SetActive(nullptr);
    StopRepeat();
    UIBTN* parts[3] = {m_pUp.get(), m_pDown.get(), m_pTrack.get()};
    int pressed = 0;
    // The first focused part decides: 1 up, 2 down, 3 track; a release outside that part gives -1
    // and does nothing.
    for (int p = 0; p < 3 && pressed == 0; ++p) {
        if (!parts[p] || !(parts[p]->m_flags & UI_FOCUSED)) continue;
        parts[p]->SetFlags(UI_FOCUSED, false);
        pressed = parts[p]->HitTest(x, y) ? p + 1 : -1;
    }
    if (pressed == -1) return 0;
    if (pressed == 1 || pressed == 2) {
        const bool down = pressed == 2;
        // The release makes one more step on top of any repeats.
        if (down)
            m_pageMode ? PageDown(true) : LineDown();
        else
            m_pageMode ? PageUp(true) : LineUp();
        RepaintAfterScroll(down);
        return 1;
    }
    if (pressed == 3) {
        // Jumps to the row under the release, showing the loading text if needed.
        ScrollToRow(TargetRow(y), true);
        return 1;
    }
    UIBTN* focused = GetFocused();
    if (!focused || !m_visible) return 0;
    m_capturing = false;
    UIBTN* hit = nullptr;
    for (int i = 0; i < m_nVisible && !hit; ++i)
        if (GetItem(i)->HitTest(x, y)) hit = GetItem(i);
    // The release must land on the same row widget that holds focus.
    if (hit != focused || !(hit->m_flags & (UI_VISIBLE | UI_ENABLED))) return 0;
    NotifyFocused(focused == m_pPressedFocus ? UI_LIST_ROW_ACTIVATED : UI_LIST_ROW_CLICKED);
    return 1;
}

void UILIST::MouseMove(int x, int y) {
    if (Active() != this || !m_pTrack || !(m_pTrack->m_flags & UI_FOCUSED)) return;
    // Dragging works only over the track, and only when the rows do not all fit.
    if (!m_pTrack->HitTest(x, y) || RowCount() <= m_nVisible) return;
    ScrollToRow(TargetRow(y), false);
}

void ApplyStandardListLook(UILIST* list, const XRECT& rect, int n, int fontSize, unsigned edgeFlags) {
    if (!list || n <= 0) return;
    // The integer division drops any leftover pixels: height 100 and n=3 give rows of 33, 99
    // pixels in all.
    const int rowHeight = (rect.bottom - rect.top) / n;
    // The arrows are as tall as one row, and layout mode 1 keeps the rows clear of the 30-pixel
    // bar.
    list->SetScrollGeometry(30, 0, rowHeight, 1, 22);
    list->Create(n, rect.left, rect.top, rect.right - rect.left, rowHeight, 0, 5);
    // -1 selects the default size 16.
    const int size = fontSize == -1 ? 16 : fontSize;
    const std::uint32_t rowText[4] = {kWhite, kWhite, kWhite, 0xFF878787};
    const std::uint32_t rowFills[4] = {0xFFA26F49, 0xFF800F22, 0xFF800F22, 0xFFA26F49};
    const std::uint32_t border = 0xFF8F8686;
    const std::uint32_t borders[4] = {border, border, border, border};
    for (int i = 0; i < list->m_nVisible; ++i) {
        UIBTN* row = list->GetItem(i);
        row->SetTextColors(rowText, nullptr);
        row->SetWidgetFontSize(size);
        row->SetFills(rowFills, borders);
        // Outer edges 2 pixels, the edge beside the bar 1, nothing between rows.
        row->SetBorderWidths(2, 2, 1, 2);
        unsigned edges = edgeFlags;
        // Inner edges are dropped so neighbouring rows share a single border.
        if (i > 0) edges |= XDC_EDGE_NOTOP;
        if (i < list->m_nVisible - 1) edges |= XDC_EDGE_NOBOTTOM;
        row->SetEdgeFlags(edges);
    }
    const std::uint32_t partFills[4] = {0xFFA26F49, 0xFFA26F49, 0xFFA26F49, 0x4CA26F49};
    const std::uint32_t partText[4] = {kWhite, kWhite, kBlack, kWhite};
    UIBTN* arrows[2] = {list->m_pUp.get(), list->m_pDown.get()};
    const char* labels[2] = {"\xE2\x96\xB2", "\xE2\x96\xBC"};  // ▲ ▼
    for (int a = 0; a < 2; ++a) {
        if (!arrows[a]) continue;
        arrows[a]->SetFills(partFills, borders);
        arrows[a]->SetText(labels[a]);
        arrows[a]->ReplaceFlags(UI_TEXT_FLAGS_MASK, 0x25u << 16);
        arrows[a]->SetWidgetFontSize(16);
        arrows[a]->SetTextColors(partText, nullptr);
    }
    if (UILIST_SCROLL_POS* track = list->m_pTrack.get()) {
        track->SetFills(partFills, borders);
        track->m_thumbFill = 0xFF878787;
        track->m_thumbBorder = 0;
        track->m_thumbRadius = 0;
        const int trackHeight = track->m_rect.bottom - track->m_rect.top;
        // Capped at 50 and at 10 less than the track height; later `AddRow` calls replace it with
        // `ThumbLength()`.
        list->m_thumbLength = std::min(50, trackHeight - 10);
    }
}
