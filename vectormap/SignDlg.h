#pragma once
// Dialog 246 "标志物": the sign categories shown on the map (browse mode, for
// IDrawSignPoint) and the keyword search of the view's and the user's signs, exact or
// by pieces, from which a sign is shown on the map or picked (pick mode, for
// IGetSelectSign).
#include <array>
#include <string>
#include <vector>

#include "Dialog.h"
#include "ImageList.h"
#include "MapRecords.h"

class CKorbexCtrl;

class CSignDlg : public CDialog {
public:
    CSignDlg(CKorbexCtrl& ctrl, int mode, CWnd* pParent = nullptr);
    ~CSignDlg() override;
    // Check box id and sign type of each category switch (18: road names and door
    // plates).
    static const std::array<std::pair<int, int>, 17> kBoxes;
    // The picture beside each check box: static id and icon id.
    static const std::array<std::pair<int, int>, 17> kBoxIcons;
    // The sign type an icon id pictures (18: door plates share 16's icon).
    static int IconCategory(int iconId);
    std::array<int, 19> m_nSwitch{};  // by sign type, 1 to 18
    std::string m_strKeyword;
    int m_nFuzzy = 0;  // radio 226 exact, 227 fuzzy
    bool m_bPicked = false;
    CMapSign m_picked;
    // The names the last search listed, in order.
    std::vector<std::string> Results() const;
    // The item of a door plate: the road's name and the plate's number in brackets.
    static std::string DoorPlateText(const CMapBusLine& road, const CRoadVertex& plate);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnKeywordChange();
    void OnSearch();
    void OnSelectAll();
    void OnDblClk(NMHDR* pNotifyStruct, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

private:
    const CMapSign* SelectedSign();
    void SetTexts();
    void ShowBoxIcons();
    CKorbexCtrl& m_ctrl;
    int m_nMode;
    bool m_bAll = false;
    CImageList m_images;
    std::vector<HICON> m_boxIcons;
    CMapSign m_plate;
};
