// Stand-in for the outside picture control the vehicle-photo window hosts (class
// {8BA321D6-EAEA-4B51-A597-5FE52FA22E85}): dispatch 1 ShowPicture(address) fetches a
// JPEG over HTTP and shows it scaled to fit, 2 Clear() shows nothing, 3 takes an
// integer nobody uses. The fetch and the decoding run on one worker thread the
// control owns; the window only paints the finished picture.
#include "DC.h"
#include "GdiObjects.h"
#include "HttpClient.h"
#include "Log.h"
#include "OleControl.h"
#include "SysColors.h"

#include <jpeglib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <strings.h>
#include <thread>
#include <vector>

namespace {

constexpr const char* kClassId = "{8BA321D6-EAEA-4B51-A597-5FE52FA22E85}";
// A photo is a few hundred kilobytes; anything far larger is not one.
constexpr std::size_t kMaxBytes = 8u << 20;
// Both limits are tested against the header alone, before libjpeg or this code allocates for the
// picture.
constexpr long kMaxSide = 16384;
// 33,554,432 pixels, which at four bytes each is 128 MiB. This is tighter than the side limit for
// squarish pictures: 5792 x 5792 passes, 16384 x 16384 does not.
constexpr long long kMaxPixels = 32LL << 20;
constexpr DWORD kConnectTimeoutMs = 5000;
constexpr DWORD kSilenceTimeoutMs = 10000;
constexpr DWORD kTotalTimeoutMs = 30000;

// mgr has to stay the first member, because OnJpegError gets only a pointer to it and casts that
// back to the whole struct.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg requires that this handler does not return, and its default one ends the process. The
// jump lands in the setjmp branch of DecodeJpeg, which releases the decoder and reports failure.
void OnJpegError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

// The default handler prints to stderr. Warnings about damaged data do not stop the decoding, so a
// slightly broken photo is still shown.
void OnJpegMessage(j_common_ptr) {}

// Decodes a JPEG into 32-bit words 0x00RRGGBB, rows top-down. Every C++ object is
// made before the jump point, so a decoding error skips no destructor.
bool DecodeJpeg(const std::string& data, int& width, int& height, std::vector<std::uint32_t>& pixels) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    std::vector<unsigned char> row;
    pixels.clear();
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnJpegError;
    err.mgr.output_message = OnJpegMessage;
    // Set before the first decoder call that can raise an error. The second return, with 1, comes
    // from OnJpegError, and emptying pixels keeps half-decoded rows from the caller.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        pixels.clear();
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Must follow jpeg_read_header, which fills in the defaults this overrides. Greyscale is
    // widened to three components; a colour space libjpeg cannot turn into RGB ends at the jump
    // point during the start call.
    cinfo.out_color_space = JCS_RGB;
    const long w = static_cast<long>(cinfo.image_width);
    const long h = static_cast<long>(cinfo.image_height);
    // The product is taken in long long, so it cannot overflow where long has 32 bits.
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || static_cast<long long>(w) * h > kMaxPixels) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    row.resize(static_cast<std::size_t>(cinfo.output_width) * 3);
    pixels.resize(static_cast<std::size_t>(cinfo.output_width) * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        const JDIMENSION y = cinfo.output_scanline;
        JSAMPROW rows[1] = {row.data()};
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
        std::uint32_t* out = pixels.data() + static_cast<std::size_t>(y) * cinfo.output_width;
        for (JDIMENSION x = 0; x < cinfo.output_width; ++x) {
            const unsigned char* p = row.data() + x * 3;
            // Bytes 12 34 56 (hex) become 0x00123456; the top byte stays zero.
            out[x] = (static_cast<std::uint32_t>(p[0]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
        }
    }
    width = static_cast<int>(cinfo.output_width);
    height = static_cast<int>(cinfo.output_height);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Two threads share this object. The host's thread leaves an address in m_pending, and Run takes
// it, fetches without the lock and stores the bitmap for OnPaint. m_generation decides whether a
// finished picture is still wanted, while m_abort only shortens a fetch that is not.
class CPictureShowCtrl : public COleControl {
public:
    CPictureShowCtrl() {
        DispFunction(1, &CPictureShowCtrl::ShowPicture);
        DispFunction(2, &CPictureShowCtrl::Clear);
        DispFunction(3, &CPictureShowCtrl::SetUnused);
    }
    // Also covers a control that never got an OnDestroy. Destroying a std::thread that is still
    // joinable would terminate the process.
    ~CPictureShowCtrl() override { StopWorker(); }

protected:
    // Calls come from the host's thread; the worker only reads what it is handed
    // under the lock and hands a finished picture back the same way.
    void ShowPicture(LPCTSTR url) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Makes the result of a fetch already running out of date, even if that fetch
            // completes before it notices m_abort.
            ++m_generation;
            m_picture.reset();
            // There is one slot, so a newer address replaces one the worker has not taken yet. A
            // null url is queued as an empty address.
            m_pending = std::string(url ? url : "");
            m_abort = true;  // a fetch of an older address is of no use any more
            // Copied under the lock so that the worker has a handle of its own to repaint with and
            // leaves m_hWnd to the host's thread.
            m_hWndSelf = m_hWnd;
            StartWorkerLocked();
        }
        m_wake.notify_all();
        Repaint();
    }

    void Clear() {
        {
            // The worker needs no wake-up here: with m_pending empty it has nothing to start, and
            // a running fetch is dropped by its generation.
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_generation;
            m_picture.reset();
            m_pending.reset();
            m_abort = true;
        }
        Repaint();
    }

    void SetUnused(LONG) {}

    void Repaint() {
        // The test matters because Win32 takes a null window handle as a request to repaint every
        // window.
        if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }

    // OnPaint fills the whole client area itself, so erasing first would only add flicker.
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }

    afx_msg void OnPaint() {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, GetSysColor(COLOR_WINDOW));
        // Held until the blit is done, so the worker cannot replace the bitmap while it is
        // selected into mem.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_picture || m_width <= 0 || m_height <= 0 || client.IsRectEmpty()) return;
        // Scaled to fit, keeping the picture's proportions, centred.
        const double scale = std::min(static_cast<double>(client.Width()) / m_width,
                                      static_cast<double>(client.Height()) / m_height);
        // A 1600 x 1200 picture in a 400 x 400 window gets scale 0.25 and is drawn 400 x 300 at
        // (0, 50). The minimum of 1 keeps a very long, thin picture from rounding to nothing.
        const int w = std::max(1, static_cast<int>(m_width * scale + 0.5));
        const int h = std::max(1, static_cast<int>(m_height * scale + 0.5));
        CDC mem;
        mem.CreateCompatibleDC(&dc);
        CBitmap* old = mem.SelectObject(m_picture.get());
        dc.SetStretchBltMode(HALFTONE);
        dc.StretchBlt((client.Width() - w) / 2, (client.Height() - h) / 2, w, h, &mem, 0, 0, m_width, m_height, SRCCOPY);
        // GDI cannot delete a bitmap that is selected into a device context, so m_picture has to
        // be released from mem before Clear or the worker frees it.
        mem.SelectObject(old);
    }

    afx_msg void OnDestroy() {
        StopWorker();
        COleControl::OnDestroy();
    }

    DECLARE_MESSAGE_MAP()

