// Editing of the user's own signs ("Sign.sys") and roads ("Road.sys") from the host's
// clicks, and the vehicle and user-line lists drawn over the map. Every rewrite goes
// to a temporary file renamed over the old one (CMapFile), so a failed write leaves
// the file as it was; the methods then answer FALSE instead of success.
#include <cstdlib>

#include "KorbexEngine.h"
#include "Log.h"

namespace {

// Both differences below the tolerance, on 64 bits.
bool Near(int x, int y, int px, int py, int below) {
    // Widening before the subtraction keeps far-apart coordinates from overflowing an int. The
    // test is strict and covers a square, not a circle: with a tolerance of 15, an offset of 14 on
    // both axes matches and an offset of 15 on either one does not.
    return std::llabs(static_cast<long long>(x) - px) < below && std::llabs(static_cast<long long>(y) - py) < below;
}

}  // namespace

// Answering as Cancel makes CreateSignOnlyPoint and ChangeSignOnlyPoint return before they touch
// the list or the file.
bool CKorbexEngine::RunSignNameDialog(CSignNameInput&) { return false; }
bool CKorbexEngine::RunRoadDialog(CRoadInput&) { return false; }

// ---------------------------------------------------------------------------------
std::string CKorbexEngine::CutCarId(const std::string& id) {
    // "A12(3)" becomes "A12"; an id without a parenthesis comes back whole, and one that starts
    // with it becomes empty.
    std::size_t at = id.find('(');
    return at == std::string::npos ? id : id.substr(0, at);
}

// Updates the first vehicle with the same cut id in place, or puts a new one at the front. An
// update stores the id as passed and a new entry stores the cut form; both keep matching because
// every comparison cuts the stored id as well.
BOOL CKorbexEngine::PutCar(const std::string& id, const std::string& iconName, int x, int y, short sx, short sy) {
    const std::string cut = CutCarId(id);
    for (auto& car : m_lstCars) {
        if (CutCarId(car.carId) != cut) continue;
        car.x = x;
        car.y = y;
        car.sx = sx;
        car.sy = sy;
        car.iconName = iconName;
        car.carId = id;
        return TRUE;
    }
    CMapCar car;
    car.carId = cut;
    car.iconName = iconName;
    car.x = x;
    car.y = y;
    car.sx = sx;
    car.sy = sy;
    m_lstCars.push_front(std::move(car));
    return TRUE;
}

BOOL CKorbexEngine::PutBusCar(const std::string& id, const std::string& iconName, int x, int y, short sx, short sy,
                              const std::string& lineName, int direction, int stationIndex, int distToNext) {
    // PutCar runs first so that an entry with this cut id exists. The loop below scans from the
    // same end with the same test, so it reaches the very entry PutCar has just written.
    PutCar(id, iconName, x, y, sx, sy);
    const std::string cut = CutCarId(id);
    for (auto& car : m_lstCars) {
        if (CutCarId(car.carId) != cut) continue;
        car.lineName = lineName;
        // The casts set the ranges callers must keep to: 0 to 255 for the direction, 0 to 65535
        // for the station index and the distance.
        car.direction = static_cast<BYTE>(direction);
        car.stationIndex = static_cast<WORD>(stationIndex);
        car.distanceToNext = static_cast<WORD>(distToNext);
        break;
    }
    return TRUE;
}

int CKorbexEngine::RemoveCars(const std::string& id) {
    const std::string cut = CutCarId(id);
    const auto before = m_lstCars.size();
    // Goes through the whole list, unlike PutCar, which stops at the first match; the count
    // returned is the drop in list size, 0 when nothing matched.
    m_lstCars.remove_if([&](const CMapCar& car) { return CutCarId(car.carId) == cut; });
    return static_cast<int>(before - m_lstCars.size());
}

void CKorbexEngine::AddUserLine(int x1, int y1, int x2, int y2, int width, COLORREF colour) {
    CMapLine line;
    line.start.x = x1;
    line.start.y = y1;
    line.end.x = x2;
    line.end.y = y2;
    // The pixel ends are worked out with the transform in force now, so they hold for the current
    // view only; the map coordinates stored beside them do not depend on it.
    MapToScreen(x1, y1, &line.start.sx, &line.start.sy);
    MapToScreen(x2, y2, &line.end.sx, &line.end.sy);
    line.width = width;
    line.colour = colour;
    m_lstLines.push_front(line);
}

