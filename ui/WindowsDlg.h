#pragma once
// "Windows" (dialog 131): every MDI child window of the main frame, sorted by
// title, and what can be done to a selection of them: activate, close, save,
// minimise, cascade, tile.
#include "Dialog.h"

#include <memory>
#include <string>
#include <vector>

class CMDIFrameWnd;
class CWindowListBox;

class CWindowsDlg : public CDialog {
public:
    static constexpr int IDC_LIST = 1007;
    static constexpr int IDC_ACTIVATE = 1000;
    static constexpr int IDC_CLOSE_WINDOWS = 1001;
    static constexpr int IDC_SAVE = 1002;
    static constexpr int IDC_TILE_HORZ = 1003;
    static constexpr int IDC_MINIMIZE = 1004;
    static constexpr int IDC_CASCADE = 1005;
    static constexpr int IDC_TILE_VERT = 1006;

    explicit CWindowsDlg(CMDIFrameWnd* pFrame);
    ~CWindowsDlg() override;
    BOOL OnInitDialog() override;

    void FillWindowList();
    void SelectActiveWindow();
    void UpdateButtons();
    void ArrangeSelected(UINT nCommand);

    // The list: titles in sorted order with their windows, and the selection.
    int GetEntryCount() const;
    std::string GetEntryText(int index) const;
    HWND GetEntryWindow(int index) const;
    void SetSel(int index, BOOL bSelect);
    BOOL GetSel(int index) const;
    int GetSelCount() const;

    afx_msg void OnActivateWindow();
    afx_msg void OnCloseWindows();
    afx_msg void OnSaveWindows();
    afx_msg void OnMinimizeWindows();
    afx_msg void OnCascade();
    afx_msg void OnTileHorz();
    afx_msg void OnTileVert();
    void OnSelectionChanged();

protected:
    DECLARE_MESSAGE_MAP()

private:
    struct Entry {
        std::string title;
        HWND hWnd = nullptr;
        bool selected = false;
    };
    std::vector<Entry> m_entries;
    CMDIFrameWnd* m_pFrame;
    std::unique_ptr<CWindowListBox> m_list;
    friend class CWindowListBox;
};
