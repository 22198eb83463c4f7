// Dialogs from templates: control rectangles from dialog units, notifications to
// the parent's map, data exchange, and the keys and buttons that end a dialog.
#include "Button.h"
#include "ComboBox.h"
#include "DC.h"
#include "Dialog.h"
#include "Edit.h"
#include "GdiObjects.h"
#include "ResourceData.h"
#include "Static.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The tests lean on these ids and rectangles. A CONTROL rectangle is x, y, width, height in dialog
// units, and ids 1232, 1280 and 1425 must match the data exchange and message map of CLoginDlg
// below. The unknown-to-DDX controls are there for the position and class checks.
const char8_t* kLogin = u8R"rc(
30221 DIALOG 0, 0, 239, 151
STYLE 0x80C800C0
CAPTION "登录"
FONT 9, "宋体"
BEGIN
    CONTROL "", 1280, "ComboBox", 0x50210003, 60, 20, 100, 80
    CONTROL "", 1232, "Edit", 0x50010080 | 0x800000, 60, 40, 100, 14
    CONTROL "", 1234, "Edit", 0x500100A0, 60, 60, 100, 14
    CONTROL "记住密码", 1425, "Button", 0x48010003, 60, 80, 60, 10
    CONTROL "提示", 1300, "Static", 0x50000000, 10, 100, 100, 10
    CONTROL "登录", 1, "Button", 0x50010001, 40, 120, 50, 14
    CONTROL "取消", 2, "Button", 0x50010000, 140, 120, 50, 14
    CONTROL "", 1500, "SysTreeView32", 0x50000000, 5, 5, 20, 20
END
)rc";

// The function-local static loads the template once per process, on the first call. The stored
// result is asserted on each call, so a failed load shows up in each test that needs it.
void LoadTemplates() {
    static const bool loaded =
        CResourceData::Get().LoadText(reinterpret_cast<const char*>(kLogin), "dialog-test") != FALSE;
    ASSERT_TRUE(loaded);
}

// The initial values of user, remember and server are what a fresh dialog must show; the counters
// record how often the handlers and OnInitDialog ran.
class CLoginDlg : public CDialog {
public:
    CLoginDlg() : CDialog(30221) {}
    std::string user = "张三";
    int remember = 1;
    int server = 1;
    int changes = 0;
    int selChanges = 0;
    int initCalls = 0;
    // The list is filled before the base call because the base moves the data into the controls:
    // server is 1, and selecting index 1 needs two entries in place.
    BOOL OnInitDialog() override {
        ++initCalls;
        auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(1280));
        combo->AddString("甲服务器");
        combo->AddString("乙服务器");
        return CDialog::OnInitDialog();
    }
    // Runs in both directions, as pDX says. The length check follows the exchange of the same
    // field, so on a save it judges the text just read, not the earlier one.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, 1232, user);
        DDV_MaxChars(pDX, user, 16);
        DDX_Check(pDX, 1425, remember);
        DDX_CBIndex(pDX, 1280, server);
    }
    void OnEditChange() { ++changes; }
    void OnSelChange() { ++selChanges; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CLoginDlg, CDialog)
    ON_EN_CHANGE(1232, OnEditChange)
    ON_CBN_SELCHANGE(1280, OnSelChange)
END_MESSAGE_MAP()

