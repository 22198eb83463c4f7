#include "PolygonShape.h"

#include "ElementScanner.h"
#include "GbkText.h"
#include "Log.h"

#include <map>

namespace {

// The documents carry degrees; the stored integer goes out multiplied by the
// single-precision 1/360000, so 43200000 is written 120.000001. The service and
// earlier saves have always seen these values.
const double kDegreesPerUnit = static_cast<double>(1.0f / 360000.0f);

std::string VertexLine(int index, const std::string& x, const std::string& y) {
    std::string i = std::to_string(index);
    return "<p" + i + "_x>" + x + "</p" + i + "_x><p" + i + "_y>" + y + "</p" + i + "_y>\r\n";
}

// Only a plain number is kept to be sent back as it came.
bool IsDegreeText(const std::string& text) {
    if (text.empty() || text.size() > 32) return false;
    return text.find_first_not_of("0123456789.+-eE") == std::string::npos;
}

// A vertex value of the element; found tells whether the tag was there at all. The
// vertices stand in order, so the search starts after the previous one and only
// goes back to the start of the element when the tag is not found there.
std::string VertexValue(const std::string& element, const std::string& tag, long& from, bool& found) {
    std::string value;
    long next = GetTagValue(element, tag, value, from);
    if (next < 0 && from > 0) next = GetTagValue(element, tag, value, 0);
    found = next >= 0;
    if (found) from = next;
    return value;
}

}  // namespace

void CPolygonShape::ReadXml(const std::string& text) {
    std::string value;
    GetTagValue(text, "dbaction", value, 0);
    m_strDbAction = XmlUnescape(value);
    GetTagValue(text, "polygonID", value, 0);
    m_strId = XmlUnescape(value);
    GetTagValue(text, "polygonName", value, 0);
    m_strName = XmlUnescape(value);
    GetTagValue(text, "Type", value, 0);
    m_strType = XmlUnescape(value);
    GetTagValue(text, "count", value, 0);
    const int count = ReadInt(value);
    m_vertices.clear();
    m_readDegrees.clear();
    m_sentAs.clear();
    m_nSelectedVertex = -1;
    long from = 0;
    for (int i = 1; i <= count; ++i) {
        bool foundX = false, foundY = false;
        std::string x = VertexValue(text, StrFormat("p%d_x", i), from, foundX);
        std::string y = VertexValue(text, StrFormat("p%d_y", i), from, foundY);
        // The count is the service's word; a vertex with neither value means the list
        // has ended, and a count of millions must not make millions of (0, 0) vertices.
        if (!foundX && !foundY) {
            CLog::LogFormat(0, "CPolygonShape::ReadXml count %d but vertex %d missing", count, i);
            break;
        }
        // x goes through single precision, y does not: the values read back are the
        // ones the service has always been given.
        const float fx = static_cast<float>(ReadDouble(x) * 360000.0);
        m_vertices.push_back({TruncToInt(fx), TruncToInt(ReadDouble(y) * 360000.0)});
        if (IsDegreeText(x) && IsDegreeText(y)) m_readDegrees.push_back({m_vertices.back(), x, y});
    }
}

std::vector<int> CPolygonShape::MatchReadDegrees() const {
    std::vector<int> match(m_vertices.size(), -1);
    if (m_readDegrees.empty()) return match;
    // Two texts read into the same vertex differ by less than a unit: the first stands
    // for both.
    std::map<std::pair<int, int>, int> byVertex;
    for (std::size_t i = 0; i < m_readDegrees.size(); ++i)
        byVertex.emplace(std::make_pair(m_readDegrees[i].at.x, m_readDegrees[i].at.y), static_cast<int>(i));
    for (std::size_t i = 0; i < m_vertices.size(); ++i) {
        auto it = byVertex.find({m_vertices[i].x, m_vertices[i].y});
        if (it != byVertex.end()) match[i] = it->second;
    }
    return match;
}

std::string CPolygonShape::WriteXml() {
    m_strDbAction = GetDbAction();
    if (m_strDbAction.empty()) return {};
    std::string out = "<polygon>\r\n<dbaction>" + m_strDbAction + "</dbaction>\r\n<polygonID>" + XmlEscape(m_strId) +
                      "</polygonID>\r\n<polygonName>" + XmlEscape(m_strName) + "</polygonName>\r\n<Type>" +
                      XmlEscape(m_strType) + "</Type>\r\n<points>\r\n<count>" + std::to_string(m_vertices.size()) +
                      "</count>\r\n";
    const std::vector<int> read = m_sentAs.size() == m_vertices.size() ? m_sentAs : MatchReadDegrees();
    for (std::size_t i = 0; i < m_vertices.size(); ++i) {
        const int index = static_cast<int>(i) + 1;
        if (read[i] >= 0) {
            out += VertexLine(index, m_readDegrees[read[i]].x, m_readDegrees[read[i]].y);
        } else {
            out += VertexLine(index, FormatDegrees(m_vertices[i].x * kDegreesPerUnit),
                              FormatDegrees(m_vertices[i].y * kDegreesPerUnit));
        }
    }
    out += "</points>\r\n</polygon>\r\n";
    return out;
}

