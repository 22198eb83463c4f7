/*
 * Checks the frame, document/view, MDI and docking classes by creating real windows, sending them
 * messages and comparing rectangles, counters and active objects. The small document, view and
 * frame classes at the top carry message maps whose handlers push a word onto the shared g_trace
 * or raise a counter, which shows who took a command. FramesTest makes the main frame and hands it
 * to the application as main window, and on the way out takes that role away before it closes
 * documents, drops templates and destroys the frame. Window work may finish later through the
 * event queue, so many checks pump events before they look. Tests that destroy their main frame
 * themselves must also clear the fixture's pointer to it.
 */
#include "ControlBar.h"
#include "DC.h"
#include "DocManager.h"
#include "GdiObjects.h"
#include "ResourceData.h"
#include "SysColors.h"
#include "DocTemplate.h"
#include "DockBar.h"
#include "Document.h"
#include "FormView.h"
#include "FrameWnd.h"
#include "ItemViewTestSupport.h"
#include "MDIChildWnd.h"
#include "MDIFrameWnd.h"
#include "MiniDockFrameWnd.h"
#include "Paths.h"
#include "RuntimeClassRegistry.h"
#include "UiTestSupport.h"
#include "View.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Words pushed by the command handlers, in the order they ran. Tests clear it just before sending
// a command, so a size of one proves that exactly one handler took it.
std::vector<std::string> g_trace;

// ---------------------------------------------------------------- doc/view classes

class CTestDoc : public CDocument {
    DECLARE_DYNCREATE(CTestDoc)

public:
    // Number of documents alive now: the constructor raises it and the destructor lowers it. Tests
    // compare it with the value read before opening, not with zero.
    static int s_live;
    CTestDoc() { ++s_live; }
    ~CTestDoc() override { --s_live; }
    // Counted per object, because g_trace says "doc" whichever document ran the handler. With two
    // documents open this is what tells them apart.
    int docCommands = 0;

protected:
    // Mapped to both 1002 and 1005. The view maps 1005 as well, so "doc" appears for 1005 only if
    // routing passes the view by.
    void OnDocCommand() { ++docCommands; g_trace.push_back("doc"); }
    DECLARE_MESSAGE_MAP()
};
int CTestDoc::s_live = 0;
IMPLEMENT_DYNCREATE(CTestDoc, CDocument)
BEGIN_MESSAGE_MAP(CTestDoc, CDocument)
    ON_COMMAND(1002, OnDocCommand)
    ON_COMMAND(1005, OnDocCommand)
END_MESSAGE_MAP()

class CTestView : public CView {
    DECLARE_DYNCREATE(CTestView)

public:
    int initialUpdates = 0;
    int updates = 0;
    int activations = 0;
    int deactivations = 0;
    // Starts at -1, so it differs from the hints 7 and 9 that the tests send. A hint that never
    // arrives leaves the earlier value standing.
    LPARAM lastHint = -1;
    // The frame's active view when a press arrived.
    CView* activeAtPress = nullptr;
    void OnInitialUpdate() override { ++initialUpdates; CView::OnInitialUpdate(); }
    // Records the hint and still calls the base, so the view behaves as an ordinary CView while it
    // is being counted.
    void OnUpdate(CView* s, LPARAM hint, CObject* h) override { ++updates; lastHint = hint; CView::OnUpdate(s, hint, h); }
    // The same override is called for gaining and for losing activation, and b alone tells which.
    // One switch between two views should therefore raise activations on one and deactivations on
    // the other.
    void OnActivateView(BOOL b, CView* a, CView* d) override {
        if (b) ++activations;
        else ++deactivations;
        CView::OnActivateView(b, a, d);
    }

protected:
    void OnViewCommand() { g_trace.push_back("view"); }
    // The view also handles 1005: it must win over the document.
    void OnShared() { g_trace.push_back("view1005"); }
    // Asks the application's main window, not the view's own parent, so the result is the active
    // view as the top frame sees it at that moment. It stays null when the main window is no
    // CFrameWnd.
    void NotePress() {
        auto* top = DYNAMIC_DOWNCAST(CFrameWnd, AfxGetMainWnd());
        activeAtPress = top ? top->GetActiveView() : nullptr;
    }
    // Neither press handler calls the base class, and both record before doing anything else. An
    // activation noted here was therefore complete before the view got the press.
    void OnLButtonDown(UINT, CPoint) { NotePress(); }
    void OnRButtonDown(UINT, CPoint) { NotePress(); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTestView, CView)
BEGIN_MESSAGE_MAP(CTestView, CView)
    ON_COMMAND(1001, OnViewCommand)
    ON_COMMAND(1005, OnShared)
    ON_WM_LBUTTONDOWN()
    ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

class COtherView : public CTestView {
    // Adds no behaviour; it differs from CTestView only in its runtime class. Being a kind of
    // CTestView, it matches templates for either view, which makes the order of templates matter.
    DECLARE_DYNCREATE(COtherView)
};
IMPLEMENT_DYNCREATE(COtherView, CTestView)

class CTestChild : public CMDIChildWnd {
    DECLARE_DYNCREATE(CTestChild)

protected:
    // 1003 appears in no other map here, so the command gets this far only when the view and the
    // document have both let it pass.
    void OnChildCommand() { g_trace.push_back("child"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTestChild, CMDIChildWnd)
BEGIN_MESSAGE_MAP(CTestChild, CMDIChildWnd)
    ON_COMMAND(1003, OnChildCommand)
END_MESSAGE_MAP()

class CTestMainFrame : public CMDIFrameWnd {
    DECLARE_DYNCREATE(CTestMainFrame)

protected:
    void OnMainCommand() { g_trace.push_back("main"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTestMainFrame, CMDIFrameWnd)
BEGIN_MESSAGE_MAP(CTestMainFrame, CMDIFrameWnd)
    ON_COMMAND(1004, OnMainCommand)
END_MESSAGE_MAP()

class CSdiFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CSdiFrame)
};
IMPLEMENT_DYNCREATE(CSdiFrame, CFrameWnd)

// A bar of a fixed size, as tool bars and sizing bars report it.
class CTestBar : public CControlBar {
public:
    // The alignment goes into the bar style before AddControlBar hands the bar to the frame. When
    // the window cannot be created it returns FALSE and the frame never hears of the bar.
    BOOL Create(CFrameWnd* frame, UINT id, int cx, int cy, DWORD align, LPCTSTR title = "bar") {
        // Set before the window exists, so a layout started by creating or adding the bar already
        // finds the size.
        m_sizeDefault = CSize(cx, cy);
        const RECT r{0, 0, cx, cy};
        if (!CWnd::Create(nullptr, title, WS_CHILD | WS_VISIBLE, r, frame, id)) return FALSE;
        SetBarStyle(align | CBRS_TOOLTIPS | CBRS_FLYBY);
        frame->AddControlBar(this);
        return TRUE;
    }
    int idleUpdates = 0;
    // Does not update any button; it only counts, which is enough to show that the idle pass
    // reached this bar.
    void OnUpdateCmdUI(CFrameWnd*, BOOL) override { ++idleUpdates; }
};

// The rectangle of w in the client coordinates of ref. GetWindowRect answers in screen
// coordinates, so the conversion makes the expected numbers independent of where the frame stands:
// a 120 by 28 bar in the top left corner gives (0, 0, 120, 28). Both windows must exist.
CRect RectIn(CWnd* w, CWnd* ref) {
    CRect r;
    w->GetWindowRect(&r);
    ref->ScreenToClient(&r);
    return r;
}

// The id fills the low word and the notification code in the high word is zero, as for a menu
// choice; lParam is zero because no control sent it. SendMessage returns after the handlers have
// run, so g_trace can be read at once.
void SendCommand(CWnd* w, UINT id) { w->SendMessage(WM_COMMAND, id, 0); }

class FramesTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureUi();
        g_trace.clear();
        // Templates given class names as text find their classes through this registry.
        // CTestMainFrame is not listed because the tests create it directly with new.
        for (const CRuntimeClass* c : {RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CTestView), RUNTIME_CLASS(COtherView),
                                       RUNTIME_CLASS(CTestChild), RUNTIME_CLASS(CSdiFrame)})
            AfxRegisterRuntimeClass(c);
    }
    void TearDown() override {
        // No longer the main window before it goes: a main window that goes asks the
        // application to quit, and with no application loop here to take the quit it
        // would end every modal loop of the tests after this one.
        if (AfxGetApp()) AfxGetApp()->m_pMainWnd = nullptr;
        // Documents close while the templates that opened them are still registered, then the
        // templates go, then the main frame. The pump at the end lets work posted by the closing
        // run before the next test starts.
        AfxGetDocManager()->CloseAllDocuments(FALSE);
        AfxGetDocManager()->RemoveAll();
        // main is null when a test made no main frame or has destroyed it already; the handle
        // check skips a frame whose window is gone.
        if (main && main->m_hWnd) main->DestroyWindow();
        main = nullptr;
        PumpFor(20);
    }
    CTestMainFrame* MakeMain() {
        main = new CTestMainFrame;
        const RECT r{0, 0, 900, 700};
        // EXPECT and not ASSERT, because googletest's fatal assertions can only be used in
        // functions that return void.
        EXPECT_TRUE(main->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, r));
        // Needed by whatever looks up AfxGetMainWnd, such as NotePress, and so done before the
        // frame is shown or gets children.
        AfxGetApp()->m_pMainWnd = main;
        main->ShowWindow(SW_SHOW);
        return main;
    }
    // The main frame with two documents of a template, each in its child and view.
    void MakeTwoDocuments() {
        MakeMain();
        auto* tmpl = new CMultiDocTemplate(129, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CTestChild), RUNTIME_CLASS(CTestView));
        AfxGetDocManager()->AddDocTemplate(tmpl);
        for (int i = 0; i < 2; ++i) {
            docs[i] = tmpl->OpenDocumentFile(nullptr);
            // A fatal failure leaves only this helper, not the test that called it. Callers
            // therefore wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on with null
            // pointers.
            ASSERT_NE(docs[i], nullptr);
            // The cast holds because the template above names CTestView as its view class. docs[i]
            // and views[i] belong together; the second pair is opened last and so is the active
            // one afterwards.
            views[i] = static_cast<CTestView*>(docs[i]->GetViews()[0]);
        }
    }
    // Set by MakeMain and destroyed in TearDown. A test that destroys the frame itself must set
    // this back to null.
    CTestMainFrame* main = nullptr;
    CDocument* docs[2] = {};
    CTestView* views[2] = {};
};