// ---------------------------------------------------------------------------------
bool CKorbexEngine::IsAcceptableName(const std::string& name) {
    // The bytes are read as unsigned because a signed char would turn those from 0x81 up into
    // negative values and refuse them. An empty name passes, which is why the callers test the
    // length themselves.
    for (unsigned char c : name) {
        bool ok = (c >= 0x30 && c <= 0x39) || c == 0x40 || (c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A) ||
                  c >= 0x81;
        if (!ok) return false;
    }
    return true;
}

BOOL CKorbexEngine::ReloadUserSigns() {
    // The pick points into the list cleared below and would dangle after the reload. It is dropped
    // even when the file cannot be opened.
    m_pPickedSign = nullptr;
    if (!m_MapFile.OpenUserRead(m_strSignPath)) return FALSE;
    // Cleared only once the file is open, so a failed open keeps the signs already loaded.
    m_listUserSigns.clear();
    m_MapFile.ReadUserSigns(m_listUserSigns);
    m_MapFile.CloseUser();
    return TRUE;
}

BOOL CKorbexEngine::ReloadUserRoads() {
    if (!m_MapFile.OpenUserRead(m_strRoadPath)) return FALSE;
    // As with the signs, the roads in memory survive when the file cannot be opened.
    m_listUserRoads.clear();
    m_MapFile.ReadUserRoads(m_listUserRoads);
    m_MapFile.CloseUser();
    return TRUE;
}

BOOL CKorbexEngine::CreateSignOnlyPoint(int dx, int dy) {
    CMapPoint point;
    ScreenToMap(static_cast<short>(dx), static_cast<short>(dy), &point.x, &point.y);
    point.sx = static_cast<short>(dx);
    point.sy = static_cast<short>(dy);
    CSignNameInput input;
    input.prompt = "请输入标志物名称:";
    input.category = m_nSignCategory;
    for (;;) {
        // Cancel leaves before the list or the file is touched.
        if (!RunSignNameDialog(input)) return FALSE;
        // Stored before the name is checked, so the chosen category is remembered even if the name
        // is refused and the user then cancels.
        m_nSignCategory = input.category;
        // The length is in bytes: two bytes are two Latin letters or one double-byte character.
        if (input.name.size() >= 2 && IsAcceptableName(input.name)) break;
        ShowMessage("输入名称不合法!!!!");
    }
    m_pPickedSign = nullptr;
    if (!m_MapFile.CreateUser(m_strSignPath)) return FALSE;
    // Added only after the file could be created, so that failure needs no undo. The undo below
    // takes off the front entry and so relies on new signs going there.
    AddUserSign(input.category, input.name, point, m_listUserSigns);
    bool written = m_MapFile.WriteUserSigns(m_listUserSigns) != FALSE;
    // CloseUser stands first so that it runs even after a failed write; with the operands swapped,
    // the short circuit would leave the file open.
    written = m_MapFile.CloseUser() != FALSE && written;
    if (!written) {
        // The file kept its old content; so does the list.
        m_listUserSigns.pop_front();
        return FALSE;
    }
    ReloadUserSigns();
    m_bRebuild = 1;
    SendRedraw();
    return TRUE;
}

BOOL CKorbexEngine::ChangeSignOnlyPoint(int dx, int dy) {
    int x = 0, y = 0;
    ScreenToMap(static_cast<short>(dx), static_cast<short>(dy), &x, &y);
    CMapSign* sign = nullptr;
    // The first sign in list order within 55 map units wins, even if a later one lies closer.
    for (auto& s : m_listUserSigns)
        if (Near(x, y, s.x, s.y, 55)) {
            sign = &s;
            break;
        }
    if (!sign) return FALSE;
    CSignNameInput input;
    input.prompt = "请输入标志物名称:";
    input.name = sign->name;
    // The stored category is one above the dialog's index: a stored 3 is shown as index 2 and
    // saved as 3 again. A stored 0 gives -1, no selection.
    input.category = static_cast<int>(sign->category) - 1;
    for (;;) {
        if (!RunSignNameDialog(input)) return FALSE;
        if (input.name.size() >= 2 && input.name.size() <= 30 && IsAcceptableName(input.name)) break;
        ShowMessage("输入更改名称不合法!!!!");
    }
    m_pPickedSign = nullptr;
    sign->category = static_cast<BYTE>(input.category + 1);
    sign->name = input.name;
    if (!m_MapFile.CreateUser(m_strSignPath)) return FALSE;
    bool written = m_MapFile.WriteUserSigns(m_listUserSigns) != FALSE;
    if (!(m_MapFile.CloseUser() != FALSE && written)) return FALSE;
    m_bRebuild = 1;
    SendRedraw();
    return TRUE;
}

