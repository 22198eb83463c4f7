/*
 * Holds the areas in a map keyed by name that owns them, and edits them through a plain pointer to
 * the current one. Deleting by name only marks an area, so it stays in the map, can be restored
 * and still takes part in WriteXml. Vertex editing runs in two steps: UpdateVertexHover remembers
 * the position under the mouse, and the insert, delete and edit commands then look that position
 * up again in the current shape through HoveredShape. The coordinate conversion changes the areas
 * in place.
 */
#include "AreaSet.h"

#include "ElementScanner.h"
#include "GbkText.h"
#include "Log.h"
#include "NameLookup.h"
#include "PolygonShape.h"

std::unique_ptr<CAreaSet> CAreaSet::Clone() const {
    // The current area pointer is not copied, because it points into this set's own map and not at
    // the clone's areas.
    auto copy = std::make_unique<CAreaSet>();
    copy->m_nAreaCounter = m_nAreaCounter;
    copy->m_bModified = m_bModified;
    for (const auto& [name, area] : m_areas) copy->m_areas[name] = area->Clone();
    return copy;
}

void CAreaSet::AddArea(std::unique_ptr<CArea> area) {
    if (!area) return;
    // An area already filed under this name is destroyed by the assignment, so pointers to it held
    // elsewhere become invalid. The current pointer is set to the new area right after.
    auto& slot = m_areas[area->m_strName];
    slot = std::move(area);
    m_pCurrentArea = slot.get();
}

std::string CAreaSet::MakeAreaName() {
    for (;;) {
        // The counter moves on even when the name is taken: with 区域0 filed and the counter at 0,
        // the result is 区域1 and the counter ends at 2. Deleted areas still occupy their names.
        std::string name = StrFormat("区域%d", m_nAreaCounter++);
        if (!m_areas.count(name)) return name;
    }
}

CArea* CAreaSet::NewArea() {
    auto area = std::make_unique<CArea>();
    area->m_strName = MakeAreaName();
    // The pointer stays good after the move, since only the ownership passes to the map and the
    // area itself stays where it is.
    CArea* raw = area.get();
    AddArea(std::move(area));
    return raw;
}

CArea* CAreaSet::GetCurrentArea() {
    if (!m_pCurrentArea) {
        // Without a current area, the first one in name order that is not deleted becomes current
        // and stays so for later calls. The result is null when there is none.
        for (auto& [name, area] : m_areas) {
            if (!area->m_nDeleted) {
                m_pCurrentArea = area.get();
                break;
            }
        }
    }
    return m_pCurrentArea;
}

CArea* CAreaSet::FindArea(const std::string& name) const {
    auto it = LookUpName(m_areas, name);
    return it == m_areas.end() ? nullptr : it->second.get();
}

BOOL CAreaSet::RenameArea(const std::string& oldName, const std::string& newName) {
    if (auto it = LookUpName(m_areas, oldName); it != m_areas.end()) {
        // A deleted area is not in the tree, so the tree cannot see the clash; filing
        // over it would lose that area's delete.
        if (it->first != newName && m_areas.count(newName)) {
            CLog::LogString(0, "CAreaSet::RenameArea the name is taken: " + newName);
            return FALSE;
        }
        // A map key cannot be changed in place, so the area is taken out and filed again. The
        // object keeps its address, which keeps the current area pointer valid.
        std::unique_ptr<CArea> area = std::move(it->second);
        m_areas.erase(it);
        area->m_strName = newName;
        area->m_bModified = true;
        m_areas[newName] = std::move(area);
        return TRUE;
    }
    return FALSE;
}

void CAreaSet::DeleteArea(const std::string& name) {
    CArea* area = FindArea(name);
    if (!area) return;
    area->MarkDeleted();
    // With the pointer cleared, the next GetCurrentArea picks an area that is not deleted.
    if (area == m_pCurrentArea) m_pCurrentArea = nullptr;
}

void CAreaSet::RestoreArea(const std::string& name) {
    if (CArea* area = FindArea(name)) area->Restore();
}

void CAreaSet::DeleteShape(const std::string& areaName, const std::string& shapeName) {
    if (CArea* area = FindArea(areaName)) area->DeleteShape(shapeName);
}

void CAreaSet::RestoreShape(const std::string& areaName, const std::string& shapeName) {
    if (CArea* area = FindArea(areaName)) area->RestoreShape(shapeName);
}

