/*
 * Holds the shared state changes of every widget. Init fills the fields, Move shifts the
 * rectangle, and the flag setters mark the widget dirty on a real change. Notifications are passed
 * on to the owner's OnCommand.
 */
#include "uikit/UIBASE.h"

void UIBASE::Init(UICommandTarget* owner, int id, unsigned flags, const XRECT* rect, int fontSize, int userValue) {
    m_pOwner = owner;
    m_nId = id;
    m_flags = flags;
    m_rect = rect ? *rect : XRECT{0, 0, 0, 0};
    m_fontSize = fontSize < 0 ? 2 : fontSize;
    m_userValue = userValue;
}

void UIBASE::Move(int dx, int dy) {
    m_rect.left += dx;
    m_rect.right += dx;
    m_rect.top += dy;
    m_rect.bottom += dy;
}

unsigned UIBASE::SetFlags(unsigned mask, bool on) {
    const unsigned old = m_flags;
    m_flags = on ? (m_flags | mask) : (m_flags & ~mask);
    // The UI_DIRTY-alone exception lets a caller clear the dirty bit without setting it again.
    if (m_flags != old && mask != UI_DIRTY) m_flags |= UI_DIRTY;
    return m_flags;
}

unsigned UIBASE::ReplaceFlags(unsigned mask, unsigned bits) {
    const unsigned old = m_flags & mask;
    m_flags = bits | (m_flags & ~mask);
    // Example: flags 0x3 with ReplaceFlags(UI_BG_MASK, 2 << 24) give 0x0200000B, the group change
    // adding UI_DIRTY, and return 0.
    if ((m_flags & mask) != old && bits != UI_DIRTY) m_flags |= UI_DIRTY;
    return old;
}

void UIBASE::NotifyAs(int id, int code, std::intptr_t param) {
    // Without an owner the notification is dropped.
    if (m_pOwner) m_pOwner->OnCommand(id, code, param);
}

void UIBASE::Notify(int code, std::intptr_t param) { NotifyAs(m_nId, code, param); }

bool UIBASE::HitTest(int x, int y) const {
    return x >= m_rect.left && x < m_rect.right && y >= m_rect.top && y < m_rect.bottom;
}
