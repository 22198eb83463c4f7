/*
 * Edits a road's attributes through a dialog: the six lists get their entries at start-up, then
 * one exchange routine carries values between controls and members in both directions.
 */
#include "RoadPropDlg.h"

#include <initializer_list>

#include "ComboBox.h"

CRoadPropDlg::CRoadPropDlg(CWnd* pParent) : CDialog(255, pParent) {}

BOOL CRoadPropDlg::OnInitDialog() {
    auto fill = [&](int id, std::initializer_list<const char*> items) {
        // A control that is absent or not a combo box is skipped.
        if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(id)))
            for (const char* item : items) combo->AddString(item);
    };
    // Entry order defines the stored index, so reordering changes what saved values mean.
    fill(240, {"1级", "2级", "3级", "4级"});
    fill(241, {"1级", "2级", "3级", "4级", "5级"});
    fill(242, {"双向", "单向"});
    fill(243, {"二车道", "四车道", "六车道", "八车道", "十车道", "十二车道"});
    fill(244, {"普通道路", "主道辅道", "高架辅道", "高速辅道"});
    fill(245, {"地面道路", "地下道路", "高架道路"});
    // Comes last because the MFC base call runs the first exchange, which can select only entries
    // already present.
    return CDialog::OnInitDialog();
}

void CRoadPropDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 238, m_strLetter);
    DDV_MaxChars(pDX, m_strLetter, 1);
    DDX_Text(pDX, 246, m_nNumber);
    DDV_MinMaxInt(pDX, m_nNumber, 0, 65525);
    DDX_Text(pDX, 236, m_strName);
    DDV_MaxChars(pDX, m_strName, 24);
    DDX_CBIndex(pDX, 240, m_nNameLevel);
    DDX_CBIndex(pDX, 241, m_nRoadLevel);
    DDX_CBIndex(pDX, 242, m_nDirection);
    DDX_CBIndex(pDX, 243, m_nLaneType);
    DDX_Text(pDX, 237, m_nSpeedLimit);
    DDV_MinMaxInt(pDX, m_nSpeedLimit, 0, 300);
    DDX_CBIndex(pDX, 244, m_nRoadType);
    DDX_CBIndex(pDX, 245, m_nRoadHeight);
}
