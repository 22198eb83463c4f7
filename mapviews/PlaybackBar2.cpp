/*
 * Forwards play, pause and slider moves to callbacks, skipping unset ones.
 */
#include "PlaybackBar2.h"

void CPlaybackBar2::OnSliderMoved(int pos) {
    if (m_onSeek) m_onSeek(pos);
}

void CPlaybackBar2::OnPanelCommand(UINT id) {
    if (id == ID_PLAY && m_onStart) m_onStart(GetPos());
    else if (id == ID_PAUSE && m_onPause) m_onPause();
}
