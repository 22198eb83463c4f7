#pragma once
// Pandrel's main frame: the tool bar, the status bar, the docking bar with the
// vehicle, area and rule trees, the map editing window, the data manager, and the
// frame's own commands: download, save, return and close.
#include "AreaMapWnd.h"
#include "AreaRuleData.h"
#include "AreaTree.h"
#include "CoolBar.h"
#include "CoolTabCtrl.h"
#include "FrameWnd.h"
#include "OOBmpToolBar.h"
#include "RuleTree.h"
#include "StatusBar.h"
#include "VehicleTree.h"

#include <string>

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)

public:
    CMainFrame();
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // The docking bar's row takes the frame's whole height at every layout.
    void RecalcLayout(BOOL bNotify = TRUE) override;
    void SetPaneText(int index, const std::string& text);
    // The caption is Pandrel's own: the caption title, after a company choice with
    // "[company]". A new or opened document does not change it.
    void SetCaption(const std::string& caption);
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    void RefreshAreaTree() { m_wndAreaTree.RefreshTree(); }

    CAreaMapWnd& GetMapWnd() { return m_wndMap; }
    CAreaRuleData& GetData() { return m_data; }
    CAreaTree& GetAreaTree() { return m_wndAreaTree; }
    CRuleTree& GetRuleTree() { return m_wndRuleTree; }
    CVehicleTree& GetVehicleTree() { return m_wndVehicleTree; }
    CCoolTabCtrl& GetTabCtrl() { return m_wndTab; }
    COOBmpToolBar& GetToolBar() { return m_wndToolBar; }
    CCoolBar& GetCoolBar() { return m_wndBar; }

    afx_msg void OnDownload();
    afx_msg void OnSave();
    afx_msg void OnReturn();

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()

private:
    // FALSE when the user keeps unsaved changes by answering No to the question.
    BOOL MayDiscard(const char* question);

    COOBmpToolBar m_wndToolBar;
    CStatusBar m_wndStatusBar;
    CCoolBar m_wndBar;
    CCoolTabCtrl m_wndTab;
    CAreaTree m_wndAreaTree;
    CVehicleTree m_wndVehicleTree;
    CRuleTree m_wndRuleTree;
    CAreaMapWnd m_wndMap;
    CAreaRuleData m_data;
    std::string m_strCaption;
    bool m_bCentredOnAreas = false;
};
