// A test frame for pictures of the window framework: the main toolbar, a tree bar
// docked left and an alarm bar docked at the bottom, each with tabbed pages, and
// the slide-up notifier. With --capture FILE it saves the frame's client area as a
// BMP once the notifier is up, and quits after the screen had time to be taken.
#include "AlarmPageBar.h"
#include "DC.h"
#include "DockTreePageBar.h"
#include "Edit.h"
#include "FrameWnd.h"
#include "GridCtrl.h"
#include "MainToolBar.h"
#include "Paths.h"
#include "ScreenCapture.h"
#include "TaskbarNotifier.h"
#include "WinApp.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The names serve both as toolbar buttons and as picture file names. An empty entry is a gap:
// WriteButtonPictures skips it and OnCreate passes it on as "-".
const std::vector<std::string> kButtons = {"连接", "断开", "", "放大", "缩小", "移动地图", "", "多车监控", "运营状况",
                                           "超速监控", "轨迹报表", "在线升级"};

// Stand-in button pictures: a coloured disc with a darker ring per button and look.
void WriteButtonPictures(const std::string& folder) {
    // Six colours serve ten named buttons. k advances only for named entries, so the seventh of
    // them takes the first colour again.
    const COLORREF colours[] = {RGB(40, 160, 60), RGB(200, 60, 40), RGB(40, 90, 200), RGB(230, 150, 20),
                                RGB(120, 60, 180), RGB(20, 150, 160)};
    int k = 0;
    for (const std::string& name : kButtons) {
        if (name.empty()) continue;
        const COLORREF c = colours[k++ % 6];
        for (int look = 0; look < 3; ++look) {
            const char* sub = look == 0 ? "normal" : look == 1 ? "hot" : "disable";
            // The folder must end in a slash, since the parts are simply joined. A folder that is
            // already there is no error, so repeating this for each button does no harm.
            std::filesystem::create_directories(paths::ToFsPath(folder + sub));
            CDC mem;
            mem.CreateCompatibleDC(nullptr);
            CBitmap bmp;
            bmp.CreateBitmap(32, 32, 1, 32, nullptr);
            CBitmap* old = mem.SelectObject(&bmp);
            // The corners outside the disc keep the toolbar's own kTransparent colour.
            mem.FillSolidRect(0, 0, 32, 32, CMainToolBar::kTransparent);
            const COLORREF fill = look == 2 ? RGB(160, 160, 160) : look == 1 ? RGB(255, 220, 120) : c;
            CBrush brush(fill);
            // Halving each channel gives the darker ring: a fill of 40,160,60 gets a ring of
            // 20,80,30.
            CPen pen(PS_SOLID, 2, RGB(GetRValue(fill) / 2, GetGValue(fill) / 2, GetBValue(fill) / 2));
            mem.SelectObject(&brush);
            mem.SelectObject(&pen);
            mem.Ellipse(3, 3, 29, 29);
            mem.FillSolidRect(13, 9, 6, 14, RGB(255, 255, 255));
            // The bitmap is taken out of the DC before it is saved, as GDI does not let a bitmap's
            // bits be read reliably while it is selected.
            mem.SelectObject(old);
            CScreenCapture().SaveBitmapToFile(&bmp, (folder + sub + "/" + name + ".bmp").c_str());
        }
    }
}

