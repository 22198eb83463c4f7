#pragma once
// A tool bar with flat buttons, text labels taken from the command strings when
// wanted, and two sets of three image lists (hot, normal, disabled), the second set
// in use by default.
#include "ImageList.h"
#include "ToolBar.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class COOExToolBar : public CToolBar {
    DECLARE_DYNAMIC(COOExToolBar)

public:
    COOExToolBar();
    ~COOExToolBar() override;

    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, RECT rcBorders, UINT nID) override;
    // Loads tool bar resource id; 0 when it cannot be loaded (no image lists then).
    virtual BOOL LoadToolBarEx(UINT id);
    virtual void SetImageLists();
    virtual void LoadBitmaps() { SetImageLists(); }
    void SetTextLabels(BOOL labels);
    // 0: the first set of image lists, 1: the second.
    void SetSizeMode(int mode) { m_nSizeMode = mode ? 1 : 0; }
    CImageList* GetList(int index) { return index >= 0 && index < 6 ? m_lists[std::size_t(index)].get() : nullptr; }

    // The text a button shows for its command string: the last piece between "&" and
    // line breaks, "&" when the string is empty.
    static std::string LabelOf(const std::string& commandString);

    int m_nSizeMode = 1;
    BOOL m_bLabels = FALSE;
    CSize m_sizeLabel{0, 0};
    CSize m_sizeImage1{32, 32};
    CSize m_sizeImage2{32, 32};

protected:
    virtual void ApplySizes();

    std::array<std::unique_ptr<CImageList>, 6> m_lists;
    std::vector<std::string> m_labels;  // per button, shown while labels are on
};
