/*
 * Keeps the points of a drawn object and carries out the picking and merging of its vertices.
 * HitTestPoint selects a vertex or makes one in the middle of a side; the caller moves it while
 * the button is down, and OnRelease merges it with a neighbour it came to lie on. Distances are
 * compared in view pixels, so the tolerances stay the same on screen at any zoom. m_selected
 * points into the owned list, so the operations that clear or erase points also reset or re-aim
 * it.
 */
#include "GeoObject.h"

#include "GeoLabelText.h"
#include "NumberText.h"

#include <cstdlib>

namespace {
bool Within(LONG v, LONG lo, LONG hi) { return v >= lo && v <= hi; }
}  // namespace

void CGeoObject::AddPoint(std::string_view label, LONG x, LONG y, double lng, double lat, LONG distance) {
    CAutoLock lock(m_lock);
    auto p = std::make_unique<CGeoPoint>();
    p->X = x;
    p->Y = y;
    p->longitude = lng;
    p->latitude = lat;
    p->distance = distance;
    p->label = std::string(label);
    m_points.push_back(std::move(p));
    // A new point drops the selection, so a point picked earlier is no longer dragged by the
    // mouse.
    m_selected = nullptr;
}

CGeoPoint* CGeoObject::GetLastPoint() {
    CAutoLock lock(m_lock);
    return m_points.empty() ? nullptr : m_points.back().get();
}

int CGeoObject::GetPointCount() {
    CAutoLock lock(m_lock);
    return int(m_points.size());
}

CGeoPoint* CGeoObject::GetPoint(int index) {
    CAutoLock lock(m_lock);
    return index >= 0 && index < int(m_points.size()) ? m_points[index].get() : nullptr;
}

void CGeoObject::RemoveAllPoints() {
    CAutoLock lock(m_lock);
    m_points.clear();
    m_selected = nullptr;
}

CGeoPoint* CGeoObject::GetLabelPoint() { return GetLastPoint(); }

CGeoPoint* CGeoObject::HitTestPoint(LONG x, LONG y, int zoom, double lng, double lat) {
    CAutoLock lock(m_lock);
    for (auto& p : m_points) {
        // Vertices are tried before midpoints, so a click near both picks the existing point
        // instead of adding one.
        if (Within(Shifted(std::int64_t(p->X) - x, zoom), -10, 10) &&
            Within(Shifted(std::int64_t(p->Y) - y, zoom), -10, 10)) {
            m_selected = p.get();
            return m_selected;
        }
    }
    auto nearMiddle = [&](const CGeoPoint& a, const CGeoPoint& b) {
        // a + b - 2x is twice the distance to the middle, and the extra shift halves it: for X of
        // 0 and 400 and a click at 190, zoom 0, 20 >> 1 = 10 is still a hit.
        return Within(Shifted(std::int64_t(a.X) + b.X - 2 * std::int64_t(x), zoom + 1), -10, 10) &&
               Within(Shifted(std::int64_t(a.Y) + b.Y - 2 * std::int64_t(y), zoom + 1), -10, 10);
    };
    auto made = [&] {
        auto p = std::make_unique<CGeoPoint>();
        p->X = x;
        p->Y = y;
        p->longitude = lng;
        p->latitude = lat;
        return p;
    };
    for (std::size_t i = 0; i + 1 < m_points.size(); ++i) {
        if (nearMiddle(*m_points[i], *m_points[i + 1])) {
            // The new point goes between the two ends of the side. Its address stays good as
            // m_selected when the vector grows, since the vector holds pointers.
            auto it = m_points.insert(m_points.begin() + std::ptrdiff_t(i) + 1, made());
            m_selected = it->get();
            return m_selected;
        }
    }
    // The side that closes an area has its ends at the back and the front of the list. The new
    // point goes to the front, so the last point, which carries the label and the delete icon,
    // stays last.
    if (m_kind == kArea && m_points.size() >= 2 && nearMiddle(*m_points.back(), *m_points.front())) {
        auto it = m_points.insert(m_points.begin(), made());
        m_selected = it->get();
        return m_selected;
    }
    return nullptr;
}

