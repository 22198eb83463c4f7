/*
 * Relays drag events to the grid bound by Register. Each handler first checks that the event names
 * that grid's window, then passes on whether text is offered or, on a drop, the text itself.
 * Before the first Register call there is no grid, so every event is refused.
 */
#include "GridDropTarget.h"

#include "GridCtrl.h"

BOOL CGridDropTarget::Register(CGridCtrl* pGridCtrl) {
    // Static, so one registration in progress blocks those of all other targets too.
    static bool bInProcedure = false;
    if (m_bRegistered || bInProcedure || pGridCtrl == nullptr || pGridCtrl->GetSafeHwnd() == nullptr) return FALSE;
    bInProcedure = true;
    // Set before the base call, so IsOurs already recognises the grid while that call runs.
    m_pGridCtrl = pGridCtrl;
    m_bRegistered = COleDropTarget::Register(pGridCtrl);
    bInProcedure = false;
    return m_bRegistered;
}

void CGridDropTarget::Revoke() {
    m_bRegistered = FALSE;
    COleDropTarget::Revoke();
}

BOOL CGridDropTarget::IsOurs(CWnd* pWnd) const {
    // Compares window handles, so a different CWnd object for the same window still matches.
    return m_pGridCtrl != nullptr && pWnd != nullptr && pWnd->GetSafeHwnd() == m_pGridCtrl->GetSafeHwnd();
}

namespace {
BOOL HasText(COleDataObject* pDataObject) {
    return pDataObject != nullptr && pDataObject->IsDataAvailable(CF_TEXT);
}
}  // namespace

DROPEFFECT CGridDropTarget::OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
    if (!IsOurs(pWnd)) return DROPEFFECT_NONE;
    return m_pGridCtrl->OnDragEnter(HasText(pDataObject), dwKeyState, point);
}

DROPEFFECT CGridDropTarget::OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
    if (!IsOurs(pWnd)) return DROPEFFECT_NONE;
    return m_pGridCtrl->OnDragOver(HasText(pDataObject), dwKeyState, point);
}

void CGridDropTarget::OnDragLeave(CWnd* pWnd) {
    if (IsOurs(pWnd)) m_pGridCtrl->OnDragLeave();
}

BOOL CGridDropTarget::OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) {
    if (!IsOurs(pWnd)) return FALSE;
    std::string text;
    // The text is fetched only here; entering and moving over the grid just ask whether it is
    // available.
    if (!HasText(pDataObject) || !pDataObject->GetText(text)) return FALSE;
    return m_pGridCtrl->OnDrop(text, dropEffect, point);
}

DROPEFFECT CGridDropTarget::OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint) {
    // Answering an effect (not DROPEFFECT_SCROLL) keeps automatic scrolling off.
    if (!IsOurs(pWnd)) return DROPEFFECT_NONE;
    // Ctrl chooses copy: MK_LBUTTON with MK_CONTROL gives DROPEFFECT_COPY, MK_LBUTTON alone
    // DROPEFFECT_MOVE.
    return (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}
