#pragma once
// What the geographic-information tree knows of its ticks and positions: the
// ticked leaf items with their IDs and classes, the three lists of ticked areas,
// bus lines and stations that the map views draw, and the position of the item
// last clicked. The tree control holds one; the map views read its lists under
// m_csCheck.
#include "Sync.h"
#include "TreeCtrl.h"

#include <map>
#include <string>
#include <vector>

class CGisLayerData;

class CGisTreeSelection {
public:
    // Rebuilds the three lists from the ticked items, in ascending order of the item
    // handles: class "1" areas, "2" bus lines, "3" stations; items missing from
    // either map and other classes are skipped. Nothing happens without a main frame.
    void UpdateCheckedLists(bool hasMainFrame = true);
    // The position of a leaf item: an area's first shape's first point, a bus line's
    // first point (corrected positions) into m_dLng, m_dLat. FALSE (logged) without
    // geographic data or for an item with children or unknown; TRUE otherwise, also
    // when the position could not be found (it then stays).
    BOOL GetLngLat(HTREEITEM item, const CGisLayerData* data, bool hasChildren);
    // Empties the three lists (a map view that closes does).
    void ClearCheckedLists();

    CCriticalSection m_csCheck;
    std::map<HTREEITEM, int> m_mapChecked;
    std::map<HTREEITEM, std::string> m_mapItemId;
    std::map<HTREEITEM, std::string> m_mapItemType;
    std::vector<std::string> m_arrCheckedStations;
    std::vector<std::string> m_arrCheckedAreas;
    std::vector<std::string> m_arrCheckedLines;
    double m_dLng = 0;
    double m_dLat = 0;
};
