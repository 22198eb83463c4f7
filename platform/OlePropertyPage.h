#pragma once
// Property pages of controls and the property frame that shows them.
//
// A page is a dialog whose template is a child without caption; it edits properties
// of the controls it is given, by name: DDP_Text before the DDX_Text of the same
// edit box reads the property of the first control into the member when the page
// loads, and when it saves DDP_PostProcessing writes the members of the changed
// boxes (in the order of the DDP calls) to every control. A control names its pages
// by class id (COleControl::GetPropPageIDs); a library makes them through
//
//     extern "C" COlePropertyPage* OrvekCreatePropertyPage(const char* pszClassId);
//
// registered in components.ini like its controls.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Dialog.h"
#include "OleControl.h"

class COlePropertyPage : public CDialog {
    DECLARE_DYNAMIC(COlePropertyPage)

public:
    COlePropertyPage(UINT idDlg, UINT idCaption);
    ~COlePropertyPage() override;

    // The controls the page edits, given before the page is made.
    void SetObjectArray(std::vector<COleControl*> objects) { m_objects = std::move(objects); }
    const std::vector<COleControl*>& GetObjectArray() const { return m_objects; }
    // The tab text: the caption string of the page.
    std::string GetCaption() const;
    // The page window inside pParent with the first control's values loaded.
    BOOL CreatePage(CWnd* pParent);
    // Writes the changed values to every control; FALSE (the page kept as it is)
    // when a value fails its check.
    BOOL Apply();
    BOOL IsModified() const { return m_bModified ? TRUE : FALSE; }
    void SetModifiedFlag(BOOL bModified = TRUE);
    // Whether the user changed an edit box (or button, list) since the last load or
    // apply; only changed boxes are written.
    void SetControlStatus(int nID, BOOL bDirty);
    BOOL GetControlStatus(int nID) const;

    // The pending writes of a save pass, filled by DDP_* and run by DDP_PostProcessing.
    struct PendingWrite {
        int nID;
        std::string property;
        std::function<CVariant()> value;
    };
    std::vector<PendingWrite> m_pending;
    // Reads property pszProp of the first control; FALSE when there is none.
    BOOL GetPropertyValue(LPCTSTR pszProp, CVariant& value) const;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    std::vector<COleControl*> m_objects;
    std::set<int> m_dirty;
    UINT m_nCaption;
    bool m_bModified = false;
    bool m_bLoading = false;
};

// A short in an edit box: -32768 to 32767, else the exchange fails with the
// framework's message.
void DDX_Text(CDataExchange* pDX, int nIDC, short& value);

void DDP_Text(CDataExchange* pDX, int nID, std::string& member, LPCTSTR pszPropName);
void DDP_Text(CDataExchange* pDX, int nID, short& member, LPCTSTR pszPropName);
void DDP_Text(CDataExchange* pDX, int nID, int& member, LPCTSTR pszPropName);
void DDP_PostProcessing(CDataExchange* pDX);

// What a page tells its frame when the user changed something (the frame then
// enables Apply).
constexpr UINT PSM_CHANGED = 0x0400 + 104;
constexpr UINT ID_APPLY_NOW = 0x3021;

// The property frame: a modal window over pParent, one tab per page made from the
// class ids, with OK (apply every page, close), Cancel and Apply. Answers IDOK or
// IDCANCEL, -1 when no page could be made. Caption: the text given followed by
// " 属性".
INT_PTR OleCreatePropertyFrame(CWnd* pParent, LPCTSTR lpszCaption, const std::vector<COleControl*>& objects,
                               const std::vector<std::string>& pageClassIds);
// The frame over the control of a site made by CWnd::CreateControl, with the
// control's own pages.
INT_PTR OleShowControlPropertyPages(CWnd* pSite, LPCTSTR lpszCaption);

extern "C" {
using PFN_CREATEPROPPAGE = COlePropertyPage* (*)(const char* pszClassId);
}
#define ORVEK_PROPPAGE_FACTORY "OrvekCreatePropertyPage"
