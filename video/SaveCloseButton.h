#pragma once
// The tool button that closes the window and keeps its recording.
#include "VideoToolButton.h"

class CSaveCloseButton : public CVideoToolButton {
public:
    CSaveCloseButton() : CVideoToolButton("保存关闭", 326) {}
};
