/*
 * Runs the closed field and its drop-down: the entry list holds the checks, the tree window shows
 * them, and the caption and tip are rebuilt from the list. Clicks and toggle keys arrive in
 * PreTranslateMessage and lead through ToggleDropDown to ShowDropDown, which closes whichever list
 * is open before it shows its own. The open tree and combo are process-wide state, shared with the
 * hook on the parent's window procedure. That hook is counted per parent and must be released by
 * each combo before the combo goes away.
 */
#include "CheckComboBox.h"

#include "ControlTip.h"
#include "CheckComboTree.h"
#include "DropDownButton.h"
#include "Log.h"
#include "ResourceData.h"
#include "TreeCtrl.h"

#include <map>

IMPLEMENT_DYNAMIC(CCheckComboBox, CButton)

BEGIN_MESSAGE_MAP(CCheckComboBox, CButton)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {
constexpr UINT kVkF4 = 0x73;
constexpr UINT kTreeId = 1000;
constexpr int kDropHeight = 220;

// At most one drop-down is open in the process.
CCheckComboTree* g_pOpenTree = nullptr;
CCheckComboBox* g_pOpenCombo = nullptr;
// The parent's screen rectangle when the open drop-down opened.
RECT g_openParentRect{};

// Parents whose procedure is hooked, each once: the procedure behind the hook and
// the number of combos of that parent still alive.
struct ParentHook {
    WNDPROC prev = nullptr;
    int combos = 0;
};
std::map<HWND, ParentHook> g_parentHooks;

LRESULT CALLBACK ParentHookProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto it = g_parentHooks.find(hWnd);
    // Without an entry the message still needs a handler, so it falls back to the framework's
    // common procedure.
    const WNDPROC prev = it != g_parentHooks.end() ? it->second.prev : &AfxWndProc;
    // The drop-down is a window of its own and would stay behind when the dialog
    // moves: it closes at the parent's next repaint once the parent's place
    // changed, and at once when the parent itself reports the move.
    if ((message == WM_PAINT || message == WM_MOVE) && g_pOpenCombo != nullptr && g_pOpenCombo->m_hWnd) {
        CWnd* parent = g_pOpenCombo->GetParent();
        if (parent != nullptr && parent->m_hWnd == hWnd) {
            CRect now;
            parent->GetWindowRect(&now);
            if (now.left != g_openParentRect.left || now.top != g_openParentRect.top)
                CCheckComboBox::CloseOpenDropDown();
        }
    }
    // A press anywhere else in the parent closes it, as a list closes: on the parent
    // itself, or on another of its windows (they tell the parent of the press). A
    // press on the combo is the combo's own: it toggles the list.
    const bool press = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
    // WM_PARENTNOTIFY carries the child's mouse message in the low word of wParam and the
    // position, in the parent's client coordinates, in lParam.
    const UINT notified = message == WM_PARENTNOTIFY ? LOWORD(wParam) : 0;
    if ((press || notified == WM_LBUTTONDOWN || notified == WM_RBUTTONDOWN || notified == WM_MBUTTONDOWN) &&
        g_pOpenCombo != nullptr && g_pOpenCombo->m_hWnd) {
        CWnd* parent = g_pOpenCombo->GetParent();
        if (parent != nullptr && parent->m_hWnd == hWnd) {
            CRect combo;
            g_pOpenCombo->GetWindowRect(&combo);
            parent->ScreenToClient(&combo);
            // The casts to short keep coordinates left of or above the client area negative.
            const CPoint at(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
            // Closing here on a press inside the combo would hide the list just before the combo's
            // own toggle, which would then find it hidden and open it again.
            if (press || !combo.PtInRect(at)) CCheckComboBox::CloseOpenDropDown();
        }
    }
    const LRESULT r = CallWindowProc(prev, hWnd, message, wParam, lParam);
    // Erased by key, not through the iterator: the call above may have destroyed the last combo,
    // whose UnhookParent already removed the entry. An entry left behind would make HookParent
    // skip a new window that got the same handle.
    if (message == WM_NCDESTROY) g_parentHooks.erase(hWnd);
    return r;
}
}  // namespace

CCheckComboBox::CCheckComboBox() = default;

