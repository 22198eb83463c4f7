/*
 * Turns panel buttons and slider moves into playback calls on the owning map view, and does
 * nothing without an owner. The slider position is the shared measure: each playback call starts
 * from it.
 */
#include "PlaybackBar.h"

#include "Document.h"
#include "OrvekApp.h"
#include "OrvekView.h"

void CPlaybackBar::OnSliderMoved(int pos) {
    if (m_pOwner) m_pOwner->SeekPlayback(pos);
}

void CPlaybackBar::OnPanelCommand(UINT id) {
    if (!m_pOwner) return;
    int pos = GetPos();
    switch (id) {
    case ID_PLAY: m_pOwner->StartPlayback(pos, 0); break;
    case ID_FAST: m_pOwner->StartPlayback(pos, 1); break;
    case ID_REWIND: m_pOwner->StartPlayback(pos, 2); break;
    case ID_PAUSE: m_pOwner->PausePlaybackAt(pos); break;
    case ID_NEXT:
        // At the last point the position stays where it is, but the playback is still paused
        // there.
        if (pos < GetRangeMax()) ++pos;
        SetPos(pos);
        m_pOwner->PausePlaybackAt(pos);
        break;
    case ID_PREVIOUS:
        if (pos > 0) --pos;
        SetPos(pos);
        m_pOwner->PausePlaybackAt(pos);
        break;
    case ID_LIST:
        if (COrvekApp* app = COrvekApp::GetApp()) {
            CDocument* doc = m_pOwner->GetDocument();
            // The title falls back to the plate when the view has no document.
            app->OpenTrackGridView((doc ? doc->GetTitle() : m_pOwner->GetCarPlate()) + "_列表");
        }
        break;
    default: break;
    }
}
