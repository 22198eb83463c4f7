#pragma once
// The playback panel of the track playback window: play from the thumb, pause and
// seek by the slider; its other buttons do nothing. The window gives its three
// operations.
#include "PlaybackPanel.h"

#include <functional>

class CPlaybackBar2 : public CPlaybackPanel {
public:
    std::function<void(int)> m_onStart;   // CHistoryView::StartPlayback
    std::function<void()> m_onPause;      // CHistoryView::PausePlayback
    std::function<void(int)> m_onSeek;    // CHistoryView::SeekPlayback

protected:
    void OnPanelCommand(UINT id) override;
    void OnSliderMoved(int pos) override;
};
