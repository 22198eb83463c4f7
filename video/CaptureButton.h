#pragma once
// The tool button that stores the window's picture as a still.
#include "VideoToolButton.h"

class CCaptureButton : public CVideoToolButton {
public:
    CCaptureButton() : CVideoToolButton("抓拍", 327) {}
};
