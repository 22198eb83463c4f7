/*
 * Implements a docking tool bar that lays out, paints and tracks its own buttons. A resource or an
 * array of ids fills m_buttons, and Layout turns that vector into rectangles which sizing,
 * hit-testing, tips and painting work out anew each time, so no stored positions can go stale.
 * Mouse messages enter through DefWindowProc, move the hot and pressed indexes, and end as a
 * WM_COMMAND to the docking frame or the owner. Update handlers work the other way, setting style
 * bits on the buttons through a CCmdUI.
 */
#include "ToolBar.h"

#include "CmdUI.h"
#include "DC.h"
#include "FrameWnd.h"
#include "GbkText.h"
#include "GdiObjects.h"
#include "ImageList.h"
#include "Log.h"
#include "Paths.h"
#include "ResourceData.h"
#include "SysColors.h"
#include "ToolTipCtrl.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

namespace {

// Pictures of tool-bar resources use light grey where the bar shows through.
constexpr COLORREF kResourceMask = RGB(192, 192, 192);

// The class is registered on the first call, and the static keeps its name for later bars.
LPCTSTR BarClass() {
    static LPCTSTR cls = AfxRegisterWndClass(0, LoadStandardCursor(IDC_ARROW), GetSysColorBrush(COLOR_BTNFACE), nullptr);
    return cls;
}

// Applies the update handlers' answers to one button.
class CToolCmdUI : public CCmdUI {
public:
    CToolBar* bar = nullptr;
    void Enable(BOOL bOn) override {
        CCmdUI::Enable(bOn);
        // m_nIndex is the button's position in the bar, which OnUpdateCmdUI sets before each
        // DoUpdate.
        UINT style = bar->GetButtonStyle(static_cast<int>(m_nIndex));
        const UINT next = bOn ? (style & ~TBBS_DISABLED) : (style | TBBS_DISABLED);
        // A disabled button cannot stay pressed.
        if (next != style) bar->SetButtonStyle(static_cast<int>(m_nIndex), bOn ? next : (next & ~TBBS_PRESSED));
    }
    void SetCheck(int nCheck) override {
        CCmdUI::SetCheck(nCheck);
        const UINT style = bar->GetButtonStyle(static_cast<int>(m_nIndex));
        // Both bits are cleared first so that they exclude each other: 1 sets checked, 2 sets
        // indeterminate, and another value leaves both off.
        UINT next = style & ~(TBBS_CHECKED | TBBS_INDETERMINATE);
        if (nCheck == 1) next |= TBBS_CHECKED;
        else if (nCheck == 2) next |= TBBS_INDETERMINATE;
        if (next != style) bar->SetButtonStyle(static_cast<int>(m_nIndex), next);
    }
    void SetText(LPCTSTR) override {}  // tool buttons keep their pictures
};

bool ReadFile(const std::string& path, std::vector<BYTE>& out) {
    std::ifstream in(paths::ToFsPath(path), std::ios::binary);
    if (!in) return false;
    // An empty file still counts as read; Parse then refuses it for having fewer than 8 bytes.
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

CToolBar::CToolBar() = default;

// Deletes the tip window and the image list the bar made itself. Lists given through SetImageList,
// SetHotImageList or SetDisabledImageList are not deleted here, which is why m_pOwnImages is kept
// apart from m_pNormal.
CToolBar::~CToolBar() {
    delete m_pToolTip;
    m_pToolTip = nullptr;
    delete m_pOwnImages;
    m_pOwnImages = nullptr;
}

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    return CreateEx(pParentWnd, 0, dwStyle, RECT{0, 0, 0, 0}, nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, RECT, UINT nID) {
    m_dwCtrlStyle = dwCtrlStyle;
    // The bar styles (CBRS_*) are kept by the bar; the window keeps the rest.
    const DWORD barStyle = dwStyle & CBRS_ALL;
    const DWORD wndStyle = (dwStyle & ~CBRS_ALL) | WS_CHILD | WS_CLIPSIBLINGS;
    SetBarStyle(barStyle);
    // The bar style has to be set before this, because the layout leaves room for a gripper
    // according to it. The caller's rectangle is ignored; the buttons decide the first size.
    const CSize size = LayoutSize(true);
    if (!CWnd::Create(BarClass(), "", wndStyle, RECT{0, 0, size.cx, size.cy}, pParentWnd, nID)) {
        CLog::LogString(0, "CToolBar::CreateEx the bar window was not made");
        return FALSE;
    }
    if (CFrameWnd* frame = GetDockingFrame()) frame->AddControlBar(this);
    if (barStyle & CBRS_TOOLTIPS) {
        m_pToolTip = new CToolTipCtrl;
        // A bar without tips is still usable, so a failure here does not fail the creation.
        // m_pToolTip goes back to null, and the code that uses it tests for that.
        if (!m_pToolTip->Create(this)) {
            delete m_pToolTip;
            m_pToolTip = nullptr;
        }
    }
    return TRUE;
}

// ---------------------------------------------------------------- resources

BOOL CToolBarData::Parse(const void* pData, std::size_t nSize) {
    // Reads the i-th 16-bit word, low byte first. Going by bytes means pData needs no alignment.
    auto word = [&](std::size_t i) -> int {
        const auto* b = static_cast<const BYTE*>(pData) + 2 * i;
        return b[0] | (b[1] << 8);
    };
    // The four header words take 8 bytes: a leading 1, the image width, the image height and the
    // number of entries.
    if (pData == nullptr || nSize < 8 || word(0) != 1) {
        CLog::LogString(0, "CToolBarData::Parse not a tool-bar resource");
        return FALSE;
    }
    const int cx = word(1), cy = word(2), count = word(3);
    // The ids follow the header at two bytes each, so 3 entries need 8 + 2 * 3 = 14 bytes. Longer
    // data is accepted and the rest is not read.
    if (cx <= 0 || cy <= 0 || nSize < 8 + 2 * static_cast<std::size_t>(count)) {
        CLog::LogString(0, "CToolBarData::Parse the resource is cut short");
        return FALSE;
    }
    // Nothing in the object changes until the checks have passed, so a refused resource leaves the
    // earlier contents in place.
    sizeImage = CSize(cx, cy);
    ids.clear();
    for (int i = 0; i < count; ++i) ids.push_back(static_cast<UINT>(word(4 + static_cast<std::size_t>(i))));
    return TRUE;
}

BOOL CToolBarData::Load(UINT nIDResource) {
    std::vector<BYTE> data;
    // Resource 128, for example, is read from "128.toolbar" in the "res" folder beneath the
    // program folder.
    const std::string file = paths::Join(paths::Join(paths::ProgramFolder(), "res"), StrFormat("%u.toolbar", nIDResource));
    if (!ReadFile(file, data)) {
        CLog::LogFormat(0, "CToolBarData::Load no tool-bar resource %u", nIDResource);
        return FALSE;
    }
    return Parse(data.data(), data.size());
}

BOOL CToolBar::LoadToolBar(UINT nIDResource) {
    CToolBarData data;
    if (!data.Load(nIDResource)) return FALSE;
    CBitmap bmp;
    // The bitmap goes by the same resource number as the button list.
    if (!bmp.LoadBitmap(nIDResource)) return FALSE;
    return Apply(data, &bmp) ? TRUE : FALSE;
}

BOOL CToolBar::LoadToolBar(const void* pData, std::size_t nSize, CBitmap* pBitmap) {
    CToolBarData data;
    if (!data.Parse(pData, nSize)) return FALSE;
    return Apply(data, pBitmap) ? TRUE : FALSE;
}

// Builds the new image list completely before touching the bar, so unreadable images leave the old
// pictures, sizes and buttons as they were. The caller keeps pBitmap; a null one counts as a
// failure.
bool CToolBar::Apply(const CToolBarData& data, CBitmap* pBitmap) {
    const int cx = data.sizeImage.cx, cy = data.sizeImage.cy;
    // The count includes separators, so as the list's starting size it is at least the number of
    // pictures the buttons will refer to.
    const int count = static_cast<int>(data.ids.size());
    auto* images = new CImageList;
    if (pBitmap == nullptr || !images->Create(cx, cy, ILC_COLOR24 | ILC_MASK, count, 4) ||
        images->Add(pBitmap, kResourceMask) < 0) {
        CLog::LogString(0, "CToolBar::LoadToolBar the images could not be read");
        delete images;
        return false;
    }
    // m_pNormal may be pointing at the list deleted here, so it has to be set again together with
    // m_pOwnImages.
    delete m_pOwnImages;
    m_pOwnImages = images;
    m_pNormal = images;
    // The buttons keep the original's margins around their images.
    SetSizes(SIZE{cx + 7, cy + 7}, SIZE{cx, cy});
    // With 16 by 15 images the button size is now 23 by 22.
    return SetButtons(data.ids.data(), count) != FALSE;
}

// Swaps the pictures only. The bitmap is cut up by the present m_sizeImage, so that size has to
// suit it before the call; the buttons and their image numbers stay. A failure keeps the old list.
BOOL CToolBar::LoadBitmap(UINT nIDResource) {
    CBitmap bmp;
    if (!bmp.LoadBitmap(nIDResource)) return FALSE;
    auto* images = new CImageList;
    if (!images->Create(m_sizeImage.cx, m_sizeImage.cy, ILC_COLOR24 | ILC_MASK, 8, 4) ||
        images->Add(&bmp, kResourceMask) < 0) {
        delete images;
        return FALSE;
    }
    delete m_pOwnImages;
    m_pOwnImages = images;
    m_pNormal = images;
    Invalidate();
    return TRUE;
}

// ---------------------------------------------------------------- buttons

BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount) {
    if (nIDCount < 0) return FALSE;
    m_buttons.clear();
    // Image numbers run over the real buttons only: for button, separator, button the two buttons
    // get images 0 and 1. With a null array each entry becomes a separator, which SetButtonInfo
    // can fill in later.
    int image = 0;
    for (int i = 0; i < nIDCount; ++i) {
        Button b;
        if (lpIDArray == nullptr || lpIDArray[i] == ID_SEPARATOR) {
            b.style = TBBS_SEPARATOR;
        } else {
            b.id = lpIDArray[i];
            b.image = image++;
        }
        m_buttons.push_back(b);
    }
    // Both indexes refer to the old vector and mean nothing for the new one.
    m_nHot = m_nPressed = -1;
    if (m_hWnd) {
        Invalidate();
        if (CFrameWnd* frame = GetDockingFrame()) frame->DelayRecalcLayout();
    }
    return TRUE;
}

// Before the window exists the sizes are just stored, and CreateEx picks them up through
// LayoutSize.
void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage) {
    m_sizeButton = sizeButton;
    m_sizeImage = sizeImage;
    if (m_hWnd) {
        Invalidate();
        if (CFrameWnd* frame = GetDockingFrame()) frame->DelayRecalcLayout();
    }
}

