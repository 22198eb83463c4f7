/*
 * Puts a Win32-style date and time picker on top of Qt's QDateTimeEdit. Create builds the Qt
 * widget, and the public setters and getters turn their arguments into DTM_ messages that
 * DefWindowProc carries out on it, so a caller sending the raw message gets the same result. In
 * the other direction, Qt's signals and events become WM_NOTIFY messages to the parent window. A
 * flag on the widget separates changes made through messages, which stay silent, from the user's,
 * which are reported. SYSTEMTIME is the common currency, converted to and from QDateTime at the
 * edges.
 */
#include "DateTimeCtrl.h"

#include "Log.h"
#include "qt/CtrlSupport.h"
#include "qt/WndPrivate.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>

IMPLEMENT_DYNAMIC(CDateTimeCtrl, CWnd)

namespace {

// Watches the drop-down calendar's window to report it opening and closing.
class CalendarWatcher : public QObject {
public:
    explicit CalendarWatcher(CDateTimeCtrl* owner, QObject* parent) : QObject(parent), m_owner(owner) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Show || e->type() == QEvent::Hide) {
            auto* w = qobject_cast<QWidget*>(watched);
            // Show and Hide count only for a top-level window, so the same events on an embedded
            // widget are not reported as a drop-down or close-up.
            if (w != nullptr && w->isWindow()) {
                const UINT code = e->type() == QEvent::Show ? DTN_DROPDOWN : DTN_CLOSEUP;
                if (CWnd* parent = m_owner->GetParent()) {
                    // The header lives on this stack frame, so a handler must copy what it wants
                    // to keep beyond the message.
                    NMHDR nm{m_owner->GetSafeHwnd(), static_cast<UINT_PTR>(m_owner->GetDlgCtrlID()), code};
                    ::SendMessage(parent->GetSafeHwnd(), WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
                }
            }
        }
        // The event is only observed; the base filter lets it go on to the window.
        return QObject::eventFilter(watched, e);
    }

private:
    CDateTimeCtrl* m_owner;
};

class PickerEdit : public QDateTimeEdit {
public:
    // Clicks on the text land in the child line edit, not in this widget, so a filter is the way
    // to see them.
    PickerEdit() { lineEdit()->installEventFilter(this); }
    // True while a message handler changes the value or its limits. The dateTimeChanged handler
    // connected in Create returns early on it, so the parent hears only of other changes. Any new
    // code that sets the value for the program must raise it and lower it again.
    bool settingByProgram = false;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // A click selects the part it lands on (year, month, day ...), as in the
        // system's picker, so typed digits replace it; a drag keeps its selection.
        if (watched == lineEdit() && e->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && !lineEdit()->hasSelectedText()) {
            const Section section = currentSection();
            if (section != NoSection) setSelectedSection(section);
        }
        return QDateTimeEdit::eventFilter(watched, e);
    }
};

// PickerEdit has no Q_OBJECT macro, so qobject_cast can test only for QDateTimeEdit. The
// static_cast after it relies on Create being the place that makes the widget, as a PickerEdit.
// Null when there is no such widget.
PickerEdit* Picker(const CWnd* w) { return static_cast<PickerEdit*>(qobject_cast<QDateTimeEdit*>(WidgetOf(w))); }

