// Text dropped on a registered window: the effect follows Ctrl (copy) or not
// (move), the target sees client coordinates, and the text arrives as GBK with
// CR LF whether it came from our own drag or from another program.
#include "DragDrop.h"
#include "UiTestSupport.h"
#include "Wnd.h"
#include "qt/WndPrivate.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class CTextTarget : public COleDropTarget {
public:
    DWORD lastKeys = 0;
    CPoint lastPoint{-1, -1};
    std::string dropped;
    DROPEFFECT droppedEffect = DROPEFFECT_NONE;
    int leaves = 0;
    // Only the left half of the window takes text.
    DROPEFFECT Effect(CWnd* w, COleDataObject* data, DWORD keys, CPoint pt) {
        lastKeys = keys;
        lastPoint = pt;
        CRect r;
        w->GetClientRect(&r);
        if (!data->IsDataAvailable(CF_TEXT) || pt.x >= r.Width() / 2) return DROPEFFECT_NONE;
        return (keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    }
    DROPEFFECT OnDragEnter(CWnd* w, COleDataObject* d, DWORD k, CPoint p) override { return Effect(w, d, k, p); }
    DROPEFFECT OnDragOver(CWnd* w, COleDataObject* d, DWORD k, CPoint p) override { return Effect(w, d, k, p); }
    void OnDragLeave(CWnd*) override { ++leaves; }
    BOOL OnDrop(CWnd*, COleDataObject* d, DROPEFFECT effect, CPoint) override {
        droppedEffect = effect;
        return d->GetText(dropped);
    }
};

QString U(const char8_t* s) { return QString::fromUtf8(reinterpret_cast<const char*>(s)); }

TEST(DragDrop, TargetAnswersCopyWithCtrlElseMoveAndTakesText) {
    EnsureUi();
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "drop", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(100, 100, 500, 300), nullptr, 0));
    CTextTarget target;
    ASSERT_TRUE(target.Register(&wnd));
    EXPECT_FALSE(target.Register(&wnd));
    EXPECT_EQ(target.GetRegisteredWindow(), &wnd);
    QWidget* w = WidgetOf(&wnd);
    const QPoint origin = wnd.LayerImpl()->ClientRectInWidget().topLeft();

    QMimeData mime;
    mime.setText(U(u8"甲\t乙\n丙"));  // another program's text: UTF-8, LF
    const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;

    QDragEnterEvent enter(origin + QPoint(10, 20), both, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::MoveAction);
    EXPECT_EQ(target.lastPoint, CPoint(10, 20));
    EXPECT_EQ(target.lastKeys, static_cast<DWORD>(MK_LBUTTON));

    // Over the right half nothing may drop.
    QDragMoveEvent refused(origin + QPoint(300, 20), both, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &refused);
    EXPECT_FALSE(refused.isAccepted());

    QDragMoveEvent copy(origin + QPoint(30, 40), both, &mime, Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(w, &copy);
    EXPECT_TRUE(copy.isAccepted());
    EXPECT_EQ(copy.dropAction(), Qt::CopyAction);
    EXPECT_EQ(target.lastKeys, static_cast<DWORD>(MK_LBUTTON | MK_CONTROL));

    QDropEvent drop(origin + QPoint(30, 40), both, &mime, Qt::NoButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(w, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    EXPECT_EQ(target.droppedEffect, DROPEFFECT_COPY);
    EXPECT_EQ(target.dropped, "甲\t乙\r\n丙");

    target.Revoke();
    EXPECT_EQ(target.GetRegisteredWindow(), nullptr);
    wnd.DestroyWindow();
}

TEST(DragDrop, OurOwnTextArrivesByteForByteAndEmptyDragsRefuse) {
    EnsureUi();
    CWnd dest;
    ASSERT_TRUE(dest.CreateEx(0, nullptr, "dst", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(300, 0, 700, 200), nullptr, 0));
    CTextTarget target;
    ASSERT_TRUE(target.Register(&dest));
    QWidget* w = WidgetOf(&dest);

    // A text our windows dragged: the GBK bytes, CR LF and all, beside a UTF-8
    // copy for other programs.
    const std::string text = "京A12345\t在线\r\n沪B2\t离线";
    QMimeData mime;
    mime.setData(kGbkTextFormatName, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    mime.setText(QStringLiteral("other"));
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    QDropEvent drop(QPoint(20, 20), Qt::CopyAction | Qt::MoveAction, &mime, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::MoveAction);
    EXPECT_EQ(target.dropped, text);

    // Nothing cached, or no drag on this window system: nothing happens.
    COleDataSource empty;
    EXPECT_EQ(empty.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, &dest), DROPEFFECT_NONE);
    dest.DestroyWindow();
}

}  // namespace