BOOL CAreaSet::RenameShape(const std::string& areaName, const std::string& oldName, const std::string& newName) {
    CArea* area = FindArea(areaName);
    return area ? area->RenameShape(oldName, newName) : FALSE;
}

Vertex CAreaSet::SelectArea(const std::string& name) {
    CArea* area = FindArea(name);
    if (!area) return {};
    m_pCurrentArea = area;
    const auto& shapes = area->GetShapes();
    return shapes.empty() ? Vertex{} : shapes.begin()->second->GetFirstPoint();
}

Vertex CAreaSet::FirstPoint() const {
    for (const auto& [name, area] : m_areas) {
        if (area->m_nDeleted) continue;
        for (const auto& [shapeName, shape] : area->GetShapes()) {
            if (shape->m_nDeleted) continue;
            const Vertex v = shape->GetFirstPoint();
            // (0, 0) counts as no point, so the search goes on with the next shape.
            if (v.x != 0 || v.y != 0) return v;
        }
    }
    return {};
}

Vertex CAreaSet::SelectShape(const std::string& areaName, const std::string& shapeName) {
    CArea* area = FindArea(areaName);
    if (!area) return {};
    m_pCurrentArea = area;
    return area->SelectShape(shapeName);
}

void CAreaSet::RemoveAll() {
    // This destroys the areas, so the current pointer and the hover must be reset with it. The
    // name counter and the modified flag keep their values.
    m_areas.clear();
    m_pCurrentArea = nullptr;
    m_nHover = 0;
}

void CAreaSet::AddFromXml(const std::string& text) {
    auto area = std::make_unique<CArea>();
    // The text must be read before filing, because AddArea takes the key from the area's name.
    area->ReadXml(text);
    AddArea(std::move(area));
}

std::string CAreaSet::WriteXml() {
    std::string areas;
    int count = 0;
    for (auto& [name, area] : m_areas) {
        std::string element = area->WriteXml();
        // An area that writes nothing is left out of the count too, so the count matches the
        // elements that follow it.
        if (element.empty()) continue;
        areas += element;
        ++count;
    }
    return "<Areas>\r\n<count>" + std::to_string(count) + "</count>\r\n" + areas + "\r\n</Areas>\r\n";
}

void CAreaSet::UpdateVertexHover(IAreaMapWindow& map, ViewPoint point) {
    // The mouse has left the hovered vertex: the hover ends, also when no shape is
    // current any more (the select mode's hit test clears it as soon as no vertex is
    // under the mouse) or another area is; kept, it came back with its shape.
    if (m_nHover) {
        ViewPoint h = map.ToView(m_hoverVertex.x, m_hoverVertex.y);
        // The distance is tested in view coordinates, so the reach of the mark does not depend on
        // the zoom. While the mouse stays within it, the hover is kept unchanged.
        if (ViewRect::Around(h, 3).Contains(point)) return;
        m_nHover = 0;
        map.Invalidate();
    }
    CArea* area = m_pCurrentArea;
    if (!area || !area->GetCurrentShape()) return;
    auto* shape = dynamic_cast<CPolygonShape*>(area->GetCurrentShape());
    if (!shape) return;
    for (const Vertex& v : shape->m_vertices) {
        ViewPoint p = map.ToView(v.x, v.y);
        if (ViewRect::Around(p, 3).Contains(point)) {
            m_nHover = 1;
            // The position is kept, not an index, so a changed vertex list cannot make the hover
            // point at a different entry unnoticed.
            m_hoverVertex = v;
            map.DrawHoverMark(p);
        }
    }
}

// Finds the hovered vertex by comparing positions, and the first match wins. The index means
// something only when a shape is returned; a position that is no longer in the list gives null,
// which turns the vertex commands into no-ops.
CPolygonShape* CAreaSet::HoveredShape(std::size_t& index) {
    if (!m_nHover || !m_pCurrentArea || !m_pCurrentArea->GetCurrentShape()) return nullptr;
    const auto& shapes = m_pCurrentArea->GetShapes();
    auto it = shapes.find(m_pCurrentArea->GetCurrentShape()->m_strName);
    if (it == shapes.end()) return nullptr;
    auto* shape = dynamic_cast<CPolygonShape*>(it->second.get());
    if (!shape) return nullptr;
    for (index = 0; index < shape->m_vertices.size(); ++index)
        if (shape->m_vertices[index] == m_hoverVertex) return shape;
    return nullptr;
}

