#pragma once
// A small drawing in plain colours made once through a DC and afterwards put down
// by writing its pixels into a bitmap's rows: the labels beside ten thousand
// vehicles, redrawn every few seconds, cost a fraction of drawing each through a DC
// (its pen, brush and font chosen, its text laid out and its box rasterised again).
// Only the pixels the drawing sets are kept, as runs along its rows, so what lies
// under the rest stays as it is.
#include "WinGeometry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class CDC;

class CDrawingStamp {
public:
    // Makes the stamp from draw, which draws into a memory DC over a w x h bitmap
    // (the DC as made, with that bitmap selected). It is called twice, over two
    // different backgrounds: a pixel that comes out the same both times belongs to
    // the drawing. So the drawing must set whole pixels in plain colours (no
    // smoothing, no mixing with what is under it, no raster operations on it);
    // what blends with the background is left out. FALSE, and an empty stamp, when
    // the DC cannot be made or the stamp is taller than 256 rows or holds more than
    // 256 colours.
    BOOL Record(int w, int h, const std::function<void(CDC&)>& draw);

    // Writes the stamp with its top-left at (x, y) into 32-bit rows pitch bytes
    // apart (as GetBitmapDirectBits hands them out), only inside clip. CDC::DrawStamp
    // puts it through a DC.
    void Put(BYTE* bits, int pitch, const RECT& clip, int x, int y) const;

    bool Empty() const { return m_runs.empty(); }
    int Width() const { return m_w; }
    int Height() const { return m_h; }
    std::size_t Bytes() const { return m_runs.capacity() * sizeof(Run) + m_more.capacity() * sizeof(std::uint32_t); }
    // Asks for the runs ahead of Put: the stamps of ten thousand labels lie all over
    // the memory.
    void Prefetch() const;

private:
    // Six bytes a run: a label's text has a few hundred.
    struct Run {
        std::uint16_t x, length;
        std::uint8_t y, colour;
    };
    BOOL Fail();

    std::vector<Run> m_runs;  // row by row; within a row, each covers what it overlaps of those before
    // A label has four or five colours: kept in place, one cache miss less a label.
    static constexpr std::size_t kFewColours = 6;
    std::uint32_t m_few[kFewColours] = {};
    std::vector<std::uint32_t> m_more;  // the palette when it is larger
    const std::uint32_t* Colours() const { return m_more.empty() ? m_few : m_more.data(); }
    int m_w = 0, m_h = 0;
};
