/*
 * Attaches the screen's widget container and maps key codes to item focus on press and clicks on
 * release.
 */
#include "frame/DLG_BASE.h"

int DLG_BASE::OnCreate() {
    m_cc.Setup(this, m_cc.m_nId);
    return 1;
}

int DLG_BASE::OnKeyDown(int key) {
    UIBTN* item = m_cc.FindByValue(key);
    // Keys matching no item return 0.
    if (!item) return 0;
    m_cc.SetFocusId(item->m_nId);
    m_cc.RepaintDirty();
    return 1;
}

int DLG_BASE::OnKeyUp(int key) {
    UIBTN* item = m_cc.FindByValue(key);
    if (!item) return 0;
    m_cc.SetFocusId(-1);
    item->Notify(UI_NOTIFY_CLICKED, 0);
    return 1;
}
