/*
 * Creates a control by its class id inside a site window, then drives it by numeric dispatch ids
 * and listens to its events. The fixture builds a host window for each test, and CreateTestControl
 * puts the control into the host's m_ctrl under id 1111, the id the sink map listens to. Calls go
 * out through InvokeHelper, GetProperty and SetProperty on the site; events come back to
 * OnMemDCDraw, which may run on a worker thread and so records what it saw in atomics. Several
 * tests preload a result variable with an odd value to show that a refused call leaves it alone.
 */
#include "ComponentRegistry.h"
#include "EventSinkMap.h"
#include "OleControl.h"
#include "Paths.h"
#include "ProfileFile.h"
#include "PropExchange.h"
#include "UiTestSupport.h"
#include "Wnd.h"
#include "DC.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

// components.ini beside the test program is written by the build (see CMakeLists.txt).
namespace {

// Must stay the id that components.ini maps to libTestCtrl.so; the last test checks that entry.
constexpr const char* kTestClass = "{0D8F0E2A-51C3-4B7E-9A61-3C5D2B7F4E10}";

class CHostWnd : public CWnd {
public:
    CWnd m_ctrl;  // the site of the test control
    // The counters are atomic because the handler writes them on the firing thread while the test
    // reads them on its own.
    std::atomic<int> m_events{0};
    std::atomic<bool> m_onWorker{false};
    std::atomic<int> m_callbackSum{0};
    // Taken when the host is constructed, so the host must be built on the thread that pumps
    // messages, or m_onWorker means nothing.
    std::thread::id m_uiThread = std::this_thread::get_id();

    // Runs on the thread that fires the event. The parameters follow the order and types in the
    // sink map entry: VTS_I2, VTS_DC, VTS_I4.
    void OnMemDCDraw(short layer, CDC* pDC, LONG x0) {
        ++m_events;
        if (std::this_thread::get_id() != m_uiThread) m_onWorker = true;
        pDC->SetPixel(1, 1, RGB(10, 20, 30));
        // Back into the control from the firing thread, while it waits for us.
        LONG sum = 0;
        // Dispatch id 2 adds two longs. The arguments are variadic, so the cast gives layer the
        // type that VTS_I4 announces.
        m_ctrl.InvokeHelper(2, DISPATCH_METHOD, VT_I4, &sum, EVENT_PARAM(VTS_I4 VTS_I4), static_cast<LONG>(layer), x0);
        m_callbackSum += sum;
    }
    DECLARE_EVENTSINK_MAP()
};

// The entry ties event 12 of control 1111 to the handler; changing the id here means changing it
// in CreateTestControl too.
BEGIN_EVENTSINK_MAP(CHostWnd, CWnd)
    ON_EVENT(CHostWnd, 1111, 12, OnMemDCDraw, VTS_I2 VTS_DC VTS_I4)
END_EVENTSINK_MAP()

class ComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureUi();
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, "host", WS_OVERLAPPEDWINDOW, RECT{0, 0, 300, 200}, nullptr, 0));
    }
    void TearDown() override {
        // TearDown also runs when the assertion in SetUp fails, and then there may be no window to
        // destroy.
        if (m_host.GetSafeHwnd()) m_host.DestroyWindow();
    }
    bool CreateTestControl() {
        return m_host.m_ctrl.CreateControl(kTestClass, "VirTest", WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 60}, &m_host,
                                           1111) != FALSE;
    }
    CHostWnd m_host;
};

TEST_F(ComponentTest, CreatesRegisteredControlAsChildFillingItsSite) {
    ASSERT_TRUE(CreateTestControl());
    EXPECT_EQ(m_host.m_ctrl.GetDlgCtrlID(), 1111);
    EXPECT_EQ(m_host.m_ctrl.GetParent(), &m_host);
    CWnd* inner = m_host.m_ctrl.GetWindow(GW_CHILD);
    ASSERT_NE(inner, nullptr);
    m_host.ShowWindow(SW_SHOW);
    m_host.m_ctrl.MoveWindow(0, 0, 200, 120);
    PumpFor(20);
    RECT rc;
    // A client rectangle starts at 0,0, so right and bottom are the width and height and must
    // equal the site's new size of 200 by 120.
    inner->GetClientRect(&rc);
    EXPECT_EQ(rc.right, 200);
    EXPECT_EQ(rc.bottom, 120);
}

