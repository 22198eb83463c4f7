/*
 * Owns the drawn map objects in one list, finds the one under a point, and deletes, saves and
 * loads them. The first two entries are the mark set and the measurement, also reached by raw
 * pointer, so they stay in place for the document's life. DrawHitCanvas paints each object with
 * its list index plus one, and HitTest turns that number back into the object. LoadText makes its
 * lines and areas through GetObject. Methods that touch the list after construction hold m_lock.
 */
#include "GeoDocument.h"

#include "GeoArea.h"
#include "GeoLabelText.h"
#include "GeoLine.h"
#include "Log.h"
#include "NumberText.h"
#include "Paths.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

// The raw pointers are taken before the moves, which leave the locals null. They stay valid as the
// list grows, since only the unique_ptrs move.
CGeoDocument::CGeoDocument() {
    auto marks = std::make_unique<CGeoMarkSet>();
    auto measure = std::make_unique<CGeoMeasure>();
    m_markSet = marks.get();
    m_measure = measure.get();
    m_objects.push_back(std::move(marks));
    m_objects.push_back(std::move(measure));
}

int CGeoDocument::GetObjectCount() {
    CAutoLock lock(m_lock);
    return int(m_objects.size());
}

// The lock ends with the call, so the pointer is good only until TryDelete or Clean removes the
// object.
CGeoObject* CGeoDocument::GetObjectAt(int index) {
    CAutoLock lock(m_lock);
    return index >= 0 && index < int(m_objects.size()) ? m_objects[index].get() : nullptr;
}

void CGeoDocument::DrawHitCanvas(int width, int height, LONG x0, LONG y0, int zoom) {
    CAutoLock lock(m_lock);
    if (!m_canvasExists || m_canvas.Width() != width || m_canvas.Height() != height)
        m_canvasExists = m_canvas.Create(width, height) == TRUE;
    if (!m_canvasExists) return;
    // Zero means no object, which is why the numbers start at 1.
    m_canvas.Fill(0);
    for (std::size_t i = 0; i < m_objects.size(); ++i)
        m_objects[i]->DrawHit(m_canvas, x0, y0, zoom, std::uint32_t(i + 1));
}

// Answers from the last drawn canvas, so redraw after the list changes: once index 2 is erased,
// the object from index 3 sits there while its pixels still say 4.
CGeoObject* CGeoDocument::HitTest(int x, int y) {
    CAutoLock lock(m_lock);
    if (!m_canvasExists) return nullptr;
    const std::uint32_t n = m_canvas.Pixel(x, y);
    if (n == 0 || n > m_objects.size()) return nullptr;
    return m_objects[n - 1].get();
}

// More than a lookup: each call for a line or an area appends a new empty object, while the mark
// set and the measurement are reused.
CGeoObject* CGeoDocument::GetObject(int kind) {
    CAutoLock lock(m_lock);
    switch (kind) {
        case CGeoObject::kMarkSet:
            m_markSet->SetDrawing(true);
            return m_markSet;
        case CGeoObject::kMeasure:
            // The measurement restarts only once it has been emptied.
            if (m_measure->GetPointCount() == 0) m_measure->SetDrawing(true);
            return m_measure;
        case CGeoObject::kLine:
            m_objects.push_back(std::make_unique<CGeoLine>());
            return m_objects.back().get();
        case CGeoObject::kArea:
            m_objects.push_back(std::make_unique<CGeoArea>());
            return m_objects.back().get();
        default:
            return nullptr;
    }
}

// Null means nothing was hit. For the mark set only the selected point goes; the measurement is
// returned untouched, for the caller to deal with. A line or area leaves the list: without removed
// it is destroyed here, and the returned pointer then only tells which one it was.
CGeoObject* CGeoDocument::TryDelete(LONG x, LONG y, int zoom, CGeoObject* current,
                                    std::unique_ptr<CGeoObject>* removed) {
    CAutoLock lock(m_lock);
    if (!current) return nullptr;
    if (current == m_markSet) {
        if (!m_markSet->RemoveSelectedOnDeleteIcon(x, y, zoom)) return nullptr;
        m_markSet->SetSelectedPoint(nullptr);
        return m_markSet;
    }
    if (!current->HitDeleteIcon(x, y, zoom)) return nullptr;
    if (current == m_measure) return m_measure;
    for (auto it = m_objects.begin() + 2; it != m_objects.end(); ++it) {
        if (it->get() == current) {
            // Taken out before the erase, which would otherwise destroy the object.
            std::unique_ptr<CGeoObject> taken = std::move(*it);
            m_objects.erase(it);
            if (removed) *removed = std::move(taken);
            return current;
        }
    }
    return nullptr;
}

