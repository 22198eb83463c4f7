/*
 * Holds the shapes of one area in a map keyed by shape name and owns them; the current and dragged
 * shapes are plain pointers into that map. Hit tests and selection by name set these pointers
 * along with the selection marks kept in the shapes. Deleting only marks a shape, so it keeps its
 * place and name and can be restored. Text from the service enters through ReadXml and leaves
 * through WriteXml, with EncryptShapes and DecryptShapes converting the coordinates between the
 * two.
 */
#include "Area.h"

#include "DbAction.h"
#include "ElementScanner.h"
#include "GbkText.h"
#include "Log.h"
#include "NameLookup.h"
#include "PointShape.h"

std::unique_ptr<CArea> CArea::Clone() const {
    auto copy = std::make_unique<CArea>();
    copy->m_bModified = m_bModified;
    copy->m_nDeleted = m_nDeleted;
    copy->m_nShapeCounter = m_nShapeCounter;
    copy->m_strName = m_strName;
    copy->m_strId = m_strId;
    copy->m_strDbAction = m_strDbAction;
    copy->m_strLastAddedShape = m_strLastAddedShape;
    // Each shape is cloned as well, so converting the coordinates of the copy leaves this area's
    // shapes as they are.
    for (const auto& [name, shape] : m_shapes) copy->m_shapes[name] = shape->Clone();
    return copy;
}

void CArea::Forget(const CAreaShape* shape) {
    if (m_pCurrentShape == shape) m_pCurrentShape = nullptr;
    if (m_pDraggedShape == shape) m_pDraggedShape = nullptr;
}

void CArea::AddShape(std::unique_ptr<CAreaShape> shape) {
    if (!shape) return;
    m_strLastAddedShape = shape->m_strName;
    auto& slot = m_shapes[shape->m_strName];
    // The assignment below destroys the shape filed here before, so pointers to it are dropped
    // while its address is still at hand.
    if (slot) Forget(slot.get());
    slot = std::move(shape);
}

std::string CArea::MakeShapeName(const std::string& prefix) {
    for (;;) {
        // The counter moves on even when the name is taken: with the counter at 3 and prefix3 in
        // use, the result is prefix4 and the counter ends at 5. Deleted shapes stay in the map, so
        // their names count as taken.
        std::string name = prefix + std::to_string(m_nShapeCounter++);
        if (!m_shapes.count(name)) return name;
    }
}

CAreaShape* CArea::FindShape(const std::string& name) const {
    auto it = LookUpName(m_shapes, name);
    return it == m_shapes.end() ? nullptr : it->second.get();
}

BOOL CArea::HitTestVertices(const ViewRect& rect, IAreaMapWindow& map) {
    m_pCurrentShape = nullptr;
    BOOL hit = FALSE;
    // The loop runs on after a hit, so of several shapes hit the last in name order becomes the
    // current one. On a miss the dragged shape keeps its earlier value, which the mouse move
    // handler uses when the mouse leaves a vertex.
    for (auto& [name, shape] : m_shapes) {
        shape->m_nSelected = 0;
        if (shape->m_nDeleted) continue;
        shape->HitTestVertex(rect, map);
        if (shape->m_nSelected) {
            m_pCurrentShape = shape.get();
            m_pDraggedShape = shape.get();
            hit = TRUE;
        }
    }
    return hit;
}