void CToolBar::SetHeight(int cyHeight) {
    // cyHeight is the height of the whole bar, so the border that LayoutSize adds on both sides is
    // taken off again. A height smaller than the two borders gives 0.
    m_sizeButton.cy = std::max(0, cyHeight - 2 * kBorder);
    if (m_hWnd) Invalidate();
}

BOOL CToolBar::SetButtonSize(CSize size) {
    SetSizes(size, m_sizeImage);
    return TRUE;
}

BOOL CToolBar::SetBitmapSize(CSize size) {
    SetSizes(m_sizeButton, size);
    return TRUE;
}

// A separator is passed over even when its id matches. With duplicate ids the first button wins,
// and -1 means there is none.
int CToolBar::CommandToIndex(UINT nIDFind) const {
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i].id == nIDFind && !(m_buttons[i].style & TBBS_SEPARATOR)) return static_cast<int>(i);
    }
    return -1;
}

UINT CToolBar::GetItemID(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetCount()) return 0;
    return m_buttons[static_cast<std::size_t>(nIndex)].id;
}

// Works out the whole layout to answer for one button. A bad index gives an empty rectangle, as
// does a hidden button.
void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const {
    if (lpRect == nullptr) return;
    *lpRect = RECT{0, 0, 0, 0};
    if (nIndex < 0 || nIndex >= GetCount()) return;
    *lpRect = Layout(IsHorzLayout())[static_cast<std::size_t>(nIndex)];
}