bool CGeoObject::HitDeleteIcon(LONG x, LONG y, int zoom) {
    CAutoLock lock(m_lock);
    if (m_points.empty()) return false;
    const CGeoPoint& last = *m_points.back();
    // A 16-pixel square above the last point, matching where CGeoPainter::DrawPath puts the icon.
    return Within(Shifted(std::int64_t(x) - last.X, zoom), -8, 8) &&
           Within(Shifted(std::int64_t(y) - last.Y, zoom), -25, -9);
}

void CGeoObject::OnRelease(int zoom) {
    CAutoLock lock(m_lock);
    if (!m_selected) return;
    auto close = [&](const CGeoPoint& a, const CGeoPoint& b, LONG limit) {
        return std::llabs(Shifted(std::int64_t(a.X) - b.X, zoom)) <= limit &&
               std::llabs(Shifted(std::int64_t(a.Y) - b.Y, zoom)) <= limit;
    };
    bool removed = false;
    for (std::size_t i = 0; i + 1 < m_points.size(); ++i) {
        CGeoPoint* a = m_points[i].get();
        CGeoPoint* b = m_points[i + 1].get();
        if ((a == m_selected || b == m_selected) && close(*a, *b, 8)) {
            // The neighbour goes and the dragged point stays where it was dropped. One merge ends
            // the search, as the erase has shifted the indexes.
            m_points.erase(m_points.begin() + std::ptrdiff_t(a == m_selected ? i + 1 : i));
            removed = true;
            break;
        }
    }
    // The closing side is tried only when no other side merged, and with a tighter limit of 5
    // pixels.
    if (!removed && m_kind == kArea && m_points.size() >= 2 && close(*m_points.back(), *m_points.front(), 5)) {
        if (m_points.back().get() == m_selected) {
            m_points.erase(m_points.begin());
            removed = true;
        } else if (m_points.front().get() == m_selected) {
            m_points.pop_back();
            removed = true;
        }
    }
    if (removed) m_selected = m_points.empty() ? nullptr : m_points.back().get();
}

void CGeoObject::DrawHit(CPixelBuffer& canvas, LONG x0, LONG y0, int zoom, std::uint32_t colour) {
    CAutoLock lock(m_lock);
    // The handle of a vertex or midpoint: a 6-pixel circle drawn with an 8-pixel
    // pen covers a disc of about 7 pixels' radius.
    constexpr int kRadius = 7;
    int previousX = 0, previousY = 0;
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        const int x = int(Shifted(std::int64_t(m_points[i]->X) - x0, zoom));
        const int y = int(Shifted(std::int64_t(m_points[i]->Y) - y0, zoom));
        canvas.FillDisc(x, y, kRadius, colour);
        // Midpoint handles are painted too, since a click there makes HitTestPoint insert a point.
        if (i > 0) canvas.FillDisc((x + previousX) / 2, (y + previousY) / 2, kRadius, colour);
        previousX = x;
        previousY = y;
    }
    if (m_kind == kArea && m_points.size() >= 2) {
        const int fx = int(Shifted(std::int64_t(m_points.front()->X) - x0, zoom));
        const int fy = int(Shifted(std::int64_t(m_points.front()->Y) - y0, zoom));
        canvas.FillDisc((fx + previousX) / 2, (fy + previousY) / 2, kRadius, colour);
    }
}

std::string CGeoObject::Line(int index, const CGeoPoint& point, const std::string& label) const {
    return std::to_string(index) + "," + std::to_string(m_kind) + "," + numtext::Fixed6(point.longitude) + "," +
           numtext::Fixed6(point.latitude) + "," + geolabel::Escape(label) + "\r\n";
}

std::string CGeoObject::WriteLines() const {
    CAutoLock lock(m_lock);
    std::string out;
    // Every line of a line or an area carries the label of its last point.
    const std::string label = m_points.empty() ? std::string() : m_points.back()->label;
    for (std::size_t i = 0; i < m_points.size(); ++i) out += Line(int(i), *m_points[i], label);
    return out;
}
