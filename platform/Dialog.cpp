/*
 * Builds dialog windows from resource templates, runs them modal or modeless, and moves values
 * between their controls and the program's variables. Create and DoModal both go through
 * CreateFromTemplate, which makes a hidden window, has CDialogControls fill it, then sends
 * WM_INITDIALOG. Esc, Enter and the close box become WM_COMMAND messages, which OnCommand can turn
 * into OnOK or OnCancel and so into EndDialog. UpdateData runs DoDataExchange with one
 * CDataExchange, whose direction, last control id and failed flag the DDX_ and DDV_ helpers share;
 * a DDV_ call therefore has to follow the DDX_ call for its control directly.
 */
#include "Dialog.h"

#include "Button.h"
#include "ComboBox.h"
#include "DC.h"
#include "Edit.h"
#include "GbkText.h"
#include "GdiObjects.h"
#include "ListBox.h"
#include "ListCtrl.h"
#include "Log.h"
#include "ResourceData.h"
#include "Static.h"
#include "TreeCtrl.h"
#include "WinApp.h"
#include "qt/GdiPrivate.h"
#include "qt/WndPrivate.h"

#include <QApplication>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <map>

IMPLEMENT_DYNAMIC(CDialog, CWnd)

namespace {

// The map is a local static, built on first use, so a registration made by another source file's
// static initialiser finds it ready whatever the initialisation order. Keys are lower-case class
// names.
std::map<std::string, DialogControlFactory>& Factories() {
    static std::map<std::string, DialogControlFactory> factories;
    return factories;
}

// The caller owns the result. A registered factory is asked first and so can replace a built-in
// class; when it answers null, or a Create fails, control falls through to the log line and null
// is returned, without trying another class.
std::unique_ptr<CWnd> MakeControl(const DialogItemTemplate& item, const RECT& rc, CWnd* parent) {
    const std::string cls = gbk::ToLower(item.strClass);
    if (auto f = Factories().find(cls); f != Factories().end()) {
        if (std::unique_ptr<CWnd> w = f->second(item, rc, parent)) return w;
    } else if (cls == "button") {
        auto b = std::make_unique<CButton>();
        if (b->Create(item.strText.c_str(), item.dwStyle, rc, parent, item.nID)) return b;
    } else if (cls == "edit") {
        auto e = std::make_unique<CEdit>();
        if (e->Create(item.dwStyle, rc, parent, item.nID)) {
            // Create takes no text for an edit, so the template's text is set once the window
            // exists.
            e->SetWindowText(item.strText.c_str());
            return e;
        }
    } else if (cls == "static") {
        auto s = std::make_unique<CStatic>();
        if (s->Create(item.strText.c_str(), item.dwStyle, rc, parent, item.nID)) return s;
    } else if (cls == "combobox") {
        auto c = std::make_unique<CComboBox>();
        if (c->Create(item.dwStyle, rc, parent, item.nID)) return c;
    } else if (cls == "listbox") {
        auto l = std::make_unique<CListBox>();
        if (l->Create(item.dwStyle, rc, parent, item.nID)) return l;
    } else if (cls == "syslistview32") {
        auto l = std::make_unique<CListCtrl>();
        if (l->CreateEx(item.dwExStyle, item.dwStyle, rc, parent, item.nID)) return l;
    } else if (cls == "systreeview32") {
        auto t = std::make_unique<CTreeCtrl>();
        if (t->CreateEx(item.dwExStyle, item.dwStyle, rc, parent, item.nID)) return t;
    } else {
        // A class nobody registered still gets a window with the item's id and rectangle, so
        // GetDlgItem can find the place for the program's own control.
        auto w = std::make_unique<CWnd>();
        if (w->CreateEx(item.dwExStyle, nullptr, item.strText.c_str(), item.dwStyle, rc, parent, item.nID)) return w;
    }
    CLog::LogString(0, StrFormat("CDialog::CreateFromTemplate control %u of class %s failed", item.nID,
                                 item.strClass.c_str()));
    return nullptr;
}

// Decides whether Enter clicks the focused control itself. Check boxes and radio buttons are
// CButton too, but their type bits differ, so with the focus on one of them Enter goes to the
// default button.
bool IsPushButton(CWnd* w) {
    auto* b = dynamic_cast<CButton*>(w);
    if (b == nullptr) return false;
    const DWORD t = b->GetStyle() & BS_TYPEMASK;
    return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_OWNERDRAW;
}

}  // namespace

