#pragma once
// What the two playback panels share: a static-control window over the panel
// picture (172) with the slider across its top (id 1232) and seven 16 x 16 hover
// buttons below it: play, pause, fast forward, rewind, next point, previous point
// and the track list. The owner sets the range and moves the thumb as the replay
// runs; the panel turns the user's clicks and drags into calls on its owner.
#include "HoverButton.h"
#include "ProSliderCtrl.h"
#include "Static.h"

class CPlaybackPanel : public CStatic {
public:
    static constexpr UINT ID_PLAY = 1229;
    static constexpr UINT ID_PAUSE = 1228;
    static constexpr UINT ID_FAST = 1230;
    static constexpr UINT ID_REWIND = 1231;
    static constexpr UINT ID_NEXT = 1337;
    static constexpr UINT ID_PREVIOUS = 1338;
    static constexpr UINT ID_LIST = 1339;
    static constexpr UINT ID_SLIDER = 1232;

    CPlaybackPanel();
    ~CPlaybackPanel() override;

    // Makes the panel window, its buttons and its slider (range 0..0, position 0).
    BOOL CreatePanel(const RECT& rect, CWnd* parent, UINT id);
    void SetRange(int n);
    void SetPos(int i);
    int GetPos() const;
    int GetRangeMax() const;
    CProSliderCtrl& Slider() { return m_slider; }
    CHoverButton* Button(UINT id);

protected:
    // A button or the slider moved: the owner's side.
    virtual void OnPanelCommand(UINT id) = 0;
    virtual void OnSliderMoved(int pos) = 0;

    afx_msg void OnPaint();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg LRESULT OnSliderPos(WPARAM wParam, LPARAM lParam);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

    CProSliderCtrl m_slider;
    CHoverButton m_buttons[7];
    CBitmap m_background;
};
