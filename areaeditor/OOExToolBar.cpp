/*
 * Builds a flat tool bar from a resource, measures the button texts and makes six empty image
 * lists. LoadToolBarEx fills the labels and their largest size first, because SetTextLabels and
 * ApplySizes work from them. The lists stay empty until a derived class adds pictures and calls
 * SetImageLists, which hands the three of the current size mode to the control.
 */
#include "OOExToolBar.h"

#include "DC.h"
#include "Log.h"
#include "PandrelArt.h"
#include "ResourceData.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(COOExToolBar, CToolBar)

COOExToolBar::COOExToolBar() = default;
COOExToolBar::~COOExToolBar() = default;

BOOL COOExToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, RECT rcBorders, UINT nID) {
    if (!CToolBar::CreateEx(pParentWnd, dwCtrlStyle | TBSTYLE_FLAT, dwStyle, rcBorders, nID)) return FALSE;
    SetExtendedStyle(GetExtendedStyle() | TBSTYLE_EX_DRAWDDARROWS);
    return TRUE;
}

// "Map&Zoom in" is cut after the "&" at index 3 and gives "Zoom in"; a text without any separator
// comes back whole, and one that ends in a separator gives an empty label.
std::string COOExToolBar::LabelOf(const std::string& text) {
    if (text.empty()) return "&";
    const std::size_t cut = text.find_last_of("&\r\n");
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

BOOL COOExToolBar::LoadToolBarEx(UINT id) {
    // Pandrel's tool bars and their pictures are drawn by code, not read from files.
    const std::vector<BYTE> data = CPandrelArt::ToolBarResource(id);
    CBitmap strip;
    if (data.empty() || !CPandrelArt::MakeBitmap(359, strip) || !LoadToolBar(data.data(), data.size(), &strip)) {
        CLog::LogFormat(0, "COOExToolBar::LoadToolBarEx no tool bar #%u", id);
        return FALSE;
    }
    CRect first;
    GetItemRect(0, &first);
    CSize label(0, 0);
    CClientDC dc(this);
    // Text is measured in the bar's own font, or in the DC's default one when the bar has none.
    CFont* old = GetFont() ? dc.SelectObject(GetFont()) : nullptr;
    m_labels.assign(std::size_t(GetCount()), std::string());
    for (int i = GetCount() - 1; i >= 0; --i) {
        // Separators keep an empty label, so that m_labels stays indexed by button position.
        if (GetButtonStyle(i) & TBBS_SEPARATOR) continue;
        const std::string text = LabelOf(AfxLoadString(GetItemID(i)));
        m_labels[std::size_t(i)] = text;
        const CSize extent = dc.GetTextExtent(text);
        label.cx = std::max<LONG>(label.cx, extent.cx + 8);
        label.cy = std::max<LONG>(label.cy, extent.cy + 4);
    }
    // The bar's font has to leave the DC before the DC goes out of scope.
    if (old) dc.SelectObject(old);
    m_sizeLabel = label;
    SetTextLabels(m_bLabels);
    for (std::size_t i = 0; i < m_lists.size(); ++i) {
        // Lists 0 to 2 take the first image size and 3 to 5 the second, so a change of either size
        // must come before the load.
        const CSize size = i < 3 ? m_sizeImage1 : m_sizeImage2;
        m_lists[i] = std::make_unique<CImageList>();
        // Every screen here has more than 8 bits a pixel.
        m_lists[i]->Create(size.cx, size.cy, ILC_MASK | ILC_COLOR24, GetCount(), 10);
    }
    return TRUE;
}

void COOExToolBar::SetTextLabels(BOOL labels) {
    m_bLabels = labels;
    // Without labels the buttons show their pictures only.
    for (std::size_t i = 0; i < m_labels.size() && int(i) < GetCount(); ++i)
        if (!(GetButtonStyle(int(i)) & TBBS_SEPARATOR)) SetButtonText(int(i), labels ? m_labels[i].c_str() : "");
    ApplySizes();
}

// With 32 x 32 images a button is 40 x 39; labels 20 high make it 59 high, and a label wider than
// 40 widens every button.
void COOExToolBar::ApplySizes() {
    const CSize image = m_nSizeMode == 0 ? m_sizeImage1 : m_sizeImage2;
    CSize button(image.cx + 8, image.cy + 7);
    if (m_bLabels) {
        button.cx = std::max(button.cx, m_sizeLabel.cx);
        button.cy += m_sizeLabel.cy;
    }
    SetSizes(button, image);
    if (GetSafeHwnd()) {
        MoveWindow(0, 0, 450, button.cy);
        SendMessage(WM_SIZE, 0, MAKELPARAM(450, button.cy));
    }
}

void COOExToolBar::SetImageLists() {
    // Size mode 1 starts at list 3: hot is 3, normal 4 and disabled 5.
    const std::size_t set = m_nSizeMode == 0 ? 0 : 3;
    if (m_lists[set]) SetHotImageList(m_lists[set].get());
    if (m_lists[set + 1]) SetImageList(m_lists[set + 1].get());
    if (m_lists[set + 2]) SetDisabledImageList(m_lists[set + 2].get());
    Invalidate();
}
