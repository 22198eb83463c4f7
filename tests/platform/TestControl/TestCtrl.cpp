// A small control for the component-model tests: one member per kind of value that
// crosses the boundary, a persistent property, and a worker thread that fires an
// event whose handler is expected to call back into the control.
#include "DC.h"
#include "GdiObjects.h"
#include "OleControl.h"

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr const char* kClassId = "{0D8F0E2A-51C3-4B7E-9A61-3C5D2B7F4E10}";

class CTestCtrl : public COleControl {
public:
    // The numbers are the dispatch ids by which a host reaches the private members below, so
    // changing one breaks its callers.
    CTestCtrl() {
        DispFunction(1, &CTestCtrl::Twice);
        DispFunction(2, &CTestCtrl::Add);
        DispFunction(3, &CTestCtrl::Half);
        DispFunction(4, &CTestCtrl::Not);
        DispFunction(5, &CTestCtrl::Greet);
        DispFunction(6, &CTestCtrl::Correct);
        DispFunction(7, &CTestCtrl::GetVersion);
        DispFunction(8, &CTestCtrl::FillDC);
        DispFunction(9, &CTestCtrl::Fire);
        DispProperty(10, &CTestCtrl::GetMapFile, &CTestCtrl::SetMapFile);
        DispFunction(11, &CTestCtrl::Calls);
        DispFunction(12, &CTestCtrl::Nothing);
        // Declared void, answers TRUE through its dispatch entry.
        DispRaw(13, DISPATCH_METHOD, [](CVariant*, int nArgs, CVariant* pResult) -> HRESULT {
            // A raw entry receives the bare argument array, so it checks the count itself.
            if (nArgs != 0) return DISP_E_BADPARAMCOUNT;
            *pResult = CVariant::Bool(TRUE);
            return S_OK;
        });
        DispFunction(14, &CTestCtrl::Fired);
        DispFunction(15, &CTestCtrl::LastPixel);
        DispFunction(16, &CTestCtrl::GetPort);
    }
    // The worker uses this object's members, and destroying a std::thread that is still joinable
    // ends the process, so the join must come first.
    ~CTestCtrl() override { Join(); }

    void DoPropExchange(CPropExchange* pPX) override {
        DWORD version = 0x10000;
        pPX->ExchangeVersion(version, 0x10000);
        PX_String(pPX, "MapFile", m_strMapFile, "Map\\Map.bin");
        PX_Long(pPX, "Port", m_lPort, 80);
    }

private:
    // The product is formed as int and then narrowed: 20000 gives 40000, which comes back as
    // -25536.
    short Twice(short v) { ++m_calls; return static_cast<short>(v * 2); }
    LONG Add(LONG a, LONG b) { ++m_calls; return a + b; }
    double Half(double v) { ++m_calls; return v / 2; }
    BOOL Not(BOOL b) { ++m_calls; return b ? FALSE : TRUE; }
    std::string Greet(LPCTSTR name) { ++m_calls; return std::string("你好 ") + name; }
    void Correct(double* lng, double* lat) {
        ++m_calls;
        *lng += 0.5;
        *lat -= 0.25;
    }
    void GetVersion(std::string* engine, std::string* data) {
        ++m_calls;
        *engine = "1.0";
        *data = "地图 2009";
    }
    LONG FillDC(CDC* pDC) {
        ++m_calls;
        pDC->SetPixel(1, 1, RGB(1, 2, 3));
        return 1;
    }
    // Fires event 12 nTimes from a worker; the host draws into the lent DC and may
    // call back. Answers at once; the events come later.
    void Fire(LONG nTimes) {
        // Assigning over a joinable thread would terminate the program. A second call therefore
        // waits here until the earlier run has fired all its events.
        Join();
        m_thread = std::thread([this, nTimes] {
            for (LONG i = 0; i < nTimes; ++i) {
                CDC dc;
                dc.CreateCompatibleDC(nullptr);
                CBitmap bmp;
                bmp.CreateBitmap(4, 4, 1, 32, nullptr);
                CBitmap* old = dc.SelectObject(&bmp);
                const short layer = static_cast<short>(i);
                // The arguments must follow the VTS list in order and type: short, DC pointer,
                // LONG. The third pass sends layer 2 and value 2000.
                FireEvent(12, EVENT_PARAM(VTS_I2 VTS_DC VTS_I4), layer, &dc, 1000 * i);
                // Read after the event call, to pick up what a handler drew at (1, 1); each pass
                // overwrites the value, so the last one remains.
                m_lastPixel = dc.GetPixel(1, 1);
                // bmp is declared after dc and so destroyed before it; it must be selected out
                // while both still exist.
                dc.SelectObject(old);
            }
            // Stored only after the loop, so a host that polls Fired() and sees the new count can
            // also read the final pixel.
            m_fired = nTimes;
        });
    }
    std::string GetMapFile() { return m_strMapFile; }
    void SetMapFile(LPCTSTR file) {
        m_strMapFile = file;
        SetModifiedFlag();
    }
    // Counts calls to the members with ids 1 to 8 only; the others leave it alone, so polling does
    // not disturb it.
    LONG Calls() { return m_calls; }
    void Nothing() {}
    LONG Fired() { return m_fired; }

    void Join() {
        if (m_thread.joinable()) m_thread.join();
    }

    LONG LastPixel() { return static_cast<LONG>(m_lastPixel.load()); }
    LONG GetPort() { return m_lPort; }

private:
    std::string m_strMapFile;
    // Zero until DoPropExchange runs, which tells an unloaded control from one given the default
    // port 80.
    LONG m_lPort = 0;
    std::atomic<LONG> m_calls{0};
    std::atomic<LONG> m_fired{0};
    std::atomic<COLORREF> m_lastPixel{0};
    std::thread m_thread;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) COleControl* OrvekCreateControl(const char* pszClassId) {
    // A null or unknown id yields null; the comparison ignores case, so hex digits may come in
    // either form. The object is not kept here, so releasing it falls to the caller.
    if (pszClassId == nullptr || strcasecmp(pszClassId, kClassId) != 0) return nullptr;
    return new CTestCtrl;
}