class CDemoFrame : public CFrameWnd {
public:
    CMainToolBar m_toolBar;
    CDockTreePageBar m_treeBar;
    CAlarmPageBar m_alarmBar;
    CTaskbarNotifier m_notifier;
    // Owns the page windows' objects, while the bars get plain pointers. Declared after the bars,
    // it is destroyed before them.
    std::vector<std::unique_ptr<CWnd>> m_pages;
    std::string m_capture;
    // Must be set before Create, because OnCreate runs inside that call and hands the folder to
    // the toolbar.
    std::string m_pictures;

protected:
    // The page starts as a child of the given parent at a placeholder size of 10 by 10. The frame
    // keeps ownership through m_pages; the returned pointer is for AddPage only.
    CEdit* TextPage(CWnd* parent, const char* text) {
        auto* e = new CEdit;
        e->Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(0, 0, 10, 10), parent, 0xFFFF);
        e->SetWindowText(text);
        m_pages.emplace_back(e);
        return e;
    }
    CGridCtrl* AlarmGrid(CWnd* parent, const std::vector<std::vector<const char*>>& rows) {
        // One fixed row and no fixed columns: rows[0] is the heading, and a table with just that
        // row shows an empty list. A row may hold at most 5 cells, because the filling loop
        // follows the row's length and not the grid's.
        auto* g = new CGridCtrl(static_cast<int>(rows.size()), 5, 1, 0);
        g->Create(CRect(0, 0, 10, 10), parent, 0xFFFF);
        const int widths[5] = {60, 160, 100, 80, 160};
        for (int c = 0; c < 5; ++c) g->SetColumnWidth(c, widths[c]);
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                g->SetItemText(static_cast<int>(r), static_cast<int>(c), rows[r][c]);
        m_pages.emplace_back(g);
        return g;
    }

    int OnCreate(LPCREATESTRUCT lpcs) {
        if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
        EnableDocking(CBRS_ALIGN_ANY);
        // Given before the buttons are made, so the folder is known whenever their pictures are
        // looked up.
        m_toolBar.m_folder = m_pictures;
        m_toolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
        std::vector<std::string> names;
        for (const std::string& n : kButtons) names.push_back(n.empty() ? "-" : n);
        m_toolBar.CreateButtons(names);
        m_toolBar.EnableDocking(CBRS_ALIGN_ANY);
        DockControlBar(&m_toolBar, AFX_IDW_DOCKBAR_TOP);

        const DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;
        m_treeBar.Create("DockTreePageBar", this, CSize(210, 260), TRUE, 1129, style);
        m_alarmBar.Create("TestBar", this, CSize(40, 170), TRUE, 1130, style);
        for (CDockPageBar* b : {static_cast<CDockPageBar*>(&m_treeBar), static_cast<CDockPageBar*>(&m_alarmBar)}) {
            // The flag is added to the current style, so the bits the bar already has are kept.
            b->SetBarStyle(b->GetBarStyle() | CBRS_SIZE_DYNAMIC);
            b->EnableDocking(CBRS_ALIGN_ANY);
        }
        m_treeBar.AddPage(TextPage(this, "车辆列表\r\n  出租一公司\r\n    粤B12345\r\n    粤B23456\r\n  出租二公司\r\n    粤B34567"),
                          "车辆分类");
        m_treeBar.AddPage(TextPage(this, "在线 (2)\r\n离线 (1)"), "状态");
        m_treeBar.AddPage(TextPage(this, "深圳市\r\n  福田区\r\n  南山区"), "地理");
        m_alarmBar.AddPage(AlarmGrid(this, {{"序号", "公司:分公司", "车牌", "速度", "开始时间"},
                                            {"1", "出租一公司:一队", "粤B12345", "92", "2026-12-17 08:12:03"},
                                            {"2", "出租二公司:三队", "粤B34567", "88", "2026-12-17 08:15:47"}}),
                           "超速报警(2)");
        m_alarmBar.AddPage(AlarmGrid(this, {{"序号", "公司:分公司", "车牌", "停车", "开始时间"},
                                            {"1", "出租一公司:二队", "粤B23456", "35分", "2026-12-17 07:40:00"}}),
                           "停车报警");
        m_alarmBar.AddPage(AlarmGrid(this, {{"序号", "公司:分公司", "车牌", "类型", "时间"}}), "非法使用");
        m_alarmBar.AddPage(AlarmGrid(this, {{"序号", "公司:分公司", "车牌", "类型", "时间"}}), "疲劳驾驶");
        DockControlBar(&m_treeBar, AFX_IDW_DOCKBAR_LEFT);
        DockControlBar(&m_alarmBar, AFX_IDW_DOCKBAR_BOTTOM);

        m_notifier.Create(this);
        m_notifier.SetSkin(278, -1, -1, -1);
        m_notifier.SetTextFont("Arial", 90, 0, 4);
        m_notifier.SetTextColor(RGB(0, 0, 0), RGB(0, 0, 200));
        // Read after SetSkin, since the text area is measured from the skin: a skin of 200 by 120
        // would give 10,40 to 190,95.
        const CSize skin = m_notifier.GetSkinSize();
        m_notifier.SetTextRect(CRect(10, 40, skin.cx - 10, skin.cy - 25));
        SetTimer(1, 400);
        return 0;
    }
    // A chain of one-shot timers: the notifier is shown 400 ms after creation, the capture follows
    // 1500 ms later, and the window closes 3000 ms after that. The notifier's stay of 10000 ms
    // outlasts both waits, so it is still up for the BMP and for a picture of the screen.
    void OnTimer(UINT_PTR id) {
        KillTimer(id);
        if (id == 1) {
            m_notifier.Show("消息中心: 有新的版本可以升级，点击这里进行在线升级", 100, 10000, 500);
            SetTimer(2, 1500);
        } else if (id == 2) {
            if (!m_capture.empty()) {
                CBitmap bmp;
                if (!CaptureClient(bmp) || !bmp.SaveBmp(m_capture.c_str())) PostQuitMessage(1);
            }
            // Started with or without a capture file, so the demo closes by itself in both cases.
            SetTimer(3, 3000);
        } else {
            DestroyWindow();
        }
    }
    // The toolbar's commands have a handler, so their buttons show enabled.
    void OnToolCommand(UINT) {}
    DECLARE_MESSAGE_MAP()
};

// The range includes both ends and must cover the toolbar's command ids; a button whose command
// has no handler is greyed by the framework.
BEGIN_MESSAGE_MAP(CDemoFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_TIMER()
    ON_COMMAND_RANGE(1813, 59153, OnToolCommand)
END_MESSAGE_MAP()

class CDemoApp : public CWinApp {
public:
    CDemoApp() : CWinApp("FrameworkDemo") {}
    BOOL InitInstance() override {
        auto* frame = new CDemoFrame;
        // Stops one short of the end, so --capture as the last argument has no value to take and
        // is ignored.
        for (size_t i = 1; i + 1 < m_args.size(); ++i) {
            if (m_args[i] == "--capture") frame->m_capture = m_args[i + 1];
        }
        // The trailing slash is needed by WriteButtonPictures. The folder name is fixed, so a
        // later run writes over the same pictures.
        frame->m_pictures = paths::Join(std::filesystem::temp_directory_path().string(), "orvek-toolbar-demo") + "/";
        // Comes before Create, whose OnCreate already builds the toolbar from these files.
        WriteButtonPictures(frame->m_pictures);
        const RECT r{20, 20, 1044, 788};
        if (!frame->Create(nullptr, "Orvek", WS_OVERLAPPEDWINDOW, r)) return FALSE;
        // As the main window, its destruction by the last timer also ends the message loop.
        m_pMainWnd = frame;
        frame->ShowWindow(SW_SHOW);
        return TRUE;
    }
};

CDemoApp theApp;

}  // namespace

int main(int argc, char* argv[]) { return AfxWinMain(argc, argv); }