TEST_F(ComponentTest, RefusesUnknownMissingAndOutsideLibraries) {
    struct Case {
        const char* clsid;
        const char* why;
    } cases[] = {
        {"{11111111-2222-3333-4444-555555555555}", "not registered"},
        {"{22222222-2222-3333-4444-555555555555}", "library missing"},
        {"{33333333-2222-3333-4444-555555555555}", "path outside the program folder"},
        {"{44444444-2222-3333-4444-555555555555}", "library without the factory"},
        {"not a class id", "malformed"},
    };
    for (const Case& c : cases) {
        CWnd site;
        EXPECT_FALSE(site.CreateControl(c.clsid, "x", WS_CHILD, RECT{0, 0, 10, 10}, &m_host, 5)) << c.why;
        EXPECT_EQ(site.GetSafeHwnd(), nullptr) << c.why;
        // 7 is no result the call could give for 1 and 2, so finding it afterwards shows nothing
        // was written.
        LONG r = 7;
        EXPECT_NE(site.InvokeHelper(2, DISPATCH_METHOD, VT_I4, &r, nullptr, 1, 2), S_OK) << c.why;
        EXPECT_EQ(r, 7) << c.why;
    }
}

TEST_F(ComponentTest, ClassIdsMatchWithoutCase) {
    CWnd site;
    std::string lower = kTestClass;
    for (char& ch : lower) ch = static_cast<char>(tolower(ch));
    ASSERT_TRUE(site.CreateControl(lower.c_str(), "x", WS_CHILD, RECT{0, 0, 10, 10}, &m_host, 6));
    site.DestroyWindow();
}

TEST_F(ComponentTest, CallsByDispatchIdWithEveryValueType) {
    ASSERT_TRUE(CreateTestControl());
    CWnd& c = m_host.m_ctrl;
    short s = 0;
    EXPECT_EQ(c.InvokeHelper(1, DISPATCH_METHOD, VT_I2, &s, EVENT_PARAM(VTS_I2), 21), S_OK);
    EXPECT_EQ(s, 42);
    LONG l = 0;
    // The sum 1999999999 needs all the digits of a 32-bit integer; passing through a float would
    // round it.
    EXPECT_EQ(c.InvokeHelper(2, DISPATCH_METHOD, VT_I4, &l, EVENT_PARAM(VTS_I4 VTS_I4), 2000000000, -1), S_OK);
    EXPECT_EQ(l, 1999999999);
    double d = 0;
    EXPECT_EQ(c.InvokeHelper(3, DISPATCH_METHOD, VT_R8, &d, EVENT_PARAM(VTS_R8), 121.47012), S_OK);
    EXPECT_DOUBLE_EQ(d, 60.73506);
    BOOL b = FALSE;
    EXPECT_EQ(c.InvokeHelper(4, DISPATCH_METHOD, VT_BOOL, &b, EVENT_PARAM(VTS_BOOL), FALSE), S_OK);
    EXPECT_EQ(b, TRUE);
    std::string text;
    EXPECT_EQ(c.InvokeHelper(5, DISPATCH_METHOD, VT_BSTR, &text, EVENT_PARAM(VTS_BSTR), "调度"), S_OK);
    EXPECT_EQ(text, "你好 调度");
    double lng = 121.0, lat = 31.0;
    // Id 6 changes the caller's doubles in place, adding 0.5 to the first and taking 0.25 from the
    // second.
    EXPECT_EQ(c.InvokeHelper(6, DISPATCH_METHOD, VT_EMPTY, nullptr, EVENT_PARAM(VTS_PR8 VTS_PR8), &lng, &lat), S_OK);
    EXPECT_DOUBLE_EQ(lng, 121.5);
    EXPECT_DOUBLE_EQ(lat, 30.75);
    std::string engine, data;
    EXPECT_EQ(c.InvokeHelper(7, DISPATCH_METHOD, VT_EMPTY, nullptr, EVENT_PARAM(VTS_PBSTR VTS_PBSTR), &engine, &data),
              S_OK);
    EXPECT_EQ(engine, "1.0");
    EXPECT_EQ(data, "地图 2009");
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateBitmap(4, 4, 1, 32, nullptr);
    CBitmap* old = dc.SelectObject(&bmp);
    EXPECT_EQ(c.InvokeHelper(8, DISPATCH_METHOD, VT_I4, &l, EVENT_PARAM(VTS_DC), &dc), S_OK);
    EXPECT_EQ(dc.GetPixel(1, 1), RGB(1, 2, 3));
    // bmp is destroyed before dc, being declared later, so it must be deselected first.
    dc.SelectObject(old);
    EXPECT_EQ(c.InvokeHelper(12, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr), S_OK);
    // b is still TRUE from id 4; without the reset the check of id 13 would pass even if nothing
    // were written.
    b = FALSE;
    EXPECT_EQ(c.InvokeHelper(13, DISPATCH_METHOD, VT_BOOL, &b, nullptr), S_OK);
    EXPECT_EQ(b, TRUE);
}