UINT CToolBar::GetButtonStyle(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetCount()) return 0;
    return m_buttons[static_cast<std::size_t>(nIndex)].style;
}

void CToolBar::SetButtonStyle(int nIndex, UINT nStyle) {
    if (nIndex < 0 || nIndex >= GetCount()) return;
    Button& b = m_buttons[static_cast<std::size_t>(nIndex)];
    // Update handlers tend to set the same state again and again; leaving here spares the repaint.
    if (b.style == nStyle) return;
    // The low 16 bits of a TBBS style hold the kind of button. A change there, such as becoming a
    // separator, can move the buttons after it, so the whole bar is repainted and the frame lays
    // out again.
    const bool shape = (b.style & 0xFFFF) != (nStyle & 0xFFFF);
    b.style = nStyle;
    if (!m_hWnd) return;
    CRect r;
    GetItemRect(nIndex, &r);
    InvalidateRect(&r);
    if (shape) {
        Invalidate();
        if (CFrameWnd* frame = GetDockingFrame()) frame->DelayRecalcLayout();
    }
}

void CToolBar::GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const {
    if (nIndex < 0 || nIndex >= GetCount()) {
        nID = 0, nStyle = 0, iImage = -1;
        return;
    }
    const Button& b = m_buttons[static_cast<std::size_t>(nIndex)];
    nID = b.id, nStyle = b.style, iImage = b.image;
}

// Stores the three values as given. Image numbers of the other buttons are not adjusted, even when
// a button turns into a separator.
void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage) {
    if (nIndex < 0 || nIndex >= GetCount()) return;
    Button& b = m_buttons[static_cast<std::size_t>(nIndex)];
    b.id = nID;
    b.style = nStyle;
    // A separator's "image" is its width, as the original kept it.
    b.image = iImage;
    if (m_hWnd) {
        Invalidate();
        if (CFrameWnd* frame = GetDockingFrame()) frame->DelayRecalcLayout();
    }
}

