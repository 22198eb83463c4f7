// The application's own commands: new, open and print set-up sent to the main
// window reach the class library's handlers through COrvekApp's map.
#include "DocManager.h"
#include "DocTemplate.h"
#include "Document.h"
#include "MDIChildWnd.h"
#include "MDIClientWnd.h"
#include "MDIFrameWnd.h"
#include "OrvekApp.h"
#include "TempFolder.h"
#include "View.h"
#include "WinApp.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class CCmdTestDoc : public CDocument {
    DECLARE_DYNCREATE(CCmdTestDoc)
};
IMPLEMENT_DYNCREATE(CCmdTestDoc, CDocument)

class CCmdTestView : public CView {
    DECLARE_DYNCREATE(CCmdTestView)
};
IMPLEMENT_DYNCREATE(CCmdTestView, CView)

class CCmdTestChild : public CMDIChildWnd {
    DECLARE_DYNCREATE(CCmdTestChild)
};
IMPLEMENT_DYNCREATE(CCmdTestChild, CMDIChildWnd)

TEST(OrvekAppCommands, NewOpenAndPrintSetUpReachTheClassLibraryHandlers) {
    EnsureUi();
    COrvekApp app;
    ASSERT_EQ(AfxGetApp(), &app);
    auto* main = new CMDIFrameWnd;
    ASSERT_TRUE(main->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600)));
    app.m_pMainWnd = main;
    auto* tmpl = new CMultiDocTemplate(129, RUNTIME_CLASS(CCmdTestDoc), RUNTIME_CLASS(CCmdTestChild),
                                       RUNTIME_CLASS(CCmdTestView));
    tmpl->SetDocString("\nTest\nTest\nTest files (*.tst)\n.tst\n\n");
    AfxGetDocManager()->AddDocTemplate(tmpl);
    auto children = [&] { return main->GetMDIClient()->GetChildren().size(); };

    // 57600: one template, so a new document without asking.
    main->SendMessage(WM_COMMAND, 57600, 0);
    ASSERT_EQ(children(), 1u);
    EXPECT_EQ(main->MDIGetActive()->GetActiveDocument()->GetDocTemplate(), tmpl);

    // 57601: the file the user picks, opened by the template.
    TempFolder dir;
    dir.Write("a.tst", "x");
    std::string offered;
    AfxGetDocManager()->SetFilePromptHook([&](const std::string& filter, std::string& path) {
        offered = filter;
        path = dir.File("a.tst");
        return TRUE;
    });
    main->SendMessage(WM_COMMAND, 57601, 0);
    EXPECT_EQ(offered, "Test files (*.tst)|*.tst|所有文件 (*.*)|*.*||");
    ASSERT_EQ(children(), 2u);
    EXPECT_EQ(main->MDIGetActive()->GetActiveDocument()->GetPathName(), dir.File("a.tst"));
    AfxGetDocManager()->SetFilePromptHook(nullptr);

    // 57606 opens a modal dialog of the desktop, so here it is only looked up:
    // the application answers it, where the plain class library's map does not.
    for (UINT id : {57600u, 57601u, 57606u, 57664u}) {
        AFX_CMDHANDLERINFO info{nullptr};
        EXPECT_TRUE(app.OnCmdMsg(id, CN_COMMAND, nullptr, &info)) << id;
        EXPECT_EQ(info.pTarget, &app) << id;
    }

    // No longer the main window before it goes: a main window that goes asks the
    // application to quit, and with no application loop here to take the quit every
    // later modal loop of the program would end at once.
    app.m_pMainWnd = nullptr;
    AfxGetDocManager()->CloseAllDocuments(FALSE);
    AfxGetDocManager()->RemoveAll();
    main->DestroyWindow();
    PumpFor(20);

    CWinApp plain("plain");
    for (UINT id : {57600u, 57601u, 57606u}) {
        AFX_CMDHANDLERINFO info{nullptr};
        EXPECT_FALSE(plain.OnCmdMsg(id, CN_COMMAND, nullptr, &info)) << id;
    }
}

}  // namespace
