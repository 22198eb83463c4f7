/*
 * Turns mouse events into edits of the drawing and paints the tool strip over it. A press goes
 * first to the strip, then to the delete icon, then to picking an object, and otherwise adds a
 * point; a move drags the selected point and a release merges it. SetCurrentObject is the way the
 * current object changes, because it also stores the old text of the label edit before loading the
 * new. The edit belongs to m_labelObject, so that object must still exist when the current one is
 * replaced.
 */
#include "GeoToolManager.h"

#include "DC.h"
#include "GeoMarkSet.h"
#include "GeoObject.h"
#include "GeoPainter.h"
#include "GeoPoint.h"
#include "GeoToolHost.h"
#include "Log.h"
#include "MapProjection.h"
#include "TavlinArt.h"

#include <bit>
#include <cctype>
#include <cstdlib>

const char* const CGeoToolManager::kCleanQuestion = "将会删除所绘制的地理信息，是否删除?";

namespace {
struct ToolInfo {
    const char* name;
    UINT icon;
    UINT cursor;
};
// Rows are looked up by tool number, so their order must follow the tool constants.
const ToolInfo kTools[CGeoToolManager::kToolCount] = {
    {"移动", CTavlinArt::kToolMove, 0},
    {"测距", CTavlinArt::kToolMeasure, CTavlinArt::kCursorMeasure},
    {"标注", CTavlinArt::kToolMark, CTavlinArt::kPin},
    {"画线", CTavlinArt::kToolLine, CTavlinArt::kCursorLine},
    {"区域", CTavlinArt::kToolArea, CTavlinArt::kCursorArea},
    {"截图", CTavlinArt::kToolSnapshot, 0},
    {"保存", CTavlinArt::kToolSave, 0},
    {"加载", CTavlinArt::kToolLoad, 0},
    {"清除", CTavlinArt::kToolClean, 0},
};

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }
}  // namespace

CGeoToolManager::CGeoToolManager(CGeoToolHost& host, CTavlinArt* art) : m_host(host), m_art(art) {}

const char* CGeoToolManager::ToolName(int tool) { return tool >= 0 && tool < kToolCount ? kTools[tool].name : ""; }
UINT CGeoToolManager::ToolIcon(int tool) { return tool >= 0 && tool < kToolCount ? kTools[tool].icon : 0; }
UINT CGeoToolManager::CursorIcon(int tool) { return tool >= 0 && tool < kToolCount ? kTools[tool].cursor : 0; }

int CGeoToolManager::ToolAtColumn(int column) const {
    int seen = 0;
    for (int tool = 0; tool < kToolCount; ++tool) {
        if (!(m_visibleMask & (1 << tool))) continue;
        // Hidden tools take no column: with mask binary 10101 the columns 0, 1 and 2 stand for
        // tools 0, 2 and 4.
        if (seen++ == column) return tool;
    }
    return column;
}

void CGeoToolManager::Draw(CDC& dc, int width, int height) {
    CGeoDrawContext c;
    c.x0 = m_host.getXbyLng(m_host.getLngbyViewX(0));
    c.y0 = m_host.getYbyLat(m_host.getLatbyViewY(0));
    c.zoom = m_host.getZoom();
    c.width = width;
    c.height = height;
    c.current = m_currentObject;
    c.mouse = m_host.MousePosition();
    c.mouseLng = m_host.getLngbyViewX(short(c.mouse.x));
    c.mouseLat = m_host.getLatbyViewY(short(c.mouse.y));
    c.art = m_art;
    CGeoPainter::DrawDocument(dc, m_document, c);

    if (m_visibleCount > 0 && m_art) {
        if (m_expanded) {
            int j = 0;
            for (int tool = 0; tool < kToolCount; ++tool) {
                if (!(m_visibleMask & (1 << tool))) continue;
                const int x = kLeft + kPitch * j++;
                m_art->Draw(dc, ToolIcon(tool), x, kTop);
                DrawLabel(dc, x + 2, 45, ToolName(tool), 0x000000, 14, 0x2DFAFF, OPAQUE);
            }
        } else {
            m_art->Draw(dc, ToolIcon(m_currentTool), kLeft, kTop);
        }
    }
    if ((!m_currentObject || !m_currentObject->GetSelectedPoint()) && m_currentTool >= kMeasure &&
        m_currentTool <= kArea && !m_expanded && m_art)
        m_art->Draw(dc, CursorIcon(m_currentTool), c.mouse.x - 14, c.mouse.y - 28);

    CGeoObject* o = m_currentObject;
    CGeoPoint* labelPoint = nullptr;
    // A measurement has computed labels and gets no edit. A line or area gets one when its drawing
    // has ended, the mark set also while marks are being added.
    if (o && o->GetKind() != CGeoObject::kMeasure && (!o->IsDrawing() || o->GetKind() == CGeoObject::kMarkSet))
        labelPoint = o->GetLabelPoint();
    if (labelPoint) {
        const int x = int((std::int64_t(labelPoint->X) - c.x0) >> c.zoom);
        const int y = int((std::int64_t(labelPoint->Y) - c.y0) >> c.zoom);
        m_host.ShowLabelEdit(x + 8, o->GetKind() == CGeoObject::kMarkSet ? y - 20 : y - 10, 150, 20);
    } else {
        m_host.HideLabelEdit();
    }
}