BOOL CToolBar::SetButtonText(int nIndex, LPCTSTR lpszText) {
    if (nIndex < 0 || nIndex >= GetCount()) return FALSE;
    m_buttons[static_cast<std::size_t>(nIndex)].text = lpszText ? lpszText : "";
    if (m_hWnd) Invalidate();
    return TRUE;
}

std::string CToolBar::GetButtonText(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetCount()) return std::string();
    return m_buttons[static_cast<std::size_t>(nIndex)].text;
}

// Returns the list that was in the slot. If it is one the bar loaded itself, m_pOwnImages still
// holds it and the bar will delete it, so the caller must not.
CImageList* CToolBar::TakeImages(CImageList*& slot, CImageList* pImageList) {
    CImageList* old = slot;
    slot = pImageList;
    if (m_hWnd) Invalidate();
    return old;
}
CImageList* CToolBar::SetImageList(CImageList* p) { return TakeImages(m_pNormal, p); }
CImageList* CToolBar::SetHotImageList(CImageList* p) { return TakeImages(m_pHot, p); }
CImageList* CToolBar::SetDisabledImageList(CImageList* p) { return TakeImages(m_pDisabled, p); }

DWORD CToolBar::SetExtendedStyle(DWORD dwExStyle) {
    const DWORD old = m_dwExStyle;
    m_dwExStyle = dwExStyle;
    if (m_hWnd) Invalidate();
    return old;
}

// Changes the state until an update handler's Enable says otherwise on the next OnUpdateCmdUI.
// FALSE means no button has this id, not that the state was unchanged.
BOOL CToolBar::EnableButton(UINT nID, BOOL bEnable) {
    const int i = CommandToIndex(nID);
    if (i < 0) return FALSE;
    const UINT s = GetButtonStyle(i);
    SetButtonStyle(i, bEnable ? (s & ~TBBS_DISABLED) : (s | TBBS_DISABLED));
    return TRUE;
}

BOOL CToolBar::CheckButton(UINT nID, BOOL bCheck) {
    const int i = CommandToIndex(nID);
    if (i < 0) return FALSE;
    const UINT s = GetButtonStyle(i);
    // Only the checked bit is touched: TBBS_INDETERMINATE stays as it was, unlike in an update
    // handler's SetCheck, and other buttons of a group keep their marks.
    SetButtonStyle(i, bCheck ? (s | TBBS_CHECKED) : (s & ~TBBS_CHECKED));
    return TRUE;
}

BOOL CToolBar::IsButtonEnabled(UINT nID) const {
    // An unknown id answers FALSE, so FALSE alone does not prove that a disabled button exists.
    const int i = CommandToIndex(nID);
    return i >= 0 && !(GetButtonStyle(i) & TBBS_DISABLED);
}

BOOL CToolBar::IsButtonChecked(UINT nID) const {
    const int i = CommandToIndex(nID);
    return i >= 0 && (GetButtonStyle(i) & TBBS_CHECKED);
}

// ---------------------------------------------------------------- layout

bool CToolBar::IsHorzLayout() const {
    // Where the bar is now comes before what its style says, and floating is tested first.
    if (IsFloating()) return true;
    if (IsVertDocked()) return false;
    if (IsHorzDocked()) return true;
    // A bar that is neither floating nor docked is vertical only if its style has a
    // CBRS_ORIENT_VERT bit and no CBRS_ORIENT_HORZ bit.
    return !(m_dwStyle & CBRS_ORIENT_VERT) || (m_dwStyle & CBRS_ORIENT_HORZ);
}

// Returns one rectangle per entry of m_buttons at the same index, and callers index both together.
// With 23-pixel buttons and an 8-pixel separator between them, the left edges in a horizontal bar
// lie 0, 23 and 31 pixels after the start.
std::vector<RECT> CToolBar::Layout(bool horz) const {
    std::vector<RECT> out;
    out.reserve(m_buttons.size());
    const bool gripper = (m_dwStyle & CBRS_GRIPPER) && !IsFloating();
    int x = kBorder + (horz && gripper ? kGripper : 0);
    int y = kBorder + (!horz && gripper ? kGripper : 0);
    for (const Button& b : m_buttons) {
        if (b.style & TBBS_HIDDEN) {
            // A hidden button still adds an empty rectangle, otherwise the later indexes would
            // shift; x and y do not move on.
            out.push_back(RECT{x, y, x, y});
            continue;
        }
        const bool sep = (b.style & TBBS_SEPARATOR) != 0;
        // A separator with a positive image number is that many pixels long; others get
        // kSeparator.
        const int sepSize = sep && b.image > 0 ? b.image : kSeparator;
        if (horz) {
            const int w = sep ? sepSize : m_sizeButton.cx;
            out.push_back(RECT{x, y, x + w, y + m_sizeButton.cy});
            x += w;
        } else {
            const int h = sep ? sepSize : m_sizeButton.cy;
            out.push_back(RECT{x, y, x + m_sizeButton.cx, y + h});
            y += h;
        }
    }
    return out;
}

