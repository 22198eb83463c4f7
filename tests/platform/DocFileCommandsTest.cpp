// The application's new and open commands: the type chooser when there are
// several templates, the template picked by the file's extension, a file already
// open only activated, and a failed open leaving nothing behind.
#include "DocManager.h"
#include "DocTemplate.h"
#include "Document.h"
#include "ListBox.h"
#include "MDIChildWnd.h"
#include "MDIClientWnd.h"
#include "MDIFrameWnd.h"
#include "TempFolder.h"
#include "UiTestSupport.h"
#include "View.h"
#include "WinApp.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

class CFileCmdDoc : public CDocument {
    DECLARE_DYNCREATE(CFileCmdDoc)

public:
    static int s_live;
    CFileCmdDoc() { ++s_live; }
    ~CFileCmdDoc() override { --s_live; }
};
int CFileCmdDoc::s_live = 0;
IMPLEMENT_DYNCREATE(CFileCmdDoc, CDocument)

// A document whose files never open (a damaged file, a wrong format).
class CFileCmdBadDoc : public CFileCmdDoc {
    DECLARE_DYNCREATE(CFileCmdBadDoc)

public:
    BOOL OnOpenDocument(LPCTSTR) override { return FALSE; }
};
IMPLEMENT_DYNCREATE(CFileCmdBadDoc, CFileCmdDoc)

class CFileCmdView : public CView {
    DECLARE_DYNCREATE(CFileCmdView)
};
IMPLEMENT_DYNCREATE(CFileCmdView, CView)

class CFileCmdChild : public CMDIChildWnd {
    DECLARE_DYNCREATE(CFileCmdChild)
};
IMPLEMENT_DYNCREATE(CFileCmdChild, CMDIChildWnd)

