/*
 * Remembers a bitmap id and mask colour per image list and later adds each bitmap to its list.
 * LoadToolBarEx, which makes the lists, and SetBitmap both have to run before LoadBitmaps.
 */
#include "OOBmpToolBar.h"

#include "PandrelArt.h"

IMPLEMENT_DYNAMIC(COOBmpToolBar, COOExToolBar)
IMPLEMENT_DYNAMIC(COOIconToolBar, COOExToolBar)

void COOBmpToolBar::SetBitmap(UINT bitmapId, int index, COLORREF mask, BOOL flag) {
    if (!flag || index < 0 || index >= 6) return;
    m_sources[std::size_t(index)] = {bitmapId, mask};
}

void COOBmpToolBar::LoadBitmaps() {
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        // An id of 0 means no bitmap was set for this list.
        if (m_sources[i].id == 0 || !m_lists[i]) continue;
        CBitmap bitmap;
        if (CPandrelArt::MakeBitmap(m_sources[i].id, bitmap)) m_lists[i]->Add(&bitmap, m_sources[i].mask);
    }
    SetImageLists();
}