void CGeoToolManager::RepaintStrip(int bottom) {
    // The width is that of the open strip even when it closes, so the icons that vanish are
    // repainted too.
    m_host.RepaintRect(RECT{kLeft, kTop, kLeft + kPitch * m_visibleCount, bottom});
}

void CGeoToolManager::Collapse() {
    m_hitRect = RECT{kLeft, kTop, kLeft + kPitch, kTop + kBarHeight};
    m_expanded = false;
    RepaintStrip(kTop + kBarHeight);
}

BOOL CGeoToolManager::OnMouseMove(UINT /*flags*/, int x, int y) {
    const bool wasExpanded = m_expanded;
    // The test uses the rectangle left by the previous event: the closed strip opens from its one
    // icon, and the open one stays open over its full width.
    m_expanded = m_visibleCount > 0 && Inside(m_hitRect, x, y);
    if (m_expanded) {
        m_host.SetHandCursor();
        m_hitRect = RECT{kLeft, kTop, kLeft + kPitch * m_visibleCount, kTop + kBarHeight};
    } else {
        m_hitRect = RECT{kLeft, kTop, kLeft + kPitch, kTop + kBarHeight};
    }
    if (m_expanded != wasExpanded) RepaintStrip(85);

    if (m_currentTool == kMove) return FALSE;
    if (!(x <= 300 && y <= 60)) {
        const SIZE size = m_host.ViewSize();
        // Near an edge, within 20 pixels, the map pans by 10. In a view 800 wide, x = 5 gives -5
        // and then -10, x = 790 gives 10 and then 10, and x = 400 gives 0.
        const auto step = [](int distance) { return std::abs(distance) > 20 ? 0 : distance < 0 ? -10 : distance > 0 ? 10 : 0; };
        int dx = -x;
        if (std::abs(dx) > 20) dx = int(size.cx) - x;
        int dy = -y;
        if (std::abs(dy) > 20) dy = int(size.cy) - y;
        dx = step(dx);
        dy = step(dy);
        if (dx != 0 || dy != 0) m_host.Move(short(dx), short(dy));
    }
    if (!m_buttonDown) {
        if (m_document.HitTest(x, y)) m_host.SetHandCursor();
        m_host.Repaint();
    } else if (m_currentObject && m_currentObject->GetSelectedPoint()) {
        CGeoPoint* p = m_currentObject->GetSelectedPoint();
        const int zoom = m_host.getZoom();
        // A pixel is 1 << zoom map units: at zoom 3, moving from 100 to 104 gives -4 << 3 = -32,
        // and subtracting that adds 32. The unsigned shift wraps for negative differences, and the
        // cast brings the sign back.
        p->X -= LONG(std::uint32_t(m_last.x - x) << zoom);
        p->Y -= LONG(std::uint32_t(m_last.y - y) << zoom);
        // Saving and the distances read longitude and latitude, so they must follow X and Y.
        p->longitude = m_host.getLngbyX(p->X);
        p->latitude = m_host.getLatbyY(p->Y);
        m_host.Repaint();
    }
    m_last = POINT{x, y};
    return FALSE;
}