// ---------------------------------------------------------------- row layout

TEST(DockRowLayout, PlacesRowsAndStretchesAndCuts) {
    // A size of (-1, -1) is not a bar but the mark between rows. It stands at the start and end of
    // a list too, and comes back as an empty rectangle so that indexes of input and result agree.
    const CSize end(-1, -1);
    // length is the room along the row: width for a horizontal side, height for a vertical one.
    // thickness is what the rows together take in the other direction.
    struct Case {
        const char* name;
        std::vector<CSize> sizes;
        BOOL horz;
        int length;
        std::vector<RECT> expect;
        int thickness;
    };
    // Rows stack by their deepest bar: 30 for the first row puts the 24 deep bar at 30 to 54, so
    // the thickness is 54. A stretched bar takes what is left, 100 to 400 of 400. On the vertical
    // side the first bar ends at 260, so the next, 100 high, would reach 360 and is cut at 300;
    // the second row starts at 210, the widest bar before it, and ends at 250.
    const std::vector<Case> cases = {
        {"one row of two", {end, {100, 30}, {50, 20}, end}, TRUE, 500,
         {{0, 0, 0, 0}, {0, 0, 100, 30}, {100, 0, 150, 20}, {0, 0, 0, 0}}, 30},
        {"two rows stack", {end, {100, 30}, end, {80, 24}, end}, TRUE, 500,
         {{0, 0, 0, 0}, {0, 0, 100, 30}, {0, 0, 0, 0}, {0, 30, 80, 54}, {0, 0, 0, 0}}, 54},
        {"stretched bar takes the rest", {end, {100, 30}, {AFX_STRETCH_LENGTH, 20}, end}, TRUE, 400,
         {{0, 0, 0, 0}, {0, 0, 100, 30}, {100, 0, 400, 20}, {0, 0, 0, 0}}, 30},
        {"vertical side", {end, {210, 260}, {200, 100}, end, {40, 50}, end}, FALSE, 300,
         {{0, 0, 0, 0}, {0, 0, 210, 260}, {0, 260, 200, 300}, {0, 0, 0, 0}, {210, 0, 250, 50}, {0, 0, 0, 0}}, 250},
        {"hidden bar takes no room", {end, {0, 0}, {60, 20}, end}, TRUE, 300,
         {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 60, 20}, {0, 0, 0, 0}}, 20},
        {"empty side", {end}, TRUE, 300, {{0, 0, 0, 0}}, 0},
    };
    for (const Case& c : cases) {
        // Starts at -1 so that a thickness that is never written fails in every case, including
        // the empty side where 0 is expected.
        int thick = -1;
        const std::vector<RECT> got = CDockBar::LayoutRows(c.sizes, c.horz, c.length, &thick);
        // Fatal, because the loop below indexes both lists with the same i.
        ASSERT_EQ(got.size(), c.expect.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            // Plain RECT has no comparison operator, so both sides are turned into CRect.
            EXPECT_EQ(CRect(got[i]), CRect(c.expect[i])) << c.name << " bar " << i;
        }
        EXPECT_EQ(thick, c.thickness) << c.name;
    }
}

// ---------------------------------------------------------------- doc/view

