// The flat edit and combo controls and the icon list: borders in memory DCs, typed
// completion through the combo's own notification, icons from files.
#include "DC.h"
#include "FlatEdit.h"
#include "IconComboBox.h"
#include "ScreenCapture.h"
#include "SysColors.h"
#include "TempFolder.h"
#include "XTFlatComboBox.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A 32-bit memory picture to draw into, filled with RGB(1, 2, 3) so that a pixel still holding
// that value shows the drawing code never touched it.
struct Pic {
    CDC dc;
    CBitmap bmp;
    CBitmap* old;
    Pic(int cx, int cy) {
        dc.CreateCompatibleDC(nullptr);
        bmp.CreateBitmap(cx, cy, 1, 32, nullptr);
        // The earlier bitmap is kept so the destructor can select it back. GDI does not delete a
        // bitmap that is still selected, and bmp is destroyed before dc because members go in
        // reverse order.
        old = dc.SelectObject(&bmp);
        dc.FillSolidRect(0, 0, cx, cy, RGB(1, 2, 3));
    }
    ~Pic() { dc.SelectObject(old); }
};

class EditCombo : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test tries to create a control
    // under a parent that does not exist.
    void SetUp() override {
        EnsureUi();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "view", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
    }
    // Stands in for the user's typing: it sets the text and caret, then sends the parent the
    // CBN_EDITUPDATE that a combo sends on an edit. The parent is a plain CWnd without a handler,
    // so any completion comes from the combo. The caret counts bytes, two for a Chinese character:
    // "粤B2" is 2 + 1 + 1 = 4.
    void Typed(CXTFlatComboBox& combo, const std::string& text, int caret) {
        combo.SetWindowText(text.c_str());
        combo.SetEditSel(caret, caret);
        parent.SendMessage(WM_COMMAND, MAKEWPARAM(combo.GetDlgCtrlID(), CBN_EDITUPDATE),
                           reinterpret_cast<LPARAM>(combo.m_hWnd));
    }
    // Outlives the controls, which are locals of the test bodies.
    CWnd parent;
};

TEST_F(EditCombo, TypingAPrefixCompletesWithTheRestSelected) {
    CXTFlatComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, CRect(10, 10, 200, 200), &parent, 61));
    for (const char* s : {"粤B12345", "粤B23456", "京A00001"}) combo.CComboBox::AddString(s);
    combo.SetAutoComplete(TRUE);
    // Only the second item starts with these 4 bytes. Its text is 8 bytes long, so the selection
    // runs from 4 to 8 and the next key typed replaces the completed part.
    Typed(combo, "粤B2", 4);
    EXPECT_EQ(combo.GetWindowText(), "粤B23456");
    const DWORD sel = combo.GetEditSel();
    EXPECT_EQ(LOWORD(sel), 4);
    EXPECT_EQ(HIWORD(sel), 8);
    // Text that no item starts with stays as typed.
    Typed(combo, "沪C", 3);
    EXPECT_EQ(combo.GetWindowText(), "沪C");
    // Backspace held: no completion.
    MSG down{combo.m_hWnd, WM_KEYDOWN, VK_BACK, 1, 0, {0, 0}};
    // The combo learns about the key from this message, not from the text change; the same "京"
    // completes again once the key-up has passed through.
    combo.PreTranslateMessage(&down);
    Typed(combo, "京", 2);
    EXPECT_EQ(combo.GetWindowText(), "京");
    MSG up{combo.m_hWnd, WM_KEYUP, VK_BACK, 1, 0, {0, 0}};
    combo.PreTranslateMessage(&up);
    Typed(combo, "京", 2);
    EXPECT_EQ(combo.GetWindowText(), "京A00001");
}

TEST_F(EditCombo, FlatComboBordersByState) {
    CXTFlatComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 10, 200, 200), &parent, 62));
    const COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW);
    const int thumb = GetSystemMetrics(SM_CXHTHUMB);
    // With a width of 120 the last column is 119. The rows probed, 5 and 10, lie clear of the
    // corners.
    const CRect client(0, 0, 120, 22);
    {
        Pic p(120, 22);
        combo.DrawBorderIn(&p.dc, client, CXTFlatComboBox::Raised, sh, hi);
        EXPECT_EQ(p.dc.GetPixel(0, 5), sh);   // outer frame, top-left
        EXPECT_EQ(p.dc.GetPixel(119, 5), hi);  // bottom-right
        // The drop-down area's raised frame: highlight at its left edge.
        EXPECT_EQ(p.dc.GetPixel(119 - thumb, 10), hi);
    }
    combo.EnableWindow(FALSE);
    {
        // A fresh picture, so that nothing left from the enabled drawing can satisfy the checks.
        // The arguments are the same as before; only the window's enabled state differs.
        Pic p(120, 22);
        combo.DrawBorderIn(&p.dc, client, CXTFlatComboBox::Raised, sh, hi);
        EXPECT_EQ(p.dc.GetPixel(1, 5), hi);  // disabled: the inner frame in the highlight colour
        EXPECT_EQ(p.dc.GetPixel(119 - thumb, 10), GetSysColor(COLOR_BTNFACE));  // no state frame
    }
}

