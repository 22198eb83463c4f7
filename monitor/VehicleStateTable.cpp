/*
 * Maps vehicle state texts to names, colours and icons. A text is first shortened to a known state
 * name, which gives a colour for drawing or a colour index; that index, the vehicle type and the
 * heading pick a car icon file. Car and direction icons are read on first use and cached under one
 * mutex, so their Load methods only set the folder and drop the old icons, whereas taxi icons are
 * read at once. The table owns the icon handles and destroys them when they are replaced or when
 * it goes.
 */
#include "VehicleStateTable.h"

#include "GdiObjects.h"
#include "GbkText.h"
#include "OrvekApp.h"
#include "Paths.h"

#include <filesystem>

#include <cstdlib>

namespace {

// The colour index picks a folder in FillFolderMaps and is not the row's position: "行驶" is row 1
// but has index 4, the second "green\\".
struct StateRow {
    const char* name;
    COLORREF color;
    int colorIndex;
};

// In name-index order: the order of every per-state counter of the program.
constexpr StateRow kStates[CVehicleStateTable::kStateCount] = {
    {"正常", 0x006DF55B, 0}, {"行驶", 0x006DF55B, 4}, {"断电", 0x003120E6, 5}, {"熄火", 0x00CB9409, 1},
    {"离线", 0x000480FC, 2}, {"未上线", 0x00808080, 3}, {"未安装", 0x00808080, 6}, {"未定位", 0x0056FCD3, 7},
};

// For a text that holds none of the state names; the same colour as "正常".
constexpr COLORREF kNoStateColor = 0x006DF55B;

// The order of these two lists fixes the slots computed by TaxiSlot, and the texts are also the
// folder names that LoadTaxiIcons reads from.
const char* const kDispatchStates[] = {"待上车", "空闲中", "调度中", "维修保养", "作业中"};
const char* const kMotionStates[] = {"行驶", "熄火", "离线"};

// Looks for a backslash anywhere, so a caller's path that contains one must already end with one;
// only a bare folder name gets it added.
bool HasBackslash(const std::string& text) { return text.find('\\') != std::string::npos; }

// A missing icon file is no error: it simply has no icon (and is not logged).
HICON LoadIfPresent(const std::string& file) {
    // The error_code form reports a failing file system check as "not there" instead of throwing.
    std::error_code ec;
    if (!std::filesystem::exists(paths::ToFsPath(file), ec)) return nullptr;
    return LoadIconFromFile(file.c_str(), 32, 32);
}

}  // namespace

CVehicleStateTable::CVehicleStateTable() {
    for (int i = 0; i < kStateCount; ++i) {
        m_mapStateColorIndex[kStates[i].name] = kStates[i].colorIndex;
        m_mapStateColor[kStates[i].name] = kStates[i].color;
        m_strNames[i] = kStates[i].name;
    }
}

CVehicleStateTable::~CVehicleStateTable() {
    for (auto& [key, icon] : m_mapCarIcons) Keep(icon, nullptr);
    for (auto& [slot, rec] : m_mapTaxiIcons) Keep(rec.icon, nullptr);
    for (auto& [index, icon] : m_mapDirIcons) Keep(icon, nullptr);
}

void CVehicleStateTable::Keep(HICON& slot, HICON icon) {
    // Storing the same handle again must not destroy it. With nullptr as the new icon this simply
    // frees the slot.
    if (slot && slot != icon) DestroyIcon(slot);
    slot = icon;
}

std::string CVehicleStateTable::GetStateName(int index) const {
    return index >= 0 && index < kStateCount ? m_strNames[index] : std::string();
}

std::string CVehicleStateTable::NormalizeState(const std::string& state) {
    // Four bytes are two characters in a double-byte encoding such as GBK. A text starting with
    // "熄火" becomes just "熄火" whatever follows; one with none of the four beginnings is returned
    // whole.
    const std::string head = state.substr(0, 4);
    if (head.find("熄火") != std::string::npos) return "熄火";
    if (head.find("行驶") != std::string::npos) return "行驶";
    if (head.find("离线") != std::string::npos) return "离线";
    if (head.find("未定") != std::string::npos) return "未定位";
    return state;
}

COLORREF CVehicleStateTable::GetStateColor(const std::string& state) const {
    const std::string text = NormalizeState(state);
    for (int i = 0; i < kStateCount; ++i) {
        // The first name in index order that occurs anywhere in the text wins. The constructor has
        // entered each name in the map, so at() finds it.
        if (text.find(m_strNames[i]) != std::string::npos) return m_mapStateColor.at(m_strNames[i]);
    }
    return kNoStateColor;
}

