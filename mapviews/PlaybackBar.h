#pragma once
// The playback panel of the vehicle map window: play, pause, fast forward, rewind,
// step to the next or previous point, seek by the slider, and open the track list.
#include "PlaybackPanel.h"

class COrvekView;

class CPlaybackBar : public CPlaybackPanel {
public:
    explicit CPlaybackBar(COrvekView* owner = nullptr) : m_pOwner(owner) {}
    void SetOwner(COrvekView* owner) { m_pOwner = owner; }

protected:
    void OnPanelCommand(UINT id) override;
    void OnSliderMoved(int pos) override;

private:
    COrvekView* m_pOwner;
};
