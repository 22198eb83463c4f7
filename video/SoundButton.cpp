/*
 * Keeps the sound button's state and shows the picture that belongs to it.
 */
#include "SoundButton.h"

void CSoundButton::SetState(int state) {
    // -1 toggles and 0 switches off; other values change neither state nor picture.
    if (state == -1) m_nState = m_nState ? 0 : 1;
    else if (state == 0) m_nState = 0;
    else return;
    m_nBitmap = m_nState ? 330 : 331;
    if (m_button.GetSafeHwnd()) {
        m_button.LoadBitmap(m_nBitmap);
        m_button.Invalidate();
    }
}
