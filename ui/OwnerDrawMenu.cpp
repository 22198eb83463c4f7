/*
 * Turns ordinary menus into owner-drawn ones with toolbar pictures beside the commands. Convert
 * attaches an ItemRecord to each item it changes, and MeasureItem and DrawItem get that record
 * back through the item data. Pictures must be loaded before ConvertToOwnerDraw, because the image
 * index is looked up once, at conversion. The records are kept in m_records and have to outlive
 * the menus that point to them.
 */
#include "OwnerDrawMenu.h"

#include "CmdTarget.h"
#include "DC.h"
#include "Log.h"
#include "SysColors.h"
#include "WinApp.h"

#include <algorithm>

COwnerDrawMenu::COwnerDrawMenu()
    : m_crMenuText(GetSysColor(COLOR_MENUTEXT)),
      m_crHighlightText(GetSysColor(COLOR_HIGHLIGHTTEXT)),
      m_crBtnFace(GetSysColor(COLOR_BTNFACE)),
      m_crMenu(GetSysColor(COLOR_MENU)),
      m_crHighlight(GetSysColor(COLOR_HIGHLIGHT)),
      m_crBtnHighlight(GetSysColor(COLOR_BTNHIGHLIGHT)),
      m_crBtnShadow(GetSysColor(COLOR_BTNSHADOW)),
      m_crGrayText(GetSysColor(COLOR_GRAYTEXT)) {
    NONCLIENTMETRICS ncm {};
    ncm.cbSize = sizeof ncm;
    // The fallback size is in tenths of a point, so 90 means 9 points.
    if (SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0)) m_fontMenu.CreateFontIndirect(&ncm.lfMenuFont);
    else m_fontMenu.CreatePointFont(90, "宋体");
    CreateBoldFont();
}

// Runs while the members still exist, so the menu goes before the records its items point to.
COwnerDrawMenu::~COwnerDrawMenu() { DestroyMenu(); }

// Derives the bold font, used for default items, from m_fontMenu, which must therefore exist
// first; FALSE if it does not.
BOOL COwnerDrawMenu::CreateBoldFont() {
    LOGFONT lf {};
    if (!m_fontMenu.GetSafeHandle() || !m_fontMenu.GetLogFont(&lf)) return FALSE;
    lf.lfWeight = 700;
    m_fontBold.DeleteObject();
    return m_fontBold.CreateFontIndirect(&lf);
}