int CVehicleStateTable::GetColorIndex(const std::string& state) const {
    const std::string text = NormalizeState(state);
    // The map's own (byte) order decides here, not the name order: the two can
    // differ for a text that holds two names.
    for (const auto& [name, index] : m_mapStateColorIndex) {
        if (text.find(name) != std::string::npos) return index;
    }
    return -1;
}

void CVehicleStateTable::FillFolderMaps() {
    static const char* const kTypes[] = {"DefCar\\", "MidCar\\", "BigCar\\", "BusCar\\"};
    static const char* const kColors[] = {"green\\", "blue\\", "orange\\", "gray\\",
                                          "green\\", "red\\",  "gray\\",   "yellow\\"};
    for (int i = 0; i < 4; ++i) m_mapTypeFolder[i] = kTypes[i];
    for (int i = 0; i < 8; ++i) m_mapColorFolder[i] = kColors[i];
    // The 24 directions are 15 degrees apart: direction 6 is "090.ico", and the last, 23, is
    // "345.ico".
    for (int d = 0; d < 24; ++d) m_mapDirFile[d] = StrFormat("%03d.ico", d * 15);
}

// Type 0, colour index 5 and direction 6 give root + "DefCar\\red\\090.ico". A number outside the
// maps gives an empty path, which CarIcon turns into no icon.
std::string CVehicleStateTable::CarIconPath(const std::string& root, int type, int colorIndex, int direction) const {
    auto t = m_mapTypeFolder.find(type);
    auto c = m_mapColorFolder.find(colorIndex);
    auto d = m_mapDirFile.find(direction);
    if (t == m_mapTypeFolder.end() || c == m_mapColorFolder.end() || d == m_mapDirFile.end()) return {};
    return root + t->second + c->second + d->second;
}

// Reads no icon file, so TRUE says nothing about the folder. Handles given out earlier are
// destroyed here and must not be used afterwards.
BOOL CVehicleStateTable::LoadCarIcons(const std::string& root) {
    FillFolderMaps();
    std::string base = root;
    if (!HasBackslash(base)) base += '\\';
    std::lock_guard<std::mutex> lock(m_carIconLock);
    for (auto& [key, icon] : m_mapCarIcons) Keep(icon, nullptr);
    m_mapCarIcons.clear();
    m_strCarIconRoot = base;
    return TRUE;
}

HICON CVehicleStateTable::CarIcon(const CarIconKey& key) const {
    std::lock_guard<std::mutex> lock(m_carIconLock);
    if (m_strCarIconRoot.empty()) return nullptr;
    auto found = m_mapCarIcons.find(key);
    if (found != m_mapCarIcons.end()) return found->second;
    const std::string file = CarIconPath(m_strCarIconRoot, std::get<0>(key), std::get<1>(key), std::get<2>(key));
    HICON icon = file.empty() ? nullptr : LoadIfPresent(file);
    // A null icon is cached as well, so a missing file is looked for only once until the next
    // LoadCarIcons.
    m_mapCarIcons.emplace(key, icon);
    return icon;
}

const std::map<CVehicleStateTable::CarIconKey, HICON>& CVehicleStateTable::CarIcons() const {
    if (!m_strCarIconRoot.empty()) {
        // Forces the loading of 4 * 8 * 24 = 768 combinations. The mutex is not taken here because
        // CarIcon locks it, and a std::mutex cannot be locked twice by one thread.
        for (int type = 0; type < 4; ++type)
            for (int color = 0; color < 8; ++color)
                for (int dir = 0; dir < 24; ++dir) CarIcon({type, color, dir});
    }
    return m_mapCarIcons;
}

int CVehicleStateTable::TaxiSlot(const std::string& motionState, const std::string& dispatchState) {
    for (int m = 0; m < 3; ++m) {
        if (motionState != kMotionStates[m]) continue;
        for (int d = 0; d < 5; ++d) {
            // Leaves 24 slots for the headings of a pair: "熄火" with "调度中" gives (1 * 5 + 2) * 24 =
            // 168, so its icons take 168 to 191.
            if (dispatchState == kDispatchStates[d]) return (m * 5 + d) * 24;
        }
    }
    return -1;
}