BOOL CGeoToolManager::OnLButtonDown(UINT /*flags*/, int x, int y) {
    if (m_visibleCount > 0 && Inside(m_hitRect, x, y)) {
        const int tool = ToolAtColumn((x - kLeft) / kPitch);
        if (tool == m_currentTool) {
            Collapse();
            return TRUE;
        }
        // The four tools listed here act at once and do not become the current tool.
        switch (tool) {
            case kSnapshot:
                RunSnapshotDialog();
                return TRUE;
            case kClean:
                CleanWithConfirm();
                m_host.Repaint();
                return TRUE;
            case kLoad:
                RunLoadDialog();
                m_host.Repaint();
                return TRUE;
            case kSave:
                RunSaveDialog();
                m_host.Repaint();
                return TRUE;
            default:
                break;
        }
        if (tool >= kMove && tool <= kArea) {
            m_currentTool = tool;
            // Changing the tool ends the object in progress, and SetCurrentObject stores its typed
            // label.
            if (m_currentObject) {
                m_currentObject->SetDrawing(false);
                SetCurrentObject(nullptr);
            }
        }
        Collapse();
        return TRUE;
    }
    if (m_currentTool == kMove) return FALSE;

    m_last = POINT{x, y};
    const double lng = m_host.getLngbyViewX(short(x)), lat = m_host.getLatbyViewY(short(y));
    const LONG mx = m_host.getXbyLng(lng), my = m_host.getYbyLat(lat);
    const int zoom = m_host.getZoom();
    m_buttonDown = true;

    // The text in the edit is stored in the selected mark now, before a delete or a pick changes
    // the selection.
    if (!m_currentObject || m_currentObject->GetKind() == CGeoObject::kMarkSet) SetCurrentObject(m_currentObject);
    // While a line or area is being drawn, a press adds a point even on top of a handle or icon.
    const bool drawingPath = m_currentObject && m_currentObject->IsDrawing() &&
                             (m_currentObject->GetKind() == CGeoObject::kLine || m_currentObject->GetKind() == CGeoObject::kArea);
    if (!drawingPath) {
        std::unique_ptr<CGeoObject> removed;
        if (CGeoObject* deleted = m_document.TryDelete(mx, my, zoom, m_currentObject, &removed)) {
            // The line or area taken out is kept alive by removed until SetCurrentObject has
            // written the edit's text to it; freeing it earlier would leave m_labelObject
            // dangling.
            if (deleted == m_currentObject && deleted->GetKind() != CGeoObject::kMarkSet) SetCurrentObject(nullptr);
            if (deleted->GetKind() == CGeoObject::kMeasure) deleted->RemoveAllPoints();
            removed.reset();
            m_host.Repaint();
            return TRUE;
        }
        if (CGeoObject* hit = m_document.HitTest(x, y)) {
            // With nothing current, or a measurement in progress, the press makes the hit object
            // current without picking a point; an object still being drawn gets a new one.
            if (!m_currentObject || (m_currentObject->GetKind() == CGeoObject::kMeasure && m_currentObject->IsDrawing())) {
                SetCurrentObject(hit);
                if (hit->IsDrawing()) hit->AddPoint("", mx, my, lng, lat, 0);
                m_host.Repaint();
                return TRUE;
            }
            // HitTestPoint moves the selection, so the old mark must take its text first.
            if (hit == m_currentObject && hit->GetKind() == CGeoObject::kMarkSet && hit->GetSelectedPoint())
                hit->GetSelectedPoint()->label = m_host.LabelEditText();
            if (CGeoPoint* picked = hit->HitTestPoint(mx, my, zoom, lng, lat)) {
                if (hit == m_currentObject && hit->GetKind() == CGeoObject::kMarkSet) {
                    // SetCurrentObject stores the edit's text into the selected mark, which is now
                    // the picked one. Loading its own label first keeps the old mark's text from
                    // overwriting it.
                    m_host.SetLabelEditText(picked->label);
                    SetCurrentObject(hit);
                }
                SetCurrentObject(hit);
                m_host.Repaint();
                return TRUE;
            }
        }
    }
    AddPoint(mx, my, lng, lat);
    m_host.Repaint();
    return TRUE;
}

void CGeoToolManager::AddPoint(LONG x, LONG y, double lng, double lat) {
    if (m_currentObject && m_currentObject->IsDrawing()) {
        m_currentObject->AddPoint("", x, y, lng, lat, 0);
        return;
    }
    // The tool number is passed on as the object kind, so the two numberings must agree for
    // measure, marks, line and area.
    CGeoObject* object = m_document.GetObject(m_currentTool);
    SetCurrentObject(object);
    if (object && object->IsDrawing()) object->AddPoint("", x, y, lng, lat, 0);
}

