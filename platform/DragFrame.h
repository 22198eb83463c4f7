#pragma once
// The frame shown while a bar is dragged: a band over the screen around the place
// the bar would take, drawn one pixel thick over a dock side or, when the bar
// would float, as thick as a window frame less one in the halftone pattern. It is
// a transparent top-level window of its own (nothing is inverted on the screen),
// takes no input and never takes the focus; Hide erases it.
#include "GdiTypes.h"

#include <memory>

class CDragFrame {
public:
    CDragFrame();
    ~CDragFrame();
    CDragFrame(const CDragFrame&) = delete;
    CDragFrame& operator=(const CDragFrame&) = delete;

    // rect in screen coordinates; a thickness of 0 or an empty rectangle hides it.
    void Show(const CRect& rect, int nThickness, BOOL bHalftone);
    void Hide();

    // What is shown now, for the code that moves it and for tests.
    BOOL IsShown() const;
    CRect GetRect() const;
    int GetThickness() const;
    BOOL IsHalftone() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
