/*
 * Shows a still picture or an animated GIF in a child window by drawing into a memory picture that
 * painting then copies to the screen. A load first drops the old picture. A GIF with several
 * graphic blocks is split into frames, each wrapped as a small GIF of its own for CBitmap to
 * decode; other data goes to CBitmap whole, as a still. Play draws a still at once, or starts a
 * timer whose ticks undo the last frame, draw the next and set the wait after it. Playing needs a
 * successful load, and an animation also needs the window.
 */
#include "AnimatedPicture.h"

#include "DC.h"
#include "Log.h"
#include "Paths.h"
#include "SysColors.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

IMPLEMENT_DYNAMIC(CAnimatedPicture, CStatic)

BEGIN_MESSAGE_MAP(CAnimatedPicture, CStatic)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_DESTROY()
    ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {
// Setting a timer again under the same id replaces it, which lets OnTimer give each frame its own
// wait without timers piling up.
constexpr UINT_PTR kFrameTimer = 1;

// Two bytes, low one first: 0x2C 0x01 gives 44 + 256 = 300. There is no range check here, so
// callers make sure both bytes exist.
unsigned Le16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

// The length of a sub-block chain at offset, or 0 when it runs past the data.
std::size_t ChainLength(const std::uint8_t* data, std::size_t size, std::size_t offset) {
    // Each sub-block is a length byte and that many bytes, and a zero length ends the chain. For
    // 02 AA BB 00, n goes to 3 and then to 4. The end byte is counted, so a whole chain is at
    // least 1 long and 0 is free to mean failure.
    std::size_t n = 0;
    while (true) {
        // A length that points past the data is caught here on the next pass, before anything is
        // read there.
        if (offset + n >= size) return 0;
        const std::size_t block = data[offset + n];
        n += block + 1;
        if (block == 0) return n;
    }
}

// kNone stands both for the end of the data and for a byte that starts no known block; either one
// stops the walk.
enum BlockKind { kApplication, kComment, kControl, kPlainText, kImage, kTrailer, kNone };

// Looks at the first byte, and for an extension at its label too. It does not check that the rest
// of the block is there; BlockLength does.
BlockKind KindAt(const std::uint8_t* data, std::size_t size, std::size_t offset) {
    if (offset >= size) return kNone;
    if (data[offset] == 0x2C) return kImage;
    if (data[offset] == 0x3B) return kTrailer;
    if (data[offset] != 0x21 || offset + 1 >= size) return kNone;
    switch (data[offset + 1]) {
    case 0xFF: return kApplication;
    case 0xFE: return kComment;
    case 0xF9: return kControl;
    case 0x01: return kPlainText;
    default: return kNone;
    }
}

// The length of the block at offset; 0 when it is not a block or would end past the data.
std::size_t BlockLength(const std::uint8_t* data, std::size_t size, std::size_t offset) {
    // A block is a part of fixed length followed by a sub-block chain. For the application block
    // the 14 bytes are introducer, label, size byte and 11 bytes of identifier; a comment's chain
    // follows right after its label.
    std::size_t fixed = 0, chain = 0;
    switch (KindAt(data, size, offset)) {
    case kApplication: fixed = 14; break;
    case kComment: fixed = 2; break;
    // A control extension has a set size, its end byte included, so no chain is walked.
    case kControl: return offset + 8 <= size ? 8 : 0;
    case kPlainText: fixed = 15; break;
    case kImage: {
        if (offset + 10 > size) return 0;
        const std::uint8_t packed = data[offset + 9];
        // The low three bits give the size of the local colour table: a packed byte of 0x87 means
        // 2 << 7 = 256 colours of 3 bytes, 768 in all. The 11 added below are the 10 descriptor
        // bytes and the code size byte before the picture data.
        const std::size_t table = (packed & 0x80) ? 3u * (2u << (packed & 7)) : 0;
        fixed = 11 + table;
        break;
    }
    case kTrailer: return 1;
    default: return 0;
    }
    if (offset + fixed > size) return 0;
    chain = ChainLength(data, size, offset + fixed);
    return chain == 0 ? 0 : fixed + chain;
}

// One graphic block group from offset: optional control extension, then an image
// or plain text block. Answers the group's end, or 0 at the trailer or on bad data;
// *start is where the group's bytes start, *control where its control extension is.
std::size_t NextGraphic(const std::uint8_t* data, std::size_t size, std::size_t offset, std::size_t* start,
                        std::size_t* control, std::size_t* image) {
    *control = 0;
    *image = 0;
    // pos runs over the blocks while *start stays where the group began, so whatever lies between
    // the control extension and its image is part of the group.
    std::size_t pos = offset;
    bool haveControl = false;
    while (true) {
        const BlockKind kind = KindAt(data, size, pos);
        if (kind == kTrailer || kind == kNone) return 0;
        const std::size_t len = BlockLength(data, size, pos);
        // Stopping at a length of 0 also keeps the loop from standing still on a damaged block.
        if (len == 0) return 0;
        // Before a control extension these blocks fall outside the group; after one they are
        // carried along in its bytes.
        if (kind == kApplication || kind == kComment) {
            pos += len;
            continue;
        }
        if (kind == kControl) {
            // The first control extension counts. A further one before the image is passed over
            // and changes neither *start nor *control.
            if (!haveControl) {
                *start = pos;
                *control = pos;
                haveControl = true;
            }
            pos += len;
            continue;
        }
        // Without a control extension the group is just this block. For plain text *image stays 0,
        // which callers can take as "no image" because blocks begin after the 13 header bytes.
        if (!haveControl) *start = pos;
        if (kind == kImage) *image = pos;
        return pos + len;
    }
}
}  // namespace

