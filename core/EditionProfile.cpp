#include "EditionProfile.h"

#include <algorithm>

void CEditionProfile::ApplyColumnWidths(const int* widths, int count) {
    if (!m_pListView) return;
    int columns = m_pListView->GetGridColumnCount();
    if (columns <= 0) {
        m_pListView->m_nAppliedColumns = 0;
        return;
    }
    // The grid has one column per name; a shorter list never reads past its end.
    int done = std::min({columns, count, static_cast<int>(m_pListView->m_arrColumnNames.size())});
    for (int i = 0; i < done; ++i) {
        m_pListView->SetGridHeaderText(i, m_pListView->m_arrColumnNames[i]);
        m_pListView->SetGridColumnWidth(i, widths[i]);
    }
    m_pListView->m_nAppliedColumns = done;
}