bool CGeoDocument::HasDrawnObjects() {
    CAutoLock lock(m_lock);
    for (auto& o : m_objects)
        if (o.get() != m_measure && o->GetPointCount() > 0) return true;
    return false;
}

// Lines and areas are destroyed, but the two fixed objects are only emptied, so m_markSet and
// m_measure stay valid.
void CGeoDocument::Clean() {
    CAutoLock lock(m_lock);
    m_objects.resize(2);
    m_markSet->RemoveAllPoints();
    m_measure->RemoveAllPoints();
}

// The text is built under the lock and written after it is released. Writing to a temporary file
// and renaming it keeps the old file whole until the new one is complete.
BOOL CGeoDocument::Save(std::string_view gbkPath) {
    std::string text;
    {
        CAutoLock lock(m_lock);
        for (auto& o : m_objects)
            if (o.get() != m_measure) text += o->WriteLines();
    }
    const fs::path path = paths::ToFsPath(gbkPath);
    std::random_device random;
    fs::path temp;
    std::FILE* file = nullptr;
    // Mode "x" refuses an existing name, so each try draws a new random number.
    for (int attempt = 0; attempt < 8 && !file; ++attempt) {
        temp = path;
        temp += "." + std::to_string(random()) + ".tmp";
        file = std::fopen(temp.c_str(), "wbx");
    }
    if (!file) {
        CLog::LogString(0, "CGeoDocument::Save cannot create file");
        return FALSE;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose stands first so that it runs even after a short write; it can also report an error in
    // flushing the last bytes.
    ok = std::fclose(file) == 0 && ok;
    std::error_code ec;
    if (ok) fs::rename(temp, path, ec);
    if (!ok || ec) {
        CLog::LogString(0, "CGeoDocument::Save write failed");
        fs::remove(temp, ec);
        return FALSE;
    }
    return TRUE;
}

BOOL CGeoDocument::Load(std::string_view gbkPath, const CMapProjection& projection) {
    std::ifstream in(paths::ToFsPath(gbkPath), std::ios::binary);
    if (!in) {
        CLog::LogString(0, "CGeoDocument::Load cannot open file");
        return FALSE;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return LoadText(text, projection);
}

// Adds to what the document already holds, and returns TRUE even if no line was usable.
BOOL CGeoDocument::LoadText(std::string_view text, const CMapProjection& projection) {
    CGeoObject* reading = nullptr;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Lines of at most 1023 characters; a longer one is taken in pieces.
        std::size_t end = text.find('\n', pos);
        end = end == std::string_view::npos ? text.size() : end + 1;
        if (end - pos > 1023) end = pos + 1023;
        std::string_view line = text.substr(pos, end - pos);
        pos = end;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        const std::vector<std::string> f = geolabel::SplitFields(line);
        // Files written by Save always have five fields; a line without a latitude
        // is not a point.
        if (f.size() < 4) continue;
        const int index = numtext::ToInt(f[0]);
        const int kind = numtext::ToInt(f[1]);
        const double lng = numtext::ToDouble(f[2]);
        const double lat = numtext::ToDouble(f[3]);
        const std::string label = f.size() >= 5 ? geolabel::Unescape(f[4]) : std::string();
        const LONG x = projection.getXbyLng(lng);
        const LONG y = projection.getYbyLat(lat);
        if (kind == CGeoObject::kMarkSet) {
            GetObject(CGeoObject::kMarkSet)->AddPoint(label, x, y, lng, lat, 0);
            continue;
        }
        // Index 0 starts a new object and higher ones continue it: indexes 0, 1, 2, 0 give one
        // object of three points and one of a single point. Points before the first 0 are dropped.
        if (index == 0 && (kind == CGeoObject::kLine || kind == CGeoObject::kArea)) reading = GetObject(kind);
        if (reading) {
            reading->AddPoint(label, x, y, lng, lat, 0);
            reading->SetDrawing(false);
        }
    }
    return TRUE;
}
