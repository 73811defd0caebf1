#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "uikit/UIBTN.h"

class XBMP;
class XDC;

// A group of buttons on a screen: creates and owns them, turns the screen's mouse
// presses and releases into presses and clicks, keeps the focus, and repaints only
// what changed. UI thread only.
class UICC {
public:
    UICC() = default;
    virtual ~UICC();
    UICC(const UICC&) = delete;
    UICC& operator=(const UICC&) = delete;

    // The container that took the last mouse press and has not seen its release.
    static UICC* Active();
    static void SetActive(UICC* container);

    virtual int AddItem(int id, int itemValue, unsigned flags, const XRECT* rect, int secondValue, int fontSize);
    virtual int AddItemAt(int id, int itemValue, unsigned flags, int x, int y, int width, int height, int secondValue,
                          int fontSize);
    virtual void DeleteAll();
    virtual void ActivateFocused();
    virtual void SetVisible(bool visible);
    virtual void PaintAll(XDC* dc);
    // Paints and presents the dirty items; returns whether a twin item was painted.
    virtual int RepaintDirty();
    virtual int MouseDown(int x, int y);
    virtual int MouseUp(int x, int y);
    virtual int FocusByValue(int value);
    virtual int ActivateByValue(int value);
    virtual std::unique_ptr<UIBTN> CreateItems(int n);
    virtual int HeaderSize() const { return 52; }

    void Setup(UICommandTarget* screen, int id);
    void SetExclusiveFocus(bool value) { m_exclusiveFocus = value; }
    void SetBackground(XBMP* bitmap, int x, int y);

    int SetItemText(int index, const char* text, const std::uint32_t* colors, unsigned textFlags, int margin,
                    int lineGap);
    int SetItemFills(int index, const std::uint32_t* fills, const std::uint32_t* borders);
    int SetItemIcon(int index, XBMP* bitmap, int x, int y, int cell0, int cell1, int cell2, int cell3, int mode);
    int SetItemRadii(int index, int r1, int r2, int r3, int r4);
    int SetItemBorderWidths(int index, int left, int top, int right, int bottom);
    int SetItemGradient(int index, bool on, std::uint32_t start, int rampEnd);
    void SetItemTextIfChanged(int id, const char* text);
    void EnableAll(bool on);
    // Clears the flags of `mask` on every item (a dialog drops focus and press marks after a release).
    void ClearItemFlags(unsigned mask);

    UIBTN* FindById(int id) const;
    UIBTN* FindByValue(int value) const;
    int IndexOf(int key, bool byId) const;
    UIBTN* GetItem(int index) const;
    UIBTN* ItemAt(int x, int y) const;
    UIBTN* GetFocused() const;
    bool TestItemFlags(int id, unsigned mask) const;
    int ChangeItemFlags(int id, unsigned mask, bool on);

    bool SetFocusIndex(int index);
    bool SetFocusId(int id);

    int ItemCount() const { return static_cast<int>(m_pItems.size()); }

    int m_nId = 0;
    std::vector<std::unique_ptr<UIBTN>> m_pItems;
    UICommandTarget* m_pView = nullptr;
    bool m_exclusiveFocus = true;
    UICC* m_pTwin = nullptr;
    int m_twinByIndex = 0;
    XBMP* m_pBackground = nullptr;
    UIPOS m_bgPos{0, 0};
    bool m_visible = true;
    bool m_capturing = false;

protected:
    // Paints and presents the dirty items among `items`, from the first dirty visible one.
    int RepaintItems(const std::vector<UIBTN*>& items);
};
