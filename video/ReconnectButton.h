#pragma once
// The tool button that opens the window's channel again.
#include "VideoToolButton.h"

class CReconnectButton : public CVideoToolButton {
public:
    CReconnectButton() : CVideoToolButton("断线重连", 328) {}
};
