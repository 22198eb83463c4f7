#pragma once
// The overlap test of one paint: a sign or station is drawn only when neither its
// label box nor its mark box meets a box placed before it in the same paint. Boxes
// are kept in a grid of cells so that a test looks at the boxes near it only.
#include <cstdint>
#include <vector>

#include "WinGeometry.h"

class CSignPlacer {
public:
    enum Result { Placed, Overlaps, Full };
    // Boxes of each kind one paint records; the sign that would need one more is
    // refused (Full).
    static constexpr int kMaxBoxes = 2000;

    void Reset(int width, int height);
    // Boxes are right- and bottom-exclusive; boxes sharing a pixel meet.
    Result Place(const RECT& label, const RECT& mark);
    int Count() const { return static_cast<int>(m_boxes.size() / 2); }

private:
    static bool Meet(const RECT& a, const RECT& b);
    template <class F>
    void ForCells(const RECT& r, F&& f);
    bool Hits(const RECT& r);
    void Insert(const RECT& r, std::uint32_t index);

    int m_cols = 0, m_rows = 0;
    std::vector<RECT> m_boxes;
    std::vector<std::vector<std::uint32_t>> m_cells;
    std::vector<std::uint32_t> m_seen;  // last query number that looked at each box
    std::uint32_t m_query = 0;
};
