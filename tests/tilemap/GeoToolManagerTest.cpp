/*
 * Drives the drawing toolbar with the mouse events a map control would pass on. FakeHost answers
 * in the control's place: it converts coordinates through a CMapView of 800 x 600, records pans,
 * and replies to dialogs from fields that a test sets beforehand. The fixture's Click and PickTool
 * send move, down and up in that order, because the bar opens on hovering. Handlers return true
 * when the tools have used the event and false when it is left to the map.
 */
#include "GeoToolManager.h"
#include "GeoToolHost.h"
#include "GeoObject.h"
#include "GeoPoint.h"
#include "MapView.h"
#include "TempFolder.h"
#include "WinMessages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace {

// The control's side over a plain view model: conversions, pans, the label edit's
// text, and scripted answers to the dialogs.
class FakeHost : public CGeoToolHost {
public:
    FakeHost() {
        view.OnSize(800, 600);
        // Zoom 0 has to match the zoom that Click passes to DrawHitCanvas; the position is left as
        // it was.
        view.Init(view.X(), view.Y(), 0);
    }
    double getLngbyViewX(short x) override { return view.getLngbyViewX(x); }
    double getLatbyViewY(short y) override { return view.getLatbyViewY(y); }
    LONG getXbyLng(double lng) override { return view.getXbyLng(lng); }
    LONG getYbyLat(double lat) override { return view.getYbyLat(lat); }
    double getLngbyX(LONG x) override { return view.getLngbyX(x); }
    double getLatbyY(LONG y) override { return view.getLatbyY(y); }
    short getZoom() override { return view.getZoom(); }
    void Move(short dx, short dy) override { moves.push_back({dx, dy}); }
    void Repaint() override { ++repaints; }
    void RepaintRect(const RECT&) override { ++repaints; }
    POINT MousePosition() override { return mouse; }
    SIZE ViewSize() override { return SIZE{view.Width(), view.Height()}; }
    void SetHandCursor() override {}
    std::string LabelEditText() override { return edit; }
    void SetLabelEditText(const std::string& text) override { edit = text; }
    void ShowLabelEdit(int, int, int, int) override { editShown = true; }
    void HideLabelEdit() override { editShown = false; }
    void FocusLabelEdit() override {}
    BOOL ChooseFile(BOOL, const char*, std::string& path) override {
        ++dialogs;
        // An empty chosenFile plays the user cancelling; the dialog is counted either way.
        if (chosenFile.empty()) return FALSE;
        path = chosenFile;
        return TRUE;
    }
    BOOL AskToClean(const char*) override {
        ++questions;
        return answerYes;
    }
    BOOL SaveWindowAsBMP(const std::string&) override { return TRUE; }

    CMapView view;
    std::vector<std::pair<int, int>> moves;
    int repaints = 0, questions = 0, dialogs = 0;
    bool answerYes = true, editShown = false;
    POINT mouse{400, 300};
    std::string edit, chosenFile;
};

class GeoToolManagerTest : public ::testing::Test {
protected:
    // A click as the control passes it: the hit canvas is the one the last paint made.
    void Click(int x, int y) {
        // The canvas needs the map position of the view's top left corner, so view pixel 0, 0 is
        // converted to longitude and latitude and from there to map pixels.
        tools.Document().DrawHitCanvas(800, 600, host.view.getXbyLng(host.view.getLngbyViewX(0)),
                                       host.view.getYbyLat(host.view.getLatbyViewY(0)), 0);
        tools.OnMouseMove(0, x, y);
        tools.OnLButtonDown(MK_LBUTTON, x, y);
        tools.OnLButtonUp(0, x, y);
    }
    // Picks a tool from the toolbar: hovering expands it, the click selects.
    void PickTool(int column) {
        // Columns are 32 pixels wide from x = 15, and 10 more lands inside one: column 1 gives 57.
        const int x = 15 + 32 * column + 10;
        tools.OnMouseMove(0, 20, 20);
        ASSERT_TRUE(tools.Expanded());
        tools.OnMouseMove(0, x, 20);
        ASSERT_TRUE(tools.OnLButtonDown(MK_LBUTTON, x, 20));
        tools.OnLButtonUp(0, x, 20);
    }
    FakeHost host;
    // Declared after host, since the manager is built on it and must be destroyed before it.
    CGeoToolManager tools{host, nullptr};
};

}  // namespace

