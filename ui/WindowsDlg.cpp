/*
 * Shows a frame's MDI child windows in a hand-drawn list and runs window commands on the rows
 * selected there. The dialog's m_entries holds title, handle and selected flag for each row; the
 * list box keeps no copy, but reads and changes the rows through GetSel and SetSel and reports
 * clicks through OnSelectionChanged. A refresh has a fixed order: FillWindowList drops the old
 * selection, SelectActiveWindow makes a new one, and UpdateButtons then counts it. Commands reach
 * the windows through the frame or its MDI client, and handles are turned back into window objects
 * at the time of use.
 */
#include "WindowsDlg.h"

#include "DC.h"
#include "Document.h"
#include "FrameWnd.h"
#include "MDIChildWnd.h"
#include "MDIFrameWnd.h"
#include "SysColors.h"
#include "View.h"

#include <algorithm>

// The dialog's list: drawn by us, one row per window with its title, extended
// selection (a click selects one, Ctrl toggles, Shift extends), double click
// activates.
class CWindowListBox : public CWnd {
public:
    explicit CWindowListBox(CWindowsDlg* dlg) : m_pDlg(dlg) {}
    // Row height in pixels, used both to paint and to hit-test, so it must stay above zero: ItemAt
    // divides by it.
    int m_nItemHeight = 16;
    // The row a Shift range starts from, -1 until a plain or Ctrl click sets it.
    int m_nAnchor = -1;
    int m_nFocus = -1;

protected:
    // Rows start at the top of the client area with no scroll offset: with a height of 16, y = 35
    // is row 2, or -1 if there are fewer than three entries.
    int ItemAt(CPoint p) const {
        int index = p.y / m_nItemHeight;
        return index >= 0 && index < m_pDlg->GetEntryCount() ? index : -1;
    }
    void OnPaint() {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        // Paints the whole client area, rows or not, because OnEraseBkgnd leaves the old pixels in
        // place.
        dc.FillSolidRect(&client, GetSysColor(COLOR_WINDOW));
        dc.SetBkMode(TRANSPARENT);
        for (int i = 0; i < m_pDlg->GetEntryCount(); ++i) {
            CRect row(0, i * m_nItemHeight, client.right, (i + 1) * m_nItemHeight);
            const bool selected = m_pDlg->GetSel(i) != FALSE;
            dc.FillSolidRect(&row, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
            dc.SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            CRect text = row;
            // Leaves a square column for the mark: at height 16 the text starts at x = 20 and the
            // mark spans 2 to 14.
            text.left += m_nItemHeight + 4;
            // DT_NOPREFIX keeps an '&' in a window title visible instead of turning it into an
            // underline.
            dc.DrawText(m_pDlg->GetEntryText(i), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            // The window's mark in place of its class icon: a small frame.
            CRect icon(row.left + 2, row.top + 2, row.left + m_nItemHeight - 2, row.bottom - 2);
            dc.Draw3dRect(&icon, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
            if (i == m_nFocus) dc.DrawFocusRect(&row);
        }
    }
    void OnLButtonDown(UINT nFlags, CPoint p) {
        SetFocus();
        int hit = ItemAt(p);
        if (hit < 0) return;
        if (nFlags & MK_CONTROL) {
            m_pDlg->SetSel(hit, !m_pDlg->GetSel(hit));
            m_nAnchor = hit;
        } else if ((nFlags & MK_SHIFT) && m_nAnchor >= 0) {
            // Replaces the selection with the range between anchor and click, in either direction:
            // anchor 5 and a click on row 2 select rows 2 to 5. The anchor stays put, so a further
            // Shift click measures from the same row.
            for (int i = 0; i < m_pDlg->GetEntryCount(); ++i)
                m_pDlg->SetSel(i, i >= std::min(m_nAnchor, hit) && i <= std::max(m_nAnchor, hit));
        } else {
            for (int i = 0; i < m_pDlg->GetEntryCount(); ++i) m_pDlg->SetSel(i, i == hit);
            m_nAnchor = hit;
        }
        m_nFocus = hit;
        // SetSel only changes the flag, so the repaint and the button update have to follow here.
        Invalidate();
        m_pDlg->OnSelectionChanged();
    }
    // The first click of the pair has already gone through OnLButtonDown and set the selection;
    // OnActivateWindow acts on that selection, not on the row under the cursor.
    void OnLButtonDblClk(UINT, CPoint p) {
        if (ItemAt(p) >= 0) m_pDlg->OnActivateWindow();
    }
    // Claims the background as erased, which avoids flicker; OnPaint fills everything itself.
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

private:
    // Not owned. The dialog owns this list through m_list and so outlives it.
    CWindowsDlg* m_pDlg;
};

BEGIN_MESSAGE_MAP(CWindowListBox, CWnd)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CWindowsDlg, CDialog)
    ON_BN_CLICKED(IDC_ACTIVATE, OnActivateWindow)
    ON_BN_CLICKED(IDC_CLOSE_WINDOWS, OnCloseWindows)
    ON_BN_CLICKED(IDC_SAVE, OnSaveWindows)
    ON_BN_CLICKED(IDC_MINIMIZE, OnMinimizeWindows)
    ON_BN_CLICKED(IDC_CASCADE, OnCascade)
    ON_BN_CLICKED(IDC_TILE_HORZ, OnTileHorz)
    ON_BN_CLICKED(IDC_TILE_VERT, OnTileVert)
END_MESSAGE_MAP()

CWindowsDlg::CWindowsDlg(CMDIFrameWnd* pFrame) : CDialog(131, pFrame), m_pFrame(pFrame) {}

// Defined here, where CWindowListBox is a complete type: the header only declares it, and the
// unique_ptr needs its destructor.
CWindowsDlg::~CWindowsDlg() = default;

BOOL CWindowsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The template's list box is a placeholder: our list takes its place.
    if (CWnd* holder = GetDlgItem(IDC_LIST)) {
        CRect r;
        holder->GetWindowRect(&r);
        // A child window is placed in its parent's client coordinates, while GetWindowRect answers
        // in screen coordinates.
        ScreenToClient(&r);
        holder->ShowWindow(SW_HIDE);
        m_list = std::make_unique<CWindowListBox>(this);
        // The hidden placeholder keeps its id 1007, so the list takes 2007 and GetDlgItem can tell
        // the two apart.
        m_list->Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, r, this, IDC_LIST + 1000);
    }
    FillWindowList();
    SelectActiveWindow();
    UpdateButtons();
    return TRUE;
}

