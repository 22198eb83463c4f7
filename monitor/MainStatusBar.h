#pragma once
// The main frame's status bar. Pane 1 is drawn by the bar itself: for every vehicle
// state that has vehicles, its name, a block in the state's colour and "[n]".
#include "StatusBar.h"
#include "VehicleStateTable.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CFont;

class CMainStatusBar : public CStatusBar {
public:
    CMainStatusBar();
    ~CMainStatusBar() override;

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT nID = AFX_IDW_STATUS_BAR) override;
    BOOL DestroyWindow() override;

    void ResetStateCounts();
    void UpdateStateCount(const std::string& state, BOOL add);
    void ClearStatePane();
    void SetStatePaneIndex(int index) { m_nStatePane = index; }
    int GetStatePaneIndex() const { return m_nStatePane; }
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

    // The link changes the counts many thousand times a second; painting each
    // change would take the interface thread whole. These keep the change and paint
    // it with the others at most every kPaintPeriodMs, always after the last one.
    static constexpr UINT kPaintPeriodMs = 250;
    void SetPaneTextLater(int nIndex, const std::string& text);
    void InvalidateStatePaneLater();
    // Shows what waits now (a timer tick, or before a picture is taken).
    void PaintPending();
    bool HasPending() const { return m_bPaintArmed; }
    // A text set now replaces one that waits for the same pane.
    BOOL SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate = TRUE);

    // The counters in the state table's name order, zeros included.
    const std::vector<std::pair<std::string, int>>& GetStateCounts() const { return m_counts; }
    // The pieces the state pane shows, in order: name, block, "[n]" per state with
    // vehicles (what DrawItem paints, for tests and tips).
    std::vector<std::string> GetPaneTexts() const;
    const CVehicleStateTable& GetStateTable() const { return m_stateTable; }
    // The font the state pane's texts are drawn in (null before Create).
    CFont* GetPaneFont() const { return m_font.get(); }

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    void ArmPaint();
    std::vector<std::pair<std::string, int>> m_counts;
    std::vector<std::pair<int, std::string>> m_pendingTexts;
    bool m_bStatePending = false;
    bool m_bPaintArmed = false;
    CVehicleStateTable m_stateTable;
    int m_nStatePane = 1;
    std::unique_ptr<CFont> m_font;
};
