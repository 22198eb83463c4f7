// Date/time pickers bound to whole time values (CTime), as the area rules and
// the playback windows keep them: values go in and come back out unchanged, the
// date and time pickers of one value share it, and a time without a date is
// refused.
#include "BarsTestSupport.h"
#include "DateTimeCtrl.h"

#include <gtest/gtest.h>

#include "qt/WndPrivate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <climits>

namespace {

TEST(DateTimeCtrl, WholeTimeValuesGoInAndComeBack) {
    CRecordingParent parent;
    ASSERT_TRUE(parent.CreateForTest());
    CDateTimeCtrl date, time;
    ASSERT_TRUE(date.Create(WS_CHILD | WS_VISIBLE | DTS_SHORTDATEFORMAT, RECT{0, 0, 120, 22}, &parent, 1236));
    ASSERT_TRUE(time.Create(WS_CHILD | WS_VISIBLE | DTS_UPDOWN | DTS_TIMEFORMAT, RECT{0, 30, 120, 52}, &parent, 1238));

    const CTime values[] = {CTime(2024, 2, 29, 13, 45, 10), CTime(2000, 1, 1, 0, 0, 0), CTime(2038, 6, 1, 23, 59, 59),
                            CTime(1999, 12, 31, 12, 0, 0)};
    for (const CTime& v : values) {
        SCOPED_TRACE(v.Format("%Y-%m-%d %H:%M:%S"));
        ASSERT_TRUE(date.SetTime(v));
        ASSERT_TRUE(time.SetTime(v));
        CTime fromDate, fromTime;
        EXPECT_EQ(date.GetTime(fromDate), GDT_VALID);
        EXPECT_EQ(time.GetTime(fromTime), GDT_VALID);
        EXPECT_EQ(fromDate, v);
        EXPECT_EQ(fromTime, v);
        SYSTEMTIME st{};
        EXPECT_EQ(date.GetTime(&st), GDT_VALID);
        EXPECT_EQ(st.wYear, v.GetYear());
        EXPECT_EQ(st.wMonth, v.GetMonth());
        EXPECT_EQ(st.wDay, v.GetDay());
        EXPECT_EQ(st.wDayOfWeek + 1, v.GetDayOfWeek());
        EXPECT_EQ(st.wHour, v.GetHour());
    }
    EXPECT_EQ(date.GetWindowText(), "1999-12-31");
    EXPECT_EQ(time.GetWindowText(), "12:00:00");

    // A start date and a start time make one value, as the rule dialog joins them.
    date.SetTime(CTime(2024, 3, 1, 0, 0, 0));
    time.SetTime(CTime(2024, 3, 5, 7, 30, 0));
    CTime d, t;
    date.GetTime(d);
    time.GetTime(t);
    const CTime joined(d.GetYear(), d.GetMonth(), d.GetDay(), t.GetHour(), t.GetMinute(), t.GetSecond());
    EXPECT_EQ(joined, CTime(2024, 3, 1, 7, 30, 0));

    // A value with no date of its own is refused and the picker keeps its time.
    EXPECT_FALSE(date.SetTime(CTime(LLONG_MAX)));
    CTime kept;
    EXPECT_EQ(date.GetTime(kept), GDT_VALID);
    EXPECT_EQ(kept, d);
    EXPECT_TRUE(parent.seen.empty());  // the program's changes send nothing
}

}  // namespace

TEST(DateTimeCtrl, AClickSelectsThePartItLandsOnSoDigitsReplaceIt) {
    CRecordingParent parent;
    ASSERT_TRUE(parent.CreateForTest());
    CDateTimeCtrl date;
    // Corvath's pickers: a drop-down calendar, the short date with the century.
    ASSERT_TRUE(date.Create(0x50010020, RECT{0, 0, 140, 22}, &parent, 1011));
    struct Case {
        int position;  // a character of the part clicked in "2011-5-6"
        const char* typed;
        CTime expected;
    } cases[] = {
        {1, "2012", CTime(2012, 5, 6, 0, 0, 0)},
        {5, "9", CTime(2011, 9, 6, 0, 0, 0)},
        {7, "15", CTime(2011, 5, 15, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(date.SetTime(CTime(2011, 5, 6, 0, 0, 0)));
        QWidget* picker = WidgetOf(&date);
        auto* line = picker->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr);
        picker->setFocus();
        // The first point whose caret would fall after the character: inside it.
        int x = 0;
        while (x < line->width() && line->cursorPositionAt(QPoint(x, line->height() / 2)) <= c.position) ++x;
        const QPointF at(x, line->height() / 2);
        const QPointF g = line->mapToGlobal(at.toPoint());
        QMouseEvent press(QEvent::MouseButtonPress, at, at, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(line, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(line, &release);
        for (const char* d = c.typed; *d; ++d) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_0 + (*d - '0'), Qt::NoModifier, QString(QChar(*d)));
            QApplication::sendEvent(picker, &key);
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_0 + (*d - '0'), Qt::NoModifier, QString(QChar(*d)));
            QApplication::sendEvent(picker, &up);
        }
        CTime value;
        EXPECT_EQ(date.GetTime(value), GDT_VALID);
        EXPECT_EQ(value.Format("%Y-%m-%d"), c.expected.Format("%Y-%m-%d"));
    }
}

