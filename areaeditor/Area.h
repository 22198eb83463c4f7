#pragma once
// One area of the company: a named set of shapes.
#include "AreaMapWindow.h"
#include "AreaShape.h"

#include <map>
#include <memory>
#include <string>

class CArea {
public:
    using ShapeMap = std::map<std::string, std::unique_ptr<CAreaShape>>;

    CArea() = default;
    // A deep copy; the current and dragged shapes are not carried over.
    std::unique_ptr<CArea> Clone() const;

    const std::string& GetName() const { return m_strName; }
    void SetName(const std::string& name) { m_strName = name; }

    // Files the shape under its name (a shape already filed there is replaced).
    void AddShape(std::unique_ptr<CAreaShape> shape);
    // Prefix and the shape counter, counting on until the name is free.
    std::string MakeShapeName(const std::string& prefix);
    CAreaShape* GetCurrentShape() const { return m_pCurrentShape; }
    CAreaShape* GetDraggedShape() const { return m_pDraggedShape; }
    CAreaShape* FindShape(const std::string& name) const;  // case-insensitive, first match
    const ShapeMap& GetShapes() const { return m_shapes; }

    BOOL HitTestVertices(const ViewRect& rect, IAreaMapWindow& map);
    BOOL HitTestShapes(int left, int top, int right, int bottom, IAreaMapWindow& map);
    // FALSE when no shape has the old name, or another shape already has the new one.
    BOOL RenameShape(const std::string& oldName, const std::string& newName);
    void DeleteShape(const std::string& name);
    void RestoreShape(const std::string& name);
    void MarkDeleted() { m_nDeleted = 1; }
    void Restore() { m_nDeleted = 0; }
    Vertex SelectShape(const std::string& name);
    void DeleteSelectedShapes();

    BOOL EncryptShapes(IAreaMapWindow& map);
    // Only the shapes a save sends: not deleted, and changed or never stored.
    BOOL DecryptShapes(IAreaMapWindow& map);

    void ReadXml(const std::string& text);
    std::string WriteXml();
    std::string GetDbAction() const;

    bool m_bModified = false;
    int m_nDeleted = 0;
    int m_nShapeCounter = 0;
    std::string m_strName;  // areaName, the key in the area set
    std::string m_strId;    // areaID, empty until stored
    std::string m_strDbAction;
    std::string m_strLastAddedShape;

private:
    ShapeMap m_shapes;
    CAreaShape* m_pCurrentShape = nullptr;  // not owned
    CAreaShape* m_pDraggedShape = nullptr;  // not owned

    void Forget(const CAreaShape* shape);
};
