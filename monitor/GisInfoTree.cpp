/*
 * Builds a tree of classes and data items from XML and keeps three-state tick icons consistent
 * across it. A click on an icon runs ToggleTick, which sets the item, pushes the state down to its
 * descendants and then up to its ancestors, booking ticked leaves in the shared selection. The
 * click handler then rebuilds the ticked lists and moves the map view to the position the
 * selection holds. Icons are the tree's own record of a tick, while the selection's maps serve its
 * other users and are changed here under m_csCheck.
 */
#include "GisInfoTree.h"

#include "DC.h"
#include "GdiObjects.h"
#include "ImageList.h"
#include "MapViewHost.h"
#include "OrvekApp.h"
#include "WebGisView.h"

#include <tinyxml.h>

#include <cstring>

IMPLEMENT_DYNAMIC(CGisInfoTree, CTreeCtrl)

BEGIN_MESSAGE_MAP(CGisInfoTree, CTreeCtrl)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

namespace {

// A box, a box with a tick, a box with a filled square: 16 x 16 each.
std::unique_ptr<CImageList> MakeTickImages() {
    auto images = std::make_unique<CImageList>();
    // The list is returned even when it could not be created, so m_pImages is not null but may
    // hold no images.
    if (!images->Create(16, 16, ILC_COLOR32, 3, 0)) return images;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap strip;
    strip.CreateBitmap(48, 16, 1, 32, nullptr);
    CBitmap* old = dc.SelectObject(&strip);
    dc.FillSolidRect(0, 0, 48, 16, RGB(255, 255, 255));
    CPen frame(PS_SOLID, 1, RGB(28, 81, 128));
    CPen tick(PS_SOLID, 2, RGB(33, 161, 33));
    CPen* oldPen = dc.SelectObject(&frame);
    // The cells start at x = 0, 16 and 32, and their order must match kUnticked, kTicked and
    // kPartly, which are used as image indexes.
    for (int i = 0; i < 3; ++i) {
        const int x = i * 16;
        dc.MoveTo(x + 2, 2);
        dc.LineTo(x + 13, 2);
        dc.LineTo(x + 13, 13);
        dc.LineTo(x + 2, 13);
        dc.LineTo(x + 2, 2);
    }
    dc.SelectObject(&tick);
    dc.MoveTo(16 + 4, 7);
    dc.LineTo(16 + 7, 10);
    dc.LineTo(16 + 11, 4);
    dc.FillSolidRect(32 + 5, 5, 6, 6, RGB(33, 161, 33));
    // The pens and the bitmap are deselected before they are used elsewhere or destroyed: GDI does
    // not delete a selected pen, and the image list needs a bitmap that no DC holds.
    dc.SelectObject(oldPen);
    dc.SelectObject(old);
    images->Add(&strip, CLR_NONE);
    return images;
}

// A null element, a missing child and a child without text all give "", so callers compare strings
// without null tests.
std::string ChildText(const TiXmlElement* element, const char* name) {
    const TiXmlElement* child = element ? element->FirstChildElement(name) : nullptr;
    const char* text = child ? child->GetText() : nullptr;
    return text ? text : "";
}

}  // namespace

CGisInfoTree::CGisInfoTree() : m_pImages(MakeTickImages()) {}
CGisInfoTree::~CGisInfoTree() = default;

int CGisInfoTree::ZoomForPlace(const std::string& text) {
    static const std::pair<const char*, int> kPlaces[] = {
        {"中国电信", 9}, {"上海行政区域", 9}, {"内环", 12}, {"中环", 11},   {"外环", 10},   {"崇明县", 9},
        {"奉贤区", 10},  {"闸北区", 12},     {"虹口区", 12}, {"杨浦区", 11}, {"松江区", 10}, {"青浦区", 10},
        {"宝山区", 10},  {"闵行区", 10},     {"嘉定区", 10}, {"普陀区", 12}, {"静安区", 13}, {"长宁区", 13},
        {"徐汇区", 12},  {"黄浦区", 12},     {"金山区", 10}, {"浦东新区", 9}, {"市区", 10},
    };
    // The whole text must match: "内环" gives 12, while a longer text that merely contains it gives
    // -1.
    for (const auto& [name, zoom] : kPlaces) {
        if (text == name) return zoom;
    }
    return -1;
}

// Inserts the item first, since its handle is the parent for whatever lies below, then follows one
// of two layouts: nested LineClass elements by recursion, or a DataList of leaves.
void CGisInfoTree::LoadClassTree(const TiXmlElement* element, HTREEITEM hParent) {
    if (!element || !m_hWnd) return;
    const std::string branch = ChildText(element, "IsBranch");
    const std::string type = ChildText(element, "ClassType");
    const std::string name = ChildText(element, "ClassName");
    HTREEITEM item = InsertItem(name.c_str(), kUnticked, kUnticked, hParent ? hParent : TVI_ROOT, TVI_LAST);
    if (!item) return;
    // Just the exact text "0" means subclasses; a missing IsBranch reads as "" and is treated as a
    // class with data.
    if (branch == "0") {
        for (const TiXmlElement* sub = element->FirstChildElement("LineClass"); sub;
             sub = sub->NextSiblingElement("LineClass"))
            LoadClassTree(sub, item);
        return;
    }
    const TiXmlElement* list = element->FirstChildElement("DataList");
    if (!list) return;
    for (const TiXmlElement* data = list->FirstChildElement("Data"); data; data = data->NextSiblingElement("Data")) {
        const std::string key = ChildText(data, "FKId");
        std::string text = m_nameLookup ? m_nameLookup(type, key) : std::string();
        // A key without a name shows itself, so the item is not blank.
        if (text.empty()) text = key;
        HTREEITEM leaf = InsertItem(text.c_str(), kUnticked, kUnticked, item, TVI_LAST);
        if (!leaf) continue;
        // Taken per leaf and after the name lookup, so the lookup does not run under the lock.
        // Both maps are filled together because BooksLeaf asks for the item in both.
        CAutoLock lock(m_pSelection->m_csCheck);
        m_pSelection->m_mapItemId[leaf] = key;
        m_pSelection->m_mapItemType[leaf] = type;
    }
}