// Clears the open pointers directly instead of calling CloseOpenDropDown, which would refresh the
// caption of an object being destroyed.
CCheckComboBox::~CCheckComboBox() {
    UnhookParent();
    if (g_pOpenCombo == this) {
        g_pOpenTree = nullptr;
        g_pOpenCombo = nullptr;
    }
    if (m_pTree && m_pTree->m_hWnd) {
        m_pTree->ShowWindow(SW_HIDE);
        m_pTree->DestroyWindow();
    }
}

BOOL CCheckComboBox::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // The button type is a number within BS_TYPEMASK, not a set of flags, so the caller's type is
    // cleared before BS_OWNERDRAW goes in. Owner drawing is what brings DrawItem into play.
    return CButton::Create(lpszCaption, (dwStyle & ~BS_TYPEMASK) | BS_OWNERDRAW, rect, pParentWnd, nID);
}

void CCheckComboBox::AddItem(const std::string& text, int id, int level) {
    // Index 0 belongs to the root: FillTree starts at index 1, and RefreshRootCheck reads the
    // overall check from index 0.
    if (m_items.GetCount() == 0) m_items.AddItem(text, -1, 0);
    m_items.AddItem(text, id, level);
}

void CCheckComboBox::CheckAll(BOOL bCheck) {
    m_items.CheckAll(bCheck);
    RefreshCaption();
}

void CCheckComboBox::SetCheck(int id, BOOL bCheck) {
    m_items.SetCheck(id, bCheck);
    RefreshCaption();
}

std::string CCheckComboBox::TipForCaption(const std::string& caption) {
    // Characters, not bytes: a cut never splits a double-byte character.
    size_t chars = 0, cut = std::string::npos;
    for (size_t i = 0; i < caption.size(); ++chars) {
        // Byte offset at which the 998th character starts, so 997 characters are kept and the
        // three dots bring the tip to 1000.
        if (chars == 997) cut = i;
        const auto c = static_cast<unsigned char>(caption[i]);
        // A lead byte takes the next byte with it; one at the very end of the text counts as a
        // single character.
        i += (c >= 0x81 && c <= 0xFE && i + 1 < caption.size()) ? 2 : 1;
    }
    // Captions of 998 to 1000 characters have a cut recorded but still come back whole.
    if (chars <= 1000) return caption;
    return caption.substr(0, cut) + "...";
}

// The tip is created on first need, because it takes an existing button window. Callers treat
// FALSE as "not yet" and carry on.
BOOL CCheckComboBox::EnsureToolTip() {
    if (m_toolTip.GetSafeHwnd()) return TRUE;
    if (!m_hWnd) return FALSE;
    if (!CreateControlTip(m_toolTip, this)) {
        CLog::LogString(0, "CCheckComboBox::EnsureToolTip tip window not created");
        return FALSE;
    }
    return TRUE;
}

void CCheckComboBox::SetToolTipText(const std::string& text, BOOL bActivate) {
    // Kept even when no tip window can be made, so GetToolTipText reports the text either way.
    m_tipText = text;
    if (!EnsureToolTip()) return;
    SetControlTipText(m_toolTip, this, text);
    m_toolTip.Activate(bActivate);
}

void CCheckComboBox::SetToolTipText(UINT nId, BOOL bActivate) {
    const std::string text = AfxLoadString(nId);
    if (text.empty()) return;
    SetToolTipText(text, bActivate);
}

// Must follow each change to the entries made outside the tree. The window text gets the whole
// caption; only the tip is shortened.
void CCheckComboBox::RefreshCaption() {
    const std::string caption = m_items.GetCheckedText();
    if (m_hWnd) {
        SetWindowText(caption.c_str());
        Invalidate();
    }
    // Long vehicle lists wrap in the tip instead of running off the screen.
    if (EnsureToolTip()) m_toolTip.SetMaxTipWidth(350);
    SetToolTipText(TipForCaption(caption), TRUE);
}

BOOL CCheckComboBox::IsToggleKey(UINT message, UINT nChar) {
    if (nChar == kVkF4 && (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)) return TRUE;
    // With Alt held the arrows arrive as WM_SYSKEYDOWN; plain arrows come as WM_KEYDOWN and don't
    // toggle.
    return message == WM_SYSKEYDOWN && (nChar == VK_UP || nChar == VK_DOWN);
}