CSize CToolBar::LayoutSize(bool horz) const {
    const std::vector<RECT> rects = Layout(horz);
    const bool gripper = (m_dwStyle & CBRS_GRIPPER) && !IsFloating();
    // Starting from the border and gripper gives a bar without buttons a size too. Two 23-pixel
    // buttons without a gripper come to 46 plus the border at both ends.
    int along = kBorder + (gripper ? kGripper : 0);
    for (const RECT& r : rects) along = std::max<int>(along, horz ? r.right : r.bottom);
    along += kBorder;
    const int across = (horz ? m_sizeButton.cy : m_sizeButton.cx) + 2 * kBorder;
    return horz ? CSize(along, across) : CSize(across, along);
}

CSize CToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    CSize size = LayoutSize(bHorz != FALSE);
    // AFX_STRETCH_LENGTH stands in for the real length and lets the bar run along the whole side
    // of the frame.
    if (bStretch) {
        if (bHorz) size.cx = AFX_STRETCH_LENGTH;
        else size.cy = AFX_STRETCH_LENGTH;
    }
    return size;
}

CSize CToolBar::CalcDynamicLayout(int nLength, DWORD dwMode) {
    // Docked: one row along the side; floating: one row, its length as wide as
    // the buttons need.
    if (dwMode & LM_VERTDOCK) return CalcFixedLayout((dwMode & LM_STRETCH) != 0, FALSE);
    if (dwMode & LM_HORZDOCK) return CalcFixedLayout((dwMode & LM_STRETCH) != 0, TRUE);
    (void)nLength;
    // The result is vertical only when LM_LENGTHY is set with neither LM_HORZ nor LM_MRUWIDTH.
    return LayoutSize((dwMode & LM_HORZ) != 0 || (dwMode & LM_MRUWIDTH) != 0 || !(dwMode & LM_LENGTHY));
}

// The gripper, the borders and the separators can start a drag. A disabled button cannot, because
// ButtonAt finds it like an enabled one.
BOOL CToolBar::CanStartDrag(CPoint ptClient) { return ButtonAt(ptClient) < 0; }

int CToolBar::ButtonAt(POINT pt) const {
    const std::vector<RECT> rects = Layout(IsHorzLayout());
    for (std::size_t i = 0; i < rects.size(); ++i) {
        if (m_buttons[i].style & (TBBS_SEPARATOR | TBBS_HIDDEN)) continue;
        if (CRect(rects[i]).PtInRect(pt)) return static_cast<int>(i);
    }
    return -1;
}

// ---------------------------------------------------------------- update and commands

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    CToolCmdUI state;
    state.bar = this;
    state.m_pOther = this;
    for (int i = 0; i < GetCount(); ++i) {
        const Button& b = m_buttons[static_cast<std::size_t>(i)];
        // Hidden buttons are updated like the others, so their state is current when they are
        // shown. Do not use b after DoUpdate: a handler that refills the bar would leave it
        // dangling.
        if (b.style & TBBS_SEPARATOR) continue;
        state.m_nID = b.id;
        state.m_nIndex = static_cast<UINT>(i);
        state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}

CWnd* CToolBar::CommandTarget() const {
    // The docking frame comes first; a bar without one, for instance in a dialog, sends to its
    // owner.
    if (CFrameWnd* frame = GetDockingFrame()) return frame;
    return GetOwner();
}

void CToolBar::ShowFlyBy(UINT nID) {
    // m_nFlyBy remembers the last command announced, so moving about within one button sends
    // nothing. Id 0 brings back the idle message.
    if (!(m_dwStyle & CBRS_FLYBY) || nID == m_nFlyBy) return;
    m_nFlyBy = nID;
    if (CWnd* target = CommandTarget())
        target->SendMessage(WM_SETMESSAGESTRING, nID != 0 ? nID : AFX_IDS_IDLEMESSAGE, 0);
}