// Rebuilds the rows from the frame's children with nothing selected, so callers go on to
// SelectActiveWindow and UpdateButtons. Titles compare byte by byte, which puts "Zoo" before
// "apple"; the stable sort leaves windows of equal title in the order the frame gave them.
void CWindowsDlg::FillWindowList() {
    m_entries.clear();
    if (m_pFrame) {
        for (CMDIChildWnd* child : m_pFrame->GetMDIChildren()) {
            std::string title = child->GetWindowText();
            // Longer titles are cut to 259 bytes before sorting, so the cut text is also what is
            // compared.
            if (title.size() > 259) title.resize(259);
            m_entries.push_back(Entry {title, child->GetSafeHwnd(), false});
        }
    }
    // The list is sorted by title, as a sorted list box keeps it.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry& a, const Entry& b) { return a.title < b.title; });
    // There is no list before OnInitDialog has made it, or when the template has no placeholder.
    if (m_list && m_list->GetSafeHwnd()) m_list->Invalidate();
}

// Replaces any selection with the active child alone; with no frame or no active child nothing
// ends up selected.
void CWindowsDlg::SelectActiveWindow() {
    for (Entry& e : m_entries) e.selected = false;
    CMDIChildWnd* active = m_pFrame ? m_pFrame->MDIGetActive() : nullptr;
    for (Entry& e : m_entries) {
        if (active && e.hWnd == active->GetSafeHwnd()) {
            e.selected = true;
            break;
        }
    }
    if (m_list && m_list->GetSafeHwnd()) m_list->Invalidate();
}

int CWindowsDlg::GetEntryCount() const { return static_cast<int>(m_entries.size()); }

std::string CWindowsDlg::GetEntryText(int index) const {
    return index >= 0 && index < GetEntryCount() ? m_entries[static_cast<std::size_t>(index)].title : std::string();
}

HWND CWindowsDlg::GetEntryWindow(int index) const {
    return index >= 0 && index < GetEntryCount() ? m_entries[static_cast<std::size_t>(index)].hWnd : nullptr;
}

// Ignores an index out of range. It neither repaints nor updates the buttons, which lets a caller
// change many rows and refresh once.
void CWindowsDlg::SetSel(int index, BOOL bSelect) {
    if (index < 0 || index >= GetEntryCount()) return;
    m_entries[static_cast<std::size_t>(index)].selected = bSelect != FALSE;
}

BOOL CWindowsDlg::GetSel(int index) const {
    return index >= 0 && index < GetEntryCount() && m_entries[static_cast<std::size_t>(index)].selected;
}

int CWindowsDlg::GetSelCount() const {
    return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return e.selected; }));
}

// Activating needs exactly one window, closing, saving and minimising at least one, and arranging
// at least two. Has to run after every change of the selection.
void CWindowsDlg::UpdateButtons() {
    const int n = GetSelCount();
    auto enable = [this](int id, bool on) {
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
    };
    enable(IDC_ACTIVATE, n == 1);
    enable(IDC_CLOSE_WINDOWS, n > 0);
    enable(IDC_SAVE, n > 0);
    enable(IDC_MINIMIZE, n > 0);
    enable(IDC_TILE_HORZ, n > 1);
    enable(IDC_CASCADE, n > 1);
    enable(IDC_TILE_VERT, n > 1);
}

void CWindowsDlg::OnSelectionChanged() { UpdateButtons(); }

