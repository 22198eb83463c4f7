/*
 * Lets a list's column header be used as a window of its own while the columns stay with the list.
 * The item calls send header messages to this same window, and DefWindowProc answers them: count
 * and geometry come from the attached Qt header, widths, texts and formats from the list through
 * its column messages. AttachHeader must come first; without it the messages fall to the base
 * class.
 */
#include "HeaderCtrl.h"

#include "ListCtrl.h"

#include <QHeaderView>

IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)

namespace {

QHeaderView* View(void* p) { return static_cast<QHeaderView*>(p); }

}  // namespace

CHeaderCtrl::CHeaderCtrl() = default;
CHeaderCtrl::~CHeaderCtrl() = default;

void CHeaderCtrl::AttachHeader(void* pQHeaderView, CWnd* pList) {
    m_pView = pQHeaderView;
    m_pList = pList;
}

int CHeaderCtrl::GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }

BOOL CHeaderCtrl::GetItem(int nPos, HDITEM* pHeaderItem) const {
    return static_cast<BOOL>(SendMessage(HDM_GETITEM, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(pHeaderItem)));
}

BOOL CHeaderCtrl::SetItem(int nPos, HDITEM* pHeaderItem) {
    return static_cast<BOOL>(SendMessage(HDM_SETITEM, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(pHeaderItem)));
}

BOOL CHeaderCtrl::GetItemRect(int nIndex, LPRECT lpRect) const {
    return static_cast<BOOL>(SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect)));
}

LRESULT CHeaderCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    QHeaderView* view = View(m_pView);
    // Going through a signed type keeps -1 negative, so the range checks below reject it.
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    if (view == nullptr || m_pList == nullptr || !IsWindow(m_pList->GetSafeHwnd()))
        return CWnd::DefWindowProc(message, wParam, lParam);
    switch (message) {
    case HDM_GETITEMCOUNT: return view->count();
    case HDM_GETITEM:
    case HDM_SETITEM: {
        // The columns are the list's: the header item is read and written through them.
        auto* hd = reinterpret_cast<HDITEM*>(lParam);
        if (hd == nullptr || index < 0 || index >= view->count()) return FALSE;
        LVCOLUMN col{};
        if (hd->mask & HDI_WIDTH) col.mask |= LVCF_WIDTH;
        if (hd->mask & HDI_TEXT) col.mask |= LVCF_TEXT;
        if (hd->mask & HDI_FORMAT) col.mask |= LVCF_FMT;
        // The caller's own buffer goes to the list, so a read text lands there and needs no
        // copying back.
        col.pszText = hd->pszText;
        col.cchTextMax = hd->cchTextMax;
        if (message == HDM_SETITEM) {
            col.cx = hd->cxy;
            // Only alignment passes to the column: 0x4001 becomes 0x0001, without HDF_STRING,
            // which the read path adds back.
            col.fmt = hd->fmt & HDF_JUSTIFYMASK;
            return m_pList->SendMessage(LVM_SETCOLUMN, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&col));
        }
        if (!m_pList->SendMessage(LVM_GETCOLUMN, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&col))) return FALSE;
        if (hd->mask & HDI_WIDTH) hd->cxy = col.cx;
        if (hd->mask & HDI_FORMAT) hd->fmt = (col.fmt & HDF_JUSTIFYMASK) | HDF_STRING;
        return TRUE;
    }
    case HDM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (r == nullptr || index < 0 || index >= view->count()) return FALSE;
        // Moves with horizontal scrolling, so x can be negative. A column at 120 that is 80 wide
        // gives 120 to 200.
        const int x = view->sectionViewportPosition(index);
        *r = RECT{x, 0, x + view->sectionSize(index), view->height()};
        return TRUE;
    }
    default: return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