void CToolBar::SetHot(int nIndex) {
    if (nIndex == m_nHot) return;
    auto repaint = [&](int i) {
        if (i < 0) return;
        CRect r;
        GetItemRect(i, &r);
        InvalidateRect(&r);
    };
    // The old button is repainted while m_nHot still names it, then the new one; either may be -1.
    repaint(m_nHot);
    m_nHot = nIndex;
    repaint(m_nHot);
    ShowFlyBy(nIndex >= 0 ? m_buttons[static_cast<std::size_t>(nIndex)].id : 0);
    // One request brings one WM_MOUSELEAVE, which clears m_bTracking. Until then asking again is
    // needless.
    if (nIndex >= 0 && !m_bTracking) {
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        m_bTracking = TrackMouseEvent(&tme) != FALSE;
    }
}

// Registers the tip areas again from the present layout. This runs on each mouse move before the
// message is relayed, so changes to buttons or sizes need not tell the tip window themselves.
void CToolBar::SyncTips() {
    if (m_pToolTip == nullptr || m_pToolTip->GetSafeHwnd() == nullptr) return;
    const std::vector<RECT> rects = Layout(IsHorzLayout());
    TOOLINFO ti;
    ti.hwnd = m_hWnd;
    // Tools go by command id, as the frame answers tips by command.
    for (UINT id : m_tipIds) {
        ti.uId = id;
        m_pToolTip->DelTool(&ti);
    }
    // m_tipIds records what was registered last time, since the buttons may have been replaced and
    // their present ids would miss old tools.
    m_tipIds.clear();
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        ti.uId = m_buttons[i].id;
        if (ti.uId == 0 || (m_buttons[i].style & (TBBS_SEPARATOR | TBBS_HIDDEN))) continue;
        m_tipIds.push_back(m_buttons[i].id);
        ti.rect = rects[i];
        // No text is stored here: the tip asks for it when needed, and the WM_NOTIFY case of
        // DefWindowProc answers.
        ti.lpszText = LPSTR_TEXTCALLBACK;
        m_pToolTip->AddTool(&ti);
    }
}

// ---------------------------------------------------------------- painting