TEST_F(ComponentTest, RefusesBadCallsWithTheirCodes) {
    ASSERT_TRUE(CreateTestControl());
    CWnd& c = m_host.m_ctrl;
    // Passed as the result of two refused calls below, the overflow and the one without a result;
    // it must still be 5 afterwards.
    short s = 5;
    struct Case {
        HRESULT expected;
        HRESULT got;
    } cases[] = {
        // an id the table does not hold
        {DISP_E_MEMBERNOTFOUND, c.InvokeHelper(27, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr)},
        // a long that does not fit the short the member takes: refused, not cut
        {DISP_E_OVERFLOW, c.InvokeHelper(1, DISPATCH_METHOD, VT_I2, &s, EVENT_PARAM(VTS_I4), 70000)},
        {DISP_E_BADPARAMCOUNT, c.InvokeHelper(2, DISPATCH_METHOD, VT_I4, nullptr, EVENT_PARAM(VTS_I4), 1)},
        {DISP_E_TYPEMISMATCH, c.InvokeHelper(3, DISPATCH_METHOD, VT_R8, nullptr, EVENT_PARAM(VTS_BSTR), "north")},
        {DISP_E_TYPEMISMATCH, c.InvokeHelper(6, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr, 1.0, 2.0)},
        // a method without a result read into a value
        {DISP_E_TYPEMISMATCH, c.InvokeHelper(12, DISPATCH_METHOD, VT_I4, &s, nullptr)},
    };
    // The calls already ran, in order, while the array was being initialised; this loop just
    // compares their codes.
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i;
    EXPECT_EQ(s, 5);
    // Numbers in text and doubles convert as automation did.
    LONG l = 0;
    // A null parameter list lets the arguments' own types decide: "40" becomes 40 and 2.5 becomes
    // 2, giving 42, where rounding up would give 43.
    EXPECT_EQ(c.InvokeHelper(2, DISPATCH_METHOD, VT_I4, &l, nullptr, "40", 2.5), S_OK);
    EXPECT_EQ(l, 42);  // 2.5 goes to the even neighbour
}

TEST_F(ComponentTest, PropertiesGetPutAndPersist) {
    ASSERT_TRUE(CreateTestControl());
    CWnd& c = m_host.m_ctrl;
    std::string file;
    EXPECT_EQ(c.GetProperty(10, VT_BSTR, &file), S_OK);
    EXPECT_EQ(file, "Map\\Map.bin");  // the persistent default
    LONG port = 0;
    EXPECT_EQ(c.InvokeHelper(16, DISPATCH_METHOD, VT_I4, &port, nullptr), S_OK);
    EXPECT_EQ(port, 80);
    EXPECT_EQ(c.SetProperty(10, VT_BSTR, "\\地图\\Map.bin"), S_OK);
    EXPECT_EQ(c.GetProperty(10, VT_BSTR, &file), S_OK);
    EXPECT_EQ(file, "\\地图\\Map.bin");
    EXPECT_EQ(c.SetProperty(1, VT_I2, 3), DISP_E_MEMBERNOTFOUND);  // a method has no put

    // The cast relies on the site's first child window being the control object itself.
    auto* ctrl = static_cast<COleControl*>(c.GetWindow(GW_CHILD));
    EXPECT_TRUE(ctrl->IsModified());
    // Saving doubles each backslash, so \地图\Map.bin is written as \\地图\\Map.bin. Loading reverses
    // this, and turns a backslash followed by n into a line break.
    const std::string saved = ctrl->SaveProperties();
    EXPECT_EQ(saved, "_Version=10000\nMapFile=\\\\地图\\\\Map.bin\nPort=80\n");
    EXPECT_TRUE(ctrl->LoadProperties("MapFile=a\\nb\nPort=x\n"));
    EXPECT_EQ(c.GetProperty(10, VT_BSTR, &file), S_OK);
    EXPECT_EQ(file, "a\nb");
    EXPECT_EQ(c.InvokeHelper(16, DISPATCH_METHOD, VT_I4, &port, nullptr), S_OK);
    EXPECT_EQ(port, 80);  // not a number: the default
}