BOOL CKorbexEngine::DelSignOnlyPoint(int dx, int dy) {
    int x = 0, y = 0;
    ScreenToMap(static_cast<short>(dx), static_cast<short>(dy), &x, &y);
    // Dropped before the deletion, which may free the very list entry it points to.
    m_pPickedSign = nullptr;
    if (!DeleteUserSignNear(x, y, m_listUserSigns)) return FALSE;
    if (!m_MapFile.CreateUser(m_strSignPath)) return FALSE;
    bool written = m_MapFile.WriteUserSigns(m_listUserSigns) != FALSE;
    if (!(m_MapFile.CloseUser() != FALSE && written)) return FALSE;
    m_bRebuild = 1;
    SendRedraw();
    return TRUE;
}

// Steps of one move: 0 picks a sign, 1 moves it in memory as often as needed, 2 abandons the move,
// 3 saves it. Step 0 must come first for step 1 to have an effect, and it returns at once without
// a redraw. An unknown step only redraws.
BOOL CKorbexEngine::MoveSignOnlyPoint(int mx, int my, int dictate) {
    int x = 0, y = 0;
    ScreenToMap(static_cast<short>(mx), static_cast<short>(my), &x, &y);
    switch (dictate) {
        case 0:
            m_pPickedSign = nullptr;
            for (auto& s : m_listUserSigns)
                if (Near(x, y, s.x, s.y, 15)) {
                    m_pPickedSign = &s;
                    return TRUE;
                }
            return FALSE;
        case 1:
            // Without a picked sign there is nothing to move.
            if (m_pPickedSign) {
                m_pPickedSign->x = x;
                m_pPickedSign->y = y;
                m_pPickedSign->sx = static_cast<short>(mx);
                m_pPickedSign->sy = static_cast<short>(my);
            }
            break;
        case 2:
            // The file still holds the position from before the move, so reading it back undoes
            // step 1 and drops the pick.
            ReloadUserSigns();
            break;
        case 3: {
            if (!m_MapFile.CreateUser(m_strSignPath)) return FALSE;
            bool written = m_MapFile.WriteUserSigns(m_listUserSigns) != FALSE;
            if (!(m_MapFile.CloseUser() != FALSE && written)) return FALSE;
            ReloadUserSigns();
            break;
        }
        default: break;
    }
    m_bRebuild = 1;
    SendRedraw();
    return TRUE;
}

// ---------------------------------------------------------------------------------
long CKorbexEngine::FreeRoadNumber() const {
    for (long n = 1000;; ++n) {
        bool used = false;
        for (const auto& r : m_listUserRoads)
            if (r.number == n) {
                used = true;
                break;
            }
        // The second test ends the search: 1201 comes back whether or not a road carries it, and
        // CreateOnlyRoad takes a number above 1200 as none left. With 1000 and 1001 in use the
        // result is 1002.
        if (!used || n > 1200) return n;
    }
}