BOOL CPolygonShape::EncryptGps(IAreaMapWindow& map) { return ConvertGps(map, true); }
BOOL CPolygonShape::DecryptGps(IAreaMapWindow& map) { return ConvertGps(map, false); }

BOOL CPolygonShape::ConvertGps(IAreaMapWindow& map, bool encrypt) {
    // The converted list is built aside and takes the place of the old one only when
    // every batch succeeded: a failure leaves the shape as it was, no vertex lost.
    std::vector<Vertex> converted;
    converted.reserve(m_vertices.size());
    // The vertices that still stand where they were read.
    const std::vector<int> read = MatchReadDegrees();
    std::vector<double> input, output;
    for (std::size_t start = 0; start < m_vertices.size(); start += kBatchSize) {
        const std::size_t count = std::min<std::size_t>(kBatchSize, m_vertices.size() - start);
        input.assign(count * 2, 0.0);
        output.assign(count * 2, 0.0);
        for (std::size_t i = 0; i < count; ++i) {
            input[2 * i] = m_vertices[start + i].x / 360000.0;
            input[2 * i + 1] = m_vertices[start + i].y / 360000.0;
        }
        int failures = 0;
        for (;;) {
            BOOL ok = encrypt ? map.EncryptGPSUseCache(input.data(), output.data(), static_cast<short>(count))
                              : map.DecryptGPSUseCache(input.data(), output.data(), static_cast<short>(count));
            if (ok) break;
            if (++failures > kRetries) {
                CLog::LogString(0, "CPolygonShape::ConvertGps the map control refused the batch " +
                                       std::to_string(failures) + " times");
                return FALSE;
            }
        }
        for (std::size_t i = 0; i < count; ++i)
            converted.push_back({TruncToInt(output[2 * i] * 360000.0), TruncToInt(output[2 * i + 1] * 360000.0)});
    }
    m_vertices.swap(converted);
    if (encrypt) {
        // After the download: the read degrees now stand for the map-offset vertices.
        for (std::size_t i = 0; i < read.size(); ++i)
            if (read[i] >= 0) m_readDegrees[read[i]].at = m_vertices[i];
        m_sentAs.clear();
    } else {
        m_sentAs = read;
    }
    return TRUE;
}

Vertex CPolygonShape::GetFirstPoint() const { return m_vertices.empty() ? Vertex{} : m_vertices.front(); }

void CPolygonShape::HitTestRect(const ViewRect& rect, IAreaMapWindow& map) {
    m_nSelected = 0;
    const ViewRect r = rect.Normalized();
    for (std::size_t i = 0; i < m_vertices.size(); ++i) {
        if (r.Contains(map.ToView(m_vertices[i].x, m_vertices[i].y))) {
            m_nSelected = 1;
            m_nSelectedVertex = static_cast<int>(i);
            return;
        }
    }
}

void CPolygonShape::HitTestVertex(const ViewRect& rect, IAreaMapWindow& map) {
    m_nSelectedVertex = -1;
    const ViewRect r = rect.Normalized();
    for (std::size_t i = 0; i < m_vertices.size(); ++i) {
        if (r.Contains(map.ToView(m_vertices[i].x, m_vertices[i].y))) {
            m_nSelected = 1;
            m_nSelectedVertex = static_cast<int>(i);
            return;
        }
    }
}

void CPolygonShape::DragTo(ViewPoint point, int how, IAreaMapWindow& map) {
    m_bModified = true;
    const int s = m_nSelectedVertex;
    if (s < 0 || static_cast<std::size_t>(s) >= m_vertices.size()) return;
    const Vertex p = map.FromView(point.x, point.y);
    const int count = static_cast<int>(m_vertices.size());
    if (how == 2) {
        const int dx = p.x - m_vertices[s].x, dy = p.y - m_vertices[s].y;
        for (Vertex& v : m_vertices) {
            v.x += dx;
            v.y += dy;
        }
        return;
    }
    if (how != 1) return;
    const Vertex old = m_vertices[s];
    m_vertices[s] = p;
    if (gbk::EqualsNoCase(m_strType, "Rectangle")) {
        // The opposite corner stays; the two others follow so the shape stays an
        // axis-parallel rectangle. Only indexes 0 to 3 are corners, even after a vertex
        // was inserted; a rectangle whose vertices were deleted below four has no
        // opposite corner left to keep.
        int opposite = s + 2;
        if (opposite > 3) opposite -= 4;
        if (opposite < 0 || opposite >= count) return;
        const Vertex r = m_vertices[opposite];
        for (int k = 0; k < 4 && k < count; ++k) {
            if (k == s || k == opposite) continue;
            m_vertices[k] = (k + opposite == 3) ? Vertex{p.x, r.y} : Vertex{r.x, p.y};
        }
    } else if (gbk::EqualsNoCase(m_strType, "Line")) {
        const int dx = p.x - old.x, dy = p.y - old.y;
        for (int k = 0; k < count; ++k)
            if (k != s && m_vertices[k].x == old.x) m_vertices[k].y += dy;
        for (int k = 0; k < count; ++k)
            if (k != s && m_vertices[k].y == old.y) m_vertices[k].x += dx;
    }
}
