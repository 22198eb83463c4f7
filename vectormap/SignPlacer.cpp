/*
 * Keeps the boxes drawn in one paint in a grid, so that Place compares a new sign with nearby
 * boxes instead of the whole set. Reset starts a paint; Place tests label and mark, then records
 * both.
 */
#include "SignPlacer.h"

#include <algorithm>

namespace {
constexpr int kCell = 64;
// Boxes reach a little beyond the drawing area; cells cover that margin too.
constexpr int kMargin = 256;
}  // namespace

void CSignPlacer::Reset(int width, int height) {
    // A width of 800 gives (800 + 512) / 64 + 1 = 21 columns.
    m_cols = std::max(1, (std::max(width, 0) + 2 * kMargin) / kCell + 1);
    m_rows = std::max(1, (std::max(height, 0) + 2 * kMargin) / kCell + 1);
    m_cells.assign(static_cast<std::size_t>(m_cols) * m_rows, {});
    m_boxes.clear();
    m_seen.clear();
    m_query = 0;
}

bool CSignPlacer::Meet(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

template <class F>
void CSignPlacer::ForCells(const RECT& r, F&& f) {
    // Positions beyond the grid fall into the border cells, so boxes out there still find one
    // another.
    auto col = [&](LONG x) { return std::clamp(static_cast<int>((x + kMargin) / kCell), 0, m_cols - 1); };
    auto row = [&](LONG y) { return std::clamp(static_cast<int>((y + kMargin) / kCell), 0, m_rows - 1); };
    if (r.left + kMargin < 0 && r.right + kMargin < 0) return;
    const int c1 = col(r.left), c2 = col(r.right), r1 = row(r.top), r2 = row(r.bottom);
    for (int y = r1; y <= r2; ++y)
        for (int x = c1; x <= c2; ++x) f(m_cells[static_cast<std::size_t>(y) * m_cols + x]);
}

bool CSignPlacer::Hits(const RECT& r) {
    ++m_query;
    bool hit = false;
    ForCells(r, [&](const std::vector<std::uint32_t>& cell) {
        for (std::uint32_t i : cell) {
            if (hit) return;
            // A box lies in several cells; the query number marks it as tested without clearing
            // m_seen between queries.
            if (m_seen[i] == m_query) continue;
            m_seen[i] = m_query;
            if (Meet(r, m_boxes[i])) hit = true;
        }
    });
    return hit;
}

void CSignPlacer::Insert(const RECT& r, std::uint32_t index) {
    ForCells(r, [&](std::vector<std::uint32_t>& cell) { cell.push_back(index); });
}

CSignPlacer::Result CSignPlacer::Place(const RECT& label, const RECT& mark) {
    if (m_cells.empty()) Reset(0, 0);
    // Both boxes are tested before either is stored, so a refused sign leaves nothing behind.
    if (Hits(label) || Hits(mark)) return Overlaps;
    if (Count() >= kMaxBoxes - 1) return Full;
    const auto index = static_cast<std::uint32_t>(m_boxes.size());
    m_boxes.push_back(label);
    m_boxes.push_back(mark);
    m_seen.push_back(0);
    m_seen.push_back(0);
    Insert(label, index);
    Insert(mark, index + 1);
    return Placed;
}