void CToolBar::DrawButton(CDC& dc, int nIndex, const RECT& rc) {
    const Button& b = m_buttons[static_cast<std::size_t>(nIndex)];
    CRect r(rc);
    // Flat from creation, or made flat later through the window's style.
    const bool flat = ((m_dwCtrlStyle | GetStyle()) & TBSTYLE_FLAT) != 0;
    const COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW);
    if (b.style & TBBS_SEPARATOR) {
        // An etched line across the middle of the gap.
        const CPoint c = r.CenterPoint();
        if (IsHorzLayout()) {
            dc.FillSolidRect(c.x - 1, r.top + 1, 1, r.Height() - 2, sh);
            dc.FillSolidRect(c.x, r.top + 1, 1, r.Height() - 2, hi);
        } else {
            dc.FillSolidRect(r.left + 1, c.y - 1, r.Width() - 2, 1, sh);
            dc.FillSolidRect(r.left + 1, c.y, r.Width() - 2, 1, hi);
        }
        return;
    }
    const bool enabled = !(b.style & TBBS_DISABLED);
    const bool checked = (b.style & TBBS_CHECKED) != 0;
    // The button looks pressed only while the pointer is over the one that was pressed. Sliding
    // off with the mouse button held raises it, and sliding back sinks it again.
    const bool pressed = enabled && (nIndex == m_nPressed && nIndex == m_nHot);
    const bool hot = enabled && nIndex == m_nHot;
    if (checked && !pressed) {
        // A checked button shows a lighter face, as the original's dithered one.
        dc.FillSolidRect(&r, hot ? GetSysColor(COLOR_BTNFACE) : RGB(232, 230, 224));
    }
    // Shadow above and light below make the edge look sunken, and the reverse makes it raised. A
    // flat button that is neither hot, pressed nor checked gets no edge.
    if (pressed || checked) dc.Draw3dRect(&r, sh, hi);
    else if (hot || !flat) dc.Draw3dRect(&r, hi, sh);

    CImageList* list = m_pNormal;
    // The disabled or hot list is used only if it has a picture at this number, so a shorter list
    // falls back to the normal one button by button.
    if (!enabled && m_pDisabled && b.image >= 0 && b.image < m_pDisabled->GetImageCount()) list = m_pDisabled;
    else if (hot && m_pHot && b.image >= 0 && b.image < m_pHot->GetImageCount()) list = m_pHot;
    int textTop = r.bottom;
    if (list && b.image >= 0 && b.image < list->GetImageCount()) {
        int cx = m_sizeImage.cx, cy = m_sizeImage.cy;
        list->GetIconSize(&cx, &cy);
        // Picture and text are centred as one block: in a button 40 high with a picture of 16 and
        // text of 13, textRoom is 14, the picture starts at (40 - 14 - 16) / 2 = 5 and the text at
        // 5 + 16 + 1 = 22.
        const int textRoom = b.text.empty() ? 0 : dc.GetTextExtent(b.text).cy + 1;
        CPoint at(r.left + (r.Width() - cx) / 2, r.top + (r.Height() - textRoom - cy) / 2);
        // One pixel right and down makes the picture follow the sunken edge.
        if (pressed || (checked && !hot)) at.Offset(1, 1);
        list->Draw(&dc, b.image, at, ILD_TRANSPARENT);
        if (!enabled && list == m_pNormal) {
            // No disabled picture: wash the normal one out with the face colour.
            CDC mem;
            mem.CreateCompatibleDC(&dc);
            CBitmap face;
            face.CreateCompatibleBitmap(&dc, cx, cy);
            CBitmap* old = mem.SelectObject(&face);
            mem.FillSolidRect(0, 0, cx, cy, GetSysColor(COLOR_BTNFACE));
            // A constant alpha of 160 out of 255 covers the picture with about 63 percent face
            // colour.
            dc.AlphaBlend(at.x, at.y, cx, cy, &mem, 0, 0, cx, cy, BLENDFUNCTION{AC_SRC_OVER, 0, 160, 0});
            // face is destroyed before mem, and GDI does not delete a bitmap that is still
            // selected, so the old one goes back in first.
            mem.SelectObject(old);
        }
        textTop = at.y + cy + 1;
    }
    if (!b.text.empty()) {
        CRect tr(r.left, textTop, r.right, r.bottom);
        // Without a picture textTop is still at the bottom edge, so the text is given the whole
        // button.
        if (list == nullptr || b.image < 0) tr = r;
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        dc.DrawText(b.text, &tr, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    // The arrow is decoration only: a click on it is handled like a click elsewhere on the button.
    if ((b.style & TBBS_DROPDOWN) && (m_dwExStyle & TBSTYLE_EX_DRAWDDARROWS)) {
        const POINT tri[3] = {POINT{r.right - 9, r.top + r.Height() / 2 - 1},
                              POINT{r.right - 3, r.top + r.Height() / 2 - 1},
                              POINT{r.right - 6, r.top + r.Height() / 2 + 2}};
        CBrush brush(GetSysColor(COLOR_BTNTEXT));
        CPen pen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
        CBrush* ob = dc.SelectObject(&brush);
        CPen* op = dc.SelectObject(&pen);
        dc.Polygon(tri, 3);
        // The old brush and pen go back before the local ones are destroyed at the end of the
        // block.
        dc.SelectObject(ob);
        dc.SelectObject(op);
    }
}

void CToolBar::Paint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // This is the only background fill, because WM_ERASEBKGND answers 1 without drawing. Leaving
    // it out would let old pixels show between the buttons.
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    const COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW);
    // The bar's borders towards the frame's client area.
    if (m_dwStyle & CBRS_BORDER_TOP) dc.FillSolidRect(0, 0, client.Width(), 1, hi);
    if (m_dwStyle & CBRS_BORDER_BOTTOM) dc.FillSolidRect(0, client.bottom - 1, client.Width(), 1, sh);
    const bool horz = IsHorzLayout();
    // Layout moves the first button along under this same condition; the two must stay alike, or
    // the gripper and a button would overlap.
    if ((m_dwStyle & CBRS_GRIPPER) && !IsFloating()) {
        // Two raised bars, 3 pixels thick, where the bar is taken hold of.
        for (int k = 0; k < 2; ++k) {
            if (horz) dc.Draw3dRect(kBorder + 1 + 3 * k, kBorder + 1, 3, client.Height() - 2 * kBorder - 2, hi, sh);
            else dc.Draw3dRect(kBorder + 1, kBorder + 1 + 3 * k, client.Width() - 2 * kBorder - 2, 3, hi, sh);
        }
    }
    CFont* font = CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    CFont* oldFont = dc.SelectObject(font);
    const std::vector<RECT> rects = Layout(horz);
    for (int i = 0; i < GetCount(); ++i) {
        if (m_buttons[static_cast<std::size_t>(i)].style & TBBS_HIDDEN) continue;
        DrawButton(dc, i, rects[static_cast<std::size_t>(i)]);
    }
    dc.SelectObject(oldFont);
}

// ---------------------------------------------------------------- messages

