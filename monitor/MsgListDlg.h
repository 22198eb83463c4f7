#pragma once
// A modeless list of message records with the file that keeps them across
// restarts: each row is one record, its fields in the columns; rows of yesterday
// and today are written back when the window goes. The sent and received lists
// derive from it.
#include "Dialog.h"

#include <string>
#include <vector>

class CListCtrl;

class CMsgListDlg : public CDialog {
public:
    struct Column {
        const char* title;
        int width;
    };
    CMsgListDlg(UINT templateId, UINT listId, std::vector<Column> columns, std::string logPath, CWnd* pParent);
    ~CMsgListDlg() override;

    BOOL OnInitDialog() override;
    // Rows from the log file, appended; a missing file adds nothing.
    void LoadMsgLog();
    // Rewrites the log with the rows worth keeping; FALSE when the file could not be written.
    BOOL SaveMsgLog();
    // One record as a new last row; answers its row.
    int AddRecord(const std::string& record);
    CListCtrl* GetList() const;
    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    std::string RowText(int row) const;
    const std::string& GetLogPath() const { return m_strLogPath; }

protected:
    // Called before the columns are made: a list may put its own control in place.
    virtual void PrepareList() {}
    virtual void OnRowsChanged() {}
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    UINT m_nListId;
    std::vector<Column> m_columns;
    std::string m_strLogPath;
    BOOL m_bSaved = FALSE;
};