TEST_F(FramesTest, TemplateByClassNameMakesFrameDocumentAndView) {
    MakeMain();
    // Here the classes are given as text and looked up in the registry that SetUp filled; most
    // other tests pass the runtime classes directly.
    auto* tmpl = new CMultiDocTemplate(129, "CTestDoc", "CTestChild", "CTestView");
    // Seven fields parted by newlines, in the order of an MFC document string. The second is the
    // document name, and a new untitled document adds a number to it, which gives the "Orvek1"
    // expected below. The empty fields must keep their newlines or the later ones would shift.
    tmpl->SetDocString("\nOrvek\nOrvek\n\n\nOrvek.Document\nOrvek Document");
    AfxGetDocManager()->AddDocTemplate(tmpl);
    const int before = CTestDoc::s_live;
    // A null path asks for a new, untitled document instead of one read from a file.
    CDocument* doc = tmpl->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsKindOf(RUNTIME_CLASS(CTestDoc)));
    EXPECT_EQ(CTestDoc::s_live, before + 1);
    EXPECT_EQ(doc->GetTitle(), "Orvek1");
    ASSERT_EQ(doc->GetViews().size(), 1u);
    auto* view = DYNAMIC_DOWNCAST(CTestView, doc->GetViews()[0]);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->initialUpdates, 1);
    CFrameWnd* frame = view->GetParentFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsKindOf(RUNTIME_CLASS(CTestChild)));
    // The same child is reached three ways: as the active MDI child, through its view, and as the
    // main frame's active frame. Opening a document must leave all of these in agreement.
    EXPECT_EQ(main->MDIGetActive(), frame);
    EXPECT_EQ(main->GetActiveView(), view);
    EXPECT_EQ(main->GetActiveFrame(), frame);
    EXPECT_EQ(frame->GetActiveDocument(), doc);
    EXPECT_EQ(frame->GetWindowText(), "Orvek1");

    // The title change reaches the frame; UpdateAllViews reaches the view.
    doc->SetTitle("粤B12345");
    EXPECT_EQ(frame->GetWindowText(), "粤B12345");
    // Null as the sender leaves no view out, so the hint arrives. In the next call the only view
    // is the sender, and its last hint stays 7.
    doc->UpdateAllViews(nullptr, 7, nullptr);
    EXPECT_EQ(view->lastHint, 7);
    doc->UpdateAllViews(view, 9, nullptr);  // the sender is skipped
    EXPECT_EQ(view->lastHint, 7);

    // The document leaves with its last frame.
    frame->SendMessage(WM_CLOSE);
    PumpFor(20);
    // Back at the starting count, so the document object was really destroyed; the template's list
    // and the active child must be empty as well.
    EXPECT_EQ(CTestDoc::s_live, before);
    EXPECT_EQ(tmpl->GetFirstDocPosition(), nullptr);
    EXPECT_EQ(main->MDIGetActive(), nullptr);
}

// Commands are sent to the main frame, not to the view, so the frame has to find the active view
// itself and then work outwards. Each of 1001 to 1004 has a handler in one class of the chain, so
// together they test each stop.
TEST_F(FramesTest, CommandsRouteViewDocumentChildMainThenStop) {
    MakeMain();
    auto* tmpl = new CMultiDocTemplate(129, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CTestChild), RUNTIME_CLASS(CTestView));
    AfxGetDocManager()->AddDocTemplate(tmpl);
    ASSERT_NE(tmpl->OpenDocumentFile(nullptr), nullptr);
    const struct {
        UINT id;
        const char* who;
    } cases[] = {{1001, "view"}, {1002, "doc"}, {1003, "child"}, {1004, "main"}, {1005, "view1005"}};
    for (const auto& c : cases) {
        g_trace.clear();
        SendCommand(main, c.id);
        // More than one entry would mean that routing went on after a handler had taken the
        // command.
        ASSERT_EQ(g_trace.size(), 1u) << c.id;
        EXPECT_EQ(g_trace[0], c.who) << c.id;
    }
    g_trace.clear();
    // No map has 1999, so it travels the whole route and ends without calling a handler.
    SendCommand(main, 1999);
    EXPECT_TRUE(g_trace.empty());
}

TEST_F(FramesTest, FindDocTemplateByViewKindAndWalkDocuments) {
    MakeMain();
    auto* t1 = new CMultiDocTemplate(129, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CTestChild), RUNTIME_CLASS(COtherView));
    auto* t2 = new CMultiDocTemplate(129, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CTestChild), RUNTIME_CLASS(CTestView));
    CDocManager* dm = AfxGetDocManager();
    dm->AddDocTemplate(t1);
    dm->AddDocTemplate(t2);
    CTestView probe;  // never gets a window
    // t1 is asked first but its view class is COtherView, and a plain CTestView is not a kind of
    // that, so the search goes on to t2.
    EXPECT_EQ(dm->FindDocTemplate(&probe), t2);
    COtherView other;
    EXPECT_EQ(dm->FindDocTemplate(&other), t1);  // the first template whose view class it is a kind of

    ASSERT_NE(t2->OpenDocumentFile(nullptr), nullptr);
    ASSERT_NE(t2->OpenDocumentFile(nullptr), nullptr);
    ASSERT_NE(t1->OpenDocumentFile(nullptr), nullptr);
    // Walks templates, their documents and their views by POSITION. Each GetNext call moves the
    // position forward, and null ends the list. Two documents from t2 and one from t1 make 3.
    int docs = 0;
    POSITION tp = dm->GetFirstDocTemplatePosition();
    while (tp) {
        CDocTemplate* t = dm->GetNextDocTemplate(tp);
        POSITION dp = t->GetFirstDocPosition();
        while (dp) {
            CDocument* d = t->GetNextDoc(dp);
            POSITION vp = d->GetFirstViewPosition();
            EXPECT_NE(d->GetNextView(vp), nullptr);
            // Null after one step proves that the document has a single view.
            EXPECT_EQ(vp, nullptr);
            ++docs;
        }
    }
    EXPECT_EQ(docs, 3);
    EXPECT_EQ(main->GetMDIChildren().size(), 3u);
    // The children must go with their documents; the pump gives their windows time to leave the
    // main frame's list.
    dm->CloseAllDocuments(FALSE);
    PumpFor(20);
    EXPECT_TRUE(main->GetMDIChildren().empty());
}

TEST_F(FramesTest, UnknownClassNameFailsCleanly) {
    MakeMain();
    auto* tmpl = new CMultiDocTemplate(129, "CTestDoc", "CNoSuchFrame", "CTestView");
    AfxGetDocManager()->AddDocTemplate(tmpl);
    // The document class is valid and only the frame class is unknown, so a document may already
    // exist when opening fails. The count shows that none is left behind.
    const int before = CTestDoc::s_live;
    EXPECT_EQ(tmpl->OpenDocumentFile(nullptr), nullptr);
    EXPECT_EQ(CTestDoc::s_live, before);
    EXPECT_EQ(AfxCreateObjectByName("CNoSuchFrame"), nullptr);
}

// No main frame is made here: the template's own frame becomes the application's main window,
// which the first checks confirm.
TEST_F(FramesTest, SingleDocumentTemplateReusesItsFrame) {
    auto* tmpl = new CSingleDocTemplate(128, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CSdiFrame), RUNTIME_CLASS(CTestView));
    AfxGetDocManager()->AddDocTemplate(tmpl);
    CDocument* doc = AfxGetDocManager()->OnFileNew();
    ASSERT_NE(doc, nullptr);
    auto* view = DYNAMIC_DOWNCAST(CTestView, doc->GetViews()[0]);
    ASSERT_NE(view, nullptr);
    CFrameWnd* frame = view->GetParentFrame();
    EXPECT_EQ(AfxGetMainWnd(), frame);
    EXPECT_EQ(frame->GetActiveView(), view);
    g_trace.clear();
    SendCommand(frame, 1002);
    // Comparing the whole vector checks both the handler and that it ran just once.
    EXPECT_EQ(g_trace, std::vector<std::string>{"doc"});
    // A second new document: the same document object, frame and view.
    EXPECT_EQ(AfxGetDocManager()->OnFileNew(), doc);
    EXPECT_EQ(doc->GetViews().size(), 1u);
    EXPECT_EQ(view->GetParentFrame(), frame);
    // The view fills the pane.
    CRect client, pane;
    frame->GetClientRect(&client);
    // This frame has no bars, so the pane must be the entire client area.
    pane = RectIn(view, frame);
    EXPECT_EQ(pane, client);
    main = nullptr;
}