namespace {

// The toolbar's ids and strip from the "res" folder; FALSE, logged, when either is
// missing or malformed.
BOOL ReadToolbar(UINT nIDToolbar, CToolBarData& data, CBitmap& bitmap) {
    if (!data.Load(nIDToolbar) || !bitmap.LoadBitmap(nIDToolbar)) {
        CLog::LogFormat(1, "COwnerDrawMenu::LoadToolbar no toolbar resource %u", nIDToolbar);
        return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL COwnerDrawMenu::LoadToolbar(UINT nIDToolbar) {
    CToolBarData data;
    CBitmap bitmap;
    // The bitmap may be a local, since the image list keeps its own copy of the pixels.
    return ReadToolbar(nIDToolbar, data, bitmap) && LoadToolbar(data, &bitmap);
}

BOOL COwnerDrawMenu::AddToolbarImages(UINT nIDToolbar) {
    CToolBarData data;
    CBitmap bitmap;
    return ReadToolbar(nIDToolbar, data, bitmap) && AddToolbarImages(data, &bitmap);
}

BOOL COwnerDrawMenu::LoadToolbar(const CToolBarData& data, CBitmap* pBitmap) {
    if (pBitmap == nullptr || data.sizeImage.cx <= 0 || data.sizeImage.cy <= 0) return FALSE;
    auto images = std::make_unique<CImageList>();
    // The new list is built aside and replaces the old one only after success, so a failure leaves
    // the current pictures and map intact. Light grey, RGB(192, 192, 192), becomes the transparent
    // colour.
    if (!images->Create(data.sizeImage.cx, data.sizeImage.cy, ILC_MASK | ILC_COLOR4,
                        static_cast<int>(data.ids.size()), 0) ||
        images->Add(pBitmap, RGB(192, 192, 192)) < 0) {
        CLog::LogString(0, "COwnerDrawMenu::LoadToolbar the toolbar picture cannot be read");
        return FALSE;
    }
    m_ownImages = std::move(images);
    m_pImages = m_ownImages.get();
    m_szIcon = data.sizeImage;
    m_imageMap.clear();
    int index = 0;
    for (UINT id : data.ids) {
        // Separators have id 0 and no picture in the strip, so they do not advance the index: ids
        // {100, 0, 101} map 100 to image 0 and 101 to image 1.
        if (id != 0) m_imageMap.emplace_back(index++, id);
    }
    return TRUE;
}

BOOL COwnerDrawMenu::AddToolbarImages(const CToolBarData& data, CBitmap* pBitmap) {
    if (m_pImages == nullptr) return LoadToolbar(data, pBitmap);
    if (pBitmap == nullptr) return FALSE;
    // Images of another size would be cut or padded to ours: the icon size stays.
    int index = m_pImages->GetImageCount();
    if (m_pImages->Add(pBitmap, RGB(192, 192, 192)) < 0) {
        CLog::LogString(0, "COwnerDrawMenu::AddToolbarImages the toolbar picture cannot be read");
        return FALSE;
    }
    for (UINT id : data.ids) {
        if (id != 0) m_imageMap.emplace_back(index++, id);
    }
    return TRUE;
}

void COwnerDrawMenu::SetImages(const std::vector<UINT>& ids, CImageList* pImages, CSize iconSize) {
    // The list is borrowed, not copied, and must live as long as items are drawn from it. With
    // null, items are drawn without pictures.
    m_pImages = pImages;
    m_szIcon = iconSize;
    m_imageMap.clear();
    int index = 0;
    for (UINT id : ids) {
        if (id != 0) m_imageMap.emplace_back(index++, id);
    }
}

// The first entry wins, so an id already mapped keeps its picture when a later toolbar brings the
// same id. -1 means no picture.
int COwnerDrawMenu::FindImageIndex(UINT nID) const {
    for (const auto& [image, id] : m_imageMap)
        if (id == nID) return image;
    return -1;
}

void COwnerDrawMenu::ConvertToOwnerDraw(CMenu* pMenu) { Convert(pMenu, 1); }

// Can be run again on the same menu: items already converted are skipped, but their pop-ups are
// still entered, so entries added since are picked up. Depth 1 is the menu passed in, whose
// pop-ups become titles; deeper pop-ups become submenu rows.
void COwnerDrawMenu::Convert(CMenu* pMenu, int depth) {
    if (!pMenu) return;
    const UINT count = pMenu->GetMenuItemCount();
    if (count == static_cast<UINT>(-1)) return;
    for (int pos = static_cast<int>(count) - 1; pos >= 0; --pos) {
        const UINT state = pMenu->GetMenuState(static_cast<UINT>(pos), MF_BYPOSITION);
        CMenu* sub = pMenu->GetSubMenu(pos);
        // A pop-up's state carries its item count in the high byte, where the
        // owner-draw bit would be: a converted pop-up is known by its record.
        if (sub ? pMenu->GetMenuItemData(static_cast<UINT>(pos), TRUE) != 0 : (state & MF_OWNERDRAW) != 0) {
            if (sub) Convert(sub, depth + 1);
            continue;
        }
        std::string text;
        pMenu->GetMenuString(static_cast<UINT>(pos), text, MF_BYPOSITION);
        auto record = std::make_unique<ItemRecord>();
        if (sub) {
            Convert(sub, depth + 1);
            // A pop-up without text keeps its own look, though its contents have been converted by
            // now.
            if (text.empty()) continue;
            record->nKindOrId = depth == 1 ? KIND_TITLE : KIND_SUBMENU;
            record->nImage = record->nKindOrId;
            record->strText = text;
            HMENU hSub = sub->m_hMenu;
            // With MF_OWNERDRAW the last argument is not a string but the item data, here the
            // record's address.
            pMenu->ModifyMenu(static_cast<UINT>(pos), MF_BYPOSITION | MF_POPUP | MF_OWNERDRAW,
                              reinterpret_cast<UINT_PTR>(hSub), reinterpret_cast<LPCTSTR>(record.get()));
        } else if (pMenu->GetMenuItemID(pos) == 0) {
            record->nKindOrId = KIND_SEPARATOR;
            record->nImage = KIND_SEPARATOR;
            record->strText = "--";
            // The separator flag is dropped and the record's kind takes over its role, so the line
            // is measured and drawn by this class.
            pMenu->ModifyMenu(static_cast<UINT>(pos), MF_BYPOSITION | (state & ~MF_SEPARATOR) | MF_OWNERDRAW, 0,
                              reinterpret_cast<LPCTSTR>(record.get()));
        } else {
            const UINT id = pMenu->GetMenuItemID(pos);
            record->nKindOrId = static_cast<int>(id);
            record->nImage = FindImageIndex(id);
            record->strText = text;
            // Grey, disabled and checked are carried over explicitly, since ModifyMenu replaces
            // the item's flags as a whole.
            pMenu->ModifyMenu(static_cast<UINT>(pos), MF_BYPOSITION | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)) |
                                                          MF_OWNERDRAW,
                              id, reinterpret_cast<LPCTSTR>(record.get()));
        }
        // Moving the pointer leaves the record at the same address, so the item data just stored
        // stays valid, even when the vector grows.
        m_records.push_back(std::move(record));
    }
}

void COwnerDrawMenu::UpdateMenuState(CMenu* pMenu, CCmdTarget* pTarget) {
    if (!pMenu || !pTarget) return;
    const UINT count = pMenu->GetMenuItemCount();
    if (count == static_cast<UINT>(-1)) return;
    for (int pos = static_cast<int>(count) - 1; pos >= 0; --pos) {
        // Goes down into every pop-up first, so the whole tree is brought up to date and not just
        // this level.
        if (CMenu* sub = pMenu->GetSubMenu(pos)) UpdateMenuState(sub, pTarget);
    }
    AfxUpdateMenuCmdUI(pMenu, pTarget, TRUE);
}

void COwnerDrawMenu::MeasureItem(LPMEASUREITEMSTRUCT mis) {
    const auto* record = reinterpret_cast<const ItemRecord*>(mis->itemData);
    if (!record) return;
    if (record->nKindOrId == KIND_SEPARATOR) {
        mis->itemWidth = 10;
        mis->itemHeight = 6;
        return;
    }
    if (record->strText.empty()) {
        mis->itemWidth = 100;
        mis->itemHeight = static_cast<UINT>(m_szIcon.cy + 5);
        return;
    }
    CWnd* main = AfxGetMainWnd();
    // No item DC comes with a measure request, so the text is measured on the main window's DC
    // with the menu font.
    CClientDC dc(main);
    CFont* old = dc.SelectObject(&m_fontMenu);
    CRect r(0, 0, 0, 0);
    dc.DrawText(record->strText, &r, DT_SINGLELINE | DT_CALCRECT | DT_EXPANDTABS);
    dc.SelectObject(old);
    if (record->nKindOrId == KIND_TITLE) {
        mis->itemWidth = static_cast<UINT>(r.Width());
        mis->itemHeight = static_cast<UINT>(r.Height());
        return;
    }
    // With a 16 x 15 icon and text of 80 x 13, the height is max(20, 13) = 20 and the width 80 +
    // 17 + max(16, 20) = 117. The last term reserves the square picture box that DrawItem cuts off
    // at the left.
    const int height = std::max<int>(m_szIcon.cy + 5, r.Height());
    mis->itemHeight = static_cast<UINT>(height);
    mis->itemWidth = static_cast<UINT>(r.Width() + 17 + std::max<int>(m_szIcon.cx, height));
}

void COwnerDrawMenu::DrawCheckMark(CDC* pDC, const CRect& box, BOOL bSelected) {
    pDC->FillSolidRect(&box, bSelected ? GetSysColor(COLOR_MENU) : GetSysColor(COLOR_3DLIGHT));
    // A tick drawn with two strokes, centred in the box.
    CPen pen(PS_SOLID, 2, m_crMenuText);
    CPen* old = pDC->SelectObject(&pen);
    // For a 20 x 20 box at the origin the centre is (10, 10) and the tick runs (6, 10), (9, 13),
    // (15, 7).
    const int cx = box.left + box.Width() / 2, cy = box.top + box.Height() / 2;
    pDC->MoveTo(cx - 4, cy);
    pDC->LineTo(cx - 1, cy + 3);
    pDC->LineTo(cx + 5, cy - 3);
    pDC->SelectObject(old);
    CRect edge = box;
    pDC->DrawEdge(&edge, BDR_SUNKENOUTER, BF_RECT);
}

void COwnerDrawMenu::DrawItem(LPDRAWITEMSTRUCT dis) {
    const auto* record = reinterpret_cast<const ItemRecord*>(dis->itemData);
    if (!record) return;
    CDC* pDC = CDC::FromHandle(dis->hDC);
    const BOOL selected = (dis->itemState & ODS_SELECTED) != 0;
    const BOOL enabled = (dis->itemState & (ODS_GRAYED | ODS_DISABLED)) == 0;
    const BOOL checked = (dis->itemState & ODS_CHECKED) != 0;
    CFont* oldFont = pDC->SelectObject((dis->itemState & ODS_DEFAULT) ? &m_fontBold : &m_fontMenu);
    CRect r(dis->rcItem);
    // The picture box is a square as wide as the row is high: a row 20 high starting at 0 has its
    // box at 0 to 20 and its text from 21.
    CRect box(r.left, r.top, r.left + r.Height(), r.bottom);
    CRect text(box.right + 1, r.top, r.right, r.bottom);

    if (record->nKindOrId == KIND_SEPARATOR) {
        pDC->FillSolidRect(&r, m_crMenu);
        // A dark line with a light one directly below it gives an engraved groove.
        CPen shadow(PS_SOLID, 1, m_crBtnShadow), light(PS_SOLID, 1, m_crBtnHighlight);
        CPen* old = pDC->SelectObject(&shadow);
        pDC->MoveTo(r.left + 2, r.top + 2);
        pDC->LineTo(r.right - 2, r.top + 2);
        pDC->SelectObject(&light);
        pDC->MoveTo(r.left + 2, r.top + 3);
        pDC->LineTo(r.right - 2, r.top + 3);
        // The pens are locals, so the old one must be selected again before they are destroyed.
        pDC->SelectObject(old);
    } else if (record->nKindOrId == KIND_TITLE) {
        pDC->FillSolidRect(&r, m_crMenu);
        CRect t = r;
        if (selected && enabled) {
            t.left += 2;
            t.top += 1;
        }
        pDC->SetBkMode(TRANSPARENT);
        pDC->DrawText(record->strText, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // Dark at the top left and light at the bottom right, which together with the shifted text
        // makes the title look pressed in.
        if (selected && enabled) pDC->Draw3dRect(&r, m_crBtnShadow, m_crBtnHighlight);
    } else {
        const int oldMode = pDC->SetBkMode(TRANSPARENT);
        const bool hasImage = record->nImage >= 0 && m_pImages;
        const COLORREF fill = selected ? m_crHighlight : m_crMenu;
        // With a picture or a tick the box keeps the menu colour and only the text part is
        // highlighted; otherwise the highlight spans the row.
        if (hasImage || checked) {
            pDC->FillSolidRect(&box, m_crMenu);
            pDC->FillSolidRect(&text, fill);
        } else {
            pDC->FillSolidRect(&r, fill);
        }
        COLORREF oldText = pDC->SetTextColor(selected ? m_crHighlightText : m_crMenuText);
        if (!hasImage) {
            if (checked) {
                CRect b = box;
                b.DeflateRect(2, 2);
                DrawCheckMark(pDC, b, selected);
            }
        } else {
            if (selected && enabled) pDC->Draw3dRect(&box, m_crBtnHighlight, m_crBtnShadow);
            else pDC->Draw3dRect(&box, m_crMenu, m_crMenu);
            // Centres the icon: a 16-pixel icon in a 20-pixel box starts 2 pixels in.
            CPoint at(box.left + (box.Width() - m_szIcon.cx) / 2, box.top + (box.Height() - m_szIcon.cy) / 2);
            m_pImages->Draw(pDC, record->nImage, at, enabled ? ILD_TRANSPARENT : ILD_BLEND25);
        }
        CSize extent = pDC->GetTextExtent(record->strText);
        CRect t = text;
        // Centres the line by hand: in a row 21 high, text 13 high moves down by 4.
        t.top += (t.Height() - extent.cy) / 2;
        t.left += 2;
        t.right -= 15;
        // A tab splits the label from its shortcut: "Open\tCtrl+O" is drawn as "Open" at the left
        // and "Ctrl+O" at the right of the same rectangle.
        const std::size_t tab = record->strText.find('\t');
        auto drawText = [&](const CRect& at) {
            if (tab == std::string::npos) {
                CRect a = at;
                pDC->DrawText(record->strText, &a, DT_LEFT | DT_SINGLELINE | DT_EXPANDTABS);
            } else {
                CRect a = at, b = at;
                pDC->DrawText(record->strText.substr(0, tab), &a, DT_LEFT | DT_SINGLELINE);
                pDC->DrawText(record->strText.substr(tab + 1), &b, DT_RIGHT | DT_SINGLELINE);
            }
        };
        if (!enabled && selected) {
            pDC->SetTextColor(m_crMenu);
            drawText(t);
        } else if (!enabled) {
            // The light copy sits one pixel down and to the right and has to be drawn first, so
            // that the grey text lies on top and looks engraved.
            CRect emboss = t;
            emboss.DeflateRect(1, 1);
            pDC->SetTextColor(m_crBtnHighlight);
            drawText(emboss);
            pDC->SetTextColor(m_crGrayText);
            drawText(t);
        } else {
            drawText(t);
        }
        pDC->SetTextColor(oldText);
        pDC->SetBkMode(oldMode);
    }
    // The DC belongs to the caller and the fonts to this object, so the previous font is put back
    // before returning.
    pDC->SelectObject(oldFont);
}