// ---- data exchange ----

CWnd* CDataExchange::PrepareCtrl(int nIDC) {
    // The id is stored even when the control is not found, because Fail and MaxLength look the
    // control up again by it.
    m_idLastControl = nIDC;
    CWnd* w = m_pDlgWnd != nullptr ? m_pDlgWnd->GetDlgItem(nIDC) : nullptr;
    if (w == nullptr) CLog::LogString(0, StrFormat("CDataExchange::PrepareCtrl no control %d", nIDC));
    return w;
}

// Focus returns to the control last prepared, and an edit has its whole text selected so that
// typing replaces the bad entry.
void CDataExchange::Fail() {
    m_bFailed = TRUE;
    if (CWnd* w = m_pDlgWnd != nullptr ? m_pDlgWnd->GetDlgItem(m_idLastControl) : nullptr) {
        w->SetFocus();
        if (auto* e = dynamic_cast<CEdit*>(w)) e->SetSel(0, -1);
    }
}

namespace {

// Once one check has failed the remaining helpers do nothing, so the user sees one message per
// UpdateData and later controls leave their variables as they were.
bool Skip(CDataExchange* pDX) { return pDX == nullptr || pDX->m_bFailed; }

void FailWith(CDataExchange* pDX, const std::string& text) {
    // The message box runs before Fail, so the focus is set on the control after the box has
    // closed.
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
    pDX->Fail();
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, std::string& value) {
    if (Skip(pDX)) return;
    CWnd* w = pDX->PrepareCtrl(nIDC);
    // A missing control is logged by PrepareCtrl but does not fail the exchange; the variable
    // keeps its value.
    if (w == nullptr) return;
    if (pDX->m_bSaveAndValidate) w->GetWindowText(value);
    else w->SetWindowText(value.c_str());
}

namespace {

// Shared body of the int, UINT and double forms of DDX_Text, which differ only in the format and
// parse functions and the message passed in.
template <class T>
void ExchangeNumber(CDataExchange* pDX, int nIDC, T& value, std::string (*format)(T), const char* failText,
                    bool (*parse)(const std::string&, T&)) {
    if (Skip(pDX)) return;
    CWnd* w = pDX->PrepareCtrl(nIDC);
    if (w == nullptr) return;
    if (pDX->m_bSaveAndValidate) {
        std::string text = gbk::Trim(w->GetWindowText());
        // Parsing goes into a local, so text that cannot be read leaves the caller's variable
        // unchanged.
        T v{};
        if (!parse(text, v)) {
            FailWith(pDX, failText);
            return;
        }
        value = v;
    } else {
        w->SetWindowText(format(value).c_str());
    }
}

std::string FormatInt(int v) { return StrFormat("%d", v); }
std::string FormatUInt(UINT v) { return StrFormat("%u", v); }
// The shortest text that reads back as the same double: a dialog closed without a
// change gives back every bit it was given (six digits moved a vertex by metres).
std::string FormatDouble(double v) {
    // The longest shortest-form double, such as -2.2250738585072014e-308, has 24 characters, so 32
    // are enough. to_chars writes no terminating zero; the string is built from the end pointer
    // instead.
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, v);
    return std::string(text, r.ptr);
}

bool ParseInt(const std::string& s, int& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    // strtol reports overflow only through errno, which it does not clear on success, so it is
    // zeroed first.
    errno = 0;
    const long r = std::strtol(s.c_str(), &end, 10);
    // The whole text must be a number: "12a" stops at 'a' and is refused. The explicit range
    // matters where long has 64 bits: 2147483648 fits there without an error but not in an int.
    if (*end != '\0' || errno != 0 || r < INT32_MIN || r > INT32_MAX) return false;
    v = static_cast<int>(r);
    return true;
}
bool ParseUInt(const std::string& s, UINT& v) {
    // strtoul accepts a minus sign and wraps the value around, so "-1" would come back as a huge
    // number; it is refused before the call. The test looks at the first character only, which
    // relies on callers having trimmed the text.
    if (s.empty() || s[0] == '-') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long r = std::strtoul(s.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || r > UINT32_MAX) return false;
    v = static_cast<UINT>(r);
    return true;
}
// Read as it was written, whatever the locale's decimal point is.
bool ParseDouble(const std::string& s, double& v) {
    const char* first = s.data();
    const char* last = first + s.size();
    // from_chars does not take a leading '+', so one is stepped over here. The next test then
    // refuses a lone "+" and a double sign such as "+-5", which would otherwise read as -5.
    if (first != last && *first == '+') ++first;
    if (first == last || (first != s.data() && *first == '-')) return false;
    double r = 0;
    const auto [end, ec] = std::from_chars(first, last, r);
    // Leftover text fails the parse: "1,5" stops at the comma, so it is refused and not read as 1.
    if (ec != std::errc() || end != last) return false;
    v = r;
    return true;
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    ExchangeNumber<int>(pDX, nIDC, value, FormatInt, "请输入一个整数。", ParseInt);
}
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
    ExchangeNumber<UINT>(pDX, nIDC, value, FormatUInt, "请输入一个正整数。", ParseUInt);
}
void DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
    ExchangeNumber<double>(pDX, nIDC, value, FormatDouble, "请输入一个数字。", ParseDouble);
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    if (Skip(pDX)) return;
    auto* b = dynamic_cast<CButton*>(pDX->PrepareCtrl(nIDC));
    if (b == nullptr) return;
    // The check state is passed as the button's own number, so a three-state box can also give
    // BST_INDETERMINATE; value is not limited to 0 and 1.
    if (pDX->m_bSaveAndValidate) value = b->GetCheck();
    else b->SetCheck(value);
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
    if (Skip(pDX)) return;
    CWnd* first = pDX->PrepareCtrl(nIDC);
    if (first == nullptr) return;
    // Stays -1 when no button of the group is checked. In the other direction a value of -1
    // matches no index and clears the whole group.
    if (pDX->m_bSaveAndValidate) value = -1;
    int index = 0;
    // The group runs from the first button to the next control with WS_GROUP.
    for (CWnd* w = first; w != nullptr; w = w->GetWindow(GW_HWNDNEXT)) {
        // The first button normally carries WS_GROUP itself, so the test leaves it out; otherwise
        // the loop would end before it began.
        if (w != first && (w->GetStyle() & WS_GROUP) != 0) break;
        auto* b = dynamic_cast<CButton*>(w);
        if (b == nullptr) continue;
        const DWORD t = b->GetStyle() & BS_TYPEMASK;
        // Controls between the buttons are passed over without being counted: for radio, radio,
        // static, radio, checking the last one gives 2, not 3.
        if (t != BS_RADIOBUTTON && t != BS_AUTORADIOBUTTON) continue;
        if (pDX->m_bSaveAndValidate) {
            if (b->GetCheck() == BST_CHECKED) value = index;
        } else {
            b->SetCheck(index == value ? BST_CHECKED : BST_UNCHECKED);
        }
        ++index;
    }
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
    if (Skip(pDX)) return;
    auto* c = dynamic_cast<CComboBox*>(pDX->PrepareCtrl(nIDC));
    if (c == nullptr) return;
    // With nothing selected GetCurSel gives CB_ERR, which is -1, and SetCurSel(-1) clears the
    // selection, so "no choice" survives the round trip.
    if (pDX->m_bSaveAndValidate) index = c->GetCurSel();
    else c->SetCurSel(index);
}

