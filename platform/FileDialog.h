#pragma once
// The desktop's file and folder choosers. Paths are GBK; a folder's path comes
// back with a trailing separator, as the suite's code expects of the folder
// picker. Both answer FALSE on cancel.
#include "WinTypes.h"

#include <string>

class CWnd;

// The flags the callers pass (the dialog hides read-only files and asks before
// overwriting either way).
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;

class CFileDialog {
public:
    // lpszFilter: "Text (*.txt)|*.txt|All (*.*)|*.*||", as the original's filters.
    CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt = nullptr, const char* lpszFileName = nullptr,
                DWORD dwFlags = 0, const char* lpszFilter = nullptr, CWnd* pParentWnd = nullptr);
    // IDOK or IDCANCEL.
    int DoModal();
    std::string GetPathName() const { return m_strPath; }
    std::string GetFileName() const;
    std::string GetFileExt() const;
    std::string m_strTitle;
    std::string m_strInitialDir;

private:
    BOOL m_bOpen;
    std::string m_strDefExt;
    std::string m_strPath;
    std::string m_strFilter;
    CWnd* m_pParent;
};

// The folder picker: lpszTitle as the window title, lpszInitial selected at
// first (a trailing separator is dropped first). TRUE with the chosen folder.
BOOL BrowseForFolder(CWnd* pOwner, const char* lpszTitle, const char* lpszInitial, std::string& strFolder);