BOOL CArea::HitTestShapes(int left, int top, int right, int bottom, IAreaMapWindow& map) {
    m_pCurrentShape = nullptr;
    // Selections are cleared in a pass of their own because the next loop returns at the first hit
    // and would leave old marks on the shapes after it.
    for (auto& [name, shape] : m_shapes) shape->m_nSelected = 0;
    for (auto& [name, shape] : m_shapes) {
        if (shape->m_nDeleted) continue;
        shape->HitTestRect({left, top, right, bottom}, map);
        if (shape->m_nSelected) {
            m_pCurrentShape = shape.get();
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CArea::RenameShape(const std::string& oldName, const std::string& newName) {
    if (auto it = LookUpName(m_shapes, oldName); it != m_shapes.end()) {
        // Filing it over another shape would drop that shape and its vertices.
        if (it->first != newName && m_shapes.count(newName)) {
            CLog::LogString(0, "CArea::RenameShape the name is taken: " + newName);
            return FALSE;
        }
        // The shape is moved out before its entry is erased, or the erase would destroy it. Its
        // address stays the same, so the current and dragged pointers remain valid.
        std::unique_ptr<CAreaShape> shape = std::move(it->second);
        m_shapes.erase(it);
        shape->m_strName = newName;
        shape->m_bModified = true;
        m_strLastAddedShape = newName;
        m_shapes[newName] = std::move(shape);
        return TRUE;
    }
    return FALSE;
}

void CArea::DeleteShape(const std::string& name) {
    if (CAreaShape* shape = FindShape(name)) shape->m_nDeleted = 1;
}

void CArea::RestoreShape(const std::string& name) {
    if (CAreaShape* shape = FindShape(name)) shape->m_nDeleted = 0;
}

Vertex CArea::SelectShape(const std::string& name) {
    m_pCurrentShape = nullptr;
    for (auto& [key, shape] : m_shapes) shape->m_nSelected = 0;
    // Unlike the hit tests, the lookup by name also finds a shape marked deleted.
    CAreaShape* shape = FindShape(name);
    if (!shape) return {};
    m_pCurrentShape = shape;
    shape->m_nSelected = 1;
    return shape->GetFirstPoint();
}

void CArea::DeleteSelectedShapes() {
    for (auto& [name, shape] : m_shapes)
        if (shape->m_nSelected) shape->m_nDeleted = 1;
}

// Stops at the first failure, when the shapes before it are already converted.
BOOL CArea::EncryptShapes(IAreaMapWindow& map) {
    for (auto& [name, shape] : m_shapes)
        if (!shape->m_nDeleted && !shape->EncryptGps(map)) return FALSE;
    return TRUE;
}

BOOL CArea::DecryptShapes(IAreaMapWindow& map) {
    for (auto& [name, shape] : m_shapes) {
        if (shape->m_nDeleted) continue;
        // A stored shape that did not change is passed over, while one with an empty ID is
        // converted even when its modified flag is false.
        if ((shape->m_bModified || shape->m_strId.empty()) && !shape->DecryptGps(map)) return FALSE;
    }
    return TRUE;
}

void CArea::ReadXml(const std::string& text) {
    m_shapes.clear();
    // Both pointers led into the map just cleared.
    m_pCurrentShape = m_pDraggedShape = nullptr;
    std::string value;
    // These stand before the shapes, so the first occurrences are the area's own.
    GetTagValue(text, "dbaction", value, 0);
    m_strDbAction = XmlUnescape(value);
    GetTagValue(text, "areaID", value, 0);
    m_strId = XmlUnescape(value);
    GetTagValue(text, "areaName", value, 0);
    m_strName = XmlUnescape(value);
    std::string element;
    long pos = 0;
    // Each search starts at the position the last one returned; a negative position ends the loop.
    while ((pos = FindElement(text, "polygon", element, pos)) >= 0) {
        std::string type;
        GetTagValue(element, "Type", type, 0);
        std::unique_ptr<CAreaShape> shape;
        if (type == "Point")
            shape = std::make_unique<CPointShape>();
        else
            shape = std::make_unique<CPolygonShape>();
        shape->ReadXml(element);
        // When two elements carry the same name, the later one replaces the earlier.
        m_shapes[shape->m_strName] = std::move(shape);
    }
}

std::string CArea::GetDbAction() const { return DeriveDbAction(m_nDeleted != 0, m_strId, m_bModified); }

std::string CArea::WriteXml() {
    std::string shapes;
    int count = 0;
    for (auto& [name, shape] : m_shapes) {
        std::string element = shape->WriteXml();
        // A shape with nothing to send is left out of the count too, so the number written matches
        // the elements that follow it.
        if (element.empty()) continue;
        shapes += element;
        ++count;
    }
    std::string action = GetDbAction();
    // A deleted area that was never stored has nothing to tell the service, whatever
    // its shapes hold; an unchanged area with changed shapes travels as an update.
    if (m_nDeleted && m_strId.empty()) {
        m_strDbAction.clear();
        return {};
    }
    if (action.empty() && count > 0) action = "update";
    m_strDbAction = action;
    // With no change of its own and no shape elements, the area is left out of the document.
    if (action.empty()) return {};
    return "<Area>\r\n<dbaction>" + action + "</dbaction>\r\n<areaID>" + XmlEscape(m_strId) +
           "</areaID>\r\n<areaName>" + XmlEscape(m_strName) + "</areaName>\r\n<polygons>\r\n<count>" +
           std::to_string(count) + "</count>\r\n" + shapes + "</polygons>\r\n</Area>";
}
