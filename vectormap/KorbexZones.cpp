// Alert zones: the inside test, the zone list members and the zone builder.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "KorbexEngine.h"
#include "Log.h"

// Even-odd test on the horizontal line through the point: the x of each edge crossed is collected
// and sorted, and the point is inside if it lies between the two of a pair. No edge is formed from
// the last point to the first, so a closed outline must repeat its first point at the end.
bool CKorbexEngine::PtInAlertZone(int px, int py, const CAlertZone& zone) {
    // Map units are never negative: coordinates compare as unsigned 32-bit values.
    auto u = [](int v) { return static_cast<long long>(static_cast<std::uint32_t>(v)); };
    long long x = u(px), y = u(py);
    std::vector<long long> crossings;
    const auto& pts = zone.points;
    for (std::size_t i = 1; i < pts.size(); ++i) {
        long long ax = u(pts[i - 1].x), ay = u(pts[i - 1].y), bx = u(pts[i].x), by = u(pts[i].y);
        if (ay == by) continue;
        // The lower end is left out and the upper one included, so a vertex between two rising
        // edges counts once. For a square from 10 to 30, y = 10 gives no crossings and is outside,
        // while y = 30 is inside.
        if (!(std::min(ay, by) < y && y <= std::max(ay, by))) continue;
        // Computed in 64 bits, as the product of two map distances can exceed 32.
        crossings.push_back(ax + (y - ay) * (bx - ax) / (by - ay));
    }
    std::sort(crossings.begin(), crossings.end());
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
        if (crossings[i] <= x && x <= crossings[i + 1]) return true;
    return false;
}

short CKorbexEngine::GetAdmonishCount() const {
    // Capped at 32767, the largest number a short can pass to GetAdmonishNC.
    return static_cast<short>(std::min<std::size_t>(m_listAlertZones.size(), 0x7FFF));
}

// num counts from 1. For a number outside the list both strings stay untouched, and the first
// parameter is ignored.
void CKorbexEngine::GetAdmonishNC(short, short num, std::string* name, std::string* code) const {
    int i = 1;
    for (const auto& z : m_listAlertZones) {
        if (i++ == num) {
            if (name) *name = z.name;
            if (code) *code = z.code;
            return;
        }
    }
}

BOOL CKorbexEngine::IsAdmonishInterMap(int x, int y, const std::string& code) const {
    // Zones may share a code, so a miss in one does not end the search.
    for (const auto& z : m_listAlertZones)
        if (z.code == code && PtInAlertZone(x, y, z)) return TRUE;
    return FALSE;
}

BOOL CKorbexEngine::IsAdmonishInter(double longitude, double latitude, const std::string& code) const {
    return IsAdmonishInterMap(DdmmToMapUnits(longitude), DdmmToMapUnits(latitude), code);
}

// One entry for all zone editing: 0 starts a zone, 1 adds a point, 2 takes back the newest, 3
// drops all points, 4 gives up, 5 saves, and 10 deletes the zone under the point. Commands 1 to 5
// change nothing unless a zone is being built, yet still redraw and return TRUE.
BOOL CKorbexEngine::NewAddAdmonishOne(int dx, int dy, int dictate) {
    CMapPoint point;
    ScreenToMap(static_cast<short>(dx), static_cast<short>(dy), &point.x, &point.y);
    point.sx = static_cast<short>(dx);
    point.sy = static_cast<short>(dy);
    auto clearBuilder = [&] {
        m_zoneInput = CAlertZoneInput{};
        m_lstZoneVertices.clear();
    };
    switch (dictate) {
        case 0: {
            if (m_bZoneBuilding && !AskYesNo("您正在建立警界区,是否重新建立吗?")) return FALSE;
            m_bZoneBuilding = true;
            clearBuilder();
            for (;;) {
                CAlertZoneInput input = m_zoneInput;
                if (!RunZoneDialog(input)) {
                    clearBuilder();
                    m_bZoneBuilding = false;
                    return FALSE;
                }
                // Stored before it is checked, so a rejected entry is offered again with what the
                // user typed.
                m_zoneInput = input;
                bool nameOk = !input.name.empty();
                bool codeOk = input.code.size() == 8;
                if (!nameOk) ShowMessage("输入警界名称不合法!!!!!");
                if (!codeOk) ShowMessage("输入警界代号不合法!!!!!");
                if (nameOk && codeOk) break;
            }
            break;
        }
        case 1:
            // The newest point is at the front, which is why taking back uses pop_front and saving
            // reads the list in reverse.
            if (m_bZoneBuilding) m_lstZoneVertices.push_front(point);
            break;
        case 2:
            if (m_bZoneBuilding && !m_lstZoneVertices.empty()) m_lstZoneVertices.pop_front();
            break;
        case 3:
            if (m_bZoneBuilding) m_lstZoneVertices.clear();
            break;
        case 4:
            if (m_bZoneBuilding) {
                m_bZoneBuilding = false;
                clearBuilder();
            }
            break;
        case 5:
            if (m_bZoneBuilding) {
                m_bZoneBuilding = false;
                if (!m_MapFile.OpenUserUpdate(m_strCpoPath)) return FALSE;
                // The points are stored in the order the user set them.
                std::vector<CMapPoint> points(m_lstZoneVertices.rbegin(), m_lstZoneVertices.rend());
                BOOL written = m_MapFile.AppendAlertZone(m_zoneInput.name, m_zoneInput.code, m_zoneInput.colour, points);
                // The file is closed before either result is looked at, so a failed write does not
                // leave it open.
                BOOL closed = m_MapFile.CloseUser();
                if (!points.empty() && (!written || !closed)) {
                    CLog::LogString(0, "CKorbexEngine::NewAddAdmonishOne saving the zone failed");
                    return FALSE;
                }
                clearBuilder();
                ReloadAlertZones();
            }
            break;
        case 10: {
            for (auto& z : m_listAlertZones) {
                if (!PtInAlertZone(point.x, point.y, z)) continue;
                // Only the first zone holding the point is marked; then the whole list is written
                // out anew.
                z.deleted = 1;
                if (!m_MapFile.CreateUser(m_strCpoPath)) return FALSE;
                BOOL written = m_MapFile.WriteAlertZones(m_listAlertZones);
                if (!m_MapFile.CloseUser() || !written) return FALSE;
                // Reloading may replace the list this loop is walking, so the code must return
                // from here and not go on to the next zone.
                ReloadAlertZones();
                m_bRebuild = 1;
                SendRedraw();
                return TRUE;
            }
            return FALSE;
        }
        default:
            return FALSE;
    }
    m_bRebuild = 1;
    SendRedraw();
    return TRUE;
}
