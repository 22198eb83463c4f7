#pragma once
// Dialog 214 "查找标志物": the signs of the region in view or of another county chosen
// in the region tree, filtered by category; a chosen sign is shown on the map
// (browse mode, modeless, ISearchGpsSign) or handed back (pick mode, IGetSelectSign
// dictate 1).
#include <list>
#include <string>
#include <vector>

#include "Dialog.h"
#include "ImageList.h"
#include "MapRecords.h"

class CKorbexCtrl;

class CFindSignDlg : public CDialog {
public:
    CFindSignDlg(CKorbexCtrl& ctrl, int mode, CWnd* pParent = nullptr);
    ~CFindSignDlg() override;
    bool m_bPicked = false;
    CMapSign m_picked;
    std::list<CMapSign> m_otherSigns;
    std::list<CMapBusLine> m_otherPlates;
    std::string m_strOtherKey;
    // The list's item texts, in order.
    std::vector<std::string> Items() const;
    void FillList();
    // Loads the county of that name (admin kind 4) as the other region.
    bool LoadCounty(const std::string& name);

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override;
    void OnCurrent();
    void OnOther();
    void OnCategory();
    void OnShow();
    void OnListDblClk(NMHDR* pNotifyStruct, LRESULT* pResult);
    void OnTreeDblClk(NMHDR* pNotifyStruct, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

private:
    void FillTree();
    bool Other() const;
    const CMapSign* SelectedSign();
    CKorbexCtrl& m_ctrl;
    int m_nMode;
    CImageList m_images;
    CMapSign m_plate;
};
