#pragma once
// One of the five small buttons in a video window's title band. The dialog
// watches button-up messages itself and acts on the button under the point, so
// the button only draws and shows its tip.
#include "GdiTypes.h"
#include "HoverButton.h"

#include <string>

// Every tool button carries this control id; the dialog tells them apart by place.
constexpr UINT IDC_VIDEO_TOOL_BUTTON = 3369;

class CVideoToolButton {
public:
    CVideoToolButton(const char* caption, UINT bitmap);
    virtual ~CVideoToolButton();
    CVideoToolButton(const CVideoToolButton&) = delete;
    CVideoToolButton& operator=(const CVideoToolButton&) = delete;

    // Only the sound button keeps a state: -1 toggles it, 0 clears it.
    virtual void SetState(int state);
    // Makes the button once (owner-drawn, visible), loads its picture and tip.
    virtual BOOL Create();
    virtual void Show();
    virtual void Hide();
    virtual void Move();

    BOOL IsVisible() const;
    UINT GetBitmapId() const { return m_nBitmap; }

    CRect m_rect;
    CHoverButton m_button;
    CWnd* m_pParent = nullptr;
    int m_nState = 0;

protected:
    UINT m_nBitmap;
    std::string m_strCaption;
};
