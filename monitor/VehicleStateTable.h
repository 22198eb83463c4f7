#pragma once
// The one place that turns a vehicle's state text into a display colour, a colour
// index and a vehicle icon. Built whole in its constructor; the icon maps are filled
// once by the load operations and read only afterwards, except the vehicle icons
// and the direction icons: their files (768 vehicle icons of four kinds, eight
// colours and 24 headings; 24 direction icons) are read one by one as each is first
// asked for, not all at the start. The table owns its icons: a reload
// replaces (and destroys) the icons it had, and the destructor destroys the rest,
// so a handle it hands out is valid while the table lives.
#include "GdiTypes.h"
#include "WinTypes.h"

#include <array>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

class CVehicleStateTable {
public:
    struct TaxiIcon {
        int heading = 0;
        std::string dispatchState;
        std::string motionState;
        HICON icon = nullptr;
    };
    using CarIconKey = std::tuple<int, int, int>;  // vehicle type, colour index, direction index

    CVehicleStateTable();
    virtual ~CVehicleStateTable();
    CVehicleStateTable(const CVehicleStateTable&) = delete;
    CVehicleStateTable& operator=(const CVehicleStateTable&) = delete;

    static constexpr int kStateCount = 8;

    std::string GetStateName(int index) const;
    COLORREF GetStateColor(const std::string& state) const;
    // The colour index of the icon folders; -1 when the text holds no state name.
    int GetColorIndex(const std::string& state) const;
    // Takes the folder of the vehicle icons; each is read when first asked for.
    BOOL LoadCarIcons(const std::string& root);
    BOOL LoadTaxiIcons(const std::string& root);
    // Takes the folder of the direction icons; each is read when first asked for.
    void LoadDirectionIcons(const std::string& folder);
    HICON GetCarIcon(const std::string& state, int type, int heading) const;
    HICON GetTaxiIcon(const std::string& motionState, const std::string& dispatchState, int heading) const;
    HICON GetDirectionIcon(int heading) const;
    static int RoundHeading(int heading);
    static int IsLargeIcon(BYTE iconType);
    // ((heading + 7) mod 360) / 15, the remainder keeping the sign of the heading.
    static int DirectionIndex(int heading) { return ((heading + 7) % 360) / 15; }
    // The state text brought to one of the table's names where its first two
    // characters say so ("离线ABC" is "离线").
    static std::string NormalizeState(const std::string& state);
    // The icon file of a vehicle type, colour index and direction index under a root
    // that ends in a separator; empty when an index is outside the table.
    std::string CarIconPath(const std::string& root, int type, int colorIndex, int direction) const;
    // The first slot of a taxi set (motion, dispatch state); -1 when there is none.
    static int TaxiSlot(const std::string& motionState, const std::string& dispatchState);

    // Every vehicle icon, each read now if it was not yet.
    const std::map<CarIconKey, HICON>& CarIcons() const;
    const std::map<int, TaxiIcon>& TaxiIcons() const { return m_mapTaxiIcons; }
    // Every direction icon there is, by direction index, each read now if it was not yet.
    const std::map<int, HICON>& DirectionIcons() const;

private:
    void FillFolderMaps();
    // Stores an icon in a slot of the table, destroying the one it held.
    static void Keep(HICON& slot, HICON icon);
    // The vehicle icon of a slot, read at its first call (null for a missing file,
    // which is not looked for again).
    HICON CarIcon(const CarIconKey& key) const;
    // The direction icon of a direction index (0 to 23), read at its first call.
    HICON DirectionIcon(int index) const;

    std::string m_strCarIconRoot;  // empty until LoadCarIcons
    mutable std::mutex m_carIconLock;  // painting may ask from more than one thread
    mutable std::map<CarIconKey, HICON> m_mapCarIcons;  // the slots read so far
    std::map<int, TaxiIcon> m_mapTaxiIcons;
    std::string m_strDirIconFolder;  // empty until LoadDirectionIcons
    mutable std::map<int, HICON> m_mapDirIcons;  // the icons found so far
    mutable std::array<bool, 24> m_dirIconTried {};  // direction indexes looked for
    std::map<int, std::string> m_mapTypeFolder;
    std::map<int, std::string> m_mapColorFolder;
    std::map<int, std::string> m_mapDirFile;
    std::map<std::string, int> m_mapStateColorIndex;
    std::map<std::string, COLORREF> m_mapStateColor;
    std::string m_strNames[kStateCount];
};
