#include "MainToolBar.h"

#include "CmdUI.h"
#include "DC.h"
#include "FrameWnd.h"
#include "Log.h"
#include "Paths.h"
#include "SysColors.h"

IMPLEMENT_DYNAMIC(CMainToolBar, CControlBar)

BEGIN_MESSAGE_MAP(CMainToolBar, CControlBar)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeaveMsg)
END_MESSAGE_MAP()

namespace {
struct NameId {
    const char* name;
    UINT id;
};
// Names as the interface file writes them, and the frame's commands.
const NameId kButtonTable[] = {
    {"切换用户", 33008}, {"配服务器", 32988}, {"连接", 32997},       {"断开", 32989},
    {"多车监控", 33005}, {"在线地图", 1813},  {"放大", 33000},       {"缩小", 32992},
    {"移动地图", 32983}, {"显示标志", 32984}, {"我的标志", 33016},   {"速度图例", 33014},
    {"运营状况", 33023}, {"监控状态", 33082}, {"位置列表", 33015},   {"超速监控", 33053},
    {"偏离监控", 33054}, {"未授权车辆", 33084}, {"查询车辆", 33006}, {"发送信息", 32995},
    {"服务中心", 33028}, {"事务管理", 32998}, {"Velnor平台", 33071}, {"区域规划", 33041},
    {"轨迹报表", 33047}, {"本地录像库", 33075}, {"启动外部程序1", 59151}, {"启动外部程序2", 59152},
    {"启动外部程序3", 59153},
};

// Draws a command's state for the bar's button, as a tool bar's update does.
class CToolCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn) override {
        CCmdUI::Enable(bOn);
        m_bEnabled = bOn;
    }
};
}  // namespace

CMainToolBar::CMainToolBar() = default;
CMainToolBar::~CMainToolBar() = default;

UINT CMainToolBar::CommandIdForName(const std::string& name) {
    for (const NameId& e : kButtonTable) {
        if (name == e.name) return e.id;
    }
    return 0;
}

BOOL CMainToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    m_dwStyle = dwStyle & CBRS_ALL;
    LPCTSTR cls = AfxRegisterWndClass(0, LoadStandardCursor(IDC_ARROW), GetSysColorBrush(COLOR_BTNFACE));
    if (!CWnd::Create(cls, "", (dwStyle & ~CBRS_ALL) | WS_CHILD, CRect(0, 0, 0, 0), pParentWnd, nID)) {
        CLog::LogString(0, "CMainToolBar::Create window creation failed");
        return FALSE;
    }
    if (m_folder.empty()) m_folder = paths::Join(paths::ProgramFolder(), "toolbar") + "/";
    return TRUE;
}

BOOL CMainToolBar::CreateButtons(const std::vector<std::string>& names) {
    if (m_folder.empty()) m_folder = paths::Join(paths::ProgramFolder(), "toolbar") + "/";
    m_buttons.clear();
    m_buttonIds.clear();
    for (const std::string& name : names) {
        ToolButton b;
        b.commandId = CommandIdForName(name);
        b.normalPath = m_folder + "normal/" + name + ".bmp";
        b.hotPath = m_folder + "hot/" + name + ".bmp";
        b.disabledPath = m_folder + "disable/" + name + ".bmp";
        auto load = [](const std::string& path) {
            auto bmp = std::make_unique<CBitmap>();
            if (!paths::FileExists(path) || !bmp->LoadFromFile(path.c_str())) bmp.reset();
            return bmp;
        };
        b.normalBitmap = load(b.normalPath);
        b.hotBitmap = load(b.hotPath);
        b.disabledBitmap = load(b.disabledPath);
        m_buttonIds.push_back(b.commandId);
        m_buttons.push_back(std::move(b));
    }
    for (CImageList* list : {&m_normalImages, &m_hotImages, &m_disabledImages}) {
        list->DeleteImageList();
        list->Create(kImageSize, kImageSize, ILC_COLOR24 | ILC_MASK, 1, 1);
    }
    // Pictures go in only for buttons, never for separators: the pictures of a name
    // missing from the table would otherwise shift every later button's images.
    m_images.assign(m_buttons.size(), -1);
    int image = 0;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        ToolButton& b = m_buttons[i];
        if (b.commandId == 0) continue;
        if (b.normalBitmap) m_normalImages.Add(b.normalBitmap.get(), kTransparent);
        if (b.hotBitmap) m_hotImages.Add(b.hotBitmap.get(), kTransparent);
        if (b.disabledBitmap) m_disabledImages.Add(b.disabledBitmap.get(), kTransparent);
        m_images[i] = image++;
    }
    m_enabled.assign(m_buttons.size(), TRUE);
    m_hot = m_pressed = -1;
    if (m_hWnd) Invalidate();
    return TRUE;
}

UINT CMainToolBar::GetItemID(int i) const {
    return i >= 0 && i < GetButtonCount() ? m_buttonIds[static_cast<size_t>(i)] : 0;
}

int CMainToolBar::GetButtonImage(int i) const {
    return i >= 0 && i < GetButtonCount() ? m_images[static_cast<size_t>(i)] : -1;
}

