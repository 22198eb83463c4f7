#pragma once
// One video window of the 3G video dialog: a player instance of the video
// control, its video rectangle, the five tool buttons of its title band, its
// plate label, and the channel open in it with the file it records to.
#include "GdiTypes.h"
#include "HKVideoCtrl.h"
#include "VideoTitleStatic.h"
#include "VideoToolButton.h"

#include <memory>
#include <string>

class CVideoSlot {
public:
    // The tool buttons in their order in the band.
    enum Button { BTN_SOUND, BTN_RECONNECT, BTN_CAPTURE, BTN_SAVE_CLOSE, BTN_CLOSE, BTN_COUNT };

    CVideoSlot();
    ~CVideoSlot();
    CVideoSlot(const CVideoSlot&) = delete;
    CVideoSlot& operator=(const CVideoSlot&) = delete;

    CVideoToolButton& ButtonAt(int kind) { return *m_buttons[kind]; }
    const CVideoToolButton& ButtonAt(int kind) const { return *m_buttons[kind]; }

    CHKVideoCtrl m_player;
    CRect m_rect;
    std::unique_ptr<CVideoToolButton> m_buttons[BTN_COUNT];
    int m_bOpen = 0;
    std::string m_strRecordFile;
    CVideoTitleStatic m_title;
    std::string m_strDevice;
    std::string m_strChannel;
};