// Answers an invalid QDateTime when a field is out of range, such as 30 February or hour 24, and
// callers test for that. wDayOfWeek is ignored.
QDateTime ToQ(const SYSTEMTIME& st) {
    const QDate d(st.wYear, st.wMonth, st.wDay);
    const QTime t(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
    if (!d.isValid() || !t.isValid()) return QDateTime();
    return QDateTime(d, t);
}

// Qt counts weekdays from Monday = 1 to Sunday = 7, SYSTEMTIME from Sunday = 0, so the remainder
// by 7 turns Sunday into 0 and leaves the rest: Wednesday stays 3.
SYSTEMTIME FromQ(const QDateTime& dt) {
    const QDate d = dt.date();
    const QTime t = dt.time();
    return SYSTEMTIME{static_cast<WORD>(d.year()), static_cast<WORD>(d.month()), static_cast<WORD>(d.dayOfWeek() % 7),
                      static_cast<WORD>(d.day()), static_cast<WORD>(t.hour()), static_cast<WORD>(t.minute()),
                      static_cast<WORD>(t.second()), static_cast<WORD>(t.msec())};
}

// The original's pictures in Qt's notation: the same letters, but "tt"/"t" for
// AM/PM and a single "y" for a two-digit year.
QString QtFormat(const QString& pic) {
    QString out;
    for (int i = 0; i < pic.size();) {
        const QChar c = pic[i];
        if (c == '\'') {
            // Quoted text is copied with its quotes, so letters inside it are not taken for
            // fields. A quote that is never closed runs to the end of the picture.
            const int end = pic.indexOf('\'', i + 1);
            const int stop = end < 0 ? pic.size() : end + 1;
            out += pic.mid(i, stop - i);
            i = stop;
            continue;
        }
        // Letters are handled as whole runs, because the length decides the meaning: "tt h:mm"
        // becomes "AP h:mm", "y" becomes "yy", and "yyy" becomes "yyyy" since Qt has no
        // three-letter year.
        int n = 1;
        while (i + n < pic.size() && pic[i + n] == c) ++n;
        if (c == 't') out += "AP";
        else if (c == 'y' && n == 1) out += "yy";
        else if (c == 'y' && n == 3) out += "yyyy";
        else out += QString(n, c);
        i += n;
    }
    return out;
}

}  // namespace

// The Win32 format styles share bits, so the combined ones are compared against their full mask.
// The century format contains the long date bit and must be tested before it, or it would be taken
// for a long date.
const char* CDateTimeCtrl::StyleFormat(DWORD dwStyle) {
    if ((dwStyle & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) return "H:mm:ss";
    if ((dwStyle & DTS_SHORTDATECENTURYFORMAT) == DTS_SHORTDATECENTURYFORMAT) return "yyyy-M-d";
    if (dwStyle & DTS_LONGDATEFORMAT) return "yyyy'年'M'月'd'日'";
    return "yyyy-M-d";
}

CDateTimeCtrl::CDateTimeCtrl() = default;
CDateTimeCtrl::~CDateTimeCtrl() = default;

BOOL CDateTimeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    auto* edit = new PickerEdit;
    // The time and format are set before the signal is connected, so the starting value sends no
    // notification.
    edit->setDateTime(QDateTime::currentDateTime());
    edit->setDisplayFormat(QtFormat(ctrl::ToQ(StyleFormat(dwStyle))));
    // A time picker has arrows of its own; a date picker drops a calendar down
    // unless DTS_UPDOWN asks for arrows.
    const bool timeOnly = (dwStyle & DTS_TIMEFORMAT) == DTS_TIMEFORMAT;
    edit->setCalendarPopup(!timeOnly && !(dwStyle & DTS_UPDOWN));
    // With the widget as context object, the connection ends when the widget is destroyed.
    QObject::connect(edit, &QDateTimeEdit::dateTimeChanged, edit, [this, edit](const QDateTime& dt) {
        if (edit->settingByProgram) return;
        CWnd* parent = GetParent();
        if (parent == nullptr) return;
        NMDATETIMECHANGE nm{NMHDR{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()), DTN_DATETIMECHANGE}, GDT_VALID,
                            FromQ(dt)};
        ::SendMessage(parent->GetSafeHwnd(), WM_NOTIFY, nm.nmhdr.idFrom, reinterpret_cast<LPARAM>(&nm));
    });
    if (!CreateOverNativeWidget(edit, 0, "", dwStyle, rect, pParentWnd, nID)) return FALSE;
    // The calendar is a window of its own, shown after creation: watch it then.
    if (edit->calendarPopup() && edit->calendarWidget() != nullptr && edit->calendarWidget()->window() != edit->calendarWidget()) {
        edit->calendarWidget()->window()->installEventFilter(new CalendarWatcher(this, edit));
    }
    return TRUE;
}

