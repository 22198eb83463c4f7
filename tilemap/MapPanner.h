#pragma once
// Dragging the map with the left button: a press starts a drag, every move while
// the button is held pans by the distance moved, and the release pans by what is
// left only when that exceeds 5 pixels across, or else down. The pans are answered
// to the control, which applies them to its view and repaints.
#include "WinTypes.h"

class CMapPanner {
public:
    struct Pan {
        bool pan = false;
        int dx = 0, dy = 0;
    };
    void ButtonDown(int x, int y);
    // leftDown: whether the left button is still held; a drag whose button went up
    // elsewhere ends here.
    Pan MouseMove(int x, int y, bool leftDown);
    Pan ButtonUp(int x, int y);
    bool Dragging() const { return m_dragging; }

private:
    bool m_dragging = false;
    int m_lastX = 0, m_lastY = 0;
};