TEST_F(GeoToolManagerTest, ToolFlagsShowToolsAndTheButtonsMapToVisibleTools) {
    EXPECT_EQ(tools.VisibleCount(), 9) << "all nine visible without setToolFlag";
    tools.SetToolFlag(0xFF);
    // Eight bits show nine tools because the move tool appears without a bit of its own, as long
    // as some flag is set.
    EXPECT_EQ(tools.VisibleCount(), 9);
    // Move (always), line (flag bit 2) and clean (bit 7).
    tools.SetToolFlag(short((1 << 2) | (1 << 7)));
    EXPECT_EQ(tools.VisibleCount(), 3);
    EXPECT_EQ(tools.ToolAtColumn(0), CGeoToolManager::kMove);
    EXPECT_EQ(tools.ToolAtColumn(1), CGeoToolManager::kLine);
    EXPECT_EQ(tools.ToolAtColumn(2), CGeoToolManager::kClean);
    // Only columns 0 to 2 are filled here, so 5 comes back unchanged.
    EXPECT_EQ(tools.ToolAtColumn(5), 5) << "past the visible tools the column itself";
    // Visible tools close up without gaps, so the line tool is now in column 1.
    PickTool(1);
    EXPECT_EQ(tools.CurrentTool(), CGeoToolManager::kLine);
    EXPECT_FALSE(tools.Expanded()) << "the click collapses the bar";

    tools.SetToolFlag(0);
    EXPECT_EQ(tools.VisibleCount(), 0);
    EXPECT_EQ(tools.CurrentTool(), CGeoToolManager::kLine) << "the current tool stays";
    // With no tool to show, hovering over the bar's place does not open it.
    tools.OnMouseMove(0, 20, 20);
    EXPECT_FALSE(tools.Expanded());
}

TEST_F(GeoToolManagerTest, HiddenBarLetsClicksThroughToTheMapWithTheMoveTool) {
    tools.SetToolFlag(0);
    EXPECT_FALSE(tools.OnLButtonDown(MK_LBUTTON, 20, 20));
    EXPECT_FALSE(tools.OnMouseMove(MK_LBUTTON, 30, 30));
    EXPECT_FALSE(tools.OnLButtonUp(0, 30, 30));
    EXPECT_FALSE(tools.OnLButtonDblClk(0, 30, 30));
}

TEST_F(GeoToolManagerTest, LineIsDrawnByClicksEndedByADoubleClickAndDeletedByItsIcon) {
    // The tool's number serves as the column here, which holds only while all nine tools are
    // visible.
    PickTool(CGeoToolManager::kLine);
    Click(300, 300);
    Click(400, 320);
    Click(500, 300);
    CGeoObject* line = tools.CurrentObject();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetKind(), CGeoObject::kLine);
    EXPECT_EQ(line->GetPointCount(), 3);
    EXPECT_TRUE(line->IsDrawing());
    EXPECT_TRUE(tools.OnLButtonDblClk(0, 500, 300)) << "the host hears no double-click";
    EXPECT_FALSE(line->IsDrawing());
    // The mark set, the measurement and the finished line.
    EXPECT_EQ(tools.Document().GetObjectCount(), 3);

    // The icon is centred above the last point, so the click removes the line instead of adding a
    // point; the line pointer must not be used after it.
    Click(500, 300 - 17);  // the delete icon above the last point
    EXPECT_EQ(tools.Document().GetObjectCount(), 2) << "the line is gone";
    EXPECT_EQ(tools.CurrentObject(), nullptr);
}

TEST_F(GeoToolManagerTest, MarksTakeTheirLabelsFromTheEdit) {
    PickTool(CGeoToolManager::kMark);
    Click(200, 200);
    CGeoObject* marks = tools.CurrentObject();
    ASSERT_NE(marks, nullptr);
    ASSERT_EQ(marks->GetKind(), CGeoObject::kMarkSet);
    ASSERT_EQ(marks->GetPointCount(), 1);
    // The mark is selected and the edit filled directly. The next click has to store the text in
    // the selected mark before it adds the new one.
    marks->SetSelectedPoint(marks->GetPoint(0));
    host.edit = "Depot";
    Click(600, 400);  // a second mark; the first keeps what was typed
    EXPECT_EQ(marks->GetPointCount(), 2);
    EXPECT_EQ(marks->GetPoint(0)->label, "Depot");
}

