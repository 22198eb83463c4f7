#pragma once
// The base of the shapes an area is made of. Vertices are 1/360000 degree; while the
// model is loaded they hold map-offset coordinates (the picture-map control's
// corrected positions); the service keeps true GPS coordinates.
#include "AreaMapWindow.h"
#include "MapGeometry.h"
#include "WinTypes.h"

#include <memory>
#include <string>

class CAreaShape {
public:
    explicit CAreaShape(std::string type = {}) : m_strType(std::move(type)) {}
    virtual ~CAreaShape() = default;

    // Reads only the "Type" value.
    virtual void ReadXml(const std::string& text);
    // The shape's change element, empty when it has no action; stores the action.
    virtual std::string WriteXml();
    // Converts the vertices between true GPS and map offset; the vertices change only
    // when the whole conversion succeeded.
    virtual BOOL EncryptGps(IAreaMapWindow& map);
    virtual BOOL DecryptGps(IAreaMapWindow& map);
    virtual Vertex GetFirstPoint() const { return {}; }
    virtual void HitTestRect(const ViewRect& rect, IAreaMapWindow& map);
    virtual void HitTestVertex(const ViewRect& rect, IAreaMapWindow& map);
    // how 1 moves the selected vertex, 2 the whole shape.
    virtual void DragTo(ViewPoint point, int how, IAreaMapWindow& map);
    virtual std::unique_ptr<CAreaShape> Clone() const { return std::make_unique<CAreaShape>(*this); }

    // The action the state gives now: "insert", "update", "delete" or empty.
    std::string GetDbAction() const;

    bool m_bModified = false;
    int m_nDeleted = 0;
    std::string m_strId;    // polygonID, empty until the service stored the shape
    std::string m_strName;  // polygonName, the key in the area
    int m_nSelected = 0;
    std::string m_strDbAction;  // read from the service, then the last action written
    std::string m_strType;      // "Polygon", "Rectangle", "Line", "Point"
};