void DDX_CBString(CDataExchange* pDX, int nIDC, std::string& value) {
    if (Skip(pDX)) return;
    auto* c = dynamic_cast<CComboBox*>(pDX->PrepareCtrl(nIDC));
    if (c == nullptr) return;
    // Saving reads the text, not the selection, so something typed into the box is also returned.
    // Loading selects a list item where SelectString finds one and falls back to setting the text.
    if (pDX->m_bSaveAndValidate) {
        c->GetWindowText(value);
    } else if (c->SelectString(-1, value.c_str()) == CB_ERR) {
        c->SetWindowText(value.c_str());
    }
}

namespace {

// The value's length against the limit; on the way in, the limit goes to the edit.
void MaxLength(CDataExchange* pDX, std::size_t length, int nChars, bool characters) {
    if (Skip(pDX)) return;
    // The length is made signed because comparing size_t with int would turn a negative limit into
    // a huge one. A length equal to nChars passes.
    if (pDX->m_bSaveAndValidate && static_cast<std::ptrdiff_t>(length) > nChars)
        FailWith(pDX, StrFormat("输入的内容不能超过 %d 个字符。", nChars));
    else if (!pDX->m_bSaveAndValidate)
        if (auto* e = dynamic_cast<CEdit*>(pDX->m_pDlgWnd->GetDlgItem(pDX->m_idLastControl))) {
            if (characters) e->SetLimitChars(nChars);
            else e->SetLimitText(nChars);
        }
}

}  // namespace