// ---------------------------------------------------------------- MDI

TEST_F(FramesTest, CascadeTileMaximiseAndWindowList) {
    MakeMain();
    PumpFor(20);
    std::vector<CMDIChildWnd*> kids;
    for (int i = 0; i < 3; ++i) {
        auto* c = new CMDIChildWnd;
        const std::string title = "child" + std::to_string(i);
        // Children made directly, with no template or document. The last one created is the active
        // one, and the list keeps the order of creation.
        ASSERT_TRUE(c->Create(nullptr, title.c_str(), WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, main));
        kids.push_back(c);
    }
    PumpFor(20);
    EXPECT_EQ(main->GetMDIChildren(), kids);
    EXPECT_EQ(main->MDIGetActive(), kids[2]);
    CMDIClientWnd* client = main->GetMDIClient();
    CRect area;
    client->GetClientRect(&area);
    // A guard for the layout checks: in a tiny client area the cascade and tile numbers would mean
    // little.
    ASSERT_GT(area.Width(), 300);

    main->MDICascade();
    std::vector<CRect> r(3);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(client->GetChildFrameRect(kids[static_cast<size_t>(i)], &r[static_cast<size_t>(i)]));
    // The step is measured, not assumed. Child i must stand at (i * step, i * step), moved by the
    // same amount across and down, and all three must have the same size.
    const int step = r[1].left - r[0].left;
    EXPECT_GT(step, 0);
    EXPECT_EQ(r[0].TopLeft(), CPoint(0, 0));
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(r[i].left - r[i - 1].left, step);
        EXPECT_EQ(r[i].top - r[i - 1].top, step);
        EXPECT_EQ(r[i].Size(), r[0].Size());
    }

    // Horizontal tiling stacks full-width children. Each top must meet the bottom above it and the
    // last must end at the area's edge, so pixels lost in dividing must be given back: a height of
    // 500 over three children is 166 each with 2 left over.
    main->MDITile(MDITILE_HORIZONTAL);
    for (int i = 0; i < 3; ++i) client->GetChildFrameRect(kids[static_cast<size_t>(i)], &r[static_cast<size_t>(i)]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r[i].left, 0);
        EXPECT_EQ(r[i].Width(), area.Width());
        if (i) {
            EXPECT_EQ(r[i].top, r[i - 1].bottom);
        }
    }
    EXPECT_EQ(r[2].bottom, area.bottom);

    // The same rule turned sideways: full height, edges touching, and no gap at the right.
    main->MDITile(MDITILE_VERTICAL);
    for (int i = 0; i < 3; ++i) client->GetChildFrameRect(kids[static_cast<size_t>(i)], &r[static_cast<size_t>(i)]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r[i].top, 0);
        EXPECT_EQ(r[i].Height(), area.Height());
        if (i) {
            EXPECT_EQ(r[i].left, r[i - 1].right);
        }
    }
    EXPECT_EQ(r[2].right, area.right);

    // Maximised children: the state the tab bar and the window menu read.
    BOOL maximized = TRUE;
    // maximized starts as TRUE, so the FALSE expected next proves that MDIGetActive writes it.
    main->MDIActivate(kids[0]);
    EXPECT_EQ(main->MDIGetActive(&maximized), kids[0]);
    EXPECT_FALSE(maximized);
    main->MDIMaximize(kids[0]);
    PumpFor(10);
    EXPECT_EQ(main->MDIGetActive(&maximized), kids[0]);
    EXPECT_TRUE(maximized);
    main->MDIRestore(kids[0]);
    PumpFor(10);
    main->MDIGetActive(&maximized);
    EXPECT_FALSE(maximized);
    kids[1]->MDIMinimize();
    PumpFor(10);
    EXPECT_TRUE(kids[1]->IsMDIMinimized());

    main->MDIActivate(kids[0]);
    // kids[1] was minimised above and is still the next stop; a minimised child is not passed
    // over.
    main->MDINext();
    EXPECT_EQ(main->MDIGetActive(), kids[1]);
    main->MDIPrev();
    EXPECT_EQ(main->MDIGetActive(), kids[0]);

    // Destroying a child takes it out of the list and activates another.
    kids[0]->DestroyWindow();
    PumpFor(10);
    EXPECT_EQ(main->GetMDIChildren().size(), 2u);
    // Which of the remaining two becomes active is left open; there only has to be one.
    EXPECT_NE(main->MDIGetActive(), nullptr);
    // The frame goes with its children (no longer the main window first: see TearDown).
    AfxGetApp()->m_pMainWnd = nullptr;
    main->DestroyWindow();
    PumpFor(10);
    // TearDown reads main->m_hWnd, so a pointer to the destroyed frame must not stay here.
    main = nullptr;
}

TEST_F(FramesTest, ActivationTellsTheViews) {
    ASSERT_NO_FATAL_FAILURE(MakeTwoDocuments());
    CDocument *d1 = docs[0], *d2 = docs[1];
    CTestView *v1 = views[0], *v2 = views[1];
    // Opening the documents already caused activations, so the checks compare with counts taken
    // here.
    const int a1 = v1->activations;
    const int dv2 = v2->deactivations;
    // The second document is active after opening, so this one call must bring one gain to the
    // first view and one loss to the second.
    main->MDIActivate(v1->GetParentFrame());
    EXPECT_EQ(v1->activations, a1 + 1);
    EXPECT_EQ(v2->deactivations, dv2 + 1);
    EXPECT_EQ(main->GetActiveView(), v1);
    g_trace.clear();
    SendCommand(main, 1002);
    // The command follows the view that is active now: the first document counts it and the second
    // does not.
    EXPECT_EQ(static_cast<CTestDoc*>(d1)->docCommands, 1);
    EXPECT_EQ(static_cast<CTestDoc*>(d2)->docCommands, 0);
}

TEST_F(FramesTest, APressInAViewOfAnInactiveChildActivatesItFirst) {
    ASSERT_NO_FATAL_FAILURE(MakeTwoDocuments());
    CTestView *v1 = views[0], *v2 = views[1];
    PumpFor(20);
    // The two buttons reach the view by separate handlers, so each is tried.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        SCOPED_TRACE(button == Qt::LeftButton ? "left" : "right");
        // The pass before ended with v1 active; without this the press would land in an active
        // child and prove nothing.
        main->MDIActivate(v2->GetParentFrame());
        ASSERT_EQ(main->GetActiveView(), v2);
        v1->activeAtPress = nullptr;
        MouseAt(v1, 20, 20, button);
        // Active already when the view handles the press (a context menu opened there
        // sends its commands through the active view).
        EXPECT_EQ(v1->activeAtPress, v1);
        EXPECT_EQ(main->MDIGetActive(), v1->GetParentFrame());
        // A press in the active child changes nothing.
        MouseAt(v1, 30, 30, button);
        EXPECT_EQ(main->GetActiveView(), v1);
    }
}