BOOL CGeoToolManager::OnLButtonUp(UINT /*flags*/, int /*x*/, int /*y*/) {
    if (m_currentTool == kMove) return FALSE;
    m_buttonDown = false;
    if (!m_currentObject) return FALSE;
    m_currentObject->OnRelease(m_host.getZoom());
    m_host.Repaint();
    return TRUE;
}

BOOL CGeoToolManager::OnLButtonDblClk(UINT /*flags*/, int /*x*/, int /*y*/) {
    if (!m_currentObject) return FALSE;
    // The object stays current, so its handles remain. The second press arrives as the double
    // click and adds no point of its own.
    m_currentObject->SetDrawing(false);
    m_host.Repaint();
    return TRUE;
}

void CGeoToolManager::SetToolFlag(short flags) {
    // The flags start at the second tool, and the first is kept in. Flags 5 give 5 * 2 + 1 = 11,
    // binary 1011, which is tools 0, 1 and 3.
    m_visibleMask = (int(flags) * 2 + 1) & 0x1FF;
    m_visibleCount = std::popcount(unsigned(m_visibleMask));
    // With just the first tool left there is nothing to choose, and a count of 0 hides the strip.
    if (m_visibleCount == 1) m_visibleCount = 0;
}

void CGeoToolManager::StoreLabel() {
    if (!m_labelObject) return;
    if (CGeoPoint* p = m_labelObject->GetLabelPoint()) p->label = m_host.LabelEditText();
}

void CGeoToolManager::SetCurrentObject(CGeoObject* object) {
    m_currentObject = object;
    // StoreLabel still sees the old m_labelObject here; swapping this with the next line would
    // write the old text into the new object.
    StoreLabel();
    m_labelObject = object;
    CGeoPoint* p = object ? object->GetLabelPoint() : nullptr;
    m_host.SetLabelEditText(p ? p->label : std::string());
    m_host.FocusLabelEdit();
}

void CGeoToolManager::OnLabelEditKillFocus() { StoreLabel(); }

void CGeoToolManager::Clean() {
    // Done while the objects still exist, since it writes the edit's text into the one it leaves.
    SetCurrentObject(nullptr);
    m_document.Clean();
}

BOOL CGeoToolManager::CleanWithConfirm() {
    // An empty drawing is cleaned without asking; FALSE means the user said no.
    if (m_document.HasDrawnObjects() && !m_host.AskToClean(kCleanQuestion)) return FALSE;
    Clean();
    return TRUE;
}

BOOL CGeoToolManager::SaveGeo(const std::string& path) { return m_document.Save(path); }

BOOL CGeoToolManager::LoadGeo(const std::string& path) {
    Clean();
    static const CMapProjection projection;
    return m_document.Load(path, projection);
}

BOOL CGeoToolManager::SaveMapAsBMP(const std::string& path) { return m_host.SaveWindowAsBMP(path); }

std::string CGeoToolManager::WithExtension(std::string path, const char* upperExt, const char* ext) {
    std::string upper = path;
    // The cast is needed because bytes of Chinese text may be negative as char, which toupper does
    // not accept.
    for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    // The search ignores case: with ".geo", "map" becomes "map.geo", while "MAP.Geo" stays as it
    // is.
    if (upper.find(upperExt) == std::string::npos) path += ext;
    return path;
}

void CGeoToolManager::RunSnapshotDialog() {
    std::string path;
    // Cancelling writes nothing, while a failed write goes to the log.
    if (!m_host.ChooseFile(FALSE, "位图文件(*.bmp)|*.bmp||", path)) return;
    if (!SaveMapAsBMP(WithExtension(path, ".BMP", ".bmp"))) CLog::LogString(0, "CGeoToolManager snapshot not written");
}

void CGeoToolManager::RunSaveDialog() {
    std::string path;
    if (!m_host.ChooseFile(FALSE, "地理信息(*.geo)|*.geo||", path)) return;
    if (!SaveGeo(WithExtension(path, ".GEO", ".geo"))) CLog::LogString(0, "CGeoToolManager geo file not written");
}

void CGeoToolManager::RunLoadDialog() {
    // The question comes first, as before; the drawing is cleared only once a file
    // has been chosen, so cancelling the dialog loses nothing.
    if (m_document.HasDrawnObjects() && !m_host.AskToClean(kCleanQuestion)) return;
    std::string path;
    if (!m_host.ChooseFile(TRUE, "地理信息(*.geo)|*.geo||", path)) return;
    if (!LoadGeo(WithExtension(path, ".GEO", ".geo"))) CLog::LogString(0, "CGeoToolManager geo file not read");
}
