#pragma once
// The main frame's toolbar: large true-colour buttons whose set and order come
// from the interface file's toolbar list, with one picture file per button for
// the normal, hot and disabled looks, and a fixed table from button names to
// the frame's command ids.
#include "GdiObjects.h"
#include "ImageList.h"
#include "ToolBar.h"

#include <memory>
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

class CMainToolBar : public CToolBar {
    DECLARE_DYNAMIC(CMainToolBar)

public:
    static constexpr int kButtonWidth = 42;
    static constexpr int kButtonHeight = 38;
    static constexpr int kImageSize = 32;
    static constexpr COLORREF kTransparent = RGB(212, 208, 200);

    CMainToolBar();
    ~CMainToolBar() override;

    // The buttons of the interface file's toolbar list (the application object's
    // `CInterfaceConfig`), in order. Always TRUE.
    BOOL CreateButtons(const std::vector<std::string>& names);
    // The command of a button name, 0 (a separator) for a name not in the table.
    static UINT CommandIdForName(const std::string& name);
    // The image a button shows, -1 for a separator.
    int GetButtonImage(int nIndex) const;
    const CImageList& GetNormalImages() const { return m_normalImages; }
    const CImageList& GetHotImages() const { return m_hotImages; }
    const CImageList& GetDisabledImages() const { return m_disabledImages; }

    // "<program folder>/toolbar/"; a test may point it elsewhere before CreateButtons.
    std::string m_folder;

private:
    CImageList m_normalImages;
    CImageList m_hotImages;
    CImageList m_disabledImages;
    std::vector<ToolButton> m_buttons;
    std::vector<UINT> m_buttonIds;
};