void CWindowsDlg::OnActivateWindow() {
    // The count is tested again because a double click comes here without passing the button's
    // enabled state.
    if (GetSelCount() != 1 || !m_pFrame) return;
    for (const Entry& e : m_entries) {
        if (!e.selected) continue;
        auto* child = dynamic_cast<CMDIChildWnd*>(CWnd::FromHandle(e.hWnd));
        if (!child) return;
        // A minimised child is restored first, so that the user gets an open window and not an
        // active icon.
        if (child->IsMDIMinimized()) m_pFrame->MDIRestore(child);
        m_pFrame->MDIActivate(child);
        // The dialog ends only after a window was activated; if the handle no longer leads to an
        // MDI child it stays open.
        EndDialog(IDOK);
        return;
    }
}

// Closes the selected windows from the last row to the first and stops at the first refusal,
// leaving the remaining ones open. The list is rebuilt in either case, so windows already closed
// disappear from it.
void CWindowsDlg::OnCloseWindows() {
    CMDIClientWnd* client = m_pFrame ? m_pFrame->GetMDIClient() : nullptr;
    for (int i = GetEntryCount() - 1; i >= 0; --i) {
        // A copy, because SendMessage runs the window's own close handling before it returns, and
        // the entry must stay valid whatever happens to m_entries meanwhile.
        const Entry e = m_entries[static_cast<std::size_t>(i)];
        // Closing an earlier window may have taken this one with it.
        if (!e.selected || !::IsWindow(e.hWnd)) continue;
        ::SendMessage(e.hWnd, WM_CLOSE, 0, 0);
        // A window that is still there refused (its user cancelled): stop here.
        if (::IsWindow(e.hWnd) && client) {
            auto children = client->GetChildren();
            CWnd* w = CWnd::FromHandle(e.hWnd);
            // A live handle alone does not count as a refusal; the window must also still be among
            // the client's children.
            if (std::find(children.begin(), children.end(), w) != children.end()) break;
        }
    }
    FillWindowList();
    SelectActiveWindow();
    UpdateButtons();
}

// Has each selected window's document go through SaveModified; windows without a document are
// passed over. The answer is not looked at, so one document's outcome does not hold back the next.
// Titles are read afresh afterwards, since saving can change them.
void CWindowsDlg::OnSaveWindows() {
    for (const Entry& e : m_entries) {
        if (!e.selected) continue;
        auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandle(e.hWnd));
        if (CDocument* doc = frame ? frame->GetActiveDocument() : nullptr) doc->SaveModified();
    }
    FillWindowList();
    SelectActiveWindow();
    UpdateButtons();
}

void CWindowsDlg::OnMinimizeWindows() {
    CMDIClientWnd* client = m_pFrame ? m_pFrame->GetMDIClient() : nullptr;
    for (int i = GetEntryCount() - 1; i >= 0 && client; --i) {
        const Entry& e = m_entries[static_cast<std::size_t>(i)];
        // The handle is looked up for every row, but only a selected row that is still an MDI
        // child is minimised.
        if (auto* child = dynamic_cast<CMDIChildWnd*>(CWnd::FromHandle(e.hWnd)); e.selected && child)
            client->Minimize(child);
    }
    FillWindowList();
    SelectActiveWindow();
    UpdateButtons();
}

// Restores the selected windows, minimises the others and then arranges, because the MDI client
// leaves minimised windows out of a cascade or tiling. Unlike the other commands it does not
// refill the list, so the selection survives and a different arrangement can follow at once.
void CWindowsDlg::ArrangeSelected(UINT nCommand) {
    CMDIClientWnd* client = m_pFrame ? m_pFrame->GetMDIClient() : nullptr;
    if (!client) return;
    // The selected windows are restored before the others are minimised: restoring
    // a window of a maximised area restores the area's other windows too.
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass walks all rows from the bottom up; pass 0 touches only selected rows, pass 1
        // only unselected ones.
        for (int i = GetEntryCount() - 1; i >= 0; --i) {
            const Entry& e = m_entries[static_cast<std::size_t>(i)];
            auto* child = dynamic_cast<CMDIChildWnd*>(CWnd::FromHandle(e.hWnd));
            if (!child) continue;
            if (pass == 0 && e.selected) client->Restore(child);
            if (pass == 1 && !e.selected) client->Minimize(child);
        }
    }
    // nCommand is a button id; any value other than the cascade and horizontal ids tiles
    // vertically.
    if (nCommand == IDC_CASCADE) client->SendMessage(WM_MDICASCADE, 0, 0);
    else if (nCommand == IDC_TILE_HORZ) client->SendMessage(WM_MDITILE, MDITILE_HORIZONTAL, 0);
    else client->SendMessage(WM_MDITILE, MDITILE_VERTICAL, 0);
}

void CWindowsDlg::OnCascade() { ArrangeSelected(IDC_CASCADE); }
void CWindowsDlg::OnTileHorz() { ArrangeSelected(IDC_TILE_HORZ); }
void CWindowsDlg::OnTileVert() { ArrangeSelected(IDC_TILE_VERT); }