TEST(Dialog, ControlsSitAtTemplateRectanglesInDialogUnits) {
    EnsureUi();
    LoadTemplates();
    CLoginDlg dlg;
    ASSERT_TRUE(dlg.Create(30221));
    EXPECT_EQ(dlg.initCalls, 1);
    EXPECT_EQ(dlg.GetWindowText(), "登录");

    // CreatePointFont takes tenths of a point, so 90 is the template's FONT 9. The expected base
    // units must come from the same font, or none of the sizes below would agree.
    CFont font;
    font.CreatePointFont(90, "宋体");
    const CSize base = GetDialogBaseUnits(&font);
    EXPECT_EQ(dlg.GetBaseUnits(), base);
    CRect client;
    dlg.GetClientRect(&client);
    // A dialog unit is a quarter of the base width and an eighth of the base height, and MulDiv
    // rounds to nearest. With a base of 6 by 12, 239 units give 358.5, so 359 pixels, and 151 give
    // 226.5, so 227.
    EXPECT_EQ(client.Width(), MulDiv(239, base.cx, 4));
    EXPECT_EQ(client.Height(), MulDiv(151, base.cy, 8));

    const struct {
        int id;
        // Held as left, top, right, bottom, unlike the template: 60, 40, 100, 14 there becomes 60,
        // 40, 160, 54 here.
        RECT dlu;
    } cases[] = {{1232, {60, 40, 160, 54}}, {1, {40, 120, 90, 134}}, {1300, {10, 100, 110, 110}}, {1500, {5, 5, 25, 25}}};
    for (const auto& c : cases) {
        CWnd* w = dlg.GetDlgItem(c.id);
        ASSERT_NE(w, nullptr) << c.id;
        CRect expected = c.dlu;
        MapDialogRect(base, &expected);
        CRect got;
        w->GetWindowRect(&got);
        // GetWindowRect answers in screen coordinates, while the template places controls relative
        // to the client area.
        dlg.ScreenToClient(&got);
        EXPECT_EQ(got, expected) << c.id;
    }
    // The casts show that the template's class names produced objects of the matching C++ classes,
    // which the casts in the other tests depend on.
    EXPECT_NE(dynamic_cast<CComboBox*>(dlg.GetDlgItem(1280)), nullptr);
    EXPECT_NE(dynamic_cast<CEdit*>(dlg.GetDlgItem(1234)), nullptr);
    EXPECT_NE(dynamic_cast<CStatic*>(dlg.GetDlgItem(1300)), nullptr);
    // The hidden, disabled check box is there, as the template has it.
    CWnd* remember = dlg.GetDlgItem(1425);
    ASSERT_NE(remember, nullptr);
    EXPECT_FALSE(remember->IsWindowVisible());
    EXPECT_FALSE(remember->IsWindowEnabled());

    // Data went to the controls in OnInitDialog.
    EXPECT_EQ(dlg.GetDlgItem(1232)->GetWindowText(), "张三");
    EXPECT_EQ(dynamic_cast<CComboBox*>(dlg.GetDlgItem(1280))->GetCurSel(), 1);
    EXPECT_EQ(dynamic_cast<CButton*>(remember)->GetCheck(), 1);
    dlg.DestroyWindow();
}

TEST(Dialog, NotificationsReachTheParentsMap) {
    EnsureUi();
    LoadTemplates();
    CLoginDlg dlg;
    ASSERT_TRUE(dlg.Create(30221));
    // Filling the field while the dialog is created may already have raised change notifications,
    // so only the difference from here counts.
    const int before = dlg.changes;
    dlg.GetDlgItem(1232)->SetWindowText("李四");
    EXPECT_EQ(dlg.changes, before + 1);
    EXPECT_EQ(dlg.GetDlgItem(1232)->GetWindowText(), "李四");

    auto* combo = dynamic_cast<CComboBox*>(dlg.GetDlgItem(1280));
    // A program's own selection sends nothing, as on the original.
    combo->SetCurSel(0);
    EXPECT_EQ(dlg.selChanges, 0);
    // SelectString matches a prefix and selects what it finds, here entry 1; -1 starts the search
    // at the top. FindStringExact wants the whole text and leaves the selection alone, so the
    // window text further down is still entry 1.
    EXPECT_EQ(combo->SelectString(-1, "乙"), 1);
    EXPECT_EQ(combo->FindStringExact(-1, "甲服务器"), 0);
    EXPECT_EQ(combo->FindStringExact(-1, "甲"), CB_ERR);
    std::string text;
    combo->GetLBText(0, text);
    EXPECT_EQ(text, "甲服务器");
    EXPECT_EQ(combo->GetWindowText(), "乙服务器");
    combo->SetItemData(1, 77);
    EXPECT_EQ(combo->GetItemData(1), 77u);
    // The list has two entries, so index 5 is refused, and the refusal also clears the selection
    // instead of keeping the old one.
    EXPECT_EQ(combo->SetCurSel(5), CB_ERR);
    EXPECT_EQ(combo->GetCurSel(), -1);
    dlg.DestroyWindow();
}