// Answers the "新建" chooser when it shows: notes what it lists, picks an entry
// by its text (none when empty) and presses the button.
class CChooserAnswerer : public CWnd {
public:
    std::string m_strPick;
    UINT m_nButton = IDOK;
    std::vector<std::string> m_listed;
    bool m_bShown = false;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
        if (message == WM_TIMER && wParam == 7) {
            CWnd* dlg = CWnd::FindWindow(nullptr, "新建");
            if (dlg == nullptr) return TRUE;
            KillTimer(7);
            m_bShown = true;
            if (auto* list = dynamic_cast<CListBox*>(dlg->GetDlgItem(100))) {
                for (int i = 0; i < list->GetCount(); ++i) {
                    std::string text;
                    list->GetText(i, text);
                    m_listed.push_back(text);
                    if (text == m_strPick) list->SetCurSel(i);
                }
                if (m_strPick.empty()) list->SetCurSel(-1);
            }
            dlg->SendMessage(WM_COMMAND, MAKEWPARAM(m_nButton, BN_CLICKED), 0);
            return TRUE;
        }
        return CWnd::OnWndMsg(message, wParam, lParam, pResult);
    }
    void Arm() {
        ASSERT_TRUE(CreateEx(0, nullptr, "answerer", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
        SetTimer(7, 20);
    }
};

// A main window destroyed by an earlier test of this program asked the loop to
// quit, and Qt then ends every modal loop at once until a main loop has run and
// ended: one short main loop lets the dialogs run.
void LetModalLoopsRun() {
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

class DocFileCommands : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureUi();
        LetModalLoopsRun();
        m_main = new CMDIFrameWnd;
        ASSERT_TRUE(m_main->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CRect(0, 0, 900, 700)));
        AfxGetApp()->m_pMainWnd = m_main;
        m_main->ShowWindow(SW_SHOW);
        AfxSetMessageBoxHook([this](const std::string& text, const std::string&, UINT) {
            m_boxes.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override {
        AfxSetMessageBoxHook(nullptr);
        AfxGetDocManager()->SetFilePromptHook(nullptr);
        AfxGetDocManager()->CloseAllDocuments(FALSE);
        AfxGetDocManager()->RemoveAll();
        if (m_main->GetSafeHwnd()) m_main->DestroyWindow();
        AfxGetApp()->m_pMainWnd = nullptr;
        PumpFor(20);
        LetModalLoopsRun();  // leaves no quit behind for the tests after these
    }
    CMultiDocTemplate* AddTemplate(const char* docString, const CRuntimeClass* doc = RUNTIME_CLASS(CFileCmdDoc)) {
        auto* t = new CMultiDocTemplate(129, doc, RUNTIME_CLASS(CFileCmdChild), RUNTIME_CLASS(CFileCmdView));
        t->SetDocString(docString);
        AfxGetDocManager()->AddDocTemplate(t);
        return t;
    }
    std::size_t Children() const { return m_main->GetMDIClient()->GetChildren().size(); }
    static CDocTemplate* TemplateOf(CDocument* doc) { return doc ? doc->GetDocTemplate() : nullptr; }
    static CFrameWnd* FrameOf(CDocument* doc) {
        return doc && !doc->GetViews().empty() ? doc->GetViews()[0]->GetParentFrame() : nullptr;
    }

    CMDIFrameWnd* m_main = nullptr;
    std::vector<std::string> m_boxes;
    TempFolder m_tmp;
};

constexpr char kOrv[] = "\nOrv\n车辆文档\n车辆文件 (*.orv)\n.orv\nOrvek.Vehicle\nVehicle";
constexpr char kTrk[] = "\nTrk\n轨迹文档\n轨迹文件 (*.trk)\n*.trk;*.trk2\nOrvek.Track\nTrack";
constexpr char kPlain[] = "\nPlain\n\n\n\n";

TEST_F(DocFileCommands, NewWithOneTemplateAsksNothing) {
    CMultiDocTemplate* t = AddTemplate(kOrv);
    CChooserAnswerer answerer;
    answerer.Arm();
    AfxGetApp()->OnFileNew();
    PumpFor(60);
    EXPECT_FALSE(answerer.m_bShown);
    ASSERT_EQ(Children(), 1u);
    EXPECT_EQ(TemplateOf(m_main->MDIGetActive()->GetActiveDocument()), t);
    answerer.DestroyWindow();
}

TEST_F(DocFileCommands, NewWithSeveralTemplatesMakesTheChosenKind) {
    CMultiDocTemplate* trk = AddTemplate(kTrk);
    AddTemplate(kPlain);  // no file-new name: not offered
    CMultiDocTemplate* orv = AddTemplate(kOrv);
    const struct {
        const char* pick;
        UINT button;
        CDocTemplate* made;
    } cases[] = {
        {"轨迹文档", IDOK, trk},
        {"车辆文档", IDOK, orv},
        {"轨迹文档", IDCANCEL, nullptr},
        {"", IDOK, nullptr},  // OK with nothing selected
    };
    std::size_t expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pick) + (c.button == IDOK ? " OK" : " Cancel"));
        const int live = CFileCmdDoc::s_live;
        CChooserAnswerer answerer;
        answerer.Arm();
        answerer.m_strPick = c.pick;
        answerer.m_nButton = c.button;
        CDocument* doc = AfxGetDocManager()->OnFileNew();
        EXPECT_TRUE(answerer.m_bShown);
        // Sorted by name, whatever the order the templates were added in.
        EXPECT_EQ(answerer.m_listed, (std::vector<std::string>{"车辆文档", "轨迹文档"}));
        EXPECT_EQ(TemplateOf(doc), c.made);
        if (c.made) ++expected;
        EXPECT_EQ(Children(), expected);
        EXPECT_EQ(CFileCmdDoc::s_live, live + (c.made ? 1 : 0));
        answerer.DestroyWindow();
    }
}

TEST_F(DocFileCommands, OpenPicksTheTemplateByExtension) {
    CMultiDocTemplate* plain = AddTemplate(kPlain);
    CMultiDocTemplate* orv = AddTemplate(kOrv);
    CMultiDocTemplate* trk = AddTemplate(kTrk);
    // Names as the file system has them (UTF-8) and as the program writes them (GBK).
    const struct {
        std::string fsName;
        const char* name;
        CDocTemplate* made;
    } cases[] = {
        {"a.orv", "a.orv", orv},
        {"b.trk", "b.trk", trk},
        {"c.TRK2", "c.TRK2", trk},
        {"d.txt", "d.txt", plain},  // no template claims it: the first
        {"noext", "noext", plain},
        {U8(u8"车辆.轨迹.orv"), "车辆.轨迹.orv", orv},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fsName);
        m_tmp.Write(c.fsName, "data");
        CDocument* doc = AfxGetDocManager()->OpenDocumentFile(m_tmp.File(c.name).c_str());
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->GetDocTemplate(), c.made);
        EXPECT_EQ(doc->GetPathName(), m_tmp.File(c.name));
        EXPECT_EQ(m_main->MDIGetActive(), FrameOf(doc));
    }
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(AfxGetDocManager()->GetFileFilter(),
              "车辆文件 (*.orv)|*.orv|轨迹文件 (*.trk)|*.trk;*.trk2|所有文件 (*.*)|*.*||");
}