BOOL CMainToolBar::IsButtonEnabled(int i) const {
    return i >= 0 && i < GetButtonCount() ? m_enabled[static_cast<size_t>(i)] : FALSE;
}

CRect CMainToolBar::GetItemRect(int i) const {
    int x = 2;
    for (int k = 0; k < GetButtonCount(); ++k) {
        const int w = m_buttonIds[static_cast<size_t>(k)] == 0 ? kSeparatorWidth : kButtonWidth;
        if (k == i) return CRect(x, 2, x + w, 2 + kButtonHeight);
        x += w;
    }
    return CRect();
}

int CMainToolBar::HitTestButton(CPoint point) const {
    for (int i = 0; i < GetButtonCount(); ++i) {
        if (m_buttonIds[static_cast<size_t>(i)] != 0 && GetItemRect(i).PtInRect(point)) return i;
    }
    return -1;
}

CSize CMainToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    int length = 4;
    for (UINT id : m_buttonIds) length += id == 0 ? kSeparatorWidth : kButtonWidth;
    if (bHorz) return CSize(bStretch ? AFX_STRETCH_LENGTH : length, kButtonHeight + 4);
    return CSize(kButtonWidth + 4, bStretch ? AFX_STRETCH_LENGTH : length);
}

CSize CMainToolBar::CalcDynamicLayout(int, DWORD dwMode) {
    return CalcFixedLayout((dwMode & LM_STRETCH) != 0, (dwMode & (LM_HORZ | LM_HORZDOCK)) != 0);
}

void CMainToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    BOOL changed = FALSE;
    for (int i = 0; i < GetButtonCount(); ++i) {
        const UINT id = m_buttonIds[static_cast<size_t>(i)];
        if (id == 0) continue;
        CToolCmdUI ui;
        ui.m_nID = id;
        ui.m_nIndex = static_cast<UINT>(i);
        ui.m_pOther = this;
        ui.DoUpdate(pTarget, bDisableIfNoHndler);
        if (ui.m_bEnabled != m_enabled[static_cast<size_t>(i)]) {
            m_enabled[static_cast<size_t>(i)] = ui.m_bEnabled;
            changed = TRUE;
        }
    }
    if (changed) Invalidate(FALSE);
}

BOOL CMainToolBar::OnEraseBkgnd(CDC*) { return TRUE; }

void CMainToolBar::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, GetSysColor(COLOR_BTNFACE));
    const COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW);
    for (int i = 0; i < GetButtonCount(); ++i) {
        const CRect r = GetItemRect(i);
        if (m_buttonIds[static_cast<size_t>(i)] == 0) {
            const int x = r.left + r.Width() / 2 - 1;
            dc.FillSolidRect(x, r.top + 2, 1, r.Height() - 4, sh);
            dc.FillSolidRect(x + 1, r.top + 2, 1, r.Height() - 4, hi);
            continue;
        }
        const BOOL enabled = m_enabled[static_cast<size_t>(i)];
        if (enabled && i == m_pressed) dc.Draw3dRect(&r, sh, hi);
        else if (enabled && i == m_hot) dc.Draw3dRect(&r, hi, sh);
        const int img = m_images[static_cast<size_t>(i)];
        CImageList& list = !enabled && m_disabledImages.GetImageCount() > img ? m_disabledImages
                           : enabled && i == m_hot && m_hotImages.GetImageCount() > img ? m_hotImages
                                                                                       : m_normalImages;
        const int off = (enabled && i == m_pressed) ? 1 : 0;
        if (img >= 0 && img < list.GetImageCount())
            list.Draw(&dc, img, CPoint(r.left + (kButtonWidth - kImageSize) / 2 + off, r.top + 3 + off), ILD_TRANSPARENT);
    }
}

void CMainToolBar::OnMouseMove(UINT nFlags, CPoint point) {
    if (!m_tracking) {
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        m_tracking = TrackMouseEvent(&tme);
    }
    const int hot = HitTestButton(point);
    if (hot != m_hot) {
        m_hot = hot;
        Invalidate(FALSE);
    }
    CWnd::OnMouseMove(nFlags, point);
}

LRESULT CMainToolBar::OnMouseLeaveMsg(WPARAM, LPARAM) {
    m_tracking = FALSE;
    m_hot = -1;
    Invalidate(FALSE);
    return 0;
}

void CMainToolBar::OnLButtonDown(UINT, CPoint point) {
    const int i = HitTestButton(point);
    if (i >= 0 && m_enabled[static_cast<size_t>(i)]) {
        m_pressed = i;
        SetCapture();
        Invalidate(FALSE);
    }
}

void CMainToolBar::OnLButtonUp(UINT, CPoint point) {
    const int pressed = m_pressed;
    m_pressed = -1;
    if (GetCapture() == this) ReleaseCapture();
    Invalidate(FALSE);
    if (pressed < 0 || HitTestButton(point) != pressed) return;
    CWnd* target = GetDockingFrame();
    if (target == nullptr) target = GetOwner();
    if (target) target->PostMessage(WM_COMMAND, MAKEWPARAM(m_buttonIds[static_cast<size_t>(pressed)], 0), 0);
}