// Measures in bytes: "中a" is three bytes in GBK, so a limit of 2 refuses it here while
// DDV_MaxCharacters, counting two characters, accepts it.
void DDV_MaxChars(CDataExchange* pDX, const std::string& value, int nChars) {
    MaxLength(pDX, value.size(), nChars, false);
}

void DDV_MaxCharacters(CDataExchange* pDX, const std::string& value, int nChars) {
    MaxLength(pDX, gbk::CharCount(value), nChars, true);
}

// Both limits are allowed values. The check runs only on saving, so a variable already out of
// range is still shown when the dialog loads. After a DDX_Text that could not parse, Skip prevents
// a second message about the old value.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
    if (Skip(pDX) || !pDX->m_bSaveAndValidate) return;
    if (value < minVal || value > maxVal) FailWith(pDX, StrFormat("请输入 %d 到 %d 之间的整数。", minVal, maxVal));
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
    if (Skip(pDX) || !pDX->m_bSaveAndValidate) return;
    if (value < minVal || value > maxVal) FailWith(pDX, StrFormat("请输入 %u 到 %u 之间的整数。", minVal, maxVal));
}

void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal) {
    if (Skip(pDX) || !pDX->m_bSaveAndValidate) return;
    if (value < minVal || value > maxVal) FailWith(pDX, StrFormat("请输入 %g 到 %g 之间的数字。", minVal, maxVal));
}

// ---- the dialog ----

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_lpszTemplateName(nIDTemplate), m_pParentWnd(pParentWnd) {}

// The window is destroyed while the members, including the controls in m_built, still exist; they
// are released after this body ends.
CDialog::~CDialog() {
    if (GetSafeHwnd() != nullptr) DestroyWindow();
}

// A null pfn removes the registration, and a second registration of the same name replaces the
// first. Names are lower-cased here to match the lookup in MakeControl, and a change affects only
// controls built afterwards.
void AfxRegisterDialogControlClass(const char* lpszClassName, DialogControlFactory pfn) {
    if (lpszClassName == nullptr) return;
    if (pfn == nullptr) Factories().erase(gbk::ToLower(lpszClassName));
    else Factories()[gbk::ToLower(lpszClassName)] = pfn;
}

// Both are defined here and not in the header, which only forward-declares CFont: unique_ptr needs
// the full type to delete it.
CDialogControls::CDialogControls() = default;
CDialogControls::~CDialogControls() { Reset(); }

// Returns the object to a state in which Build can be used again. baseUnits keeps its old value
// until the next font is made.
void CDialogControls::Reset() {
    // The windows go before the font they were given.
    for (auto& c : controls)
        if (c && c->GetSafeHwnd() != nullptr) c->DestroyWindow();
    controls.clear();
    font.reset();
    nDefID = 0;
}

namespace {

void MakeTemplateFont(const DialogTemplate& t, std::unique_ptr<CFont>& font, CSize& baseUnits) {
    font = std::make_unique<CFont>();
    // Point sizes are for 96 dots per inch; no font named: the system's 9-point "宋体".
    font->CreatePointFont(t.wPointSize != 0 ? t.wPointSize * 10 : 90,
                          t.strFaceName.empty() ? "宋体" : t.strFaceName.c_str());
    baseUnits = GetDialogBaseUnits(font.get());
}

// Sets the font on the Qt widget directly. Nothing happens when the handle is not a font or the
// window has no widget.
void ApplyFont(CWnd* w, CFont* font) {
    auto* fontData = gdi::As<FontData>(font->m_hObject, GdiKind::Font);
    if (fontData == nullptr) return;
    gdi::RealizeFont(*fontData);
    if (QWidget* qw = WidgetOf(w)) qw->setFont(fontData->font);
}

}  // namespace