TEST_F(DocFileCommands, OpeningAnOpenFileAgainActivatesItsWindow) {
    AddTemplate(kTrk);
    m_tmp.Write("one.trk", "1");
    m_tmp.Write("two.trk", "2");
    CDocument* one = AfxGetDocManager()->OpenDocumentFile(m_tmp.File("one.trk").c_str());
    CDocument* two = AfxGetDocManager()->OpenDocumentFile(m_tmp.File("two.trk").c_str());
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(m_main->MDIGetActive(), FrameOf(two));
    // The same file under another spelling of its path.
    std::filesystem::create_directory(m_tmp.File("sub"));
    const std::string again = m_tmp.Path() + "/./sub/../one.trk";
    EXPECT_EQ(AfxGetDocManager()->OpenDocumentFile(again.c_str()), one);
    EXPECT_EQ(Children(), 2u);
    EXPECT_EQ(m_main->MDIGetActive(), FrameOf(one));
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(DocFileCommands, AFailedOpenShowsTheErrorAndLeavesNoWindow) {
    AddTemplate(kOrv, RUNTIME_CLASS(CFileCmdBadDoc));
    m_tmp.Write("bad.orv", "garbage");
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"the document refuses", m_tmp.File("bad.orv")},
        {"no such file", m_tmp.File("missing.orv")},
        {"a folder", m_tmp.Path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        const int live = CFileCmdDoc::s_live;
        EXPECT_EQ(AfxGetDocManager()->OpenDocumentFile(c.path.c_str()), nullptr);
        PumpFor(20);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_NE(m_boxes[0].find(c.path), std::string::npos);
        EXPECT_EQ(Children(), 0u);
        EXPECT_EQ(CFileCmdDoc::s_live, live);
    }
}

// Runs act on the file dialog once it is up; act ends it.
void WhenFileDialogShows(std::function<void(QFileDialog*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

TEST_F(DocFileCommands, TheOpenCommandOffersTheTemplatesFiltersAndOpensTheChosenFile) {
    AddTemplate(kPlain);
    CMultiDocTemplate* trk = AddTemplate(kTrk);
    m_tmp.Write(U8(u8"路线.trk"), "x");
    const std::string chosen = m_tmp.File("路线.trk");  // GBK, as the program sees it
    QStringList filters;
    QStringList shown;
    QString title;
    WhenFileDialogShows([&](QFileDialog* dialog) {
        filters = dialog->nameFilters();
        if (auto* types = dialog->findChild<QComboBox*>("fileTypeCombo")) {
            for (int i = 0; i < types->count(); ++i) shown << types->itemText(i);
        }
        title = dialog->windowTitle();
        dialog->reject();
    });
    AfxGetApp()->OnFileOpen();
    EXPECT_EQ(title, QString::fromUtf8(u8"打开"));
    // The filter names are shown as the program wrote them, patterns not repeated.
    EXPECT_EQ(shown, QStringList({QString::fromUtf8(u8"轨迹文件 (*.trk)"), QString::fromUtf8(u8"所有文件 (*.*)")}));
    ASSERT_EQ(filters.size(), 2);
    EXPECT_TRUE(filters[0].startsWith(QString::fromUtf8(u8"轨迹文件 (*.trk)")) && filters[0].contains("*.trk2"))
        << filters[0].toStdString();
    EXPECT_TRUE(filters[1].startsWith(QString::fromUtf8(u8"所有文件 (*.*)"))) << filters[1].toStdString();
    EXPECT_EQ(Children(), 0u);  // cancelled

    WhenFileDialogShows([&](QFileDialog* dialog) {
        // Typed into the name field, as a user would.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (name == nullptr) {
            ADD_FAILURE() << "the file dialog has no name field";
            dialog->reject();
            return;
        }
        name->setText(QString::fromStdString(m_tmp.Path()) + QString::fromUtf8(u8"/路线.trk"));
        static_cast<QDialog*>(dialog)->accept();  // the file dialog's own accept, which checks the file
    });
    AfxGetApp()->OnFileOpen();
    ASSERT_EQ(Children(), 1u);
    CDocument* doc = m_main->MDIGetActive()->GetActiveDocument();
    EXPECT_EQ(doc->GetDocTemplate(), trk);
    EXPECT_EQ(doc->GetPathName(), chosen);

    // The hook answers for the dialog and sees the same filter.
    std::string seen;
    AfxGetDocManager()->SetFilePromptHook([&](const std::string& filter, std::string& path) {
        seen = filter;
        path = chosen;
        return TRUE;
    });
    AfxGetApp()->OnFileOpen();
    EXPECT_EQ(seen, "轨迹文件 (*.trk)|*.trk;*.trk2|所有文件 (*.*)|*.*||");
    EXPECT_EQ(Children(), 1u);  // already open
}

}  // namespace