// Closing the maximised child leaves the next one maximised, as the children
// were shown; closing a child in its normal size leaves the next one as it was.
TEST_F(FramesTest, TheChildActiveAfterAMaximisedOneClosesIsMaximised) {
    MakeMain();
    // Both passes use the same main frame. The children left at the end of a pass are destroyed so
    // that the next starts with none, maximised or not.
    for (bool maximised : {true, false}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        std::vector<CMDIChildWnd*> kids;
        for (const char* title : {"first", "second", "third"}) {
            auto* c = new CMDIChildWnd;
            ASSERT_TRUE(c->Create(nullptr, title, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, main));
            kids.push_back(c);
        }
        PumpFor(20);
        ASSERT_EQ(main->MDIGetActive(), kids[2]);
        if (maximised) main->MDIMaximize(kids[2]);
        PumpFor(10);
        kids[2]->DestroyWindow();
        PumpFor(20);
        // Starts as the opposite of the expected answer, so a value that is never written fails in
        // both passes.
        BOOL isMaximised = !maximised;
        CMDIChildWnd* next = main->MDIGetActive(&isMaximised);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(isMaximised, maximised ? TRUE : FALSE);
        kids[1]->DestroyWindow();
        kids[0]->DestroyWindow();
        PumpFor(20);
    }
}