BOOL CCheckComboBox::CreateDropDown() {
    // The tree window is made once and then only hidden and shown.
    if (m_pTree && m_pTree->m_hWnd) return TRUE;
    auto tree = std::make_unique<CCheckComboTree>();
    // A tool window of its own: the window layer has no children of the desktop.
    const DWORD style = WS_POPUP | WS_CLIPSIBLINGS | WS_BORDER | TVS_FULLROWSELECT | TVS_CHECKBOXES |
                        TVS_SHOWSELALWAYS | TVS_DISABLEDRAGDROP | TVS_HASLINES | TVS_HASBUTTONS;
    if (!tree->CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "SysTreeView32", nullptr, style, CRect(0, 0, 0, 0), nullptr,
                        kTreeId)) {
        CLog::LogString(0, "CCheckComboBox::CreateDropDown the drop-down tree could not be created");
        return FALSE;
    }
    tree->SetOwner(this);
    // The owner and the images must be set before FillTree, which returns at once without an owner
    // and chooses its insert mask by whether an image list is present.
    tree->SetOwnerCombo(this);
    if (m_pImageList) tree->SetImageList(m_pImageList, TVSIL_NORMAL);
    m_pTree = std::move(tree);
    m_pTree->FillTree();
    return TRUE;
}

void CCheckComboBox::PositionDropDown() {
    CRect rc;
    GetWindowRect(&rc);
    // A negative width means none was set: the combo's width at the first opening is taken and
    // kept, even if the combo is resized later.
    if (m_dropWidth < 0) m_dropWidth = rc.Width();
    m_pTree->SetWindowPos(nullptr, rc.left, rc.bottom, m_dropWidth, kDropHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CCheckComboBox::IsDroppedDown() const { return m_pTree && m_pTree->m_hWnd && m_pTree->IsWindowVisible(); }

void CCheckComboBox::ToggleDropDown() {
    if (!m_hWnd || !CreateDropDown()) return;
    PositionDropDown();
    // Visibility is read before the call, since ShowDropDown begins by hiding the open list, which
    // may be this one.
    ShowDropDown(!m_pTree->IsWindowVisible());
}

void CCheckComboBox::CloseOpenDropDown() {
    CCheckComboTree* tree = g_pOpenTree;
    CCheckComboBox* combo = g_pOpenCombo;
    // Cleared before the tree is hidden, so messages that the hiding sets off find no open
    // drop-down and don't close it a second time.
    g_pOpenTree = nullptr;
    g_pOpenCombo = nullptr;
    if (tree && tree->m_hWnd) tree->ShowWindow(SW_HIDE);
    if (combo) combo->RefreshCaption();
}

void CCheckComboBox::ShowDropDown(BOOL bShow) {
    CloseOpenDropDown();
    if (!m_pTree || !m_pTree->m_hWnd) return;
    if (!bShow) {
        m_pTree->ShowWindow(SW_HIDE);
        RefreshCaption();
        return;
    }
    HookParent();
    // Checks may have changed through SetCheck or CheckAll while the tree was hidden, so they are
    // copied in before it shows.
    m_pTree->RefreshRootCheck();
    m_pTree->ShowWindow(SW_SHOW);
    m_pTree->SetFocus();
    g_pOpenTree = m_pTree.get();
    g_pOpenCombo = this;
    SetToolTipText("", TRUE);
    // The baseline the hook compares with to notice that the parent has moved.
    if (CWnd* parent = GetParent()) parent->GetWindowRect(&g_openParentRect);
}

void CCheckComboBox::HookParent() {
    CWnd* parent = GetParent();
    // A combo counts itself once, however often it opens.
    if (m_hookedParent != nullptr || parent == nullptr || !parent->m_hWnd) return;
    const HWND h = parent->m_hWnd;
    auto it = g_parentHooks.find(h);
    if (it == g_parentHooks.end()) {
        const auto prev = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ParentHookProc)));
        if (prev == nullptr) {
            CLog::LogString(0, "CCheckComboBox::HookParent the parent's procedure could not be hooked");
            return;
        }
        it = g_parentHooks.emplace(h, ParentHook{prev, 0}).first;
    }
    // Every combo after the first on the same parent only raises the count.
    ++it->second.combos;
    m_hookedParent = h;
}

