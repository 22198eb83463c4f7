/*
 * Reads the GIF cells of one map rectangle on a worker thread and paints the ones that have
 * arrived into a device context. StartLoad stores the rectangle and starts the thread, which files
 * each decoded bitmap under its file name; Draw rebuilds the same names to find them. The picture
 * map is shared by both threads and guarded by m_lock, so drawing can begin while loading still
 * runs.
 */
#include "LocalTileCache.h"

#include "DC.h"
#include "GbkText.h"
#include "GdiObjects.h"
#include "Paths.h"
#include "PictureMapWnd.h"

#include <fstream>
#include <iterator>
#include <vector>

CLocalTileCache::CLocalTileCache() = default;

CLocalTileCache::~CLocalTileCache() {
    // The flag goes up before the join; otherwise closing would wait until every remaining cell
    // was read.
    m_stop = true;
    if (m_loader.joinable()) m_loader.join();
    CAutoLock lock(m_lock);
    m_pictures.clear();
}

std::string CLocalTileCache::NormalName(int zoom, int column, int row) {
    return StrFormat("map%d_%d_%d.gif", zoom, column, row);
}

std::string CLocalTileCache::EffectName(int zoom, int column, int row) {
    return StrFormat("map%d_effect_%d_%d.gif", zoom, column, row);
}

void CLocalTileCache::StartLoad(const std::string& folder, int effect, LONG left, LONG right, LONG top, LONG bottom,
                                CPictureMapWnd* control) {
    if (m_loader.joinable()) {
        m_stop = true;
        m_loader.join();
        // Cleared only after the old thread has ended: a flag still set would make the new loader
        // leave at its first test.
        m_stop = false;
    }
    m_folder = folder;
    m_effect = effect;
    m_left = left, m_right = right, m_top = top, m_bottom = bottom;
    m_control = control;
    for (auto& t : m_tried) t = 0;
    m_loader = std::thread([this] { LoaderThread(); });
}

void CLocalTileCache::WaitLoaded() {
    if (m_loader.joinable()) m_loader.join();
}

std::size_t CLocalTileCache::PictureCount() {
    CAutoLock lock(m_lock);
    return m_pictures.size();
}

bool CLocalTileCache::LoadPicture(const std::string& subfolder, const std::string& name) {
    // A file that opens but does not decode is tried three times; a missing one once.
    const std::string path = paths::Join(paths::Join(m_folder, subfolder), name);
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::ifstream in(paths::ToFsPath(path), std::ios::binary);
        if (!in) return false;
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto picture = std::make_unique<CBitmap>();
        if (!bytes.empty() && picture->LoadFromMemory(bytes.data(), bytes.size())) {
            // Reading and decoding happen outside the lock, so a drawing thread waits only for the
            // insertion.
            CAutoLock lock(m_lock);
            m_pictures[name] = std::move(picture);
            return true;
        }
    }
    return false;
}

void CLocalTileCache::LoaderThread() {
    for (int z = kTopZoom; z >= 0 && !m_stop; --z) {
        const LONG sw = (m_right - m_left) >> z, sh = (m_bottom - m_top) >> z;
        if (sw / 256 < 0) continue;
        // Both loops include the last index, so a partly filled edge cell is visited too. A
        // rectangle 32768 units wide has sw 512 at zoom 6, giving columns 0 to 2.
        for (LONG c = 0; c <= sw / 256 && !m_stop; ++c) {
            for (LONG r = 0; r <= sh / 256 && !m_stop; ++r) {
                ++m_tried[z];
                LoadPicture("normal", NormalName(z, int(c), int(r)));
                LoadPicture("effect", EffectName(z, int(c), int(r)));
            }
        }
    }
    // InvokeHelper may be called from any thread: the control queues the redraw.
    if (!m_stop && m_control && m_control->GetSafeHwnd()) m_control->InvalidateMap();
}

void CLocalTileCache::Draw(CDC* pDC, LONG x0, LONG y0, short zoom, short width, short height) {
    if (pDC == nullptr || zoom < 0 || zoom > kTopZoom) return;
    const LONG gx = (m_left - x0) >> zoom, gy = (m_top - y0) >> zoom;
    const LONG sw = (m_right - m_left) >> zoom, sh = (m_bottom - m_top) >> zoom;
    if (!(gx <= width && gx + sw >= 0 && gy <= height && gy + sh >= 0)) return;
    const bool effect = m_effect == 1 && zoom <= 3;
    // Held through the loop because the bitmaps are used by raw pointer, and the loader could
    // replace one under the same name.
    CAutoLock lock(m_lock);
    for (LONG c = 0; c <= sw / 256; ++c) {
        for (LONG r = 0; r <= sh / 256; ++r) {
            const std::string name = effect ? EffectName(zoom, int(c), int(r)) : NormalName(zoom, int(c), int(r));
            auto it = m_pictures.find(name);
            if (it != m_pictures.end())
                pDC->DrawBitmap(int(gx + 256 * c), int(gy + 256 * r), it->second.get(), 256, 256);
        }
    }
}