// Step 0 asks for the attributes and starts a road, 1 and 2 edit its points, 3 saves it and 4
// drops it. Steps 1 to 4 on an idle builder change nothing but still redraw and answer TRUE.
BOOL CKorbexEngine::CreateOnlyRoad(int dx, int dy, int dictate) {
    if (dictate < 0 || dictate > 4) return FALSE;
    CMapPoint point;
    ScreenToMap(static_cast<short>(dx), static_cast<short>(dy), &point.x, &point.y);
    point.sx = static_cast<short>(dx);
    point.sy = static_cast<short>(dy);
    switch (dictate) {
        case 0: {
            // A second start keeps the road being built, with its points and attributes.
            if (m_road.active) break;
            long number = FreeRoadNumber();
            if (number > 1200) return FALSE;
            CRoadInput input;
            input.number = number;
            input.speedLimit = 150;
            input.nameLevel = 0;
            input.roadLevel = 2;
            input.direction = 0;
            input.laneType = 1;
            input.roadType = 0;
            input.roadHeight = 0;
            for (;;) {
                if (!RunRoadDialog(input)) {
                    m_road.Reset();
                    return FALSE;
                }
                if (input.name.size() >= 4 && IsAcceptableName(input.name)) break;
                ShowMessage("输入道路名称不合法!!!!");
            }
            // Clears what an earlier road may have left, above all its points, before the new
            // attributes go in.
            m_road.Reset();
            m_road.letter = input.letter.empty() ? 'r' : static_cast<BYTE>(input.letter[0]);
            m_road.number = input.number;
            m_road.name = input.name;
            m_road.direction = input.direction;
            m_road.height = input.roadHeight;
            m_road.roadType = input.roadType;
            // The list index counts from 0 and the class from 1, so the preset level 2 is saved as
            // class 3.
            m_road.roadClass = input.roadLevel + 1;
            m_road.speedLimit = input.speedLimit;
            m_road.laneType = input.laneType;
            m_road.nameLevel = input.nameLevel;
            m_road.active = true;
            return TRUE;
        }
        case 1:
            if (m_road.active) EditPointStack(point, m_road.points, FALSE);
            break;
        case 2:
            if (m_road.active) EditPointStack(point, m_road.points, TRUE);
            break;
        case 3: {
            if (!m_road.active) break;
            // Opening for update comes first because the road is appended to those already stored.
            // Every failure in this step returns with the builder still active, so the save can be
            // tried again without setting the points anew.
            if (!m_MapFile.OpenUserUpdate(m_strRoadPath) && !m_MapFile.CreateUser(m_strRoadPath)) return FALSE;
            // Stored in the order the user set the points.
            std::vector<CMapPoint> points(m_road.points.rbegin(), m_road.points.rend());
            bool written = m_MapFile.AppendUserRoad(m_road.name, m_road.letter, static_cast<WORD>(m_road.number),
                                                    static_cast<BYTE>(m_road.roadType),
                                                    m_road.direction == 1 ? 'S' : 'D',
                                                    static_cast<BYTE>(m_road.roadClass),
                                                    static_cast<BYTE>(m_road.nameLevel),
                                                    static_cast<BYTE>(m_road.laneType),
                                                    static_cast<BYTE>(m_road.height),
                                                    static_cast<BYTE>(m_road.speedLimit), points) != FALSE;
            // A road of no points writes nothing and is dropped, as the file would.
            if (points.empty()) written = true;
            if (!(m_MapFile.CloseUser() != FALSE && written)) return FALSE;
            // The new road is not added to the list directly; it gets there by reading the file
            // back.
            ReloadUserRoads();
            m_road.Reset();
            break;
        }
        case 4:
            if (m_road.active) m_road.Reset();
            break;
    }
    m_bRebuild = 1;
    SendRedraw();
    return TRUE;
}

BOOL CKorbexEngine::DelOnlyRoad(int dx, int dy) {
    int x = 0, y = 0;
    ScreenToMap(static_cast<short>(dx), static_cast<short>(dy), &x, &y);
    // Taken before the call, because its FALSE alone does not tell a marked road from an empty
    // list. With an empty list the method goes on, writes that list out and answers TRUE.
    const bool none = m_listUserRoads.empty();
    BOOL keep = MarkUserRoadNear(x, y, m_listUserRoads, [this](const std::string& q) { return AskYesNo(q); });
    // FALSE means a road was marked, or there are no user roads at all.
    if (keep && !none) return FALSE;
    if (!m_MapFile.CreateUser(m_strRoadPath)) return FALSE;
    bool written = m_MapFile.WriteUserRoads(m_listUserRoads) != FALSE;
    if (!(m_MapFile.CloseUser() != FALSE && written)) return FALSE;
    ReloadUserRoads();
    m_bRebuild = 1;
    SendRedraw();
    return TRUE;
}
