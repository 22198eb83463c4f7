#pragma once
// The main frame's toolbar: large true-colour buttons whose set and order come
// from the interface file's toolbar list, with one picture file per button for
// the normal, hot and disabled looks, and a fixed table from button names to
// the frame's command ids.
//
// The platform has no tool bar control yet, so this bar lays out, paints and
// clicks its buttons itself on the docking framework's control bar.
#include "ControlBar.h"
#include "GdiObjects.h"
#include "ImageList.h"

#include <string>
#include <vector>

struct ToolButton {
    UINT commandId = 0;
    std::string normalPath;
    std::string hotPath;
    std::string disabledPath;
    std::unique_ptr<CBitmap> normalBitmap;
    std::unique_ptr<CBitmap> hotBitmap;
    std::unique_ptr<CBitmap> disabledBitmap;
};

class CMainToolBar : public CControlBar {
    DECLARE_DYNAMIC(CMainToolBar)

public:
    static constexpr int kButtonWidth = 42;
    static constexpr int kButtonHeight = 38;
    static constexpr int kImageSize = 32;
    static constexpr int kSeparatorWidth = 8;
    static constexpr COLORREF kTransparent = RGB(212, 208, 200);

    CMainToolBar();
    ~CMainToolBar() override;

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID = AFX_IDW_TOOLBAR);
    // The buttons of the interface file's toolbar list, in order. Always TRUE.
    BOOL CreateButtons(const std::vector<std::string>& names);
    // The command of a button name, 0 (a separator) for a name not in the table.
    static UINT CommandIdForName(const std::string& name);

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    CSize CalcDynamicLayout(int nLength, DWORD dwMode) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

    int GetButtonCount() const { return static_cast<int>(m_buttonIds.size()); }
    UINT GetItemID(int nIndex) const;
    // The image a button shows, -1 for a separator.
    int GetButtonImage(int nIndex) const;
    CRect GetItemRect(int nIndex) const;
    int HitTestButton(CPoint point) const;
    BOOL IsButtonEnabled(int nIndex) const;
    const CImageList& GetNormalImages() const { return m_normalImages; }
    const CImageList& GetHotImages() const { return m_hotImages; }
    const CImageList& GetDisabledImages() const { return m_disabledImages; }

    // "<program folder>/toolbar/"; a test may point it elsewhere before CreateButtons.
    std::string m_folder;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    LRESULT OnMouseLeaveMsg(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    CImageList m_normalImages;
    CImageList m_hotImages;
    CImageList m_disabledImages;
    std::vector<ToolButton> m_buttons;
    std::vector<UINT> m_buttonIds;
    std::vector<int> m_images;
    std::vector<BOOL> m_enabled;
    int m_hot = -1;
    int m_pressed = -1;
    BOOL m_tracking = FALSE;
};
