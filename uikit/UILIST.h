#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "uikit/UICC.h"

// Notification codes of lists (to the owner, with the list's id and the list itself).
enum : int {
    UI_LIST_FOCUS_MOVED = 0,
    UI_LIST_ROW_CLICKED = 1,
    UI_LIST_PRESSED = 2,
    UI_LIST_SCROLLED = 3,
    UI_LIST_ROW_ACTIVATED = 4,
    UI_LIST_END = 5,
    UI_LIST_TOP = 20,
    UI_LIST_SCROLLED_DOWN = 21,
    UI_LIST_FOCUS_NOTICE = 22,
    UI_LIST_SCROLLED_UP = 23,
};

// Ids of a list's widgets.
enum : int { UI_LIST_ROW_ID = 10000, UI_SCROLL_UP_ID = 10030, UI_SCROLL_DOWN_ID = 10031, UI_SCROLL_TRACK_ID = 10032 };

// The auto-repeat timer of a held scroll button (a timer without a window).
inline constexpr int kListRepeatTimerId = 12010;

class UILIST;

// One row of a list: up to six column texts and a key.
struct UILIST_ROW {
    std::string columns[6];
    std::int32_t key = 0;
};

// A row widget: shows column 0 of the row bound to it.
class UILISTITEM : public UIBTN {
public:
    void PaintText(XDC* dc, const XRECT& rect, int state) override;
    const UILIST_ROW* m_pRow = nullptr;
};

class UI_SCROLL;

// The thumb track of a list's scroll bar, with the thumb and its position text.
class UILIST_SCROLL_POS : public UIBTN {
public:
    void Paint(XDC* dc) override;

    UI_SCROLL* m_pScroll = nullptr;
    int m_thumbWidth = 0;
    std::uint32_t m_thumbFill = 0;
    std::uint32_t m_thumbBorder = 0;
    int m_thumbRadius = 0;
    bool m_showText = true;
};

// The scroll-bar part of a list: up and down buttons and the thumb track.
class UI_SCROLL {
public:
    UI_SCROLL() = default;
    virtual ~UI_SCROLL() = default;
    UI_SCROLL(const UI_SCROLL&) = delete;
    UI_SCROLL& operator=(const UI_SCROLL&) = delete;

    virtual void PaintAll(XDC*) {}
    virtual int RepaintDirty() { return 0; }
    virtual void MouseMove(int, int) {}

    std::unique_ptr<UIBTN> m_pUp;
    std::unique_ptr<UIBTN> m_pDown;
    std::unique_ptr<UILIST_SCROLL_POS> m_pTrack;
    int m_percent = -1;
    int m_barWidth = 0;
    int m_barGap = 0;
    int m_upHeight = 0;
    int m_downHeight = 0;
    int m_thumbLength = 44;
    int m_thumbWidth = 0;
    int m_layoutMode = 0;
};

// A list of rows shown in a fixed number of row widgets, with a scroll bar. Rows are
// bound to the widgets from the top row on; the owner hears about focus, clicks, scrolling
// and the end of the rows through OnCommand.
class UILIST : public UICC, public UI_SCROLL {
public:
    using RowPaint = UIBTN::PaintCallback;

    UILIST() = default;
    ~UILIST() override;

    void Setup(UICommandTarget* screen, int id, bool pagedSelect);
    void SetScrollGeometry(int barWidth, int gap, int buttonHeight, int layoutMode, int thumbWidth);
    // Creates n row widgets and the scroll parts; returns the thumb track.
    UILIST_SCROLL_POS* Create(int n, int x, int y, int width, int rowHeight, int rowGap, int textMargin);
    void SetPageMode(bool on) { m_pageMode = on; }
    void SetFocusNotify(bool on) { m_focusNotify = on; }
    void ShowThumbText(bool on);
    void SetTotal(int n) { m_total = n; }
    void SetRowPaint(RowPaint paint) { m_pfnRowPaint = paint; }

    // Adds a row with m_nColumns columns taken from text, s1, s2, ... Returns the new
    // row count, -1 when a needed column is null, -2 when memory runs out.
    int AddRow(int key, const char* text, const char* s1 = nullptr, const char* s2 = nullptr,
               const char* s3 = nullptr, const char* s4 = nullptr, const char* s5 = nullptr);
    void ClearRows();
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    int GetRowKey(int index) const;
    const UILIST_ROW* GetRow(int index) const;
    int GetFocusedRow() const;
    int GetFocusedRowKey() const;
    // Copies column 0 of the focused row (cut to fit); false without one.
    bool GetFocusedRowText(char* buffer, std::size_t size) const;

    int LineUp();
    int LineDown();
    int PageUp(bool repaint);
    int PageDown(bool repaint);
    int SelectRow(int index);
    void ActivateFocused() override;

    void SetVisible(bool visible) override;
    bool IsVisible() const { return m_visible; }
    void PaintAll(XDC* dc) override;
    int RepaintDirty() override;
    void UpdateThumbText();
    int MouseDown(int x, int y) override;
    int MouseUp(int x, int y) override;
    void MouseMove(int x, int y) override;
    std::unique_ptr<UIBTN> CreateItems(int n) override;

    // The thumb length for the rows now: track height x visible / rows, at least 6;
    // -1 without a track.
    int ThumbLength() const;
    // One auto-repeat step of the held scroll button of the active list.
    static void RepeatStep();

    // The first row shown.
    int Top() const { return m_top; }
    // Shows the rows from `top` on at the next paint or press, without telling the owner.
    void SetTop(int top);

    XRECT m_listRect{};
    int m_nVisible = 0;
    int m_nColumns = 1;
    int m_total = 0;
    bool m_pageMode = false;
    bool m_pageOverlap = false;
    bool m_pagedSelect = false;
    bool m_repeatTimer = false;
    bool m_invalidateAll = false;
    bool m_focusNotify = false;
    RowPaint m_pfnRowPaint = nullptr;
    UIBTN* m_pPressedFocus = nullptr;

private:
    std::vector<std::unique_ptr<UILIST_ROW>> m_rows;
    std::vector<const UILIST_ROW*> m_bound;  // the row each widget shows, and the one after
    int m_rebind = 0;                         // not 0: the widgets must be bound again
    int m_top = 0;

    // The rows the scroll bar speaks of: the total set by the owner, else the rows held.
    int TotalRows() const { return m_total > 0 ? m_total : RowCount(); }
    void Rebind();
    void RebindIfNeeded();
    int Page() const;
    int FocusedIndex() const;
    UILISTITEM* Row(int i) const;
    void NotifyList(int code);
    void NotifyFocused(int code);
    int FocusFirstRow();
    void StartRepeat(int ms);
    void StopRepeat();
    int TargetRow(int y) const;
    void ScrollToRow(int row, bool showLoading);
    void RepaintAfterScroll(bool down);
    void ShowLoading();
};

// The program's standard list: rows of rect's height / n, a 30-pixel bar with arrow
// buttons one row tall, the standard colours. fontSize -1 means 16; edgeFlags remove
// sides of every row face.
void ApplyStandardListLook(UILIST* list, const XRECT& rect, int n, int fontSize, unsigned edgeFlags);
