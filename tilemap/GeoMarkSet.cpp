/*
 * Finds, paints and removes marks by boxes around their places in view pixels, and writes them out
 * with their own labels. The hit canvas gets one colour for the whole set, so HitTestPoint must
 * still find which mark was meant and select it. RemoveSelectedOnDeleteIcon then works on that
 * selection.
 */
#include "GeoMarkSet.h"

CGeoPoint* CGeoMarkSet::HitTestPoint(LONG x, LONG y, int zoom, double, double) {
    CAutoLock lock(m_lock);
    for (auto& p : m_points) {
        // The difference is mark minus click, so a click 20 pixels above the place gives dy = 20
        // and lies in the box.
        const LONG dx = Shifted(std::int64_t(p->X) - x, zoom), dy = Shifted(std::int64_t(p->Y) - y, zoom);
        // The pin stands above its place, so the box reaches up from the point.
        if (dx >= -14 && dx <= 14 && dy >= 0 && dy <= 28) {
            m_selected = p.get();
            return m_selected;
        }
    }
    return nullptr;
}

void CGeoMarkSet::DrawHit(CPixelBuffer& canvas, LONG x0, LONG y0, int zoom, std::uint32_t colour) {
    CAutoLock lock(m_lock);
    for (auto& p : m_points) {
        const int x = int(Shifted(std::int64_t(p->X) - x0, zoom));
        const int y = int(Shifted(std::int64_t(p->Y) - y0, zoom));
        canvas.FillRect(x - 7, y - 30, x + 7, y + 4, colour);
    }
}

std::string CGeoMarkSet::WriteLines() const {
    CAutoLock lock(m_lock);
    std::string out;
    for (std::size_t i = 0; i < m_points.size(); ++i) out += Line(int(i), *m_points[i], m_points[i]->label);
    return out;
}

std::unique_ptr<CGeoPoint> CGeoMarkSet::RemoveSelectedOnDeleteIcon(LONG x, LONG y, int zoom) {
    CAutoLock lock(m_lock);
    if (!m_selected) return nullptr;
    // Here it is click minus mark: the icon reaches from 42 to 26 pixels above the place, where
    // the painter draws it.
    const LONG dx = Shifted(std::int64_t(x) - m_selected->X, zoom), dy = Shifted(std::int64_t(y) - m_selected->Y, zoom);
    if (dx < -8 || dx > 8 || dy < -42 || dy > -26) return nullptr;
    for (auto it = m_points.begin(); it != m_points.end(); ++it) {
        if (it->get() == m_selected) {
            // Ownership moves out before the erase, so the point outlives its slot and the caller
            // decides when it dies.
            std::unique_ptr<CGeoPoint> taken = std::move(*it);
            m_points.erase(it);
            m_selected = nullptr;
            return taken;
        }
    }
    return nullptr;
}