// The mouse of X input moves in jumps: the pointer goes from a child's title
// straight onto its maximise box with one move. The box takes the click all the
// same, the first time, as it does when the pointer comes from elsewhere.
TEST_F(FramesTest, MaximiseBoxTakesTheFirstClickAfterAClickOnTheTitle) {
    MakeMain();
    std::vector<CMDIChildWnd*> kids;
    for (const char* title : {"first", "second"}) {
        auto* c = new CMDIChildWnd;
        ASSERT_TRUE(c->Create(nullptr, title, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, main));
        kids.push_back(c);
    }
    main->MDICascade();
    PumpFor(20);
    // Delivers the event straight to the widget and returns when it has been handled, so no extra
    // moves come in between and the event can live on the stack.
    auto send = [](QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    // One move, then press and release at the same point, which is the jump described above. The
    // release carries no held buttons, as Qt leaves the released button out of that set.
    auto click = [&](QWidget* w, QPoint at) {
        send(w, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        send(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        send(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        PumpFor(10);
    };
    for (bool titleFirst : {false, true}) {
        SCOPED_TRACE(titleFirst ? "after a click on the title" : "straight onto the box");
        // Puts the other child in front, so the click on kids[0] meets an inactive child at the
        // start of each pass.
        main->MDIActivate(kids[1]);
        // The title bar belongs to the QMdiSubWindow that wraps the child's widget, so the clicks
        // have to go there.
        auto* sub = qobject_cast<QMdiSubWindow*>(WidgetOf(kids[0])->parentWidget());
        ASSERT_NE(sub, nullptr);
        ASSERT_FALSE(sub->isMaximized());
        // Describes the title bar to the style and asks where the maximise button is, so the test
        // does not depend on the look of one style. The rectangle starts at (0, 0), so the answer
        // is in the sub-window's own coordinates.
        QStyleOptionTitleBar opt;
        opt.initFrom(sub);
        opt.subControls = QStyle::SC_All;
        opt.titleBarFlags = sub->windowFlags();
        opt.titleBarState = sub->windowState();
        opt.rect = QRect(0, 0, sub->width(), sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, sub));
        const QRect box = sub->style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarMaxButton, sub);
        // An invalid rectangle would have a meaningless centre, and the click would hit something
        // else.
        ASSERT_TRUE(box.isValid());
        if (titleFirst) {
            // A third of the way along and half way down: a title bar 300 wide and 24 high is
            // clicked at (100, 12). This click must not maximise the child by itself.
            click(sub, QPoint(sub->width() / 3, opt.rect.height() / 2));
            ASSERT_FALSE(sub->isMaximized());
        }
        click(sub, box.center());
        EXPECT_TRUE(sub->isMaximized());
        // Back to normal size, which the next pass requires before it starts.
        main->MDIRestore(kids[0]);
        PumpFor(10);
    }
}

TEST_F(FramesTest, ChildrenShowTheMainWindowsIconOrTheirOwn) {
    MakeMain();
    QTemporaryDir dir;
    // Makes an icon by way of a PNG file named after the colour's number, so the two files do not
    // collide. The temporary folder removes them when the test ends.
    auto iconOf = [&](Qt::GlobalColor colour) {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(colour);
        const QString file = dir.filePath(QString::number(colour) + ".png");
        image.save(file);
        return LoadIconFromFile(file.toLocal8Bit().constData());
    };
    // The images are one solid colour, so the middle pixel of a 16 by 16 picture is enough to tell
    // which icon is shown.
    auto shown = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage().pixelColor(8, 8); };
    // A window shows a copy of the icon it is given; the icons stay the test's own.
    const HICON red = iconOf(Qt::red), blue = iconOf(Qt::blue);
    // The child below is created without an icon of its own and must take this one; setting its
    // own must then win.
    main->SetIcon(red, FALSE);
    auto* child = new CMDIChildWnd;
    ASSERT_TRUE(child->Create(nullptr, "child", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, main));
    auto* sub = qobject_cast<QMdiSubWindow*>(WidgetOf(child)->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(shown(sub->windowIcon()), QColor(Qt::red));
    child->SetIcon(blue, FALSE);
    EXPECT_EQ(shown(sub->windowIcon()), QColor(Qt::blue));
    child->DestroyWindow();
    main->SetIcon(nullptr, FALSE);
    DestroyIcon(red);
    DestroyIcon(blue);
}

// Windows that show a resource's icon (a child frame's own, a view's mark) share
// one icon of it: opening and closing them again and again makes no new icon, and
// a caller that frees its icon leaves the others theirs.
TEST_F(FramesTest, WindowsShowingAResourcesIconShareIt) {
    // A resource of the program folder's res folder, this test's alone, and one the
    // process has not loaded yet in each run: the icons of an earlier run stay shared.
    static UINT run = 0;
    // run grows with each run inside one process, giving 60917, then 60918, so a repeated run
    // cannot find icons that an earlier one loaded.
    const UINT id = 60917 + run++;
    const std::string res = paths::Join(paths::ProgramFolder(), "res");
    ASSERT_TRUE(paths::CreateFolders(res));
    const std::string file = paths::Join(res, std::to_string(id) + ".png");
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(QString::fromStdString(file)));
    // Taken before the first load of this id. After five rounds the count may be higher by three
    // in total, not by three for each round.
    const long before = GetLiveIconCount();
    for (int i = 0; i < 5; ++i) {
        auto* frame = new CFrameWnd;
        ASSERT_TRUE(frame->LoadFrame(id, WS_OVERLAPPEDWINDOW));
        EXPECT_NE(frame->GetIcon(TRUE), nullptr);
        const HICON mark = LoadIconResource(id);
        ASSERT_NE(mark, nullptr);
        DestroyIcon(mark);
        // The same handle again after DestroyIcon, so freeing one caller's icon did not remove the
        // shared one.
        EXPECT_EQ(LoadIconResource(id), mark);
        EXPECT_EQ(GetIconSize(mark), CSize(32, 32));
        frame->DestroyWindow();
    }
    // One icon for each size asked: the frame's two and the mark's own size.
    EXPECT_EQ(GetLiveIconCount() - before, 3);
    // The picture lies in the program's own res folder, not in a temporary one, so it has to be
    // removed by hand.
    std::remove(file.c_str());
}

// ---------------------------------------------------------------- docking

TEST_F(FramesTest, BarsDockOnEachSideInRowsAndFloat) {
    auto* frame = new CFrameWnd;
    // The frame is made with new and no delete follows; with this flag it frees itself when its
    // window is destroyed at the end.
    frame->m_bAutoDelete = TRUE;
    const RECT fr{0, 0, 800, 600};
    ASSERT_TRUE(frame->Create(nullptr, "Dock", WS_OVERLAPPEDWINDOW, fr));
    frame->ShowWindow(SW_SHOW);
    frame->EnableDocking(CBRS_ALIGN_ANY);
    // Enabling docking has created one dock bar for each side, found by its control id.
    for (UINT id : {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT, AFX_IDW_DOCKBAR_BOTTOM}) {
        ASSERT_NE(frame->GetDockBar(id), nullptr);
        EXPECT_EQ(static_cast<UINT>(frame->GetDockBar(id)->GetDlgCtrlID()), id);
    }
    EXPECT_EQ(AFX_IDW_DOCKBAR_TOP, 59419u);
    EXPECT_EQ(AFX_IDW_DOCKBAR_FLOAT, 59423u);

    // These bars are local objects, so their windows are destroyed explicitly at the end, before
    // the frame's.
    CTestBar top1, top2, top3, left, right, bottom;
    ASSERT_TRUE(top1.Create(frame, 200, 120, 28, CBRS_TOP));
    ASSERT_TRUE(top2.Create(frame, 201, 90, 28, CBRS_TOP));
    ASSERT_TRUE(top3.Create(frame, 202, 150, 24, CBRS_TOP));
    ASSERT_TRUE(left.Create(frame, 1129, 210, 260, CBRS_LEFT, "DockTreePageBar"));
    ASSERT_TRUE(right.Create(frame, 1424, 400, 400, CBRS_RIGHT, "VideoBar"));
    ASSERT_TRUE(bottom.Create(frame, 1130, 40, 110, CBRS_BOTTOM, "TestBar"));
    // Docking has to be allowed on both sides: on the frame, done above, and on each bar.
    for (CTestBar* b : {&top1, &top2, &top3, &left, &right, &bottom}) b->EnableDocking(CBRS_ALIGN_ANY);
    frame->DockControlBar(&top1, AFX_IDW_DOCKBAR_TOP);
    frame->DockControlBar(&top3, AFX_IDW_DOCKBAR_TOP);  // a second row
    // Into the first row, to the right of top1.
    CRect at = RectIn(&top1, frame);
    // RectIn answers in client coordinates while DockControlBar takes a screen rectangle. top1 is
    // 120 wide, so the target begins at 125; the bar still ends up flush at 120, because the
    // rectangle chooses the row and the order and not the exact place.
    frame->ClientToScreen(&at);
    at.OffsetRect(at.Width() + 5, 0);
    frame->DockControlBar(&top2, AFX_IDW_DOCKBAR_TOP, &at);
    frame->DockControlBar(&left, AFX_IDW_DOCKBAR_LEFT);
    frame->DockControlBar(&right, AFX_IDW_DOCKBAR_RIGHT);
    frame->DockControlBar(&bottom, AFX_IDW_DOCKBAR_BOTTOM);

    CDockBar* topBar = frame->GetDockBar(AFX_IDW_DOCKBAR_TOP);
    // Null entries part the rows and stand at both ends, the same pattern as the (-1, -1) marks
    // given to LayoutRows.
    const std::vector<CControlBar*> expectTop = {nullptr, &top1, &top2, nullptr, &top3, nullptr};
    EXPECT_EQ(topBar->m_arrBars, expectTop);
    EXPECT_TRUE(top1.IsHorzDocked());
    EXPECT_TRUE(left.IsVertDocked());
    EXPECT_EQ(left.m_nLastDockID, AFX_IDW_DOCKBAR_LEFT);

    CRect client;
    frame->GetClientRect(&client);
    // The top rows are 28 and 24 deep, so the side bars begin at 52: the left one, 260 high, ends
    // at 312 and the right one, 400 high, at 452. The bottom bar keeps its 40 by 110 and sits on
    // the lower edge.
    EXPECT_EQ(RectIn(&top1, frame), CRect(0, 0, 120, 28));
    EXPECT_EQ(RectIn(&top2, frame), CRect(120, 0, 210, 28));
    EXPECT_EQ(RectIn(&top3, frame), CRect(0, 28, 150, 52));
    EXPECT_EQ(RectIn(&bottom, frame), CRect(0, client.bottom - 110, 40, client.bottom));
    EXPECT_EQ(RectIn(&left, frame), CRect(0, 52, 210, 312));
    EXPECT_EQ(RectIn(&right, frame), CRect(client.right - 400, 52, client.right, 452));
    CRect pane;
    frame->GetPaneRect(&pane);
    // The pane is what the four sides leave: 210 off the left, 52 off the top, 400 off the right
    // and 110 off the bottom.
    EXPECT_EQ(pane, CRect(210, 52, client.right - 400, client.bottom - 110));

    // Hiding a bar gives its room back.
    frame->ShowControlBar(&right, FALSE, FALSE);
    // The last FALSE above asks for no delay, so the new layout can be read without pumping.
    frame->GetPaneRect(&pane);
    EXPECT_EQ(pane.right, client.right);
    frame->ShowControlBar(&right, TRUE, FALSE);

    // Floating: a mini frame with the floating dock bar; the left side closes up.
    frame->FloatControlBar(&left, CPoint(100, 100));
    ASSERT_TRUE(left.IsFloating());
    EXPECT_EQ(static_cast<UINT>(left.m_pDockBar->GetDlgCtrlID()), AFX_IDW_DOCKBAR_FLOAT);
    CWnd* mini = left.m_pDockBar->GetParent();
    ASSERT_NE(mini, nullptr);
    EXPECT_TRUE(mini->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd)));
    EXPECT_EQ(mini->GetWindowText(), "DockTreePageBar");
    CRect miniClient;
    mini->GetClientRect(&miniClient);
    // The mini frame is sized so that its client area, not its outer edge, matches the bar.
    EXPECT_EQ(miniClient.Size(), CSize(210, 260));
    frame->GetPaneRect(&pane);
    EXPECT_EQ(pane.left, 0);
    // The left dock bar itself stays in the frame with nothing in it, ready for another bar.
    EXPECT_EQ(frame->GetDockBar(AFX_IDW_DOCKBAR_LEFT)->GetDockedCount(), 0);

    // Dragged back onto another side: the mini frame goes.
    const HWND miniHwnd = mini->m_hWnd;
    frame->DockControlBar(&left, AFX_IDW_DOCKBAR_RIGHT);
    PumpFor(10);
    EXPECT_FALSE(::IsWindow(miniHwnd));
    EXPECT_TRUE(left.IsVertDocked());
    EXPECT_EQ(left.m_pDockBar, frame->GetDockBar(AFX_IDW_DOCKBAR_RIGHT));

    // Which side a drag over the frame would dock on.
    CPoint p(client.CenterPoint().x, client.top + 2);
    // The point is 2 pixels below the client's top edge, and DockBarAtPoint takes screen
    // coordinates. With only the left side allowed the same point gives 0, as does the middle of
    // the pane, which is near no side.
    frame->ClientToScreen(&p);
    EXPECT_EQ(frame->DockBarAtPoint(p, CBRS_ALIGN_ANY), AFX_IDW_DOCKBAR_TOP);
    EXPECT_EQ(frame->DockBarAtPoint(p, CBRS_ALIGN_LEFT), 0u);
    frame->GetPaneRect(&pane);
    CPoint mid = pane.CenterPoint();
    frame->ClientToScreen(&mid);
    EXPECT_EQ(frame->DockBarAtPoint(mid, CBRS_ALIGN_ANY), 0u);

    // The idle pass reaches docked bars.
    const int before = top1.idleUpdates;
    // The idle pass starts from the main window, so the frame takes that role for this step only.
    // It is given up before the frame is destroyed, for the reason explained in TearDown.
    AfxGetApp()->m_pMainWnd = frame;
    AfxGetApp()->OnIdle(0);
    EXPECT_GT(top1.idleUpdates, before);
    AfxGetApp()->m_pMainWnd = nullptr;

    for (CTestBar* b : {&top1, &top2, &top3, &left, &right, &bottom}) b->DestroyWindow();
    frame->DestroyWindow();
}