CAnimatedPicture::CAnimatedPicture() = default;

// Clear takes the bitmap out of the memory DC before the members are destroyed.
CAnimatedPicture::~CAnimatedPicture() { Clear(); }

BOOL CAnimatedPicture::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // Our own window rather than the native label: the control paints its buffer.
    return CWnd::Create(nullptr, lpszText, dwStyle, rect, pParentWnd, nID);
}

// Delays are in hundredths of a second: 10 gives 100 ms and 5 gives 50 ms, while 0 to 4 give 100
// ms, so a file without a useful delay does not run at full speed.
UINT CAnimatedPicture::FrameWaitMs(int delay) {
    if (delay < 5) return 100;  // also a missing delay (-1), which the original waited on for ages
    return static_cast<UINT>(delay) * 10;
}

// Plain text blocks count too and nothing is decoded, so the result can be higher than the number
// of frames a load keeps.
int CAnimatedPicture::CountGraphicBlocks(const std::uint8_t* data, std::size_t size, std::size_t offset) {
    int count = 0;
    std::size_t start = 0, control = 0, image = 0;
    while (true) {
        const std::size_t end = NextGraphic(data, size, offset, &start, &control, &image);
        if (end == 0) break;
        ++count;
        offset = end;
    }
    return count;
}

// The pointer leads into m_frames and is good until the next load or Clear.
const CAnimatedPicture::Frame* CAnimatedPicture::GetFrame(int i) const {
    if (i < 0 || i >= static_cast<int>(m_frames.size())) return nullptr;
    return &m_frames[static_cast<size_t>(i)];
}

