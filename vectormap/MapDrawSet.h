#pragma once
// The drawing set of a Korbex control: the colours of the sign brushes (one per
// category, from category 1), the pens and the line pens chosen by a line's colour
// index. The canvas and the drawing contexts take the colours; a control makes no
// pen or brush objects of its own for them.
#include "GdiTypes.h"

namespace mapdrawset {

constexpr COLORREF kSignBrush[20] = {
    RGB(0, 153, 255),   RGB(15, 161, 29),   RGB(255, 8, 0),     RGB(255, 255, 0),   RGB(0, 255, 255),
    RGB(103, 251, 4),   RGB(255, 174, 0),   RGB(0, 0, 0),       RGB(254, 254, 254), RGB(188, 163, 224),
    RGB(255, 182, 33),  RGB(255, 152, 33),  RGB(255, 122, 33),  RGB(255, 42, 233),  RGB(255, 199, 223),
    RGB(35, 199, 255),  RGB(232, 255, 123), RGB(232, 255, 123), RGB(32, 255, 223),  RGB(205, 30, 255)};

constexpr COLORREF kPen[14] = {RGB(212, 247, 227), RGB(236, 233, 216), RGB(119, 167, 21), RGB(247, 202, 219),
                               RGB(219, 206, 235), RGB(255, 220, 156), RGB(107, 167, 229), RGB(215, 226, 242),
                               RGB(205, 245, 177), RGB(25, 189, 236),  RGB(255, 182, 33),  RGB(255, 42, 233),
                               RGB(32, 255, 223),  RGB(225, 225, 225)};

constexpr COLORREF kLinePen[9] = {RGB(255, 0, 0),     RGB(0, 146, 64),    RGB(212, 212, 0),
                                  RGB(148, 141, 87),  RGB(161, 73, 140),  RGB(195, 195, 194),
                                  RGB(0, 0, 255),     RGB(94, 196, 244),  RGB(0, 0, 0)};

// Colour index of a line (0 to 8); other values draw with index 0.
constexpr COLORREF LinePen(int index) { return index >= 0 && index < 9 ? kLinePen[index] : kLinePen[0]; }
// The brush of a sign category (1 to 20); others take the first.
constexpr COLORREF SignBrush(int category) {
    return category >= 1 && category <= 20 ? kSignBrush[category - 1] : kSignBrush[0];
}

// Pieces the Parts leave to the drawing set without a colour of their own.
constexpr COLORREF kEyeBrush = RGB(255, 8, 0);
constexpr COLORREF kStationBrush = RGB(0, 153, 255);
constexpr COLORREF kBusWide = RGB(25, 189, 236);
constexpr COLORREF kBusThin = RGB(107, 167, 229);
constexpr COLORREF kBusStop = RGB(255, 8, 0);

}  // namespace mapdrawset