LRESULT CToolBar::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Passes the mouse message on to the tip window. The tools are brought up to date before a
    // move is relayed, as the tip window compares the pointer with their rectangles.
    auto relay = [&] {
        if (m_pToolTip == nullptr) return;
        if (message == WM_MOUSEMOVE) SyncTips();
        MSG msg{m_hWnd, message, wParam, lParam, 0, {0, 0}};
        m_pToolTip->RelayEvent(&msg);
    };
    switch (message) {
    case WM_PAINT: Paint(); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
        // The border lines and the gripper depend on the client size, so the ones drawn for the
        // old size have to go.
        Invalidate();
        return CControlBar::DefWindowProc(message, wParam, lParam);
    case WM_MOUSEMOVE: {
        relay();
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        SetHot(ButtonAt(pt));
        return 0;
    }
    case WM_MOUSELEAVE:
        m_bTracking = false;
        relay();
        // While a button is held down the hot index is left alone here; the moves that arrive
        // under capture keep it right.
        if (m_nPressed < 0) SetHot(-1);
        return 0;
    // The second press of a quick pair can arrive as a double-click. Treating it as a press makes
    // rapid clicking send a command each time.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        relay();
        const int i = ButtonAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (i < 0 || (m_buttons[static_cast<std::size_t>(i)].style & TBBS_DISABLED)) return 0;
        m_nPressed = i;
        m_nHot = i;
        // With the capture the release arrives here even when the pointer has left the bar, so the
        // press is always ended.
        SetCapture();
        CRect r;
        GetItemRect(i, &r);
        InvalidateRect(&r);
        return 0;
    }
    case WM_LBUTTONUP: {
        relay();
        const int pressed = m_nPressed;
        if (pressed < 0) return 0;
        // Cleared before the capture is released, because that can bring WM_CAPTURECHANGED at
        // once, which would otherwise take the press for a cancelled one.
        m_nPressed = -1;
        ReleaseCapture();
        const int i = ButtonAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        // This repaint also shows the check marks changed below, which write the style bits
        // directly and bypass SetButtonStyle.
        Invalidate();
        // Letting go anywhere but on the pressed button cancels the click.
        if (i != pressed) return 0;
        Button& b = m_buttons[static_cast<std::size_t>(i)];
        if (b.style & TBBS_DISABLED) return 0;
        if ((b.style & TBBS_CHECKGROUP) == TBBS_CHECKGROUP) {
            // One checked button in a group running from a TBBS_GROUP button.
            int first = i;
            while (first > 0 && !(m_buttons[static_cast<std::size_t>(first)].style & TBBS_GROUP)) --first;
            for (std::size_t k = static_cast<std::size_t>(first); k < m_buttons.size(); ++k) {
                if (k != static_cast<std::size_t>(first) && (m_buttons[k].style & TBBS_GROUP)) break;
                if (m_buttons[k].style & TBBS_CHECKBOX) m_buttons[k].style &= ~TBBS_CHECKED;
            }
            b.style |= TBBS_CHECKED;
        } else if (b.style & TBBS_CHECKBOX) {
            // The mark flips before the command is sent, so the handler already sees the new
            // state.
            b.style ^= TBBS_CHECKED;
        }
        // The id is copied because a command handler may refill or even destroy the bar. Neither b
        // nor a member should be used after SendMessage.
        const UINT id = b.id;
        if (CWnd* target = CommandTarget()) target->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // The mouse was taken away in the middle of a press, so the press is dropped and no
        // command is sent.
        if (m_nPressed >= 0) {
            m_nPressed = -1;
            Invalidate();
        }
        return 0;
    case WM_NOTIFY: {
        auto* nm = reinterpret_cast<NMHDR*>(lParam);
        if (nm == nullptr || nm->code != TTN_NEEDTEXT) return 0;
        auto* info = reinterpret_cast<NMTTDISPINFO*>(lParam);
        // The frame may answer first; else the command's string after its '\n'.
        if (CWnd* target = CommandTarget()) target->SendMessage(WM_NOTIFY, wParam, lParam);
        // The target has answered if it pointed lpszText elsewhere or wrote into szText.
        const bool answered = info->lpszText != info->szText || info->szText[0] != '\0';
        if (!answered) {
            const std::string s = AfxLoadString(static_cast<UINT>(nm->idFrom));
            const std::size_t nl = s.find('\n');
            // For "Open a file\nOpen" the tip is "Open"; a string without a line break is used
            // whole.
            const std::string tip = nl == std::string::npos ? s : s.substr(nl + 1);
            // One byte of szText is kept back for the terminator written below.
            const std::size_t n = gbk::CutLength(tip, sizeof(info->szText) - 1);
            std::memcpy(info->szText, tip.data(), n);
            info->szText[n] = '\0';
            info->lpszText = info->szText;
        }
        return 0;
    }
    case WM_DESTROY:
        // Takes the command's prompt back while the target can still be reached from this window.
        if (m_nFlyBy != 0) ShowFlyBy(0);
        // Only the window goes here; the CToolTipCtrl object lives on until the destructor deletes
        // it.
        if (m_pToolTip && m_pToolTip->GetSafeHwnd()) m_pToolTip->DestroyWindow();
        return CControlBar::DefWindowProc(message, wParam, lParam);
    default: return CControlBar::DefWindowProc(message, wParam, lParam);
    }
}
