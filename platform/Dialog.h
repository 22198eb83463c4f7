#pragma once
// A dialog built from its template in the resource data: the window and every
// control at the template's rectangles, converted from dialog units with the
// template font's metrics. Controls of the classes "Button", "Edit", "Static"
// and "ComboBox" become CButton, CEdit, CStatic and CComboBox, owned by the
// dialog and reached by GetDlgItem; other classes become plain windows of that
// class name, for the program to put its own control over.
//
// Keys: Esc sends IDCANCEL; Enter clicks the focused push button, else sends the
// default button's id (IDOK unless DM_SETDEFID changed it) when that button is
// enabled or absent; a multi-line edit with ES_WANTRETURN keeps its Enter. The
// close box sends IDCANCEL. IDOK runs OnOK (UpdateData, then EndDialog(IDOK)),
// IDCANCEL runs OnCancel (EndDialog(IDCANCEL)).
#include "CtrlStyles.h"
#include "Wnd.h"

#include <memory>
#include <string>
#include <vector>

class CFont;
class CDialog;
struct DialogItemTemplate;

// Controls of window classes the layer does not build itself (list views, trees,
// tabs ...) come from a factory registered under the template's class name (case
// ignored): it answers a created window at rc inside pParent, or null.
using DialogControlFactory = std::unique_ptr<CWnd> (*)(const DialogItemTemplate& item, const RECT& rc, CWnd* pParent);
void AfxRegisterDialogControlClass(const char* lpszClassName, DialogControlFactory pfn);

// The controls of a dialog template built inside a window: the template's font,
// its base units, and the control objects, which live as long as this does.
struct CDialogControls {
    CDialogControls();
    ~CDialogControls();
    std::unique_ptr<CFont> font;
    CSize baseUnits{6, 13};
    std::vector<std::unique_ptr<CWnd>> controls;
    UINT nDefID = 0;  // the BS_DEFPUSHBUTTON of the template, 0 none
    // The controls of template nIDTemplate as children of pParent, placed from
    // dialog units with the template font's metrics; pSize gets the template's
    // size in pixels. FALSE (logged) when there is no such template.
    BOOL Build(CWnd* pParent, UINT nIDTemplate, SIZE* pSize);
    void Reset();
};

// What DoDataExchange gets: the direction and the dialog. A failed check marks
// the exchange failed (the message shown, the control focused); the helpers do
// nothing after that and UpdateData answers FALSE.
class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    BOOL m_bFailed = FALSE;
    int m_idLastControl = 0;
    CWnd* PrepareCtrl(int nIDC);
    void Fail();
};

void DDX_Text(CDataExchange* pDX, int nIDC, std::string& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// The index of the checked radio button of the group starting at nIDC, -1 none.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_CBString(CDataExchange* pDX, int nIDC, std::string& value);
// DDV_MaxChars counts GBK bytes, as the original's did; DDV_MaxCharacters counts
// characters, a double-byte one once. Both also limit the edit they follow.
void DDV_MaxChars(CDataExchange* pDX, const std::string& value, int nChars);
void DDV_MaxCharacters(CDataExchange* pDX, const std::string& value, int nChars);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal);

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)

public:
    explicit CDialog(UINT nIDTemplate = 0, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    UINT m_nIDHelp = 0;
    UINT m_lpszTemplateName = 0;  // the template id
    CWnd* m_pParentWnd = nullptr;

    // Modeless: the window made from the template (shown when it has WS_VISIBLE).
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    // Made by DoModal: its loop runs, or is about to as the window shows.
    bool IsModalDialog() const { return m_bModal; }
    // Modal: builds the dialog, disables the owner, runs until EndDialog and
    // answers its result (IDOK, IDCANCEL ...), -1 when it could not be made.
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* pDX);

    void SetDefID(UINT nID);
    DWORD GetDefID() const;
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* pWndCtrl);
    // The dialog font's base units (average character width, height), and the
    // conversion of a rectangle from dialog units to pixels with them.
    CSize GetBaseUnits() const { return m_baseUnits; }
    void MapDialogRect(LPRECT lpRect) const;

    BOOL SetDlgItemText(int nID, LPCTSTR lpszString);
    int GetDlgItemText(int nID, std::string& rString) const;
    BOOL SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
    UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const;
    void CheckDlgButton(int nIDButton, UINT nCheck);
    UINT IsDlgButtonChecked(int nIDButton) const;
    void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);

    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    BOOL CreateFromTemplate(UINT nIDTemplate, CWnd* pParentWnd, bool forceHidden);
    bool m_bModal = false;
    UINT m_nDefID = IDOK;
    CSize m_baseUnits{6, 13};
    CDialogControls m_built;
};