// A null pointer is sent as GDT_NONE, which leaves the time shown unchanged.
BOOL CDateTimeCtrl::SetTime(const SYSTEMTIME* p) {
    return static_cast<BOOL>(SendMessage(DTM_SETSYSTEMTIME, p ? GDT_VALID : GDT_NONE, reinterpret_cast<LPARAM>(p)));
}

// The seconds are read as local time, matching GetTime, which converts back through local time
// too.
BOOL CDateTimeCtrl::SetTime(std::time_t t) {
    const QDateTime dt = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(t));
    const SYSTEMTIME st = FromQ(dt);
    return SetTime(&st);
}

DWORD CDateTimeCtrl::GetTime(SYSTEMTIME* p) const {
    return static_cast<DWORD>(SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(p)));
}

// t is written only when the answer is GDT_VALID; otherwise the caller's value stays.
DWORD CDateTimeCtrl::GetTime(std::time_t& t) const {
    SYSTEMTIME st{};
    const DWORD r = GetTime(&st);
    if (r != GDT_VALID) return r;
    const QDateTime dt = ToQ(st);
    if (!dt.isValid()) return GDT_ERROR;
    t = static_cast<std::time_t>(dt.toSecsSinceEpoch());
    return GDT_VALID;
}

BOOL CDateTimeCtrl::SetTime(const CTime& timeNew) {
    SYSTEMTIME st{};
    if (!timeNew.GetAsSystemTime(st)) {
        CLog::LogString(0, "CDateTimeCtrl::SetTime a time that has no date");
        return FALSE;
    }
    return SetTime(&st);
}

DWORD CDateTimeCtrl::GetTime(CTime& timeDest) const {
    SYSTEMTIME st{};
    const DWORD r = GetTime(&st);
    if (r == GDT_VALID) timeDest = CTime(st);
    return r;
}

BOOL CDateTimeCtrl::SetFormat(LPCTSTR pstrFormat) {
    return static_cast<BOOL>(SendMessage(DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>(pstrFormat)));
}

// A null limit leaves its flag out, and the handler then removes that limit: SetRange(&a, nullptr)
// sets the minimum to a and clears any maximum.
BOOL CDateTimeCtrl::SetRange(const SYSTEMTIME* pMin, const SYSTEMTIME* pMax) {
    SYSTEMTIME both[2]{};
    DWORD flags = 0;
    if (pMin) both[0] = *pMin, flags |= GDTR_MIN;
    if (pMax) both[1] = *pMax, flags |= GDTR_MAX;
    return static_cast<BOOL>(SendMessage(DTM_SETRANGE, flags, reinterpret_cast<LPARAM>(both)));
}

// Either pointer may be null when the caller wants just one limit.
DWORD CDateTimeCtrl::GetRange(SYSTEMTIME* pMin, SYSTEMTIME* pMax) const {
    SYSTEMTIME both[2]{};
    const DWORD r = static_cast<DWORD>(SendMessage(DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(both)));
    if (pMin) *pMin = both[0];
    if (pMax) *pMax = both[1];
    return r;
}

