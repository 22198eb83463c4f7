/*
 * Edits control properties through dialog pages, shown as tabs of one modal frame. When a page is
 * created, its data exchange reads the values from the first control; on Apply the same exchange
 * runs the other way, queues a write for each bound property in m_pending, and DDP_PostProcessing
 * sends those whose box the user changed to the controls. A page's exchange must therefore call
 * DDP_PostProcessing after its DDX and DDP calls. Edits mark single boxes and the page as a whole,
 * and the page tells the frame with PSM_CHANGED, which enables the apply button.
 */
#include "OlePropertyPage.h"

#include "Button.h"
#include "ComponentRegistry.h"
#include "GdiObjects.h"
#include "Log.h"
#include "ResourceData.h"
#include "TabCtrl.h"
#include "WinApp.h"
#include "WinMessages.h"
#include "qt/WndPrivate.h"

#include <algorithm>
#include <memory>

IMPLEMENT_DYNAMIC(COlePropertyPage, CDialog)

COlePropertyPage::COlePropertyPage(UINT idDlg, UINT idCaption) : CDialog(idDlg, nullptr), m_nCaption(idCaption) {}
COlePropertyPage::~COlePropertyPage() = default;

std::string COlePropertyPage::GetCaption() const { return AfxLoadString(m_nCaption); }

BOOL COlePropertyPage::CreatePage(CWnd* pParent) {
    // Filling the boxes can raise the same notifications as typing, so OnCommand sets no marks
    // while this is true, and any mark Create still left is cleared afterwards.
    m_bLoading = true;
    const BOOL made = Create(m_lpszTemplateName, pParent);  // OnInitDialog loads the values
    m_dirty.clear();
    m_bModified = false;
    m_bLoading = false;
    return made;
}

BOOL COlePropertyPage::Apply() {
    if (!m_bModified) return TRUE;
    // The exchange started here reads the dirty marks, so they are cleared only after it; on
    // failure they stay and the next Apply sends the same boxes again.
    if (!UpdateData(TRUE)) return FALSE;
    m_dirty.clear();
    m_bModified = false;
    return TRUE;
}

void COlePropertyPage::SetModifiedFlag(BOOL bModified) {
    const bool was = m_bModified;
    m_bModified = bModified != FALSE;
    // Only the step from clean to modified is reported: typing ten characters sends one
    // PSM_CHANGED, and the next comes after Apply has cleared the flag.
    if (m_bModified && !was)
        if (CWnd* frame = GetParent()) frame->SendMessage(PSM_CHANGED, reinterpret_cast<WPARAM>(GetSafeHwnd()), 0);
}

void COlePropertyPage::SetControlStatus(int nID, BOOL bDirty) {
    if (bDirty) m_dirty.insert(nID);
    else m_dirty.erase(nID);
}

BOOL COlePropertyPage::GetControlStatus(int nID) const { return m_dirty.count(nID) != 0 ? TRUE : FALSE; }