BOOL CVehicleStateTable::LoadTaxiIcons(const std::string& root) {
    if (m_mapDirFile.empty()) FillFolderMaps();
    for (const char* motion : kMotionStates) {
        for (const char* dispatch : kDispatchStates) {
            const int first = TaxiSlot(motion, dispatch);
            const std::string folder = root + motion + "\\" + dispatch + "\\";
            for (int d = 0; d < 24; ++d) {
                const std::string& name = m_mapDirFile[d];
                HICON icon = LoadIfPresent(folder + name);
                // A missing file makes no entry, and on a repeated load the icon already in that
                // slot stays.
                if (!icon) continue;
                TaxiIcon& rec = m_mapTaxiIcons[first + d];
                // The heading comes from the file name: "090.ico" gives 90, the form RoundHeading
                // produces for the search.
                rec.heading = std::atoi(name.substr(0, 3).c_str());
                rec.dispatchState = dispatch;
                rec.motionState = motion;
                Keep(rec.icon, icon);
            }
        }
    }
    return TRUE;
}

void CVehicleStateTable::LoadDirectionIcons(const std::string& folder) {
    std::string base = folder;
    if (!HasBackslash(base)) base += '\\';
    std::lock_guard<std::mutex> lock(m_carIconLock);
    for (auto& [index, icon] : m_mapDirIcons) Keep(icon, nullptr);
    m_mapDirIcons.clear();
    // Clearing the marks lets files missing in the old folder be tried in the new one.
    m_dirIconTried.fill(false);
    m_strDirIconFolder = base;
}

HICON CVehicleStateTable::DirectionIcon(int index) const {
    if (index < 0 || index >= static_cast<int>(m_dirIconTried.size())) return nullptr;
    std::lock_guard<std::mutex> lock(m_carIconLock);
    if (m_strDirIconFolder.empty()) return nullptr;
    if (!m_dirIconTried[index]) {
        // Marked before loading, so a missing file is not looked for again; only icons that were
        // found enter the map.
        m_dirIconTried[index] = true;
        if (HICON icon = LoadIfPresent(StrFormat("%s%03d.ico", m_strDirIconFolder.c_str(), index * 15)))
            m_mapDirIcons[index] = icon;
    }
    auto found = m_mapDirIcons.find(index);
    return found == m_mapDirIcons.end() ? nullptr : found->second;
}

const std::map<int, HICON>& CVehicleStateTable::DirectionIcons() const {
    for (int index = 0; index < static_cast<int>(m_dirIconTried.size()); ++index) DirectionIcon(index);
    return m_mapDirIcons;
}

HICON CVehicleStateTable::GetCarIcon(const std::string& state, int type, int heading) const {
    const int color = GetColorIndex(state);
    if (color < 0) return nullptr;
    // An unknown type takes the configured default. Should that be out of range as well,
    // CarIconPath finds no folder and there is no icon.
    if (type < 0 || type > 3) {
        COrvekApp* app = COrvekApp::GetApp();
        type = app ? app->m_nDefIcon : 0;
    }
    const int direction = DirectionIndex(heading);
    if (direction < 0 || direction >= 24) return nullptr;
    return CarIcon({type, color, direction});
}

int CVehicleStateTable::RoundHeading(int heading) {
    // Rounds down to a step of 15: 100 gives 90 and 359 gives 345, while 360 becomes 0. Values
    // outside 0 to 360 come back unchanged and so match no taxi icon.
    if (heading > 0 && heading < 360) return heading - heading % 15;
    if (heading == 360) return 0;
    return heading;
}

HICON CVehicleStateTable::GetTaxiIcon(const std::string& motionState, const std::string& dispatchState,
                                      int heading) const {
    const int rounded = RoundHeading(heading);
    std::string motion = motionState;
    std::string dispatch = dispatchState;
    // Without a dispatch state the vehicle is shown as idle and offline, whatever its motion state
    // says.
    if (dispatch.empty()) {
        dispatch = "空闲中";
        motion = "离线";
    }
    // Cut to two double-byte characters to match the names in kMotionStates. "正常" has no folder
    // there and uses the icons of "行驶".
    motion = motion.substr(0, 4);
    if (motion == "正常") motion = "行驶";
    for (const auto& [slot, rec] : m_mapTaxiIcons) {
        if (rec.motionState == motion && rec.dispatchState == dispatch && rec.heading == rounded) return rec.icon;
    }
    return nullptr;
}

HICON CVehicleStateTable::GetDirectionIcon(int heading) const { return DirectionIcon(DirectionIndex(heading)); }

int CVehicleStateTable::IsLargeIcon(BYTE iconType) {
    COrvekApp* app = COrvekApp::GetApp();
    const int mode = app ? app->m_nIconSizeMode : 0;
    // Modes 1 and 2 force large or small. Otherwise the type decides: 0 is small, 1 to 4 are
    // large, and a higher one is large only if the default icon is not 0.
    if (mode == 1) return 1;
    if (mode == 2) return 0;
    if (iconType <= 4) return iconType != 0 ? 1 : 0;
    return app && app->m_nDefIcon != 0 ? 1 : 0;
}