bool CAreaSet::HoverMark(Vertex& at) {
    std::size_t index = 0;
    const CPolygonShape* shape = HoveredShape(index);
    if (!shape || shape->m_nDeleted) return false;
    at = m_hoverVertex;
    return true;
}

void CAreaSet::InsertVertex(IAreaMapWindow& map, bool after) {
    std::size_t i = 0;
    CPolygonShape* shape = HoveredShape(i);
    if (!shape) return;
    auto& v = shape->m_vertices;
    // Around the end only a closed shape has a neighbour (the type is compared exactly,
    // as the shapes are made with these names).
    const bool closed = shape->m_strType == "Polygon" || shape->m_strType == "Rectangle";
    // In a closed shape of four vertices, inserting after index 3 pairs it with 0, and inserting
    // before 0 pairs it with 3. In an open shape both cases do nothing.
    std::size_t neighbour;
    if (after) {
        if (i + 1 < v.size()) neighbour = i + 1;
        else if (closed) neighbour = 0;
        else return;
    } else {
        if (i > 0) neighbour = i - 1;
        else if (closed) neighbour = v.size() - 1;
        else return;
    }
    // Integer division truncates toward zero: (-3 + 0) / 2 is -1. The sum is taken in
    // 64 bits so two far vertices cannot overflow it.
    const Vertex mid{static_cast<int>((static_cast<long long>(v[i].x) + v[neighbour].x) / 2),
                     static_cast<int>((static_cast<long long>(v[i].y) + v[neighbour].y) / 2)};
    // Inserting after the last vertex appends, and inserting before index 0 makes the new vertex
    // the first one.
    v.insert(v.begin() + static_cast<long>(after ? i + 1 : i), mid);
    shape->m_bModified = true;
    map.Invalidate();
}

void CAreaSet::InsertVertexAfter(IAreaMapWindow& map) { InsertVertex(map, true); }
void CAreaSet::InsertVertexBefore(IAreaMapWindow& map) { InsertVertex(map, false); }

void CAreaSet::DeleteVertex(IAreaMapWindow& map) {
    std::size_t i = 0;
    CPolygonShape* shape = HoveredShape(i);
    if (!shape) return;
    shape->m_vertices.erase(shape->m_vertices.begin() + static_cast<long>(i));
    shape->m_bModified = true;
    map.Invalidate();
}

void CAreaSet::EditVertex(IAreaMapWindow& map) {
    std::size_t i = 0;
    CPolygonShape* shape = HoveredShape(i);
    if (!shape) return;
    // Vertices are stored as whole 1/360000 degrees, x for longitude and y for latitude: 41940000
    // is shown as 116.5.
    double longitude = shape->m_vertices[i].x / 360000.0;
    double latitude = shape->m_vertices[i].y / 360000.0;
    if (!map.InputCoordinate(longitude, latitude)) return;
    shape->m_vertices[i] = {TruncToInt(longitude * 360000.0), TruncToInt(latitude * 360000.0)};
    shape->m_bModified = true;
    map.Invalidate();
}

BOOL CAreaSet::ConvertAll(IAreaMapWindow& map, IProgressSink* progress, bool encrypt) {
    const int areas = static_cast<int>(m_areas.size());
    if (progress) progress->SetStep("正在处理GPS经纬度，请稍候......", 1, areas + 1);
    // With three areas the positions are 2, 3 and 4, ending at areas + 1. Deleted areas are not
    // converted but still advance the progress.
    int step = 2;
    for (auto& [name, area] : m_areas) {
        if (!area->m_nDeleted) {
            BOOL ok = encrypt ? area->EncryptShapes(map) : area->DecryptShapes(map);
            // Areas handled before the failure stay converted, so after FALSE the set can hold a
            // mix of both coordinate forms.
            if (!ok) return FALSE;
        }
        if (progress) progress->SetPos(step);
        ++step;
    }
    if (progress) progress->SetPos(areas + 1);
    return TRUE;
}

BOOL CAreaSet::EncryptAll(IAreaMapWindow& map, IProgressSink* progress) { return ConvertAll(map, progress, true); }
BOOL CAreaSet::DecryptAll(IAreaMapWindow& map, IProgressSink* progress) { return ConvertAll(map, progress, false); }