// Without a Qt picker behind the window, every message goes to the base class.
LRESULT CDateTimeCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    PickerEdit* edit = Picker(this);
    if (edit == nullptr) return CWnd::DefWindowProc(message, wParam, lParam);
    switch (message) {
    case DTM_GETSYSTEMTIME: {
        auto* p = reinterpret_cast<SYSTEMTIME*>(lParam);
        if (p == nullptr) return static_cast<LRESULT>(GDT_ERROR);
        *p = FromQ(edit->dateTime());
        return GDT_VALID;
    }
    case DTM_SETSYSTEMTIME: {
        // There is no "none" check box: GDT_NONE leaves the time as it is.
        if (wParam == GDT_NONE) return (GetStyle() & DTS_SHOWNONE) ? TRUE : FALSE;
        auto* p = reinterpret_cast<SYSTEMTIME*>(lParam);
        if (p == nullptr) return FALSE;
        const QDateTime dt = ToQ(*p);
        // A picker that shows only the time still holds a whole date and time, as
        // the original's does; Qt pins such a picker to one day, so move the day.
        if (dt.isValid() && !(edit->displayedSections() & QDateTimeEdit::DateSections_Mask)) {
            // Moving the one-day range pulls the current value along with it, which would
            // otherwise be reported as a change by the user.
            edit->settingByProgram = true;
            edit->setDateRange(dt.date(), dt.date());
            edit->settingByProgram = false;
        }
        // Tested before setting, because Qt would quietly pull an out-of-range value to the
        // nearest limit. A refused time leaves the picker as it was.
        if (!dt.isValid() || dt < edit->minimumDateTime() || dt > edit->maximumDateTime()) {
            CLog::LogString(0, "CDateTimeCtrl::SetTime a time the picker cannot hold");
            return FALSE;
        }
        edit->settingByProgram = true;
        edit->setDateTime(dt);
        edit->settingByProgram = false;
        return TRUE;
    }
    case DTM_SETRANGE: {
        auto* both = reinterpret_cast<SYSTEMTIME*>(lParam);
        if (both == nullptr) return FALSE;
        // A new limit can push the current time inside it, and that shift must not reach the
        // parent as a user's change.
        edit->settingByProgram = true;
        if (wParam & GDTR_MIN) {
            const QDateTime dt = ToQ(both[0]);
            // A flagged limit that is not a real date is skipped, so the earlier limit stays in
            // force and the answer is still TRUE.
            if (dt.isValid()) edit->setMinimumDateTime(dt);
        } else {
            edit->clearMinimumDateTime();
        }
        if (wParam & GDTR_MAX) {
            const QDateTime dt = ToQ(both[1]);
            if (dt.isValid()) edit->setMaximumDateTime(dt);
        } else {
            edit->clearMaximumDateTime();
        }
        edit->settingByProgram = false;
        return TRUE;
    }
    case DTM_GETRANGE: {
        auto* both = reinterpret_cast<SYSTEMTIME*>(lParam);
        if (both == nullptr) return 0;
        both[0] = FromQ(edit->minimumDateTime());
        both[1] = FromQ(edit->maximumDateTime());
        // Qt's picker has a lower and an upper limit at all times, so both flags are set even if
        // no range was asked for.
        return GDTR_MIN | GDTR_MAX;
    }
    case DTM_SETFORMAT: {
        auto* pic = reinterpret_cast<LPCTSTR>(lParam);
        // A null picture goes back to the format that the window's style calls for.
        edit->setDisplayFormat(QtFormat(ctrl::ToQ(pic ? pic : StyleFormat(GetStyle()))));
        return TRUE;
    }
    case WM_KEYDOWN: {
        // A key sent to the picker acts as the user's key (the user's own keys
        // reach the widget directly): the arrows step the part under the caret,
        // F4 drops the calendar down and Esc closes it.
        if (wParam == VK_UP || wParam == VK_DOWN) {
            // settingByProgram stays false here, so the parent gets DTN_DATETIMECHANGE just as for
            // a real key press.
            edit->stepBy(wParam == VK_UP ? 1 : -1);
            return 0;
        }
        // Null for a picker without a drop-down, in which case F4 and Esc fall through to the base
        // class.
        QWidget* calendar = edit->calendarPopup() && edit->calendarWidget() ? edit->calendarWidget()->window() : nullptr;
        if (wParam == VK_F1 + 3 && calendar != nullptr && !calendar->isVisible()) {
            // The widget opens its calendar from a press on its arrow.
            const QPointF arrow(edit->width() - 4, edit->height() / 2.0);
            // The point is 4 pixels in from the right edge at half height: in a picker 120 wide
            // and 24 high, (116, 12).
            QMouseEvent press(QEvent::MouseButtonPress, arrow, edit->mapToGlobal(arrow), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(edit, &press);
            return 0;
        }
        if (wParam == VK_ESCAPE && calendar != nullptr && calendar->isVisible()) {
            // Hiding the window passes through CalendarWatcher, which sends the parent
            // DTN_CLOSEUP.
            calendar->hide();
            return 0;
        }
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
    case WM_GETTEXT:
    // The text is what the picker displays, in its current format, rather than a caption stored
    // with the window.
    case WM_GETTEXTLENGTH: return ctrl::AnswerText(ctrl::FromQ(edit->text()), message, wParam, lParam);
    default: return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