TEST_F(EditCombo, FlatEditNormalAndHotLooks) {
    CFlatEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 40, 200, 62), &parent, 63));
    const CRect client(0, 0, 100, 22);
    Pic p(100, 22);
    edit.DrawBorderIn(&p.dc, client, FALSE);
    EXPECT_EQ(p.dc.GetPixel(0, 5), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(p.dc.GetPixel(2, 5), RGB(1, 2, 3));
    // Drawn over the normal look in the same picture: column 2, untouched a moment ago, now takes
    // the shadow colour, so the hot border reaches further in.
    edit.DrawBorderIn(&p.dc, client, TRUE);
    EXPECT_EQ(p.dc.GetPixel(0, 5), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(p.dc.GetPixel(99, 5), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(p.dc.GetPixel(2, 5), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(p.dc.GetPixel(3, 5), GetSysColor(COLOR_BTNFACE));
}

TEST_F(EditCombo, IconListTakesIconFilesOnly) {
    TempFolder tmp;
    CBitmap bmp;
    // A 32-bit pixel holds red in its third byte, so 0x00CC2200 reads back as RGB(0xCC, 0x22,
    // 0x00).
    std::vector<uint32_t> px(32 * 32, 0x00CC2200);
    bmp.CreateBitmap(32, 32, 1, 32, px.data());
    const std::string icon1 = tmp.File("car1.bmp"), icon2 = tmp.File("car2.bmp");
    CScreenCapture().SaveBitmapToFile(&bmp, icon1.c_str());
    CScreenCapture().SaveBitmapToFile(&bmp, icon2.c_str());
    tmp.Write("notes.txt", "not a picture");

    CIconComboBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 70, 200, 300), &parent, 64));
    EXPECT_EQ(list.AddString("plain"), -1);
    EXPECT_EQ(list.GetCount(), 0);
    // Without a selection nothing is drawn.
    Pic p(40, 34);
    DRAWITEMSTRUCT dis{ODT_COMBOBOX, 64, 0, ODA_DRAWENTIRE, 0, list.m_hWnd, &p.dc, RECT{0, 0, 40, 34}, 0};
    list.DrawIconItem(&dis, FALSE);
    // The middle of the 40 by 34 box, which a 32 by 32 icon covers wherever it sits inside.
    EXPECT_EQ(p.dc.GetPixel(20, 17), RGB(1, 2, 3));

    EXPECT_EQ(list.AddIcon(icon1.c_str()), 0);
    EXPECT_EQ(list.AddIcon(icon2.c_str()), 1);
    EXPECT_EQ(list.AddIcon(tmp.File("notes.txt").c_str()), -1);
    EXPECT_EQ(list.GetCount(), 2);
    // Selecting the second item first makes the later fall back to item 0 a visible change.
    list.SelectIcon(icon2.c_str());
    EXPECT_EQ(list.GetCurSel(), 1);
    list.SelectIcon(tmp.File("other.ico").c_str());
    EXPECT_EQ(list.GetCurSel(), 0);  // not listed: the first item
    list.DrawIconItem(&dis, TRUE);
    EXPECT_EQ(p.dc.GetPixel(20, 17), RGB(0xCC, 0x22, 0x00));
    list.DeleteIcon(icon1.c_str());
    EXPECT_EQ(list.GetCount(), 1);
}

// Made as the vehicle icon dialog makes it (owner-drawn items of variable height),
// the closed list shows the chosen icon, not its file's path.
TEST_F(EditCombo, OwnerDrawnIconListShowsTheChosenIcon) {
    TempFolder tmp;
    CBitmap bmp;
    std::vector<uint32_t> px(32 * 32, 0x00CC2200);
    bmp.CreateBitmap(32, 32, 1, 32, px.data());
    const std::string icon = tmp.File("car.bmp");
    CScreenCapture().SaveBitmapToFile(&bmp, icon.c_str());
    CIconComboBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS,
                            CRect(10, 70, 200, 300), &parent, 65));
    CRect box;
    list.GetWindowRect(&box);
    EXPECT_GE(box.Height(), 34) << "the closed box cannot hold an icon";
    ASSERT_EQ(list.AddIcon(icon.c_str()), 0);
    list.SetCurSel(0);
    // Counts the pixels of exactly the icon's colour in the captured client area. A failed capture
    // gives -1, which also fails the check below.
    auto iconPixels = [&] {
        CBitmap shot;
        if (!list.CaptureClient(shot)) return -1;
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap* old = dc.SelectObject(&shot);
        BITMAP info{};
        shot.GetBitmap(&info);
        int n = 0;
        for (int y = 0; y < info.bmHeight; ++y)
            for (int x = 0; x < info.bmWidth; ++x) n += dc.GetPixel(x, y) == RGB(0xCC, 0x22, 0x00) ? 1 : 0;
        dc.SelectObject(old);
        return n;
    };
    // More than 512 of the icon's 1024 pixels must show.
    EXPECT_GT(iconPixels(), 32 * 32 / 2);
}

}  // namespace
