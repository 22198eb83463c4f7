/*
 * Turns pointer events into pan distances by remembering the last position and answering last
 * minus current, so a drag from x 100 to x 90 gives dx 10; positions are stored even without a
 * drag.
 */
#include "MapPanner.h"

#include <cstdlib>

void CMapPanner::ButtonDown(int x, int y) {
    m_lastX = x;
    m_lastY = y;
    m_dragging = true;
}

CMapPanner::Pan CMapPanner::MouseMove(int x, int y, bool leftDown) {
    if (!leftDown) m_dragging = false;
    Pan pan;
    if (m_dragging) pan = Pan{true, m_lastX - x, m_lastY - y};
    m_lastX = x;
    m_lastY = y;
    return pan;
}

CMapPanner::Pan CMapPanner::ButtonUp(int x, int y) {
    Pan pan;
    if (m_dragging && (std::abs(m_lastX - x) > 5 || std::abs(m_lastY - y) > 5))
        pan = Pan{true, m_lastX - x, m_lastY - y};
    m_lastX = x;
    m_lastY = y;
    m_dragging = false;
    return pan;
}