BOOL COlePropertyPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    // BN_CLICKED is 0, the high word a menu command carries too, so the lParam test below is what
    // tells a button from a menu.
    const UINT code = HIWORD(wParam);
    const int id = LOWORD(wParam);
    // What the user changes in a box marks it; the page's own loading does not.
    if (!m_bLoading && lParam != 0 && (code == EN_CHANGE || code == BN_CLICKED || code == CBN_SELCHANGE)) {
        SetControlStatus(id, TRUE);
        SetModifiedFlag(TRUE);
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL COlePropertyPage::GetPropertyValue(LPCTSTR pszProp, CVariant& value) const {
    if (m_objects.empty() || m_objects.front() == nullptr) return FALSE;
    // Only the first control is read, so with several of them the boxes show its values alone.
    COleControl* ctrl = m_objects.front();
    const DISPID id = ctrl->GetIDOfName(pszProp);
    if (id == DISPID_UNKNOWN) {
        CLog::LogFormat(0, "COlePropertyPage the control has no property %s", pszProp);
        return FALSE;
    }
    return ctrl->Invoke(id, DISPATCH_PROPERTYGET, nullptr, 0, &value) == S_OK ? TRUE : FALSE;
}

namespace {

COlePropertyPage* PageOf(CDataExchange* pDX) { return dynamic_cast<COlePropertyPage*>(pDX->m_pDlgWnd); }

// Loading: the property into the member. Saving: a write of the member as it
// stands once the DDX of the same box has read it.
template <class T>
void ExchangeProperty(CDataExchange* pDX, int nID, T& member, LPCTSTR pszPropName, VARTYPE vt) {
    COlePropertyPage* page = PageOf(pDX);
    if (page == nullptr || pDX->m_bFailed) return;
    if (!pDX->m_bSaveAndValidate) {
        CVariant value;
        if (!page->GetPropertyValue(pszPropName, value) || value.ChangeType(vt) != S_OK) return;
        if constexpr (std::is_same_v<T, std::string>)
            member = value.strVal;
        else
            member = static_cast<T>(value.lVal);
        return;
    }
    // The queued function holds the member's address, not a copy: if DDP_Text runs before the
    // box's DDX_Text, the member still has its old value here. The member must still exist when
    // DDP_PostProcessing calls the function.
    T* where = &member;
    page->m_pending.push_back({nID, pszPropName, [where] { return CVariant(*where); }});
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, short& value) {
    // An int takes the input first so the range can be tested: cast straight to short, 40000 would
    // become -25536. A number out of range leaves value unchanged.
    int wide = value;
    DDX_Text(pDX, nIDC, wide);
    if (!pDX->m_bSaveAndValidate || pDX->m_bFailed) return;
    if (wide < -32768 || wide > 32767) {
        AfxMessageBox("请输入一个 -32768 到 32767 之间的整数。", MB_OK | MB_ICONEXCLAMATION);
        pDX->Fail();
        return;
    }
    value = static_cast<short>(wide);
}

void DDP_Text(CDataExchange* pDX, int nID, std::string& member, LPCTSTR pszPropName) {
    ExchangeProperty(pDX, nID, member, pszPropName, VT_BSTR);
}
void DDP_Text(CDataExchange* pDX, int nID, short& member, LPCTSTR pszPropName) {
    ExchangeProperty(pDX, nID, member, pszPropName, VT_I2);
}
void DDP_Text(CDataExchange* pDX, int nID, int& member, LPCTSTR pszPropName) {
    ExchangeProperty(pDX, nID, member, pszPropName, VT_I4);
}

void DDP_PostProcessing(CDataExchange* pDX) {
    COlePropertyPage* page = PageOf(pDX);
    if (page == nullptr) return;
    std::vector<COlePropertyPage::PendingWrite> pending;
    // Emptying the queue before the failure test keeps the writes of a failed save from being sent
    // by the next one.
    pending.swap(page->m_pending);
    if (!pDX->m_bSaveAndValidate || pDX->m_bFailed) return;
    for (const auto& write : pending) {
        // An untouched box shows the first control's value; writing it would overwrite differing
        // values in the others.
        if (!page->GetControlStatus(write.nID)) continue;
        for (COleControl* ctrl : page->GetObjectArray()) {
            const DISPID id = ctrl != nullptr ? ctrl->GetIDOfName(write.property.c_str()) : DISPID_UNKNOWN;
            if (id == DISPID_UNKNOWN) continue;
            CVariant value = write.value();
            const HRESULT hr = ctrl->Invoke(id, DISPATCH_PROPERTYPUT, &value, 1, nullptr);
            if (hr != S_OK)
                CLog::LogFormat(0, "COlePropertyPage %s cannot be set: 0x%08X", write.property.c_str(),
                                static_cast<unsigned>(hr));
        }
    }
}

// The frame ----------------------------------------------------------------------------
namespace {

constexpr int kMargin = 7, kButtonW = 75, kButtonH = 23, kTabId = 0x3020;

// The pages must be in the vector before Build, which adds one tab per page in the same order, so
// a tab's index is also its page's index. OK, cancel and close end the modal loop without
// destroying the window, which OleCreatePropertyFrame does afterwards.
class CPropertyFrameWnd : public CWnd {
public:
    std::vector<std::unique_ptr<COlePropertyPage>> pages;
    CTabCtrl tabs;
    CButton ok, cancel, apply;

    BOOL Build(CWnd* pParent, const std::string& caption) {
        if (!CreateEx(0, nullptr, caption.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                      RECT{0, 0, 400, 300}, nullptr, 0))
            return FALSE;
        if (pParent != nullptr) SetOwner(pParent);
        CFont* font = CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
        tabs.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{kMargin, kMargin, 300, 200}, this, kTabId);
        SIZE largest{0, 0};
        for (auto& page : pages) {
            tabs.InsertItem(tabs.GetItemCount(), page->GetCaption().c_str());
            if (!page->CreatePage(this)) return FALSE;
            RECT rc;
            page->GetWindowRect(&rc);
            largest.cx = std::max<LONG>(largest.cx, rc.right - rc.left);
            largest.cy = std::max<LONG>(largest.cy, rc.bottom - rc.top);
        }
        // The tab control around the largest page, the buttons under it on the right.
        RECT display{0, 0, largest.cx, largest.cy};
        // TRUE turns the page area into the size of the whole tab control; FALSE below turns the
        // placed control's rectangle back into the area for the pages.
        tabs.AdjustRect(TRUE, &display);
        const int tabW = display.right - display.left, tabH = display.bottom - display.top;
        tabs.MoveWindow(kMargin, kMargin, tabW, tabH, TRUE);
        RECT inside{kMargin, kMargin, kMargin + tabW, kMargin + tabH};
        tabs.AdjustRect(FALSE, &inside);
        for (auto& page : pages) page->MoveWindow(inside.left, inside.top, largest.cx, largest.cy, TRUE);
        // The wider of the two rows wins: the buttons need 3 * 75 + 4 * 7 = 253, so tabs 300 wide
        // give 314.
        const int clientW = std::max(tabW + 2 * kMargin, 3 * kButtonW + 4 * kMargin);
        const int buttonsY = kMargin + tabH + kMargin;
        const int clientH = buttonsY + kButtonH + kMargin;
        // Right-aligned with gaps of 6: at a client width of 314 the first button starts at 314 -
        // 7 - 225 - 12 = 70 and the last ends at 307.
        int x = clientW - kMargin - 3 * kButtonW - 2 * 6;
        ok.Create("确定", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{x, buttonsY, x + kButtonW, buttonsY + kButtonH}, this, IDOK);
        x += kButtonW + 6;
        cancel.Create("取消", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{x, buttonsY, x + kButtonW, buttonsY + kButtonH}, this, IDCANCEL);
        x += kButtonW + 6;
        apply.Create("应用(&A)", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_DISABLED, RECT{x, buttonsY, x + kButtonW, buttonsY + kButtonH}, this, ID_APPLY_NOW);
        for (CWnd* w : {static_cast<CWnd*>(&tabs), static_cast<CWnd*>(&ok), static_cast<CWnd*>(&cancel), static_cast<CWnd*>(&apply)})
            if (font != nullptr) w->SetFont(font);
        // The client area as laid out: the frame adds what its border takes.
        RECT window, client;
        GetWindowRect(&window);
        GetClientRect(&client);
        const int extraW = (window.right - window.left) - client.right, extraH = (window.bottom - window.top) - client.bottom;
        MoveWindow(0, 0, clientW + extraW, clientH + extraH, FALSE);
        CenterWindow(pParent);
        Select(0);
        return TRUE;
    }

    void Select(int index) {
        tabs.SetCurSel(index);
        for (std::size_t i = 0; i < pages.size(); ++i) pages[i]->ShowWindow(static_cast<int>(i) == index ? SW_SHOW : SW_HIDE);
    }

    // Applies every page; FALSE, with the failing page shown, when one refuses.
    bool ApplyAll() {
        // The first refusal ends the loop, but modified pages before it have already been applied,
        // and the apply button keeps its state.
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (!pages[i]->Apply()) {
                Select(static_cast<int>(i));
                return false;
            }
        apply.EnableWindow(FALSE);
        return true;
    }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        switch (LOWORD(wParam)) {
        case IDOK:
            if (ApplyAll()) EndModalLoop(IDOK);
            return TRUE;
        case IDCANCEL: EndModalLoop(IDCANCEL); return TRUE;
        case ID_APPLY_NOW: ApplyAll(); return TRUE;
        default: return CWnd::OnCommand(wParam, lParam);
        }
    }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (hdr != nullptr && hdr->idFrom == static_cast<UINT_PTR>(kTabId) && hdr->code == TCN_SELCHANGE) {
            Select(tabs.GetCurSel());
            return TRUE;
        }
        return CWnd::OnNotify(wParam, lParam, pResult);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == PSM_CHANGED) {
            apply.EnableWindow(TRUE);
            return 0;
        }
        // The title bar's close counts as cancel; the message stops here, so the window lives
        // until the modal loop has returned.
        if (message == WM_CLOSE) {
            EndModalLoop(IDCANCEL);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

}  // namespace

// Returns -1 when no page could be made or the frame could not be built. IDCANCEL does not mean
// that nothing was written, since the apply button may have been used before. Page ids the
// registry cannot create are skipped.
INT_PTR OleCreatePropertyFrame(CWnd* pParent, LPCTSTR lpszCaption, const std::vector<COleControl*>& objects,
                               const std::vector<std::string>& pageClassIds) {
    CPropertyFrameWnd frame;
    for (const auto& id : pageClassIds) {
        std::unique_ptr<COlePropertyPage> page(CComponentRegistry::CreatePropertyPage(id.c_str()));
        if (!page) continue;
        // Needed before Build, because creating a page already reads its values from these
        // controls.
        page->SetObjectArray(objects);
        frame.pages.push_back(std::move(page));
    }
    if (frame.pages.empty()) return -1;
    const std::string caption = std::string(lpszCaption != nullptr ? lpszCaption : "") + " 属性";
    if (!frame.Build(pParent, caption)) {
        if (frame.GetSafeHwnd()) frame.DestroyWindow();
        return -1;
    }
    INT_PTR result = IDCANCEL;
    {
        ModalOwnerLock lock(pParent != nullptr && pParent->GetSafeHwnd() != nullptr ? CWnd::GetSafeOwner(pParent)
                                                                                    : nullptr);
        frame.ShowWindow(SW_SHOW);
        result = frame.RunModalLoop(0);
    }
    for (auto& page : frame.pages)
        if (page->GetSafeHwnd()) page->DestroyWindow();
    frame.DestroyWindow();
    return result == IDOK ? IDOK : IDCANCEL;
}

INT_PTR OleShowControlPropertyPages(CWnd* pSite, LPCTSTR lpszCaption) {
    // The site's control is the one object edited and also names the pages; a site without a
    // control gives -1.
    COleControl* ctrl = pSite != nullptr ? AfxGetSiteControl(pSite) : nullptr;
    if (ctrl == nullptr) return -1;
    return OleCreatePropertyFrame(pSite->GetParent(), lpszCaption, {ctrl}, ctrl->GetPropPageIDs());
}