TEST_F(FramesTest, FullScreenHidesBarsAndRestores) {
    CFrameWnd frame;
    // The frame is a local object and must not delete itself when its window goes.
    frame.m_bAutoDelete = FALSE;
    const RECT fr{10, 10, 610, 410};
    ASSERT_TRUE(frame.Create(nullptr, "Full", WS_OVERLAPPEDWINDOW, fr));
    frame.ShowWindow(SW_SHOW);
    frame.EnableDocking(CBRS_ALIGN_ANY);
    CTestBar status, hidden;
    ASSERT_TRUE(status.Create(&frame, AFX_IDW_STATUS_BAR, 100, 20, CBRS_BOTTOM));
    ASSERT_TRUE(hidden.Create(&frame, 300, 50, 50, CBRS_LEFT));
    hidden.EnableDocking(CBRS_ALIGN_ANY);
    frame.DockControlBar(&hidden, AFX_IDW_DOCKBAR_LEFT);
    frame.ShowControlBar(&hidden, FALSE, FALSE);
    frame.RecalcLayout();
    CRect client;
    frame.GetClientRect(&client);
    // Created 100 wide and never docked, the status bar is laid out by the frame itself: the full
    // client width, at its own height of 20.
    EXPECT_EQ(RectIn(&status, &frame), CRect(0, client.bottom - 20, client.right, client.bottom));

    WINDOWPLACEMENT before;
    ASSERT_TRUE(frame.GetWindowPlacement(&before));
    CRect normal;
    // The place on screen, kept apart from the placement, to check that leaving full screen
    // restores the position as well as the size.
    frame.GetWindowRect(&normal);
    // Full screen: the window covers the whole screen, and the client the window
    // (no caption, no borders).
    const CRect screen(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    ASSERT_GT(screen.Width(), 0);
    frame.SetFullScreen(TRUE);
    EXPECT_TRUE(frame.IsFullScreen());
    EXPECT_FALSE(status.IsVisible());
    CRect full;
    // The window system may apply the new geometry later, so this pumps until it matches or gives
    // up. The message then shows the last rectangle seen.
    EXPECT_TRUE(PumpUntil([&] {
        frame.GetWindowRect(&full);
        return full == screen;
    })) << full.left << "," << full.top << " " << full.Width() << "x" << full.Height();
    frame.GetClientRect(&client);
    EXPECT_EQ(client.Size(), screen.Size());
    frame.SetFullScreen(FALSE);
    EXPECT_TRUE(status.IsVisible());
    EXPECT_FALSE(hidden.IsVisible());  // it was hidden before and stays so
    WINDOWPLACEMENT after;
    ASSERT_TRUE(frame.GetWindowPlacement(&after));
    EXPECT_EQ(CRect(after.rcNormalPosition).Size(), CRect(before.rcNormalPosition).Size());
    // Back where it was, at its size.
    CRect restored;
    EXPECT_TRUE(PumpUntil([&] {
        frame.GetWindowRect(&restored);
        return restored == normal;
    })) << restored.left << "," << restored.top << " " << restored.Width() << "x" << restored.Height();

    // Copied from a placement that was read back, so only the fields under test differ: 50 to 450
    // by 60 to 360 is 400 by 300.
    WINDOWPLACEMENT wp = before;
    wp.rcNormalPosition = RECT{50, 60, 450, 360};
    wp.showCmd = SW_SHOWNORMAL;
    ASSERT_TRUE(frame.SetWindowPlacement(&wp));
    ASSERT_TRUE(frame.GetWindowPlacement(&after));
    EXPECT_EQ(CRect(after.rcNormalPosition).Size(), CSize(400, 300));
    // A rectangle with no area is refused.
    wp.rcNormalPosition = RECT{0, 0, 0, 0};
    EXPECT_FALSE(frame.SetWindowPlacement(&wp));
    status.DestroyWindow();
    hidden.DestroyWindow();
    frame.DestroyWindow();
}

class CBigView : public CScrollView {
    // Adds nothing to CScrollView; it supplies a runtime class from which CreateView can make the
    // view.
    DECLARE_DYNCREATE(CBigView)
};
IMPLEMENT_DYNCREATE(CBigView, CScrollView)

class CTestForm : public CFormView {
    DECLARE_DYNCREATE(CTestForm)

public:
    // The number is the template id that BuildTestTemplate answers to.
    CTestForm() : CFormView(418) {}
};
IMPLEMENT_DYNCREATE(CTestForm, CFormView)

// Stands for the template's control: destroyed with the form, it deletes itself.
class CTemplateControl : public CWnd {
protected:
    // The last call in a window's life, so the object can free itself here. It must therefore be
    // made with new and not deleted by anyone else.
    void PostNcDestroy() override { delete this; }
};

// Takes the place of a dialog template: puts one child control on the form and reports the form's
// size, which becomes its scroll range. FALSE, for any other id or when the control cannot be
// created, means that there is no template.
BOOL BuildTestTemplate(CWnd* pForm, UINT nID, SIZE* pSize) {
    if (nID != 418) return FALSE;
    auto* edit = new CTemplateControl;
    const RECT r{10, 10, 110, 30};
    if (!edit->Create(nullptr, "1440", WS_CHILD | WS_VISIBLE, r, pForm, 1440)) return FALSE;
    *pSize = SIZE{600, 900};
    return TRUE;
}

TEST_F(FramesTest, ScrollViewScrollsWithinItsTotalAndFormBuildsItsTemplate) {
    CFrameWnd frame;
    frame.m_bAutoDelete = FALSE;
    const RECT fr{0, 0, 400, 300};
    ASSERT_TRUE(frame.Create(nullptr, "Scroll", WS_OVERLAPPEDWINDOW, fr));
    CCreateContext ctx;
    ctx.m_pNewViewClass = RUNTIME_CLASS(CBigView);
    auto* view = static_cast<CBigView*>(frame.CreateView(&ctx));
    ASSERT_NE(view, nullptr);
    frame.ShowWindow(SW_SHOW);
    view->SetScrollSizes(MM_TEXT, SIZE{2000, 1500}, SIZE{200, 100}, SIZE{10, 10});
    CRect client;
    // Measured after the scroll sizes are set, since scroll bars take room from the client area.
    view->GetClientRect(&client);
    view->SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 100));
    // SB_LINEDOWN and SB_LINERIGHT have the same value, so on the horizontal bar this moves to the
    // right.
    view->SendMessage(WM_HSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(view->GetScrollPosition(), CPoint(10, 100));
    view->SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
    // The furthest position still fills the window: with a client height of 260 it would be 1500 -
    // 260 = 1240.
    EXPECT_EQ(view->GetScrollPosition().y, 1500 - client.Height());
    view->SendMessage(WM_VSCROLL, SB_TOP, 0);
    view->SendMessage(WM_VSCROLL, SB_LINEUP, 0);
    // A line up from the top stays at 0 and does not go negative.
    EXPECT_EQ(view->GetScrollPosition().y, 0);
    view->DestroyWindow();

    // A template that does not exist fails the view; a builder of the program's own
    // replaces the dialog's.
    ctx.m_pNewViewClass = RUNTIME_CLASS(CTestForm);
    EXPECT_EQ(frame.CreateView(&ctx, AFX_IDW_PANE_FIRST + 1), nullptr);
    CFormView::SetTemplateBuilder(&BuildTestTemplate);
    auto* form = static_cast<CFormView*>(frame.CreateView(&ctx, AFX_IDW_PANE_FIRST + 2));
    // The builder is shared by the whole class, so it is cleared before the checks. A fatal
    // failure below then cannot leave it in place for later tests.
    CFormView::SetTemplateBuilder(nullptr);
    ASSERT_NE(form, nullptr);
    EXPECT_NE(form->GetDlgItem(1440), nullptr);
    EXPECT_EQ(form->GetTotalSize(), CSize(600, 900));
    frame.DestroyWindow();
}

