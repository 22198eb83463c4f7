#pragma once
// The application object and its event loop. A program defines one object of a
// class derived from CWinApp and hands main's arguments to AfxWinMain, which
// starts the UI, runs InitInstance and then the loop (or ExitInstance when
// InitInstance answers FALSE), and answers the exit code.
#include "CmdTarget.h"
#include "GdiTypes.h"
#include "PrintInfo.h"
#include "Wnd.h"

#include <functional>
#include <string>
#include <vector>

// The new, open and print set-up commands; an application that offers them binds
// them in its message map: ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew),
// ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen),
// ON_COMMAND(ID_FILE_PRINT_SETUP, CWinApp::OnFilePrintSetup).
constexpr UINT ID_FILE_NEW = 0xE100;
constexpr UINT ID_FILE_OPEN = 0xE101;
constexpr UINT ID_FILE_PRINT_SETUP = 0xE106;
// "退出": CWinApp's own map binds it to OnAppExit, for every program.
constexpr UINT ID_APP_EXIT = 0xE141;

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)

public:
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    // Runs after the loop ends, and after an InitInstance that answered FALSE; its
    // answer is the program's exit code (by default the code the loop ended with).
    virtual int ExitInstance();
    // The event loop: answers when PostQuitMessage was called (or the main window
    // was destroyed). OnIdle runs whenever the loop runs out of events.
    virtual int Run();
    // Input and posted messages pass here before they reach their window; TRUE
    // keeps them from it. The default offers them to the window and its parents.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // lCount counts the calls since the last event; TRUE asks for another call.
    // The default updates the main window's command states on the first call.
    virtual BOOL OnIdle(LONG lCount);

    CWnd* m_pMainWnd = nullptr;
    CWnd* GetMainWnd() const { return m_pMainWnd; }
    // The application name (GBK), the program file name, and the command line
    // after the program name (words as given, joined by blanks).
    std::string m_strAppName;
    const char* m_pszAppName = "";
    std::string m_strExeName;
    std::string m_strCmdLine;
    const char* m_lpCmdLine = "";
    std::vector<std::string> m_args;  // every word, the program name first
    int m_nExitCode = 0;

    HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) const;
    HICON LoadIcon(UINT nIDResource) const;
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

    // The page set-up every print job starts from (a new CPrintInfo takes a
    // copy); the print set-up command changes it.
    BOOL GetPrinterDeviceDefaults(PRINTSETUP* pSetup) const;
    void SelectPrinter(const PRINTSETUP& setup);
    // Shows the print set-up dialog over that page set-up and keeps what was
    // chosen (paper, orientation, margins) for the next print; Cancel keeps the old.
    afx_msg void OnFilePrintSetup();
    // A new document: from the only template, or from the one chosen in the "新建"
    // type chooser when there are several (see CDocManager::OnFileNew).
    afx_msg void OnFileNew();
    // The file-open dialog over the templates' filters, then the file opened by
    // the template of its extension, or the open window of that file activated
    // (see CDocManager::OnFileOpen).
    afx_msg void OnFileOpen();
    // The exit command: closes the main window, which asks what its close box asks.
    afx_msg void OnAppExit();

protected:
    DECLARE_MESSAGE_MAP()

private:
    int m_nWaitCursor = 0;
    PRINTSETUP m_printSetup;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// Starts the UI for this process (once): the event loop's application object on
// the calling thread, which becomes the UI thread. FALSE when it cannot start.
BOOL AfxWinInit(int argc, char* argv[]);
int AfxWinMain(int argc, char* argv[]);
// Ends the UI of this process: the application object goes, and with it the web
// engine's threads, which would otherwise still run while the program's exit frees
// the libraries' globals under them. AfxWinMain calls it on its way out; a program
// that called AfxWinInit itself calls it before it returns from main.
void AfxWinTerm();

// Modal message boxes with the original's buttons ("确定", "取消", "是(Y)" ...) and
// icons; the caption is the application name when none is given. From another
// thread the box runs on the UI thread and the caller waits for the answer.
int MessageBox(HWND hWnd, LPCTSTR lpText, LPCTSTR lpCaption, UINT uType);
int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);

// When set, every message box is answered by the hook instead of being shown
// (text and caption GBK): for programs run without a user and for tests.
using MessageBoxHook = std::function<int(const std::string& text, const std::string& caption, UINT type)>;
void AfxSetMessageBoxHook(MessageBoxHook hook);
