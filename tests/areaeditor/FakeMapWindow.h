#pragma once
// The map window of the tests: a view of 1 pixel per 100 units, and an offset
// correction that shifts by a fixed number of units. Results carry a quarter unit
// more, so that truncation toward zero gives back exact integers.
#include "AreaMapWindow.h"

#include <cmath>
#include <ostream>
#include <vector>

class CFakeMapWindow : public IAreaMapWindow {
public:
    static constexpr int kOffsetX = 3600;  // 0.01 degree
    static constexpr int kOffsetY = 7200;

    ViewPoint ToView(int x, int y) override { return {x / 100, y / 100}; }
    Vertex FromView(int viewX, int viewY) override { return {viewX * 100, viewY * 100}; }
    BOOL EncryptGPSUseCache(const double* in, double* out, short count) override { return Shift(in, out, count, 1); }
    BOOL DecryptGPSUseCache(const double* in, double* out, short count) override { return Shift(in, out, count, -1); }
    void Invalidate() override { ++m_nInvalidated; }
    void DrawHoverMark(ViewPoint center) override { m_hoverMarks.push_back(center); }
    BOOL InputCoordinate(double& longitude, double& latitude) override {
        m_inputShown = {longitude, latitude};
        if (!m_bInputOk) return FALSE;
        longitude = m_inputResult[0];
        latitude = m_inputResult[1];
        return TRUE;
    }

    int m_nFailuresToCome = 0;  // the next calls that answer false
    std::vector<int> m_batchSizes;  // of the calls that converted
    int m_nCalls = 0;
    int m_nInvalidated = 0;
    std::vector<ViewPoint> m_hoverMarks;
    bool m_bInputOk = true;
    double m_inputResult[2] = {0, 0};
    std::vector<double> m_inputShown;

private:
    BOOL Shift(const double* in, double* out, short count, int sign) {
        ++m_nCalls;
        if (m_nFailuresToCome > 0) {
            --m_nFailuresToCome;
            return FALSE;
        }
        m_batchSizes.push_back(count);
        for (int i = 0; i < count; ++i) {
            const double x = std::llround(in[2 * i] * 360000.0) + sign * kOffsetX;
            const double y = std::llround(in[2 * i + 1] * 360000.0) + sign * kOffsetY;
            out[2 * i] = (x + (x < 0 ? -0.25 : 0.25)) / 360000.0;
            out[2 * i + 1] = (y + (y < 0 ? -0.25 : 0.25)) / 360000.0;
        }
        return TRUE;
    }
};

inline void PrintTo(const Vertex& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }
inline void PrintTo(const ViewPoint& p, std::ostream* os) { *os << "view(" << p.x << ", " << p.y << ")"; }