// A failed load also drops the picture that was there before.
BOOL CAnimatedPicture::LoadFromFile(LPCTSTR lpszPath) {
    std::ifstream f(paths::ToFsPath(lpszPath ? lpszPath : ""), std::ios::binary);
    if (!f) {
        CLog::LogString(0, "CAnimatedPicture::LoadFromFile file cannot be opened");
        Clear();
        return FALSE;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (f.bad()) {
        CLog::LogString(0, "CAnimatedPicture::LoadFromFile read failed");
        Clear();
        return FALSE;
    }
    return LoadFromMemory(bytes.data(), bytes.size());
}

// Resources are files in the "res" folder beside the program: id 130 with type "GIF" is looked up
// as 130.gif. The type is put in lower case because file names may be case-sensitive.
BOOL CAnimatedPicture::LoadFromResource(UINT nId, LPCTSTR lpszType) {
    std::string ext = lpszType ? lpszType : "";
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    char name[32];
    std::snprintf(name, sizeof name, "%u.%s", nId, ext.c_str());
    const std::string path = paths::Join(paths::Join(paths::ProgramFolder(), "res"), name);
    if (!paths::FileExists(path)) {
        CLog::LogString(0, "CAnimatedPicture::LoadFromResource resource missing");
        Clear();
        return FALSE;
    }
    return LoadFromFile(path.c_str());
}

BOOL CAnimatedPicture::LoadFromMemory(const void* data, std::size_t size) {
    Clear();
    if (data == nullptr || size == 0) return FALSE;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The first three bytes alone decide the path; the version digits after them are not looked
    // at.
    if (size < 3 || bytes[0] != 'G' || bytes[1] != 'I' || bytes[2] != 'F') {
        m_still = std::make_unique<CBitmap>();
        if (!m_still->LoadFromMemory(data, size)) {
            m_still.reset();
            return FALSE;
        }
        // Pixels at the screen's 96 dots per inch are the picture's own pixels.
        const CSize s = m_still->GetSize();
        return PrepareBuffer(s.cx, s.cy);
    }
    m_isGif = TRUE;
    // 13 bytes are the signature with its version (6) and the screen description (7). The fixed
    // offsets read below rely on this check.
    if (size < 13) {
        CLog::LogString(0, "CAnimatedPicture::LoadFromMemory GIF header cut short");
        Clear();
        return FALSE;
    }
    m_data.assign(bytes, bytes + size);
    const int width = static_cast<int>(Le16(&m_data[6]));
    const int height = static_cast<int>(Le16(&m_data[8]));
    const std::uint8_t packed = m_data[10];
    m_globalTable = (packed & 0x80) ? 3u * (2u << (packed & 7)) : 0;
    if (13 + m_globalTable > size) {
        CLog::LogString(0, "CAnimatedPicture::LoadFromMemory colour table cut short");
        Clear();
        return FALSE;
    }
    m_offset = 13 + m_globalTable;
    // Counting before decoding picks the path: a single block needs no frames and no timer, and is
    // handled as a still.
    const int blocks = CountGraphicBlocks(m_data.data(), m_data.size(), m_offset);
    if (blocks <= 0) {
        CLog::LogString(0, "CAnimatedPicture::LoadFromMemory no graphic block");
        Clear();
        return FALSE;
    }
    if (blocks == 1) {
        m_still = std::make_unique<CBitmap>();
        if (!m_still->LoadFromMemory(data, size)) {
            Clear();
            return FALSE;
        }
        m_isGif = TRUE;
        m_data.clear();
        // The buffer takes the size of the GIF's screen, which can be larger than the one image on
        // it.
        return PrepareBuffer(width, height);
    }
    m_offset = 13 + m_globalTable;
    while (true) {
        Frame frame;
        const std::size_t before = m_offset;
        if (!ExtractFrame(frame)) break;
        // A block that gave no picture is left out together with its delay, and the loop goes on
        // with the next one.
        if (frame.picture) m_frames.push_back(std::move(frame));
        if (m_offset <= before) break;
    }
    // Each frame now owns its decoded picture, so the file's bytes are no longer needed.
    m_data.clear();
    if (m_frames.empty()) {
        CLog::LogString(0, "CAnimatedPicture::LoadFromMemory no frame could be decoded");
        Clear();
        // Clear has just reset this flag; it is set again to keep the fact that the data was a
        // GIF.
        m_isGif = TRUE;
        return FALSE;
    }
    // Frames without a picture to draw them on (a screen of no size, or too large
    // for one) are not kept: nothing may step through them.
    if (!PrepareBuffer(width, height)) {
        CLog::LogFormat(0, "CAnimatedPicture::LoadFromMemory no picture of %dx%d for the frames", width, height);
        Clear();
        m_isGif = TRUE;
        return FALSE;
    }
    return TRUE;
}

BOOL CAnimatedPicture::ExtractFrame(Frame& frame) {
    // FALSE means that no further group was found. A group that cannot be drawn still answers
    // TRUE, with frame.picture empty, so that one bad frame does not end the load.
    std::size_t start = 0, control = 0, image = 0;
    const std::size_t end = NextGraphic(m_data.data(), m_data.size(), m_offset, &start, &control, &image);
    if (end == 0) return FALSE;
    m_offset = end;
    // Without a control extension the frame keeps its default delay and disposal.
    if (control != 0) {
        frame.delay = static_cast<int>(Le16(&m_data[control + 4]));
        // Disposal is held in bits 2 to 4 of the packed byte: 0x09 >> 2 is 2, which means fill the
        // frame's rectangle with the background colour.
        frame.disposal = (m_data[control + 3] >> 2) & 7;
    }
    if (image == 0) return TRUE;  // a plain text block: nothing the loader can draw
    frame.left = static_cast<int>(Le16(&m_data[image + 1]));
    frame.top = static_cast<int>(Le16(&m_data[image + 3]));
    frame.width = static_cast<int>(Le16(&m_data[image + 5]));
    frame.height = static_cast<int>(Le16(&m_data[image + 7]));
    std::vector<std::uint8_t> single;
    // CBitmap gets a complete GIF with one image: the header and global colour table, this group's
    // bytes and a trailer. Header and table are needed each time because a frame without colours
    // of its own uses the global ones.
    single.reserve(13 + m_globalTable + (end - start) + 1);
    single.insert(single.end(), m_data.begin(), m_data.begin() + static_cast<long>(13 + m_globalTable));
    single.insert(single.end(), m_data.begin() + static_cast<long>(start), m_data.begin() + static_cast<long>(end));
    single.push_back(0x3B);
    auto pic = std::make_unique<CBitmap>();
    if (pic->LoadFromMemory(single.data(), single.size())) frame.picture = std::move(pic);
    return TRUE;
}

// Expects the state Clear leaves, with no buffer or bitmap in place. m_ready is set last, so the
// drawing methods do nothing after a failure.
BOOL CAnimatedPicture::PrepareBuffer(int width, int height) {
    if (width <= 0 || height <= 0) return FALSE;
    m_width = width;
    m_height = height;
    if (m_hWnd) SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    m_buffer = std::make_unique<CDC>();
    if (!m_buffer->CreateCompatibleDC(nullptr) || !m_bufferBitmap.CreateBitmap(width, height, 1, 32, nullptr)) {
        CLog::LogString(0, "CAnimatedPicture::PrepareBuffer no memory picture");
        m_buffer.reset();
        m_bufferBitmap.DeleteObject();
        return FALSE;
    }
    // The DC's first bitmap is kept so that Clear can select it again.
    m_oldBitmap = m_buffer->SelectObject(&m_bufferBitmap);
    m_backColor = GetSysColor(COLOR_BTNFACE);
    m_buffer->FillSolidRect(0, 0, width, height, GetSysColor(COLOR_MENU));
    m_ready = TRUE;
    return TRUE;
}

// Call this after loading, since a load sets the colour anew. It also wipes what is drawn in the
// buffer, so a still needs Play again afterwards.
void CAnimatedPicture::SetBackColor(COLORREF c) {
    m_backColor = c;
    if (m_ready) m_buffer->FillSolidRect(0, 0, m_width, m_height, c);
}

COLORREF CAnimatedPicture::GetBufferPixel(int x, int y) const {
    return m_ready ? m_buffer->GetPixel(x, y) : CLR_INVALID;
}

// The result tells whether a still was drawn; an animation answers FALSE even when it has just
// been started.
BOOL CAnimatedPicture::Play() {
    if (!m_frames.empty()) {
        if (!m_running && m_hWnd) {
            m_running = TRUE;
            // With m_shown off, the first tick draws the current frame instead of moving past it.
            // After a Stop at frame 3, that frame is undone here and then drawn again.
            m_shown = FALSE;
            DisposeFrame(m_frames[static_cast<size_t>(m_current)]);
            SetTimer(kFrameTimer, 1);
        }
        return FALSE;
    }
    if (!m_ready || !m_still) return FALSE;
    if (!m_buffer->DrawBitmap(0, 0, m_still.get())) return FALSE;
    if (m_hWnd) Invalidate(FALSE);
    return TRUE;
}

// The current frame and the buffer are kept, so the picture stays visible and Play goes on from
// there.
void CAnimatedPicture::Stop() {
    if (m_hWnd) KillTimer(kFrameTimer);
    m_running = FALSE;
}

void CAnimatedPicture::Clear() {
    // The timer goes first, because OnTimer indexes m_frames and relies on there being frames
    // while m_running is set.
    Stop();
    m_frames.clear();
    m_still.reset();
    m_savedArea.reset();
    if (m_buffer) {
        // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
        // in before the buffer's bitmap is deleted below.
        m_buffer->SelectObject(m_oldBitmap);
        m_buffer.reset();
    }
    m_bufferBitmap.DeleteObject();
    m_data.clear();
    m_viewRect = CRect();
    m_width = m_height = 0;
    m_backColor = RGB(255, 255, 255);
    m_current = 0;
    m_offset = 0;
    m_globalTable = 0;
    m_isGif = FALSE;
    m_ready = FALSE;
    m_shown = FALSE;
}

void CAnimatedPicture::RenderFrame(Frame& f) {
    if (!f.picture || !m_ready) return;
    // Disposal 3 puts back what was under the frame, so those pixels must be copied before the
    // frame is drawn over them.
    if (f.disposal == 3) {
        m_savedArea = std::make_unique<CBitmap>();
        CDC mem;
        mem.CreateCompatibleDC(nullptr);
        m_savedArea->CreateBitmap(std::max(1, f.width), std::max(1, f.height), 1, 32, nullptr);
        CBitmap* old = mem.SelectObject(m_savedArea.get());
        mem.BitBlt(0, 0, f.width, f.height, m_buffer.get(), f.left, f.top, SRCCOPY);
        mem.SelectObject(old);
    }
    // The loader gives the frame on its logical screen (transparent around it) or
    // alone; either way only the frame's rectangle is drawn.
    const CSize s = f.picture->GetSize();
    // Saving and restoring the DC removes the clip again; otherwise later frames would be cut to
    // this rectangle as well.
    m_buffer->SaveDC();
    m_buffer->IntersectClipRect(f.left, f.top, f.left + f.width, f.top + f.height);
    // On a 100x80 screen, take a 20x10 frame at (5, 6): a 20x10 picture is drawn at (5, 6), a
    // 100x80 one at (0, 0), where its own margin puts the frame in place.
    if (s.cx == f.width && s.cy == f.height && (s.cx != m_width || s.cy != m_height))
        m_buffer->DrawBitmap(f.left, f.top, f.picture.get());
    else
        m_buffer->DrawBitmap(0, 0, f.picture.get());
    m_buffer->RestoreDC(-1);
    if (m_hWnd) Invalidate(FALSE);
}

// Disposals other than 2 and 3 leave the frame standing, and the next one is drawn on top. The
// saved pixels are used once, so a second call for the same frame restores nothing.
void CAnimatedPicture::DisposeFrame(Frame& f) {
    if (!m_ready) return;
    if (f.disposal == 2) {
        m_buffer->FillSolidRect(f.left, f.top, f.width, f.height, m_backColor);
    } else if (f.disposal == 3 && m_savedArea) {
        m_buffer->DrawBitmap(f.left, f.top, m_savedArea.get());
        m_savedArea.reset();
    }
}

void CAnimatedPicture::StepFrame() {
    if (m_frames.empty()) return;
    // The old frame is undone before m_current moves, since the disposal belongs to the frame
    // being left. With three frames the index goes 0, 1, 2 and back to 0, where the whole buffer
    // is cleared so that no remains of the last round show through.
    if (m_shown) {
        DisposeFrame(m_frames[static_cast<size_t>(m_current)]);
        if (++m_current >= static_cast<int>(m_frames.size())) {
            m_current = 0;
            m_buffer->FillSolidRect(0, 0, m_width, m_height, m_backColor);
        }
    }
    RenderFrame(m_frames[static_cast<size_t>(m_current)]);
    m_shown = TRUE;
}

void CAnimatedPicture::OnTimer(UINT_PTR nIDEvent) {
    // A tick already in the queue when Stop was called ends up here and draws nothing.
    if (nIDEvent != kFrameTimer || !m_running) {
        CWnd::OnTimer(nIDEvent);
        return;
    }
    StepFrame();
    // m_current is now the frame just drawn, so its own delay sets how long it stays up.
    SetTimer(kFrameTimer, FrameWaitMs(m_frames[static_cast<size_t>(m_current)].delay));
}

// Saying that the background is done avoids a flash before each frame; OnPaint copies the finished
// picture over the old one.
BOOL CAnimatedPicture::OnEraseBkgnd(CDC*) { return TRUE; }

void CAnimatedPicture::OnPaint() {
    // The paint DC is made before the m_ready test because it marks the window as painted; without
    // it Windows would keep sending paint messages.
    CPaintDC dc(this);
    if (!m_ready) return;
    // A view rectangle with a width shows that part of the buffer at the window's top left corner.
    // Clear empties it, and the whole picture is shown.
    if (m_viewRect.Width() > 0)
        dc.BitBlt(0, 0, m_viewRect.Width(), m_viewRect.Height(), m_buffer.get(), m_viewRect.left, m_viewRect.top,
                  SRCCOPY);
    else
        dc.BitBlt(0, 0, m_width, m_height, m_buffer.get(), 0, 0, SRCCOPY);
}

void CAnimatedPicture::OnDestroy() {
    // The timer is stopped while the window still exists, as KillTimer needs its handle.
    Stop();
    CWnd::OnDestroy();
}