private:
    // The caller holds m_mutex. The new thread then waits at its first lock until ShowPicture lets
    // go, and by that time m_pending is set.
    void StartWorkerLocked() {
        if (m_worker.joinable() || m_quit) return;
        m_worker = std::thread([this] { Run(); });
    }

    // Ends the worker for good, since m_quit is never reset. The join has to be outside the lock,
    // because Run needs the mutex to see m_quit. A second call, from the destructor after
    // OnDestroy, finds nothing to join.
    void StopWorker() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
            m_abort = true;
            m_pending.reset();
        }
        m_wake.notify_all();
        if (m_worker.joinable()) m_worker.join();
    }

    void Run() {
        for (;;) {
            std::string url;
            unsigned generation = 0;
            HWND hwnd = nullptr;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return m_quit || m_pending.has_value(); });
                if (m_quit) return;
                url = std::move(*m_pending);
                // Moving the string out leaves the optional engaged, so without the reset the wait
                // would return at once and fetch again.
                m_pending.reset();
                generation = m_generation;
                // Cleared in the same locked step that takes the address; a later ShowPicture,
                // Clear or StopWorker therefore sets it against this fetch and is not lost.
                m_abort = false;
                hwnd = m_hWndSelf;
            }
            int width = 0, height = 0;
            std::unique_ptr<CBitmap> picture = Fetch(url, width, height);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_quit) return;
                // If address A was taken at generation 1 and ShowPicture(B) raised it to 2, A's
                // picture is dropped here and the loop goes on to B.
                if (generation != m_generation) continue;  // cleared or replaced meanwhile
                // A failed fetch stores null, which OnPaint shows as plain background.
                m_picture = std::move(picture);
                m_width = width;
                m_height = height;
            }
            if (hwnd) ::InvalidateRect(hwnd, nullptr, TRUE);
        }
    }

    // Runs on the worker without the lock; m_abort is the one shared member it touches. Null
    // stands for a cancelled fetch as well as a failed one.
    std::unique_ptr<CBitmap> Fetch(const std::string& url, int& width, int& height) {
        CHttpClient http;
        http.SetConnectTimeout(kConnectTimeoutMs);
        http.SetSilenceTimeout(kSilenceTimeoutMs);
        http.SetTotalTimeout(kTotalTimeoutMs);
        http.SetStopFlag(&m_abort);
        std::string body;
        bool tooLarge = false;
        HttpReply reply;
        const BOOL ok = http.Get(url, reply, [&](const char* data, std::size_t size) {
            // Tested before appending, so body never grows beyond kMaxBytes whatever size of chunk
            // arrives.
            if (body.size() + size > kMaxBytes) {
                tooLarge = true;
                return false;
            }
            body.append(data, size);
            return true;
        });
        // Comes before the other checks so that a fetch given up on purpose writes nothing to the
        // log.
        if (m_abort) return nullptr;
        if (tooLarge) {
            CLog::LogString(0, "CPictureShowCtrl::Fetch the picture is larger than 8 MB");
            return nullptr;
        }
        if (!ok) {
            CLog::LogString(0, ("CPictureShowCtrl::Fetch " + reply.errorText).c_str());
            return nullptr;
        }
        if (reply.status != 200) {
            CLog::LogString(0, ("CPictureShowCtrl::Fetch status " + std::to_string(reply.status)).c_str());
            return nullptr;
        }
        std::vector<std::uint32_t> pixels;
        if (!DecodeJpeg(body, width, height, pixels)) {
            CLog::LogString(0, "CPictureShowCtrl::Fetch the reply is not a JPEG picture");
            return nullptr;
        }
        auto bitmap = std::make_unique<CBitmap>();
        if (!bitmap->CreateBitmap(width, height, 1, 32, pixels.data())) {
            CLog::LogString(0, "CPictureShowCtrl::Fetch no bitmap for the picture");
            return nullptr;
        }
        return bitmap;
    }

    std::mutex m_mutex;  // guards everything below but the worker object itself
    std::condition_variable m_wake;
    std::optional<std::string> m_pending;
    // Raised by ShowPicture and Clear, and compared by Run after the fetch.
    unsigned m_generation = 0;
    bool m_quit = false;
    std::atomic<bool> m_abort{false};
    std::unique_ptr<CBitmap> m_picture;
    int m_width = 0;
    int m_height = 0;
    HWND m_hWndSelf = nullptr;  // the handle stays harmless after the window goes
    std::thread m_worker;
};

BEGIN_MESSAGE_MAP(CPictureShowCtrl, COleControl)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

}  // namespace

// Exported under its plain C name. The class id is compared without regard to case, an unknown one
// gives null, and the caller takes over the new object.
extern "C" __attribute__((visibility("default"))) COleControl* OrvekCreateControl(const char* pszClassId) {
    if (pszClassId == nullptr || strcasecmp(pszClassId, kClassId) != 0) return nullptr;
    return new CPictureShowCtrl;
}