TEST_F(ComponentTest, EventFromWorkerReachesSinkWhichCallsBackIntoControl) {
    ASSERT_TRUE(CreateTestControl());
    CWnd& c = m_host.m_ctrl;
    // Id 9 starts a worker that fires three events and returns at once, leaving this thread free
    // to pump.
    ASSERT_EQ(c.InvokeHelper(9, DISPATCH_METHOD, VT_EMPTY, nullptr, EVENT_PARAM(VTS_I4), 3), S_OK);
    LONG fired = 0;
    // The UI thread keeps serving while the worker fires; a deadlock would end here.
    ASSERT_TRUE(PumpUntil([&] {
        // Id 14 reports how many firings are done. The checks after the loop rely on a firing
        // being counted once its handler has returned.
        c.InvokeHelper(14, DISPATCH_METHOD, VT_I4, &fired, nullptr);
        return fired == 3;
    }));
    EXPECT_EQ(m_host.m_events.load(), 3);
    EXPECT_TRUE(m_host.m_onWorker.load());
    // The handler adds layer and x0 through the control: 0+0, 1+1000 and 2+2000 make 3003.
    EXPECT_EQ(m_host.m_callbackSum.load(), 0 + 1 + 1000 + 2 + 2000);
    LONG pixel = 0;
    c.InvokeHelper(15, DISPATCH_METHOD, VT_I4, &pixel, nullptr);
    EXPECT_EQ(static_cast<COLORREF>(pixel), RGB(10, 20, 30));  // drawn by the handler into the lent DC
}

TEST_F(ComponentTest, CallsAfterTheControlIsGoneAreRefused) {
    ASSERT_TRUE(CreateTestControl());
    // Destroys the window but not the CWnd object, so the call below still has a valid site to go
    // through.
    m_host.m_ctrl.DestroyWindow();
    LONG l = 9;
    EXPECT_NE(m_host.m_ctrl.InvokeHelper(2, DISPATCH_METHOD, VT_I4, &l, nullptr, 1, 2), S_OK);
    EXPECT_EQ(l, 9);
}

// A dispatch wrapper in the form the hosts write them.
class CTestWrapper : public CWnd {
public:
    // The code from InvokeHelper is dropped, so a refused call shows up as the initial 0.
    short Twice(short v) {
        short result = 0;
        static BYTE parms[] = VTS_I2;
        InvokeHelper(0x1, DISPATCH_METHOD, VT_I2, &result, parms, v);
        return result;
    }
    // Hands the caller's pointers straight on; the control writes through them before the call
    // returns.
    void Correct(double* lng, double* lat) {
        static BYTE parms[] = VTS_PR8 VTS_PR8;
        InvokeHelper(0x6, DISPATCH_METHOD, VT_EMPTY, nullptr, parms, lng, lat);
    }
    std::string GetMapFile() {
        std::string result;
        GetProperty(0xa, VT_BSTR, &result);
        return result;
    }
    void SetMapFile(LPCTSTR propVal) { SetProperty(0xa, VT_BSTR, propVal); }
};

TEST_F(ComponentTest, WrapperInTheHostsFormCallsTheControl) {
    CTestWrapper w;
    // A hidden control of zero size still answers calls, which is all the wrapper needs.
    ASSERT_TRUE(w.CreateControl(kTestClass, "VirKorbex", WS_CHILD, RECT{0, 0, 0, 0}, &m_host, 37428));
    EXPECT_EQ(w.Twice(-300), -600);
    double lng = 1, lat = 1;
    w.Correct(&lng, &lat);
    EXPECT_DOUBLE_EQ(lng, 1.5);
    EXPECT_DOUBLE_EQ(lat, 0.75);
    w.SetMapFile("D:\\Map\\Map.bin");
    EXPECT_EQ(w.GetMapFile(), "D:\\Map\\Map.bin");
    w.DestroyWindow();
}

TEST(ComponentRegistryTest, RegisterWritesBareFileNamesOnly) {
    EXPECT_TRUE(CComponentRegistry::IsClassId(kTestClass));
    // The last group has 11 digits instead of 12; the next id has an underscore where a hyphen
    // belongs.
    EXPECT_FALSE(CComponentRegistry::IsClassId("{0D8F0E2A-51C3-4B7E-9A61-3C5D2B7F4E1}"));
    EXPECT_FALSE(CComponentRegistry::IsClassId("{0D8F0E2A_51C3-4B7E-9A61-3C5D2B7F4E10}"));
    EXPECT_FALSE(CComponentRegistry::Register(kTestClass, "../libEvil.so"));
    EXPECT_FALSE(CComponentRegistry::Register(kTestClass, "/tmp/libEvil.so"));
    EXPECT_FALSE(CComponentRegistry::Register("{bad}", "libTestCtrl.so"));
    // The refused registrations above must have left the existing entry as it was.
    EXPECT_EQ(CComponentRegistry::FindLibrary(kTestClass), "libTestCtrl.so");
}

}  // namespace
