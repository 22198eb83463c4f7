#pragma once
// A pop-up menu that draws its own items: icons by command id from a toolbar
// picture, a raised box under the mouse, a check-mark box, embossed disabled texts,
// etched separators and a bold default item.
#include "GdiObjects.h"
#include "ImageList.h"
#include "Menu.h"
#include "ToolBar.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CCmdTarget;

class COwnerDrawMenu : public CMenu {
public:
    // Kinds of a record that is not a command.
    static constexpr int KIND_SUBMENU = -2;
    static constexpr int KIND_SEPARATOR = -3;
    static constexpr int KIND_TITLE = -4;

    struct ItemRecord {
        int nImage = -1;     // command: image index or -1; other kinds: the kind
        int nKindOrId = 0;   // command id (>= 0) or a kind
        std::string strText; // kept whole, however long
    };

    COwnerDrawMenu();
    ~COwnerDrawMenu() override;

    // The toolbar's command ids and picture: the icon size becomes its button size.
    BOOL LoadToolbar(UINT nIDToolbar);
    BOOL AddToolbarImages(UINT nIDToolbar);
    // The same from a toolbar already read and its picture strip.
    BOOL LoadToolbar(const CToolBarData& data, CBitmap* pBitmap);
    BOOL AddToolbarImages(const CToolBarData& data, CBitmap* pBitmap);
    // Icons given directly (for toolbars kept as files): each id takes the next image.
    void SetImages(const std::vector<UINT>& ids, CImageList* pImages, CSize iconSize);
    void ConvertToOwnerDraw(CMenu* pMenu);
    void UpdateMenuState(CMenu* pMenu, CCmdTarget* pTarget);
    int FindImageIndex(UINT nID) const;
    BOOL CreateBoldFont();

    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

    const std::vector<std::unique_ptr<ItemRecord>>& Records() const { return m_records; }
    CSize m_szIcon{20, 20};

private:
    void DrawCheckMark(CDC* pDC, const CRect& box, BOOL bSelected);
    void Convert(CMenu* pMenu, int depth);

    CFont m_fontMenu;
    CFont m_fontBold;
    CImageList* m_pImages = nullptr;
    std::unique_ptr<CImageList> m_ownImages;
    COLORREF m_crMenuText, m_crHighlightText, m_crBtnFace, m_crMenu, m_crHighlight, m_crBtnHighlight, m_crBtnShadow,
        m_crGrayText;
    std::vector<std::unique_ptr<ItemRecord>> m_records;
    std::vector<std::pair<int, UINT>> m_imageMap;  // (image index, command id)
};