BOOL CDialogControls::Build(CWnd* pParent, UINT nIDTemplate, SIZE* pSize) {
    const DialogTemplate* t = CResourceData::Get().FindDialog(nIDTemplate);
    if (t == nullptr || pParent == nullptr) {
        CLog::LogString(0, StrFormat("CDialogControls::Build no dialog %u", nIDTemplate));
        return FALSE;
    }
    // A font already present is kept together with its base units, since CreateFromTemplate has to
    // make them before its window exists. Without a Reset, a second Build would use the first
    // template's metrics and append to its controls.
    if (!font) MakeTemplateFont(*t, font, baseUnits);
    ApplyFont(pParent, font.get());
    for (const DialogItemTemplate& item : t->items) {
        // Corners, not width and height, are converted: an item at x 10 with cx 50 passes 10 and
        // 60.
        RECT irc{item.x, item.y, item.x + item.cx, item.y + item.cy};
        ::MapDialogRect(baseUnits, &irc);
        std::unique_ptr<CWnd> ctrl = MakeControl(item, irc, pParent);
        // A control that cannot be made is left out and the rest are still built, so Build answers
        // TRUE; callers cannot assume each id of the template exists.
        if (!ctrl) continue;
        // The control receives the font as a bare handle, not a share in its ownership, so this
        // object's font has to outlive the controls.
        ctrl->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font->m_hObject), FALSE);
        ApplyFont(ctrl.get(), font.get());
        // If several buttons carry the default style, the last one in the template wins.
        if (dynamic_cast<CButton*>(ctrl.get()) != nullptr && (item.dwStyle & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            nDefID = item.nID;
        controls.push_back(std::move(ctrl));
    }
    if (pSize != nullptr) {
        RECT all{0, 0, t->cx, t->cy};
        ::MapDialogRect(baseUnits, &all);
        *pSize = SIZE{all.right, all.bottom};
    }
    return TRUE;
}

// Answers TRUE with the window built and initialised. forceHidden drops WS_VISIBLE so that DoModal
// can lock the owner before the dialog shows.
BOOL CDialog::CreateFromTemplate(UINT nIDTemplate, CWnd* pParentWnd, bool forceHidden) {
    const DialogTemplate* t = CResourceData::Get().FindDialog(nIDTemplate);
    if (t == nullptr) {
        CLog::LogString(0, StrFormat("CDialog::CreateFromTemplate no dialog %u", nIDTemplate));
        return FALSE;
    }
    m_lpszTemplateName = nIDTemplate;
    // Controls and font of an earlier run go first, which lets the same object be opened
    // repeatedly.
    m_built.Reset();
    // The font comes before the window because the window's own rectangle is in dialog units and
    // needs the font's metrics to become pixels.
    MakeTemplateFont(*t, m_built.font, m_built.baseUnits);
    m_baseUnits = m_built.baseUnits;

    RECT rc{t->x, t->y, t->x + t->cx, t->y + t->cy};
    MapDialogRect(&rc);
    DWORD style = t->dwStyle;
    if (forceHidden) style &= ~WS_VISIBLE;
    const bool child = (style & WS_CHILD) != 0;
    const DWORD visible = style & WS_VISIBLE;
    // Created without WS_VISIBLE whatever the template says, so the user does not see controls
    // appear one by one or OnInitDialog filling them; the ShowWindow at the end makes up for it.
    if (!CreateEx(t->dwExStyle, nullptr, t->strCaption.c_str(), style & ~WS_VISIBLE, rc,
                  child ? pParentWnd : nullptr, 0)) {
        return FALSE;
    }
    // A top-level dialog is created without a parent, since it is not a child window, and is tied
    // to the given window as its owner instead.
    if (!child && pParentWnd != nullptr) SetOwner(pParentWnd);
    // A dialog that opens takes the keyboard, modal or not: its first control or the
    // one OnInitDialog chose has the focus the moment it shows.
    if (!child)
        if (QWidget* w = WidgetOf(this)) ActivateWhenShown(w->window());
    m_built.Build(this, nIDTemplate, nullptr);
    // A template without a default button leaves m_nDefID as it was, IDOK unless it has been
    // changed.
    if (m_built.nDefID != 0) m_nDefID = m_built.nDefID;
    // Only a child dialog without DS_CENTER keeps the template's position.
    if ((t->dwStyle & DS_CENTER) != 0 || !child) CenterWindow(pParentWnd);
    // Sent as a message so that a handler for WM_INITDIALOG can take it; otherwise DefWindowProc
    // calls OnInitDialog. FALSE means the handler has set the focus itself, and the search below
    // is skipped.
    const BOOL focusSet = static_cast<BOOL>(SendMessage(WM_INITDIALOG, 0, 0));
    if (focusSet) {
        // The first enabled, visible control with WS_TABSTOP gets the focus.
        for (auto& c : m_built.controls) {
            if ((c->GetStyle() & WS_TABSTOP) != 0 && c->IsWindowEnabled() && (c->GetStyle() & WS_VISIBLE) != 0) {
                c->SetFocus();
                break;
            }
        }
    }
    if (visible != 0) ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    m_bModal = false;
    // A null argument keeps the parent given to the constructor.
    if (pParentWnd != nullptr) m_pParentWnd = pParentWnd;
    return CreateFromTemplate(nIDTemplate, m_pParentWnd, false);
}

