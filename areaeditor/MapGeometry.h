#pragma once
// The two coordinate kinds of the designer: vertices in 1/360000 degree (x is the
// longitude, y the latitude) and view pixels of the picture-map control.
#include <cmath>
#include <limits>

struct Vertex {
    int x = 0;
    int y = 0;
    friend bool operator==(const Vertex&, const Vertex&) = default;
};

struct ViewPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const ViewPoint&, const ViewPoint&) = default;
};

struct ViewRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    // Left not beyond right, top not below bottom.
    ViewRect Normalized() const {
        ViewRect r = *this;
        if (r.left > r.right) std::swap(r.left, r.right);
        if (r.top > r.bottom) std::swap(r.top, r.bottom);
        return r;
    }
    // The platform's point-in-rectangle rule: the right and bottom edges lie outside.
    bool Contains(ViewPoint p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }
    static ViewRect Around(ViewPoint p, int half) { return {p.x - half, p.y - half, p.x + half, p.y + half}; }
};

// Degrees times 360000 truncated toward zero, as every conversion here does. Server
// text and the control's results can hold anything: values beyond the integer range
// saturate and a value that is not a number becomes 0 instead of undefined behaviour.
inline int TruncToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}
