#pragma once
// All areas of the company, the current area, and the vertex under the mouse that
// the vertex commands act on.
#include "Area.h"
#include "ProgressSink.h"

#include <map>
#include <memory>
#include <string>

class CAreaSet {
public:
    using AreaMap = std::map<std::string, std::unique_ptr<CArea>>;

    CAreaSet() = default;
    // A deep copy of the areas, counters and flags; no current area, no hover.
    std::unique_ptr<CAreaSet> Clone() const;

    // Files the area under its name (replacing one of the same name) and makes it current.
    void AddArea(std::unique_ptr<CArea> area);
    // "区域%d" with the area counter, counting on until the name is free.
    std::string MakeAreaName();
    CArea* NewArea();
    CArea* GetCurrentArea();
    CArea* FindArea(const std::string& name) const;  // case-insensitive, first match
    const AreaMap& GetAreas() const { return m_areas; }

    // FALSE when no area has the old name, or another area already has the new one.
    BOOL RenameArea(const std::string& oldName, const std::string& newName);
    void DeleteArea(const std::string& name);
    void RestoreArea(const std::string& name);
    void DeleteShape(const std::string& areaName, const std::string& shapeName);
    void RestoreShape(const std::string& areaName, const std::string& shapeName);
    BOOL RenameShape(const std::string& areaName, const std::string& oldName, const std::string& newName);
    Vertex SelectArea(const std::string& name);
    Vertex SelectShape(const std::string& areaName, const std::string& shapeName);
    // The first vertex of the first area that is not deleted and has one; (0, 0)
    // when none has.
    Vertex FirstPoint() const;

    void RemoveAll();
    void AddFromXml(const std::string& text);
    std::string WriteXml();

    // Vertex editing on the current shape of the current area.
    void UpdateVertexHover(IAreaMapWindow& map, ViewPoint point);
    void InsertVertexAfter(IAreaMapWindow& map);
    void InsertVertexBefore(IAreaMapWindow& map);
    void DeleteVertex(IAreaMapWindow& map);
    void EditVertex(IAreaMapWindow& map);

    BOOL EncryptAll(IAreaMapWindow& map, IProgressSink* progress);
    BOOL DecryptAll(IAreaMapWindow& map, IProgressSink* progress);

    bool IsModified() const { return m_bModified; }
    void SetModified(bool modified) { m_bModified = modified; }
    bool IsHovering() const { return m_nHover != 0; }
    // The hovered vertex was moved: the mark goes with it, the one at its old place
    // is no more drawn.
    void EndVertexHover() { m_nHover = 0; }
    Vertex GetHoveredVertex() const { return m_hoverVertex; }
    // Where the hover mark stands: the hovered vertex while it is a vertex of the
    // current shape and that shape is not deleted. A typed vertex leaves its old
    // place and a deleted shape keeps its vertices: no mark is drawn for either.
    bool HoverMark(Vertex& at);

    int m_nAreaCounter = 0;

private:
    bool m_bModified = false;
    AreaMap m_areas;
    CArea* m_pCurrentArea = nullptr;  // not owned
    Vertex m_hoverVertex;
    int m_nHover = 0;

    class CPolygonShape* HoveredShape(std::size_t& index);
    void InsertVertex(IAreaMapWindow& map, bool after);
    BOOL ConvertAll(IAreaMapWindow& map, IProgressSink* progress, bool encrypt);
};
