#pragma once
// The tool button that turns a video window's sound on and off; its picture
// shows the state (330 on, 331 off).
#include "VideoToolButton.h"

class CSoundButton : public CVideoToolButton {
public:
    CSoundButton() : CVideoToolButton("声音", 331) {}
    void SetState(int state) override;
};