TEST(Dialog, EditLimitsAndPasswordStyle) {
    EnsureUi();
    LoadTemplates();
    CLoginDlg dlg;
    ASSERT_TRUE(dlg.Create(30221));
    auto* pass = dynamic_cast<CEdit*>(dlg.GetDlgItem(1234));
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->GetStyle() & ES_PASSWORD, ES_PASSWORD);
    pass->SetLimitText(16);
    EXPECT_EQ(pass->GetLimitText(), 16u);
    pass->SetWindowText("secret");
    // The password style changes what is drawn, not what the program reads.
    EXPECT_EQ(pass->GetWindowText(), "secret");
    // The end position is exclusive: 1 to 3 covers "ec" in "secret", and replacing it with "XY"
    // leaves "s", "XY", "ret".
    pass->SetSel(1, 3);
    int a = 0, b = 0;
    pass->GetSel(a, b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
    pass->ReplaceSel("XY");
    EXPECT_EQ(pass->GetWindowText(), "sXYret");
    dlg.DestroyWindow();
}

TEST(Dialog, SavedDataComesFromControls) {
    EnsureUi();
    LoadTemplates();
    CLoginDlg dlg;
    ASSERT_TRUE(dlg.Create(30221));
    // Both new values differ from the members' initial ones, so the checks can pass only if the
    // save really read the controls.
    dlg.GetDlgItem(1232)->SetWindowText("王五");
    dynamic_cast<CComboBox*>(dlg.GetDlgItem(1280))->SetCurSel(0);
    EXPECT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.user, "王五");
    EXPECT_EQ(dlg.server, 0);
    dlg.DestroyWindow();
}

TEST(Dialog, ModalEndsWithOkCancelEscAndCloseBox) {
    EnsureUi();
    LoadTemplates();
    const struct {
        const char* name;
        UINT message;
        WPARAM wParam;
        INT_PTR expected;
    } cases[] = {
        {"ok button", WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), IDOK},
        {"cancel button", WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), IDCANCEL},
        {"close box", WM_CLOSE, 0, IDCANCEL},
    };
    for (const auto& c : cases) {
        // Ends itself from inside: the message is posted, not sent, so it waits in the queue until
        // DoModal's loop is running and is handled there like a user's click. The base call comes
        // first so the controls hold their data by then.
        class CAutoEnd : public CLoginDlg {
        public:
            UINT message = 0;
            WPARAM wParam = 0;
            BOOL OnInitDialog() override {
                CLoginDlg::OnInitDialog();
                PostMessage(message, wParam, 0);
                return TRUE;
            }
        } dlg;
        dlg.message = c.message;
        dlg.wParam = c.wParam;
        dlg.user = "赵六";
        EXPECT_EQ(dlg.DoModal(), c.expected) << c.name;
        // DoModal destroys the window before it returns, while the object and its members live on
        // for the caller to read.
        EXPECT_EQ(dlg.GetSafeHwnd(), nullptr) << c.name;
        // On OK the text has gone into the field and been read back; on the two cancelling ways
        // the member must simply stay as set.
        EXPECT_EQ(dlg.user, "赵六") << c.name;
    }
}