INT_PTR CDialog::DoModal() {
    // Set before the window is made, so an EndDialog called from OnInitDialog already takes the
    // modal path.
    m_bModal = true;
    // The window the dialog is placed over; without a parent, the innermost modal
    // window running (a dialog opened by a dialog) or the main window.
    CWnd* parent = m_pParentWnd != nullptr && m_pParentWnd->GetSafeHwnd() != nullptr ? m_pParentWnd
                                                                                      : GetSafeOwner(nullptr);
    if (!CreateFromTemplate(m_lpszTemplateName, parent, true)) {
        m_bModal = false;
        return -1;
    }
    // This answer stands if OnInitDialog destroyed the window, since the loop is then not entered.
    INT_PTR result = IDCANCEL;
    {
        // The owner is the parent's top-level window: a view's whole frame with its
        // bars and menus is out of reach while the dialog runs.
        // A dialog that is itself the program's main window (a program made of one
        // dialog) has no owner to lock: it must never disable itself.
        CWnd* owner = GetSafeOwner(parent);
        if (owner == this || (owner != nullptr && IsChild(owner))) owner = nullptr;
        // The lock lives only inside these braces, so it is gone before DestroyWindow below, while
        // the dialog still exists.
        ModalOwnerLock lock(owner);
        if (GetSafeHwnd() != nullptr) {
            ShowWindow(SW_SHOW);
            result = RunModalLoop(0);
        }
    }
    if (GetSafeHwnd() != nullptr) DestroyWindow();
    // The control objects end with the run, so after DoModal values must be read from the
    // variables filled by UpdateData, not from the controls.
    m_built.controls.clear();
    m_bModal = false;
    return result;
}

// The window outlasts this call in both modes: a modal one is destroyed by DoModal after its loop
// ends, a modeless one is only hidden and can be shown again.
void CDialog::EndDialog(int nResult) {
    if (GetSafeHwnd() == nullptr) return;
    if (m_bModal) {
        EndModalLoop(nResult);
    } else {
        ShowWindow(SW_HIDE);
    }
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

// A failed exchange keeps the dialog open with the focus on the offending control. An override
// that skips this base version has to call UpdateData and EndDialog itself.
void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return dx.m_bFailed ? FALSE : TRUE;
}

// The base class exchanges nothing, so UpdateData succeeds for a dialog without variables.
void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::SetDefID(UINT nID) { m_nDefID = nID; }
// The id shares the value with the marker above it, so it has to fit in the low 16 bits.
DWORD CDialog::GetDefID() const { return 0x534B0000u | m_nDefID; }  // DC_HASDEFID in the high word

void CDialog::MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_baseUnits, lpRect); }

void CDialog::NextDlgCtrl() const {
    // Starts from the application's focused widget and does nothing when there is none.
    if (QWidget* w = QApplication::focusWidget()) w->nextInFocusChain()->setFocus(Qt::TabFocusReason);
}
void CDialog::PrevDlgCtrl() const {
    if (QWidget* w = QApplication::focusWidget()) w->previousInFocusChain()->setFocus(Qt::BacktabFocusReason);
}
void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
    if (pWndCtrl != nullptr) pWndCtrl->SetFocus();
}

