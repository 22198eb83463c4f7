#pragma once
// Polygons, rectangles and lines: an ordered vertex list. A polygon and a rectangle
// close with an edge from the last vertex to the first; a line does not.
#include "AreaShape.h"

#include <vector>

class CPolygonShape : public CAreaShape {
public:
    explicit CPolygonShape(std::string type = "Polygon") : CAreaShape(std::move(type)) {}

    void ReadXml(const std::string& text) override;
    std::string WriteXml() override;
    BOOL EncryptGps(IAreaMapWindow& map) override;
    BOOL DecryptGps(IAreaMapWindow& map) override;
    Vertex GetFirstPoint() const override;
    void HitTestRect(const ViewRect& rect, IAreaMapWindow& map) override;
    void HitTestVertex(const ViewRect& rect, IAreaMapWindow& map) override;
    void DragTo(ViewPoint point, int how, IAreaMapWindow& map) override;
    std::unique_ptr<CAreaShape> Clone() const override { return std::make_unique<CPolygonShape>(*this); }

    void AddPoint(int x, int y) { m_vertices.push_back({x, y}); }
    Vertex GetLastPoint() const { return m_vertices.empty() ? Vertex{} : m_vertices.back(); }

    // The control converts at most this many vertices a call, and a batch is tried
    // again after a false result up to this many times.
    static constexpr int kBatchSize = 1000;
    static constexpr int kRetries = 20;

    int m_nSelectedVertex = -1;
    std::vector<Vertex> m_vertices;

    // The degrees of each vertex in the service's own words, with the vertex they
    // stand for (in map-offset coordinates once the download converted them): a
    // vertex the user did not move is written back exactly as it was read, not
    // through the integer and the conversions.
    struct ReadDegrees {
        Vertex at;
        std::string x, y;
    };
    std::vector<ReadDegrees> m_readDegrees;

protected:
    BOOL ConvertGps(IAreaMapWindow& map, bool encrypt);
    // For each vertex, the index of the read degrees it still stands on, or -1.
    std::vector<int> MatchReadDegrees() const;

private:
    // What the conversion before a save found for each vertex, kept for the writing.
    std::vector<int> m_sentAs;
};
