/*
 * Sets up a list view for a rental fleet: columns, vehicle counts per operating state, a state
 * filter and tip texts. BuildListColumns has to run before CreateStateFilterCombo, which places
 * the combo in the rectangle set there. Without a list view both do nothing; the tip builders
 * return 0 and leave the output alone without a tip source.
 */
#include "RentEditionProfile.h"

#include "CarInfo.h"
#include "GbkText.h"

namespace {
// The three time columns are wide enough for a whole "YYYY-MM-DD HH:MM:SS" in the
// grid's font, with room for a wider face than the one this was measured with.
const int kWidths[] = {40, 60, 70, 50, 60, 40, 136, 30, 30, 120, 60, 100, 120, 136, 136};
// Entry 0 means no filter. Entries 1 to 5 follow the order of the labels in UpdateStateSummary, so
// entry i + 1 belongs to m_nRentCount[i].
const char* const kFilterEntries[] = {"全部状态", "待租", "合同", "公务", "事故", "修理"};
}  // namespace

void CRentEditionProfile::BuildListColumns() {
    if (!m_pListView) return;
    m_pListView->m_nBandHeight = 60;
    m_pListView->m_rcBand[0] = {551, 5, 643, 150};
    m_pListView->m_rcBand[1] = {658, 5, 698, 25};
    m_pListView->m_rcBand[2] = {790, 5, 870, 25};
    m_pListView->m_rcBand[3] = {880, 5, 920, 25};
    // Fifteen names, matched by position with the fifteen entries of kWidths: a column added or
    // moved here needs the same change there.
    m_pListView->m_arrColumnNames = {"索引", "分公司", "车牌号",   "监控状态", "运营状况",     "速度",        "时间", "怠速",
                                     "非法用车", "客户名", "驾驶员", "驾驶员手机", "合同编号", "合同开始时间", "合同结束时间"};
}

void CRentEditionProfile::ApplyListColumns() { ApplyColumnWidths(kWidths, static_cast<int>(std::size(kWidths))); }

void CRentEditionProfile::UpdateStateSummary(CDC* pDC) {
    if (!m_pListView) return;
    m_pListView->DrawBandText(pDC, 498, 10, "运营状态:");
    const char* const labels[] = {"待租车辆:  %d", "合同车辆:  %d", "公务车辆:  %d", "事故车辆:  %d", "修理车辆:  %d"};
    for (int i = 0; i < 5; ++i)
        m_pListView->DrawBandText(pDC, 5 + 120 * i, 40, StrFormat(labels[i], m_pListView->m_nRentCount[i]));
}

void CRentEditionProfile::CreateStateFilterCombo() {
    if (m_pListView) m_pListView->CreateFilterCombo(m_pListView->m_rcBand[0], kFilterComboId);
}

void CRentEditionProfile::FillStateFilterCombo() {
    if (!m_pListView) return;
    for (const char* entry : kFilterEntries) m_pListView->AddFilterEntry(entry);
    m_pListView->m_strFilterText = kFilterEntries[0];
    m_pListView->SelectFilterEntry(0);
}

std::string CRentEditionProfile::GetSelectedStateFilter(int& index) {
    if (!m_pListView) return {};
    index = m_pListView->GetSelectedFilterIndex();
    // Entry 0 gives an empty text, not its label.
    return index > 0 ? m_pListView->GetFilterEntryText(index) : std::string();
}

int CRentEditionProfile::BuildTipText(std::string& out) {
    if (!m_pTipSource) return 0;
    m_pTipSource->BuildTipText(out);
    return 1;
}

int CRentEditionProfile::BuildInfoText(std::string& out, const CCarInfo* car) {
    // The tip source is only tested here; the text comes from car.
    if (!m_pTipSource || !car) return 0;
    car->BuildTipText(out);
    return 1;
}

int CRentEditionProfile::BuildDetailText(std::string& out) {
    if (!m_pTipSource) return 0;
    m_pTipSource->BuildDispatchTipText(out);
    return 1;
}

void CRentEditionProfile::GetWindowTitle(std::string& title, const std::string& version) {
    title = "GPS|GSM|GIS 实时监控业务管理系统 KVPL 700 QN-RB v" + version;
}