TEST(Dialog, EnterAndEscapeKeys) {
    EnsureUi();
    LoadTemplates();
    const struct {
        const char* name;
        UINT key;
        bool disableOk;
        bool closes;  // a modeless dialog hides on EndDialog
    } cases[] = {
        {"enter runs the default button", VK_RETURN, false, true},
        {"esc cancels", VK_ESCAPE, false, true},
        {"enter with the default button disabled does nothing", VK_RETURN, true, false},
    };
    for (const auto& c : cases) {
        CLoginDlg dlg;
        ASSERT_TRUE(dlg.Create(30221));
        // Closing is judged by the dialog becoming hidden, so it has to be visible first.
        dlg.ShowWindow(SW_SHOW);
        dlg.GetDlgItem(IDOK)->EnableWindow(c.disableOk ? FALSE : TRUE);
        // The key message is built by hand and given straight to PreTranslateMessage, with the
        // user field as its target, as if the user pressed the key while typing there. No message
        // loop is involved.
        MSG msg{dlg.GetDlgItem(1232)->GetSafeHwnd(), WM_KEYDOWN, c.key, 0, 0, {0, 0}};
        EXPECT_TRUE(dlg.PreTranslateMessage(&msg)) << c.name;  // the key is always taken
        EXPECT_EQ(!dlg.IsWindowVisible(), c.closes) << c.name;
        dlg.DestroyWindow();
    }
}

// A number shown and read back unchanged is the same number, to the last bit; what
// the user types is read whatever the locale's decimal point.
TEST(Dialog, DecimalFieldsGiveBackEveryBitAndReadWhatWasTyped) {
    EnsureUi();
    LoadTemplates();
    CLoginDlg dlg;
    ASSERT_TRUE(dlg.Create(30221));
    CWnd* edit = dlg.GetDlgItem(1232);
    std::vector<std::string> boxes;
    // Catches message boxes so that a refused number cannot block the test. The lambda refers to
    // the local vector, so the hook must be removed before this function ends; the checks from
    // here to the reset are EXPECTs, which do not leave early.
    AfxSetMessageBoxHook([&](const std::string& text, const std::string&, UINT) {
        boxes.push_back(text);
        return IDOK;
    });
    // Covers coordinates, fractions with no exact binary form, the smallest and largest doubles,
    // and both zeros. Negative zero must stay last, since the check after the loop reads what it
    // left in the field.
    const double shown[] = {121.49812345678901, 31.189812345678, 0.1, 1.0 / 3, -2.5e-7, 5e-324,
                            1.7976931348623157e308, 123456789012.34567, 100, 0, -0.0};
    for (double v : shown) {
        double value = v;
        CDataExchange out(&dlg, FALSE);
        // Called with its own CDataExchange, because the dialog's DoDataExchange treats field 1232
        // as a string. FALSE writes the number to the field, TRUE reads it back.
        DDX_Text(&out, 1232, value);
        const std::string text = edit->GetWindowText();
        double back = 0;
        CDataExchange in(&dlg, TRUE);
        DDX_Text(&in, 1232, back);
        EXPECT_FALSE(in.m_bFailed) << text;
        // Compares bytes because == takes 0 and -0.0 as equal and would miss a lost sign.
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << v << " came back as " << text;
    }
    EXPECT_EQ(edit->GetWindowText(), "-0");
    {
        double value = 121.498;
        CDataExchange out(&dlg, FALSE);
        DDX_Text(&out, 1232, value);
        EXPECT_EQ(edit->GetWindowText(), "121.498") << "a short number stays short";
    }
    const struct {
        const char* typed;
        bool ok;
        double value;
    } typed[] = {{"12.5", true, 12.5},  {" 3.25 ", true, 3.25}, {"+2", true, 2},     {"-7.5", true, -7.5},
                 {"1e3", true, 1000},   {".5", true, 0.5},      {"", false, 0},      {"abc", false, 0},
                 {"1.5x", false, 0},    {"1,5", false, 0},      {"+-2", false, 0},   {"1e999", false, 0}};
    for (const auto& t : typed) {
        boxes.clear();
        edit->SetWindowText(t.typed);
        // The -1 is a marker no accepted case yields: a refused text must leave the variable
        // untouched, set m_bFailed and show exactly one message box.
        double value = -1;
        CDataExchange in(&dlg, TRUE);
        DDX_Text(&in, 1232, value);
        EXPECT_EQ(in.m_bFailed == FALSE, t.ok) << t.typed;
        EXPECT_EQ(value, t.ok ? t.value : -1) << t.typed;
        EXPECT_EQ(boxes.size(), t.ok ? 0u : 1u) << t.typed;
    }
    AfxSetMessageBoxHook(nullptr);
    dlg.DestroyWindow();
}