// Safe to repeat: the stored handle is cleared first, so the destructor's call after OnDestroy
// lowers no count twice. If the hook is buried behind another, its entry stays with a count of
// zero, which lets it keep passing messages on and lets a later combo reuse it.
void CCheckComboBox::UnhookParent() {
    const HWND h = m_hookedParent;
    m_hookedParent = nullptr;
    auto it = g_parentHooks.find(h);
    if (h == nullptr || it == g_parentHooks.end() || --it->second.combos > 0) return;
    // Only a hook still at the front can be taken out; behind another one it stays
    // and passes everything on.
    if (GetWindowLongPtr(h, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&ParentHookProc)) {
        SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.prev));
        g_parentHooks.erase(it);
    }
}

BOOL CCheckComboBox::IsParentHooked(HWND hParent) {
    return g_parentHooks.count(hParent) != 0 &&
           GetWindowLongPtr(hParent, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&ParentHookProc);
}

void CCheckComboBox::OnDestroy() {
    // Done while the button window still exists, because closing also refreshes the caption.
    if (g_pOpenCombo == this) CloseOpenDropDown();
    UnhookParent();
    CButton::OnDestroy();
}

void CCheckComboBox::LoadFromTree(const CTreeCtrl& tree) {
    m_items.RemoveAll();
    // One counter for the whole walk, so leaves of later subtrees never reuse the
    // ids given inside earlier ones.
    int nextId = 0;
    struct Walker {
        CCheckComboBox& combo;
        const CTreeCtrl& tree;
        int& nextId;
        // Depth first, starting at level 1 below the root entry. Group A with x and y, then group
        // B with z, gives A -1, x 0, y 1, B -1, z 2.
        void Walk(HTREEITEM first, int level) {
            for (HTREEITEM h = first; h; h = tree.GetNextSiblingItem(h)) {
                const std::string text = tree.GetItemText(h);
                if (tree.ItemHasChildren(h)) {
                    combo.AddItem(text, -1, level);
                    Walk(tree.GetChildItem(h), level + 1);
                } else {
                    combo.AddItem(text, nextId++, level);
                }
            }
        }
    } walker{*this, tree, nextId};
    walker.Walk(tree.GetRootItem(), 1);
    // A tree not created yet needs nothing here: CreateDropDown fills it from the new entries.
    if (m_pTree && m_pTree->m_hWnd) m_pTree->FillTree();
    RefreshCaption();
}

void CCheckComboBox::DrawItem(LPDRAWITEMSTRUCT lpDIS) { CDropDownButton::DrawDropDownField(this, lpDIS); }

BOOL CCheckComboBox::PreTranslateMessage(MSG* pMsg) {
    // Handles keys that reach the button while its list is open: the tree processes them, then its
    // ticks are taken into the entries.
    if (pMsg->hwnd == m_hWnd && g_pOpenCombo == this && g_pOpenTree && pMsg->message >= WM_KEYDOWN &&
        pMsg->message <= WM_SYSDEADCHAR) {
        g_pOpenTree->SendMessage(pMsg->message, pMsg->wParam, pMsg->lParam);
        g_pOpenTree->SyncChecks();
    } else if (EnsureToolTip()) {
        m_toolTip.RelayEvent(pMsg);
    }
    if (pMsg->hwnd == m_hWnd && (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN)) {
        const UINT key = static_cast<UINT>(pMsg->wParam);
        if (IsToggleKey(pMsg->message, key)) {
            ToggleDropDown();
            return TRUE;
        }
        // An open tree has already had these keys above; returning TRUE keeps the button and the
        // dialog from acting on them as well.
        if (key == VK_SPACE || key == VK_UP || key == VK_DOWN) return TRUE;  // swallowed
    }
    // The second of two quick clicks arrives as a double-click, so it must toggle too or it would
    // be lost.
    if (pMsg->hwnd == m_hWnd && (pMsg->message == WM_LBUTTONDOWN || pMsg->message == WM_LBUTTONDBLCLK)) {
        ToggleDropDown();
    }
    return CButton::PreTranslateMessage(pMsg);
}
