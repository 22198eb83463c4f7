#pragma once
// "添加规则": one vehicle rule's name, type, status and remark, its vehicles and
// areas (moved between candidate and chosen trees by double click), its period and
// the days and hours of its alarm. Saving writes the fields back into the rule.
#include "Dialog.h"

#include <ctime>
#include <list>
#include <string>

class CAreaRuleData;
class CRuleTree;
class CTreeCtrl;
class CVehicleRule;
struct _TREEITEM;

class CRuleDlg : public CDialog {
public:
    enum : UINT {
        IDC_NAME = 1024, IDC_TYPE = 1367, IDC_STATUS = 1368, IDC_REMARK = 1365, IDC_CHOSEN_VEHICLES = 1349,
        IDC_VEHICLES = 1350, IDC_IN_AREA = 1014, IDC_OUT_AREA = 1015, IDC_AREAS = 1351, IDC_CHOSEN_AREAS = 1352,
        IDC_START_DATE = 1358, IDC_END_DATE = 1359, IDC_CYCLE = 1315, IDC_FIRST_DAY = 1319, IDC_CHECK_DAYS = 1355,
        IDC_START_HOUR = 1292, IDC_START_MINUTE = 1293, IDC_END_HOUR = 1294, IDC_END_MINUTE = 1295
    };
    static constexpr int kMaxPath = 20;

    CRuleDlg();
    void SetRule(CVehicleRule* rule) { m_pRule = rule; }
    void SetData(CAreaRuleData* data) { m_pData = data; }
    void SetRuleTree(CRuleTree* tree) { m_pRuleTree = tree; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnCycleChange();
    afx_msg void OnTypeChange();
    afx_msg void OnInArea();
    afx_msg void OnOutArea();

    // Moves the selected item of one of the four trees to its partner tree.
    void MoveItem(UINT fromId);
    // Moves the item of the tree by its text path below the root (for code that
    // drives the dialog without a mouse); FALSE when there is no such item.
    BOOL MovePath(UINT fromId, const std::list<std::string>& path);
    // The texts of the leaves of a tree, the last one walked first.
    std::list<std::string> CollectLeaves(UINT treeId);
    // Sets the check-day boxes from a string of "1" and "0".
    void SetCheckDays(const std::string& days);
    std::string GetCheckDays();
    CTreeCtrl* Tree(UINT id);

    std::string m_strName;
    int m_nType = 0;
    int m_nStatus = 0;
    std::string m_strRemark;
    int m_nInOut = 0;
    std::time_t m_tStart = 0;
    std::time_t m_tEnd = 0;
    std::string m_strCycle = "周";
    std::time_t m_tFirstDay = 0;
    int m_nStartHour = 0, m_nStartMinute = 0, m_nEndHour = 23, m_nEndMinute = 59;
    int m_nCycle = 50;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnTreeDblClk(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

private:
    void FillVehicleCandidates();
    void FillAreaCandidates();
    void EnableAreas();
    void ShowInOut();
    void Refuse(const char* message);

    CVehicleRule* m_pRule = nullptr;
    CAreaRuleData* m_pData = nullptr;
    CRuleTree* m_pRuleTree = nullptr;
};