TEST_F(GeoToolManagerTest, AFinishedMeasurementTakesNoMorePointsUntilEmptied) {
    PickTool(CGeoToolManager::kMeasure);
    Click(100, 400);
    Click(300, 400);
    CGeoObject* measure = tools.CurrentObject();
    ASSERT_NE(measure, nullptr);
    tools.OnLButtonDblClk(0, 300, 400);
    // The double-click has ended the measurement, so this click, far from both points, must leave
    // it alone.
    Click(500, 400);
    EXPECT_EQ(measure->GetPointCount(), 2) << "neither added nor restarted";
}

TEST_F(GeoToolManagerTest, CleanAsksOnlyWhenSomethingBesidesTheMeasurementIsDrawn) {
    PickTool(CGeoToolManager::kMeasure);
    Click(100, 400);
    Click(300, 400);
    EXPECT_TRUE(tools.CleanWithConfirm());
    // The cleaning succeeds without a question, as a measurement alone does not count as drawn.
    EXPECT_EQ(host.questions, 0);

    PickTool(CGeoToolManager::kMark);
    Click(200, 200);
    host.answerYes = false;
    EXPECT_FALSE(tools.CleanWithConfirm());
    EXPECT_EQ(host.questions, 1);
    EXPECT_TRUE(tools.Document().HasDrawnObjects()) << "refusing keeps the drawing";
    host.answerYes = true;
    EXPECT_TRUE(tools.CleanWithConfirm());
    EXPECT_FALSE(tools.Document().HasDrawnObjects());
}

TEST_F(GeoToolManagerTest, CancellingTheLoadDialogKeepsTheDrawing) {
    PickTool(CGeoToolManager::kMark);
    Click(200, 200);
    PickTool(CGeoToolManager::kLoad);
    // The question is answered yes by default, yet the mark survives because the file dialog is
    // then cancelled: clearing has to wait until a file is chosen.
    EXPECT_EQ(host.questions, 1);
    EXPECT_EQ(host.dialogs, 1);
    EXPECT_TRUE(tools.Document().HasDrawnObjects());

    TempFolder tmp;
    host.chosenFile = tmp.Path() + "/drawing";  // the extension is added
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(host.chosenFile + ".geo") << "0,3,121.470000,31.230000,A\r\n1,3,121.480000,31.240000,A\r\n";
    PickTool(CGeoToolManager::kLoad);
    // The two rows form one line, which joins the mark set and the measurement.
    EXPECT_EQ(tools.Document().GetObjectCount(), 3);
    EXPECT_EQ(tools.Document().MarkSet()->GetPointCount(), 0) << "cleared before loading";
}

TEST_F(GeoToolManagerTest, DrawingToolsPanNearTheEdgesButNotInTheToolbarCorner) {
    PickTool(CGeoToolManager::kLine);
    // The view is 800 x 600, so 790 is 10 pixels from the right edge and pans by 10. The point
    // 200, 50 belongs to the toolbar corner and stays still, while 700, 5 is past that corner and
    // pans up.
    const struct {
        int x, y, dx, dy;
    } cases[] = {{790, 300, 10, 0}, {5, 300, -10, 0}, {400, 590, 0, 10}, {400, 300, 0, 0}, {200, 50, 0, 0},
                 {700, 5, 0, -10}};
    for (const auto& c : cases) {
        // Emptied for each case, so that the size check below sees the pan of this one move.
        host.moves.clear();
        tools.OnMouseMove(0, c.x, c.y);
        if (c.dx == 0 && c.dy == 0) {
            EXPECT_TRUE(host.moves.empty()) << c.x << "," << c.y;
        } else {
            ASSERT_EQ(host.moves.size(), 1u) << c.x << "," << c.y;
            EXPECT_EQ(host.moves[0], std::make_pair(c.dx, c.dy));
        }
    }
}