// A form from a dialog template made through a document template, with a
// control class registered by the program and data exchange at the initial update.
const char8_t kFormTemplate[] = u8R"rc(
7950 DIALOG 0, 0, 200, 100
STYLE 0x50000000
FONT 9, "宋体"
BEGIN
    CONTROL "名称", 1001, "Static", 0x50000000, 7, 7, 40, 10
    CONTROL "", 1002, "Edit", 0x50810080, 50, 5, 100, 14
    CONTROL "自定", 1003, "TestCustomCtrl", 0x50000000, 7, 30, 60, 20
END
)rc";

class CPlateForm : public CFormView {
    DECLARE_DYNCREATE(CPlateForm)

public:
    CPlateForm() : CFormView(7950) {}
    std::string m_strPlate = "京A12345";
    // One line serves both directions: the exchange object decides whether the member fills the
    // edit or the edit fills the member.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, 1002, m_strPlate); }
};
IMPLEMENT_DYNCREATE(CPlateForm, CFormView)

int g_customMade = 0;
// Makes the control for one template item. The rectangle is used as it comes, already in pixels,
// and the caller receives ownership. Null means failure, and only controls that were really
// created are counted.
std::unique_ptr<CWnd> MakeCustom(const DialogItemTemplate& item, const RECT& rc, CWnd* parent) {
    auto w = std::make_unique<CWnd>();
    if (!w->Create(nullptr, item.strText.c_str(), item.dwStyle, rc, parent, item.nID)) return nullptr;
    ++g_customMade;
    return w;
}

TEST_F(FramesTest, FormViewFromDialogTemplateThroughDocTemplate) {
    g_customMade = 0;
    // The cast is needed because a u8 literal is made of char8_t in C++20; the bytes are plain
    // UTF-8.
    ASSERT_TRUE(CResourceData::Get().LoadText(reinterpret_cast<const char*>(kFormTemplate), "FormTest"));
    // Registered in lower case while the template writes "TestCustomCtrl", so the control is made
    // only if class names match regardless of case.
    AfxRegisterDialogControlClass("testcustomctrl", &MakeCustom);
    auto* tmpl = new CSingleDocTemplate(7950, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CSdiFrame),
                                        RUNTIME_CLASS(CPlateForm));
    AfxGetDocManager()->AddDocTemplate(tmpl);
    CDocument* doc = tmpl->OpenDocumentFile(nullptr);
    // Registering null takes the maker out again. It is done before the fatal checks, so a failure
    // cannot leave it behind for other tests.
    AfxRegisterDialogControlClass("TestCustomCtrl", nullptr);
    ASSERT_NE(doc, nullptr);
    POSITION pos = doc->GetFirstViewPosition();
    auto* form = dynamic_cast<CPlateForm*>(doc->GetNextView(pos));
    ASSERT_NE(form, nullptr);

    CFont font;
    // The size is in tenths of a point, so 90 is the 9 point font the template names. The units
    // must come from the same font or the mapped rectangles would differ.
    font.CreatePointFont(90, "宋体");
    const CSize units = GetDialogBaseUnits(&font);
    // The template gives position and size while these are edges: 7, 7, 40, 10 becomes 7, 7, 47,
    // 17. Mapping multiplies by the base units and divides by 4 across and 8 down, so units of 8
    // by 16 would turn 47 into 94 and 17 into 34.
    for (auto [id, r] : {std::pair<int, RECT>{1001, {7, 7, 47, 17}}, {1002, {50, 5, 150, 19}}, {1003, {7, 30, 67, 50}}}) {
        CWnd* c = form->GetDlgItem(id);
        ASSERT_NE(c, nullptr) << id;
        ::MapDialogRect(units, &r);
        EXPECT_EQ(RectIn(c, form), CRect(r)) << id;
    }
    EXPECT_EQ(g_customMade, 1);
    RECT all{0, 0, 200, 100};
    ::MapDialogRect(units, &all);
    // The scroll range is the template's own 200 by 100, mapped to pixels like the controls.
    EXPECT_EQ(form->GetTotalSize(), CSize(all.right, all.bottom));
    // The initial update filled the edit from the member.
    EXPECT_EQ(form->GetDlgItem(1002)->GetWindowText(), "京A12345");
    // The other direction: the text typed into the edit must arrive in the member when UpdateData
    // is called with TRUE.
    form->GetDlgItem(1002)->SetWindowText("沪B2");
    EXPECT_TRUE(form->UpdateData(TRUE));
    EXPECT_EQ(form->m_strPlate, "沪B2");
}

}  // namespace