TEST(Dialog, RadioAutoButtonsKeepOneOfTheirGroup) {
    EnsureUi();
    // Buttons 10 and 12 carry WS_GROUP and 11 does not, so 10 and 11 form one group and 12 begins
    // the next. The dialog has the child style, which is why the test makes a parent window for
    // it.
    const char8_t* text = u8R"rc(
30300 DIALOG 0, 0, 100, 60
STYLE 0x40000000
FONT 9, "宋体"
BEGIN
    CONTROL "甲", 10, "Button", 0x50030009, 5, 5, 40, 10
    CONTROL "乙", 11, "Button", 0x50000009, 5, 15, 40, 10
    CONTROL "丙", 12, "Button", 0x50020009, 5, 25, 40, 10
END
)rc";
    ASSERT_TRUE(CResourceData::Get().LoadText(reinterpret_cast<const char*>(text), "radio"));
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    class CRadioDlg : public CDialog {
    public:
        CRadioDlg() : CDialog(30300) {}
        // An index within the group that starts at button 10, not a control id: 1 means button 11,
        // and the 0 read back at the end means button 10.
        int choice = 1;
        void DoDataExchange(CDataExchange* pDX) override { DDX_Radio(pDX, 10, choice); }
    } dlg;
    ASSERT_TRUE(dlg.Create(30300, &parent));
    auto* a = dynamic_cast<CButton*>(dlg.GetDlgItem(10));
    auto* b = dynamic_cast<CButton*>(dlg.GetDlgItem(11));
    auto* c = dynamic_cast<CButton*>(dlg.GetDlgItem(12));
    EXPECT_EQ(b->GetCheck(), BST_CHECKED);
    a->Click();
    EXPECT_EQ(a->GetCheck(), BST_CHECKED);
    EXPECT_EQ(b->GetCheck(), BST_UNCHECKED);
    // 12 starts a new group: clicking it leaves the first group alone.
    c->Click();
    EXPECT_EQ(a->GetCheck(), BST_CHECKED);
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.choice, 0);
    dlg.DestroyWindow();
    parent.DestroyWindow();
}

}  // namespace

#include "Clipboard.h"

namespace {

TEST(Clipboard, TextRoundTripKeepsTabsAndCrLf) {
    EnsureUi();
    const std::string table = "车牌\t状态\r\n京A12345\t待租\r\n";
    ASSERT_TRUE(CClipboard::SetText(table));
    EXPECT_TRUE(CClipboard::HasText());
    std::string back;
    ASSERT_TRUE(CClipboard::GetText(back));
    EXPECT_EQ(back, table);
    // Once emptied, GetText must fail and also clear the string, which still held the table from
    // the read before.
    CClipboard::Empty();
    EXPECT_FALSE(CClipboard::GetText(back));
    EXPECT_EQ(back, "");
}

}  // namespace

#include "ProgressCtrl.h"

namespace {

TEST(ProgressCtrl, PositionsStayInsideTheRange) {
    EnsureUi();
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 100), nullptr, 0));
    CProgressCtrl bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | PBS_SMOOTH, CRect(5, 5, 200, 25), &parent, 50));
    bar.SetRange32(0, 100000);  // beyond the 16-bit range of PBM_SETRANGE
    // SetPos returns the previous position, here the initial 0, not the new one.
    EXPECT_EQ(bar.SetPos(70000), 0);
    EXPECT_EQ(bar.GetPos(), 70000);
    // Positions outside the range are clamped to its nearer end: 200000 becomes 100000 and -5
    // becomes 0, from which OffsetPos then moves to 30.
    bar.SetPos(200000);
    EXPECT_EQ(bar.GetPos(), 100000);
    bar.SetPos(-5);
    EXPECT_EQ(bar.GetPos(), 0);
    bar.OffsetPos(30);
    EXPECT_EQ(bar.GetPos(), 30);
    int lo = 0, hi = 0;
    bar.GetRange(lo, hi);
    EXPECT_EQ(hi, 100000);
    parent.DestroyWindow();
}

}  // namespace
