#pragma once
// The dialogs Korbex's members run: message boxes, the alert-zone, sign-name and
// road-attribute dialogs, the font choice and the sign pick dialogs. The control
// asks through this interface, so the editing state machines run headless in tests
// with scripted answers.
#include <memory>
#include <string>

#include "KorbexEngine.h"
#include "GdiTypes.h"
#include "WinTypes.h"

class CBusLineDlg;
class CFindSignDlg;
class CKorbexCtrl;
class CWnd;

class CKorbexDialogs {
public:
    CKorbexDialogs();
    virtual ~CKorbexDialogs();
    // A message box over the control: MB_OK boxes and Yes/No questions.
    virtual int MessageBox(CWnd* owner, const std::string& text, UINT type);
    virtual bool Zone(CWnd* owner, CAlertZoneInput& input);
    virtual bool SignName(CWnd* owner, CSignNameInput& input);
    virtual bool Road(CWnd* owner, CRoadInput& input);
    // The label font and its colour, shown first and chosen; FALSE for Cancel.
    virtual bool ChooseFont(CWnd* owner, LOGFONT& font, COLORREF& colour);
    // The find-sign dialog without blocking (browse mode), the bus-line dialog.
    virtual void ShowFindSign(CKorbexCtrl& ctrl);
    virtual void ShowBusLines(CKorbexCtrl& ctrl);
    // The sign dialog choosing the categories shown; FALSE for Cancel.
    virtual bool ChooseSignCategories(CKorbexCtrl& ctrl);
    // A sign picked in the find-sign dialog (dictate 1) or the sign dialog (0).
    virtual bool PickSign(CKorbexCtrl& ctrl, int dictate, CMapSign& picked);
    // The sign list dialog: mode 1 by name and category, else by rectangle.
    virtual bool PickFromList(CKorbexCtrl& ctrl, int mode, const ViewRect& rect, const std::string& text,
                              int category, CMapSign& chosen);
    // Closes the modeless dialogs.
    virtual void CloseModeless();
    CBusLineDlg* BusLineDialog() { return m_pBusLines.get(); }
    CFindSignDlg* FindSignDialog() { return m_pFindSign.get(); }

private:
    std::unique_ptr<CBusLineDlg> m_pBusLines;
    std::unique_ptr<CFindSignDlg> m_pFindSign;
};