int CGisInfoTree::GetTick(HTREEITEM hItem) const {
    int image = 0, selected = 0;
    GetItemImage(hItem, image, selected);
    return image;
}

void CGisInfoTree::SetTick(HTREEITEM hItem, int image) { SetItemImage(hItem, image, image); }

bool CGisInfoTree::BooksLeaf(HTREEITEM hItem) const {
    return m_pSelection->m_mapItemId.count(hItem) && m_pSelection->m_mapItemType.count(hItem);
}

// Items with children are not booked, as their icon merely sums up the leaves below. Repeating a
// call is harmless: erase ignores a missing item and emplace keeps an existing one.
void CGisInfoTree::Book(HTREEITEM hItem, int image) {
    if (ItemHasChildren(hItem) || !BooksLeaf(hItem)) return;
    if (image == kUnticked) m_pSelection->m_mapChecked.erase(hItem);
    else m_pSelection->m_mapChecked.emplace(hItem, 1);
}

// Leaves the icon of hItem itself to the caller and changes those of its descendants. The explicit
// work list visits every level without recursion; the visiting order does not matter, as each item
// gets the same state.
void CGisInfoTree::SetChildrenCheck(HTREEITEM hItem, int image) {
    Book(hItem, image);
    std::vector<HTREEITEM> work;
    for (HTREEITEM c = GetChildItem(hItem); c; c = GetNextSiblingItem(c)) work.push_back(c);
    while (!work.empty()) {
        HTREEITEM h = work.back();
        work.pop_back();
        SetTick(h, image);
        Book(h, image);
        for (HTREEITEM c = GetChildItem(h); c; c = GetNextSiblingItem(c)) work.push_back(c);
    }
}

// Climbs while all children of a parent show the same image. With image 1 and siblings 1, 1, 1 the
// parent becomes 1 and its own siblings are compared next; with 1, 1, 0 the parent and every
// ancestor above it become 2. The icon of hItem must be set beforehand, because it is compared
// along with its siblings.
void CGisInfoTree::UpdateParentCheck(HTREEITEM hItem, int image) {
    for (HTREEITEM h = hItem; h;) {
        HTREEITEM parent = GetParentItem(h);
        if (!parent) return;
        bool same = true;
        for (HTREEITEM s = GetChildItem(parent); s && same; s = GetNextSiblingItem(s)) same = GetTick(s) == image;
        if (!same) {
            // One mixed level makes all higher levels mixed too, so their children need no
            // comparison.
            for (HTREEITEM up = parent; up; up = GetParentItem(up)) SetTick(up, kPartly);
            return;
        }
        SetTick(parent, image);
        h = parent;
    }
}

void CGisInfoTree::ToggleTick(HTREEITEM hItem) {
    CMapViewHost* host = CMapViewHost::Get();
    {
        CAutoLock lock(m_pSelection->m_csCheck);
        // A partly ticked item becomes ticked, as anything but kTicked does.
        const int image = GetTick(hItem) == kTicked ? kUnticked : kTicked;
        SetTick(hItem, image);
        if (image == kTicked)
            m_pSelection->GetLngLat(hItem, host ? host->GetGisLayerData() : nullptr, ItemHasChildren(hItem) != FALSE);
        // Downwards before upwards: the ancestors are judged once the item and its subtree have
        // their final state.
        SetChildrenCheck(hItem, image);
        if (GetParentItem(hItem)) UpdateParentCheck(hItem, image);
    }
}

void CGisInfoTree::OnLButtonDown(UINT nFlags, CPoint point) {
    CMapViewHost* host = CMapViewHost::Get();
    if (!host) return;
    UINT flags = 0;
    HTREEITEM hit = HitTest(point, &flags);
    // A click on the text or the expand button skips all this and gets just the default handling
    // below.
    if (hit && (flags & TVHT_ONITEMICON)) {
        ToggleTick(hit);
        // Runs after ToggleTick has released the lock, when the booked leaves are complete.
        m_pSelection->UpdateCheckedLists(true);
        const std::string text = GetItemText(hit);
        COrvekApp* app = COrvekApp::GetApp();
        // Stored before the view is opened below; texts outside the place table leave the zoom as
        // it was.
        if (const int zoom = ZoomForPlace(text); zoom >= 0 && app) app->m_nMapZoom = zoom;
        // Opening the view answers no view (a new window or one brought to the front
        // alike): the view to move is found by its title once it is open.
        host->OpenMapView("地理信息", FALSE);
        CView* found = host->FindMapView("地理信息");
        auto* view = found && found->GetRuntimeClass() == RUNTIME_CLASS(CWebGisView) ? static_cast<CWebGisView*>(found)
                                                                                     : nullptr;
        // Coordinates of 0.1 or less count as no position, so a selection at 0, 0 leaves the map
        // where it is.
        if (view && m_pSelection->m_dLng > 0.1 && m_pSelection->m_dLat > 0.1) {
            // A view whose page is still loading takes the place as its centre and
            // goes there once the page is ready.
            view->m_dCenterLng = m_pSelection->m_dLng;
            view->m_dCenterLat = m_pSelection->m_dLat;
            if (view->IsPageReady()) view->SetCenterAndZoom(m_pSelection->m_dLng, m_pSelection->m_dLat, text);
        }
    }
    CTreeCtrl::OnLButtonDown(nFlags, point);
}