BOOL CDialog::SetDlgItemText(int nID, LPCTSTR lpszString) {
    CWnd* w = GetDlgItem(nID);
    if (w == nullptr) return FALSE;
    w->SetWindowText(lpszString);
    return TRUE;
}
// Returns the length in bytes. A missing control gives an empty string and 0, the same as an empty
// one.
int CDialog::GetDlgItemText(int nID, std::string& rString) const {
    CWnd* w = GetDlgItem(nID);
    rString.clear();
    if (w == nullptr) return 0;
    w->GetWindowText(rString);
    return static_cast<int>(rString.size());
}
BOOL CDialog::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) {
    // The same bits are shown in two ways: 0xFFFFFFFF becomes "-1" when signed and "4294967295"
    // when not.
    const std::string s = bSigned ? StrFormat("%d", static_cast<int>(nValue)) : StrFormat("%u", nValue);
    return SetDlgItemText(nID, s.c_str());
}
// A result of 0 may mean the text "0" or a failure; only lpTrans tells them apart. A missing
// control reads as empty text and fails. A signed "-1" is returned as 0xFFFFFFFF.
UINT CDialog::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
    std::string s;
    GetDlgItemText(nID, s);
    s = gbk::Trim(s);
    int i = 0;
    UINT u = 0;
    const bool ok = bSigned ? ParseInt(s, i) : ParseUInt(s, u);
    if (lpTrans != nullptr) *lpTrans = ok ? TRUE : FALSE;
    if (!ok) return 0;
    return bSigned ? static_cast<UINT>(i) : u;
}
void CDialog::CheckDlgButton(int nIDButton, UINT nCheck) {
    if (auto* b = dynamic_cast<CButton*>(GetDlgItem(nIDButton))) b->SetCheck(static_cast<int>(nCheck));
}
UINT CDialog::IsDlgButtonChecked(int nIDButton) const {
    auto* b = dynamic_cast<CButton*>(GetDlgItem(nIDButton));
    return b != nullptr ? static_cast<UINT>(b->GetCheck()) : 0;
}
// Walks the ids as numbers, not the controls, so the group needs consecutive ids. Ids in the range
// without a button are ignored, and an nIDCheckButton outside the range clears them all.
void CDialog::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id) CheckDlgButton(id, id == nIDCheckButton ? 1 : 0);
}

// TRUE means the key is used up here; FALSE passes it on to the focused control.
BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message != WM_KEYDOWN) return CWnd::PreTranslateMessage(pMsg);
    if (pMsg->wParam == VK_ESCAPE) {
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
    }
    if (pMsg->wParam == VK_RETURN) {
        CWnd* focus = CWnd::GetFocus();
        if (focus != nullptr && IsChild(focus)) {
            // Ctrl+Enter is a new line in every multi-line field, as the dialogs'
            // notes tell the user ("按Ctrl+Enter到下一行"); Enter only where the field
            // wants it.
            const DWORD style = focus->GetStyle();
            if ((style & ES_MULTILINE) != 0 && dynamic_cast<CEdit*>(focus) != nullptr &&
                ((style & ES_WANTRETURN) != 0 || (GetKeyState(VK_CONTROL) & 0x8000) != 0))
                return FALSE;
            if (IsPushButton(focus)) {
                if (focus->IsWindowEnabled())
                    SendMessage(WM_COMMAND, MAKEWPARAM(focus->GetDlgCtrlID(), BN_CLICKED),
                                reinterpret_cast<LPARAM>(focus->GetSafeHwnd()));
                // Returned for a disabled button as well: Enter does not move on to the default
                // button when a push button has the focus.
                return TRUE;
            }
        }
        CWnd* def = GetDlgItem(static_cast<int>(m_nDefID));
        // Without a control of the default id the command is still sent, so Enter runs OnOK in a
        // dialog that has no OK button. A disabled default button swallows the key.
        if (def == nullptr || def->IsWindowEnabled())
            SendMessage(WM_COMMAND, MAKEWPARAM(m_nDefID, BN_CLICKED),
                        reinterpret_cast<LPARAM>(def != nullptr ? def->GetSafeHwnd() : nullptr));
        return TRUE;
    }
    return CWnd::PreTranslateMessage(pMsg);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The message handlers come first, so a program's own handler for IDOK or IDCANCEL replaces
    // the calls below.
    if (CWnd::OnCommand(wParam, lParam)) return TRUE;
    const UINT code = HIWORD(wParam);
    // Other notification codes are refused, so an event such as a focus change from a control
    // numbered IDOK does not close the dialog.
    if (code != BN_CLICKED && code != 1) return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK: OnOK(); return TRUE;
    case IDCANCEL: OnCancel(); return TRUE;
    default: return FALSE;
    }
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: return OnInitDialog();
    case WM_CLOSE:
        // The close box is IDCANCEL, as for every dialog.
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    case DM_GETDEFID: return static_cast<LRESULT>(GetDefID());
    case DM_SETDEFID: m_nDefID = static_cast<UINT>(wParam); return TRUE;
    default: return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
