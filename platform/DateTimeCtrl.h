#pragma once
// A date/time picker over a native widget: a date with a drop-down calendar, or
// with DTS_UPDOWN arrows instead; DTS_TIMEFORMAT shows the time. Formats follow
// the Chinese desktop's (short date "yyyy-M-d", long date "yyyy年M月d日", time
// "H:mm:ss"); SetFormat takes the original's format pictures ("yyyy-MM-dd HH:mm",
// 'quoted text', tt for AM/PM).
//
// A change made by the user sends DTN_DATETIMECHANGE (NMDATETIMECHANGE with the
// new time) to the parent, reflected first; opening and closing the calendar send
// DTN_DROPDOWN and DTN_CLOSEUP. Times set by the program send nothing.
#include "CtrlStyles.h"
#include "Time.h"
#include "Wnd.h"

#include <ctime>

constexpr DWORD DTS_UPDOWN = 0x0001;
constexpr DWORD DTS_SHOWNONE = 0x0002;
constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000;
constexpr DWORD DTS_LONGDATEFORMAT = 0x0004;
constexpr DWORD DTS_SHORTDATECENTURYFORMAT = 0x000C;
constexpr DWORD DTS_TIMEFORMAT = 0x0009;
constexpr DWORD DTS_APPCANPARSE = 0x0010;
constexpr DWORD DTS_RIGHTALIGN = 0x0020;

constexpr UINT DTM_GETSYSTEMTIME = 0x1001;
constexpr UINT DTM_SETSYSTEMTIME = 0x1002;
constexpr UINT DTM_GETRANGE = 0x1003;
constexpr UINT DTM_SETRANGE = 0x1004;
constexpr UINT DTM_SETFORMAT = 0x1005;

constexpr DWORD GDT_ERROR = static_cast<DWORD>(-1);
constexpr DWORD GDT_VALID = 0;
constexpr DWORD GDT_NONE = 1;
constexpr DWORD GDTR_MIN = 0x0001;
constexpr DWORD GDTR_MAX = 0x0002;

constexpr UINT DTN_DATETIMECHANGE = static_cast<UINT>(-759);
constexpr UINT DTN_DROPDOWN = static_cast<UINT>(-754);
constexpr UINT DTN_CLOSEUP = static_cast<UINT>(-753);

struct NMDATETIMECHANGE {
    NMHDR nmhdr;
    DWORD dwFlags;  // GDT_VALID
    SYSTEMTIME st;
};
using LPNMDATETIMECHANGE = NMDATETIMECHANGE*;

class CDateTimeCtrl : public CWnd {
    DECLARE_DYNAMIC(CDateTimeCtrl)

public:
    CDateTimeCtrl();
    ~CDateTimeCtrl() override;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // Local times. FALSE for a time the control cannot hold.
    BOOL SetTime(const SYSTEMTIME* pTimeNew);
    BOOL SetTime(std::time_t timeNew);
    DWORD GetTime(SYSTEMTIME* pTimeDest) const;  // GDT_VALID
    DWORD GetTime(std::time_t& timeDest) const;
    BOOL SetTime(const CTime& timeNew);
    DWORD GetTime(CTime& timeDest) const;
    BOOL SetFormat(LPCTSTR pstrFormat);  // null: back to the style's format
    BOOL SetRange(const SYSTEMTIME* pMinRange, const SYSTEMTIME* pMaxRange);
    DWORD GetRange(SYSTEMTIME* pMinRange, SYSTEMTIME* pMaxRange) const;

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The display format the style asks for, in the original's picture notation.
    static const char* StyleFormat(DWORD dwStyle);
};
