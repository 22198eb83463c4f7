#pragma once
// Message maps: per-class tables that bind message ids, command ids, update-command
// handlers and notifications to member functions. A class's map names its base's
// map, which is searched after it; naming another ancestor skips the classes in
// between, as the original's maps could.
#include "Object.h"
#include "WinMessages.h"

class CCmdTarget;
class CCmdUI;

// The kinds of map entries.
enum AfxSig : int {
    AfxSigEnd = 0,
    AfxSigMessage,        // a window message by id
    AfxSigRegistered,     // a message registered by name, id read at dispatch time
    AfxSigCommand,        // WM_COMMAND with a notification code, id range
    AfxSigCommandEx,      // as above, the handler answers whether it handled it
    AfxSigUpdateUI,       // update-command handler, id range
    AfxSigNotify,         // WM_NOTIFY with a code, id range
    AfxSigNotifyEx,       // as above, the handler answers whether it handled it
    AfxSigReflectNotify,  // a WM_NOTIFY handed back to the control that sent it
    AfxSigReflectNotifyEx,
    AfxSigReflectCommand, // a WM_COMMAND notification handed back to the control
};

// Handlers are reached through small thunks that unpack the parameters; pExtra
// carries what a kind needs besides them (CCmdUI*, AFX_NOTIFY*). A thunk answers
// the message result, or for the "Ex" kinds whether the handler took the message.
using AFX_PMSG = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam, void* pExtra);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;
    UINT nID;
    UINT nLastID;
    AfxSig nSig;
    const UINT* pnRegistered;
    AFX_PMSG pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget;
};

// The nCode of OnCmdMsg: a WM_COMMAND notification code (0 for menus and
// accelerators), CN_UPDATE_COMMAND_UI, or MAKELONG(code, WM_NOTIFY).
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;

class CCmdTarget : public CObject {
public:
    DECLARE_DYNAMIC(CCmdTarget)

    // Offers a command, an update request or a notification to this object's map.
    // With pHandlerInfo the handler is only looked for, not run.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    // The first entry of this object's maps (its class's, then its bases') that
    // handles the message, or null.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message) const;

    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

#define DECLARE_MESSAGE_MAP()                             \
public:                                                   \
    static const AFX_MSGMAP* GetThisMessageMap();         \
    const AFX_MSGMAP* GetMessageMap() const override;     \
                                                          \
private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                           \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }    \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                    \
        using ThisClass [[maybe_unused]] = theClass;                                     \
        using TheBaseClass [[maybe_unused]] = baseClass;                                 \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                                         \
    {0, 0, 0, 0, AfxSigEnd, nullptr, nullptr}};                                                   \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                                           \
    }

#define AFX_THUNK(body) [](CCmdTarget * _t, WPARAM wParam, LPARAM lParam, void* pExtra) -> LRESULT { \
    auto* self = static_cast<ThisClass*>(_t);                                                        \
    (void)self, (void)wParam, (void)lParam, (void)pExtra;                                            \
    body                                                                                             \
}

// LRESULT fn(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn) \
    {static_cast<UINT>(message), 0, 0, 0, AfxSigMessage, nullptr, AFX_THUNK(return self->memberFxn(wParam, lParam);)},
// LRESULT fn(WPARAM, LPARAM), for a message id held in a UINT set by RegisterWindowMessage
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn) \
    {0, 0, 0, 0, AfxSigRegistered, &(nMessageVariable), AFX_THUNK(return self->memberFxn(wParam, lParam);)},
// void fn()
#define ON_COMMAND(id, memberFxn) \
    {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), AfxSigCommand, nullptr, AFX_THUNK(self->memberFxn(); return 0;)},
// void fn(UINT id)
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
    {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(idLast), AfxSigCommand, nullptr, AFX_THUNK(self->memberFxn(static_cast<UINT>(wParam)); return 0;)},
// BOOL fn(UINT id): FALSE lets the command go on to the next handler
#define ON_COMMAND_EX(id, memberFxn) \
    {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), AfxSigCommandEx, nullptr, AFX_THUNK(return self->memberFxn(static_cast<UINT>(wParam));)},
// void fn(CCmdUI*)
#define ON_UPDATE_COMMAND_UI(id, memberFxn) \
    {WM_COMMAND, static_cast<UINT>(CN_UPDATE_COMMAND_UI), static_cast<UINT>(id), static_cast<UINT>(id), AfxSigUpdateUI, nullptr, AFX_THUNK(self->memberFxn(static_cast<CCmdUI*>(pExtra)); return 0;)},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn) \
    {WM_COMMAND, static_cast<UINT>(CN_UPDATE_COMMAND_UI), static_cast<UINT>(id), static_cast<UINT>(idLast), AfxSigUpdateUI, nullptr, AFX_THUNK(self->memberFxn(static_cast<CCmdUI*>(pExtra)); return 0;)},
// void fn() for a control notification (BN_CLICKED, CBN_SELCHANGE ...) from control id
#define ON_CONTROL(wNotifyCode, id, memberFxn) \
    {WM_COMMAND, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id), AfxSigCommand, nullptr, AFX_THUNK(self->memberFxn(); return 0;)},
// void fn(NMHDR*, LRESULT*)
#define ON_NOTIFY(wNotifyCode, id, memberFxn) \
    {WM_NOTIFY, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id), AfxSigNotify, nullptr, AFX_THUNK(auto* n = static_cast<AFX_NOTIFY*>(pExtra); self->memberFxn(n->pNMHDR, n->pResult); return 0;)},
// void fn(UINT id, NMHDR*, LRESULT*)
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn) \
    {WM_NOTIFY, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(idLast), AfxSigNotify, nullptr, AFX_THUNK(auto* n = static_cast<AFX_NOTIFY*>(pExtra); self->memberFxn(static_cast<UINT>(wParam), n->pNMHDR, n->pResult); return 0;)},
// BOOL fn(UINT id, NMHDR*, LRESULT*): FALSE lets the notification go on
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn) \
    {WM_NOTIFY, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id), AfxSigNotifyEx, nullptr, AFX_THUNK(auto* n = static_cast<AFX_NOTIFY*>(pExtra); return self->memberFxn(static_cast<UINT>(wParam), n->pNMHDR, n->pResult);)},
// In the control's own map: void fn(NMHDR*, LRESULT*), the parent then sees nothing
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn) \
    {WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(wNotifyCode), 0, 0, AfxSigReflectNotify, nullptr, AFX_THUNK(auto* n = static_cast<AFX_NOTIFY*>(pExtra); self->memberFxn(n->pNMHDR, n->pResult); return TRUE;)},
// BOOL fn(NMHDR*, LRESULT*): FALSE lets the parent handle it too
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn) \
    {WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(wNotifyCode), 0, 0, AfxSigReflectNotifyEx, nullptr, AFX_THUNK(auto* n = static_cast<AFX_NOTIFY*>(pExtra); return self->memberFxn(n->pNMHDR, n->pResult);)},
// In the control's own map: void fn() for a WM_COMMAND notification code
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn) \
    {WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(wNotifyCode), 0, 0, AfxSigReflectCommand, nullptr, AFX_THUNK(self->memberFxn(); return TRUE;)},
