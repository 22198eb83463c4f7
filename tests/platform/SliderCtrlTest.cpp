// The slider: custom-draw stages and answers, repaint on a range change, and the
// scroll codes the mouse and keys send to the parent.
#include "BarsTestSupport.h"
#include "SliderCtrl.h"
#include "SysColors.h"

#include <gtest/gtest.h>

namespace {

// Passed to Create only; the scroll checks below tell the slider by its window handle in lParam.
constexpr UINT kSliderId = 1300;

// Draws its thumb and channel itself, as the playback panels' slider does.
class COwnDrawnSlider : public CSliderCtrl {
public:
    // Draw stage and item of each call, in order. The tests clear it before the paint they want to
    // look at.
    std::vector<std::pair<DWORD, std::uintptr_t>> stages;
    std::vector<UINT> thumbStates;
    // Chooses the answer to the pre-paint stage, and with it whether the item stages follow at
    // all.
    bool askItems = true;
    // The answer starts as the default and is replaced only for the pre-paint stage, the thumb and
    // the channel. The tics therefore fall through and are drawn by the control itself.
    void OnCustomDraw(NMHDR* nm, LRESULT* pResult) {
        auto* cd = reinterpret_cast<NMCUSTOMDRAW*>(nm);
        stages.emplace_back(cd->dwDrawStage, cd->dwItemSpec);
        *pResult = CDRF_DODEFAULT;
        if (cd->dwDrawStage == CDDS_PREPAINT) {
            *pResult = askItems ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
        } else if (cd->dwDrawStage == CDDS_ITEMPREPAINT && cd->dwItemSpec == TBCD_THUMB) {
            thumbStates.push_back(cd->uItemState);
            // Fills the rectangle the control hands over; CDRF_SKIPDEFAULT then keeps the control
            // from painting its own thumb on top.
            cd->hdc->FillSolidRect(&cd->rc, RGB(255, 102, 0));
            *pResult = CDRF_SKIPDEFAULT;
        } else if (cd->dwDrawStage == CDDS_ITEMPREPAINT && cd->dwItemSpec == TBCD_CHANNEL) {
            cd->hdc->FillSolidRect(&cd->rc, RGB(34, 223, 97));
            *pResult = CDRF_SKIPDEFAULT;
        }
    }
    DECLARE_MESSAGE_MAP()
};
// Reflection brings the notification back to the slider's own handler instead of one in the
// parent.
BEGIN_MESSAGE_MAP(COwnDrawnSlider, CSliderCtrl)
    ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

TEST(SliderCtrl, CustomDrawStagesAndAnswers) {
    CRecordingParent parent;
    ASSERT_TRUE(parent.CreateForTest());
    COwnDrawnSlider slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS, RECT{0, 0, 200, 30}, &parent, kSliderId));
    slider.SetRange(0, 10);
    slider.SetPos(5);
    // Drops whatever creation, SetRange and SetPos may have painted, so that just the next paint
    // is compared.
    slider.stages.clear();
    slider.Invalidate();
    // Paints before returning, so the stages are complete without running the event loop.
    slider.UpdateWindow();
    using Stage = std::pair<DWORD, std::uintptr_t>;
    // The order matters as well as the set: the thumb comes last and so lies over the channel.
    EXPECT_EQ(slider.stages, (std::vector<Stage>{{CDDS_PREPAINT, 0},
                                                 {CDDS_ITEMPREPAINT, TBCD_TICS},
                                                 {CDDS_ITEMPREPAINT, TBCD_CHANNEL},
                                                 {CDDS_ITEMPREPAINT, TBCD_THUMB}}));
    EXPECT_EQ(parent.Count(WM_NOTIFY, NM_CUSTOMDRAW), 0);  // reflected, the parent sees none

    // Thumb and channel show the slider's own colours; the tics are the default ones.
    CRect thumb, channel;
    slider.GetThumbRect(&thumb);
    slider.GetChannelRect(&channel);
    EXPECT_EQ(PixelOf(slider, thumb.CenterPoint().x, thumb.CenterPoint().y), RGB(255, 102, 0));
    // With the position in the middle of the range, the left end of the channel is clear of the
    // thumb.
    EXPECT_EQ(PixelOf(slider, channel.left + 1, channel.CenterPoint().y), RGB(34, 223, 97));
    // One tic for each position from 0 to 10, both ends included, makes 11.
    EXPECT_EQ(slider.GetNumTics(), 11);
    EXPECT_EQ(PixelOf(slider, channel.left + 5, thumb.bottom + 3), GetSysColor(COLOR_BTNTEXT));

    // Without item notifications only the pre-paint stage is asked.
    slider.askItems = false;
    slider.stages.clear();
    slider.Invalidate();
    slider.UpdateWindow();
    EXPECT_EQ(slider.stages, (std::vector<Stage>{{CDDS_PREPAINT, 0}}));

    // A range set again with redraw repaints at once, without the event loop.
    slider.askItems = true;
    slider.stages.clear();
    slider.SetRange(slider.GetRangeMin(), slider.GetRangeMax(), TRUE);
    // The pre-paint stage and three items, although the range has the same values as before.
    EXPECT_EQ(slider.stages.size(), 4u);
    slider.stages.clear();
    slider.SetRange(0, 10, FALSE);
    EXPECT_TRUE(slider.stages.empty());
}

