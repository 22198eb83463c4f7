/*
 * Searches message maps for window messages and for commands, update requests and notifications.
 * Both searches walk from the map of the object's own class along the base links, and within a map
 * in table order, so an earlier or more derived entry wins.
 */
#include "CmdTarget.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // The root map has just the end marker and no base getter, which ends a walk that reaches it.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSigEnd, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message) const {
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSigEnd; ++e) {
            if (e->nSig == AfxSigMessage && e->nMessage == message) return e;
            // The id is read through the pointer at each search. A value of 0 means it is not
            // registered yet and must not match message 0.
            if (e->nSig == AfxSigRegistered && e->pnRegistered != nullptr && *e->pnRegistered != 0 &&
                *e->pnRegistered == message)
                return e;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // CN_UPDATE_COMMAND_UI is -1, whose high word is 0xFFFF, so it is not mistaken for a
    // notification.
    const bool notify = HIWORD(static_cast<DWORD>(nCode)) == WM_NOTIFY;
    const bool update = nCode == CN_UPDATE_COMMAND_UI;
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSigEnd; ++e) {
            if (nID < e->nID || nID > e->nLastID) continue;
            bool match = false;
            if (notify) {
                // Notification codes are compared on 16 bits, as they travel in nCode.
                match = (e->nSig == AfxSigNotify || e->nSig == AfxSigNotifyEx) &&
                        LOWORD(e->nCode) == LOWORD(static_cast<DWORD>(nCode));
            } else if (update) {
                match = e->nSig == AfxSigUpdateUI;
            } else {
                match = (e->nSig == AfxSigCommand || e->nSig == AfxSigCommandEx) &&
                        e->nCode == static_cast<UINT>(nCode);
            }
            if (!match) continue;
            // A lookup stops at the first match, even for the Ex kinds, whose handler might have
            // passed the command on.
            if (pHandlerInfo != nullptr) {
                pHandlerInfo->pTarget = this;
                return TRUE;
            }
            const LRESULT r = e->pfn(this, nID, 0, pExtra);
            if (e->nSig == AfxSigCommandEx || e->nSig == AfxSigNotifyEx) {
                if (r) return TRUE;
                continue;  // the handler passed it on
            }
            return TRUE;
        }
    }
    return FALSE;
}
