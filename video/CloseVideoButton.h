#pragma once
// The tool button that closes the window and deletes its recording.
#include "VideoToolButton.h"

class CCloseVideoButton : public CVideoToolButton {
public:
    CCloseVideoButton() : CVideoToolButton("关闭", 329) {}
};