// One row of the table below: act works on a slider standing at 50 in a range of 0 to 100,
// expected is what the parent then gets, in order, and finalPos is where the slider ends.
struct ScrollCase {
    const char* name;
    // Added to the common styles; TBS_VERT also decides the slider's shape and which scroll
    // message is expected.
    DWORD style;
    std::function<void(CSliderCtrl&)> act;
    std::vector<std::pair<UINT, UINT>> expected;  // (code, position word)
    int finalPos;
};

TEST(SliderCtrl, MouseAndKeysReportScrollCodesToTheParent) {
    auto thumbCentre = [](CSliderCtrl& s) {
        CRect t;
        s.GetThumbRect(&t);
        return t.CenterPoint();
    };
    // The position word is filled only for the two thumb codes; the others carry 0, and the
    // position is read from the slider. From 50, a page goes to 70 or 30, a step of 20, and an
    // arrow key goes to 51.
    const std::vector<ScrollCase> cases = {
        {"drag right", 0,
         [&](CSliderCtrl& s) {
             // Taken before the press, while the thumb still stands at 50.
             const CPoint c = thumbCentre(s);
             // The press has to land on the thumb to start a drag; beside it, it would page as in
             // the next two cases.
             s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointParam(c));
             CRect ch;
             s.GetChannelRect(&ch);
             // Dragging to the channel's right edge must reach the maximum, 100. The release at
             // the same point then reports that position once more before the end code.
             s.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(ch.right, c.y));
             s.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(ch.right, c.y));
         },
         {{TB_THUMBTRACK, 100}, {TB_THUMBPOSITION, 100}, {TB_ENDTRACK, 0}},
         100},
        {"click right of the thumb pages", 0,
         [&](CSliderCtrl& s) { s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(180, thumbCentre(s).y)); },
         {{TB_PAGEDOWN, 0}, {TB_ENDTRACK, 0}},
         70},
        {"click left of the thumb pages", 0,
         [&](CSliderCtrl& s) { s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(9, thumbCentre(s).y)); },
         {{TB_PAGEUP, 0}, {TB_ENDTRACK, 0}},
         30},
        {"arrow key", 0, [](CSliderCtrl& s) { s.SendMessage(WM_KEYDOWN, VK_RIGHT); },
         {{TB_LINEDOWN, 0}, {TB_ENDTRACK, 0}}, 51},
        {"end key", TBS_VERT, [](CSliderCtrl& s) { s.SendMessage(WM_KEYDOWN, VK_END); },
         {{TB_BOTTOM, 0}, {TB_ENDTRACK, 0}}, 100},
    };
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new parent for each row starts with nothing recorded. Declared before the slider, it
        // is also destroyed after it.
        CRecordingParent parent;
        ASSERT_TRUE(parent.CreateForTest());
        CSliderCtrl slider;
        const RECT r = (c.style & TBS_VERT) ? RECT{0, 0, 30, 200} : RECT{0, 0, 200, 30};
        ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | c.style, r, &parent, kSliderId));
        slider.SetRange(0, 100);
        slider.SetPos(50);
        EXPECT_TRUE(parent.seen.empty());  // the program's changes send nothing
        c.act(slider);
        std::vector<std::pair<UINT, UINT>> got;
        for (const RecordedMessage& m : parent.seen) {
            EXPECT_EQ(m.message, (c.style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL);
            EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(slider.GetSafeHwnd()));
            // For scroll messages the recorder's id field holds the position word, not a control
            // id.
            got.emplace_back(m.code, static_cast<UINT>(m.id));
        }
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(slider.GetPos(), c.finalPos);
    }
}

TEST(SliderCtrl, PositionsStayInsideTheRange) {
    CRecordingParent parent;
    ASSERT_TRUE(parent.CreateForTest());
    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 30}, &parent, kSliderId));
    // 70000 is above 65535, so a range cut to 16 bits would show in the values read back.
    slider.SetRange(-5, 70000);  // 32-bit ranges pass whole
    EXPECT_EQ(slider.GetRangeMin(), -5);
    EXPECT_EQ(slider.GetRangeMax(), 70000);
    slider.SetPos(80000);
    EXPECT_EQ(slider.GetPos(), 70000);
    // Lowering the maximum pulls the position along, from 70000 to 100.
    slider.SetRangeMax(100);
    EXPECT_EQ(slider.GetPos(), 100);
    slider.SetPos(-9);
    EXPECT_EQ(slider.GetPos(), -5);
    // The thumb moves along the channel with the position.
    CRect a, b;
    // The position is -5 here, the minimum, after SetPos(-9) was held back. The second rectangle
    // is taken at the maximum, so the two checks against the channel cover both ends of the
    // thumb's travel.
    slider.GetThumbRect(&a);
    slider.SetPos(100);
    slider.GetThumbRect(&b);
    EXPECT_GT(b.left, a.left);
    CRect ch;
    slider.GetChannelRect(&ch);
    EXPECT_LE(b.right, ch.right);
    EXPECT_GE(a.left, ch.left);
}

}  // namespace
