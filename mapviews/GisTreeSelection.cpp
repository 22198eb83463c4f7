/*
 * Ticked tree items are sorted into ID lists through two maps keyed by item handle, one giving the
 * ID and the other the class as text. The lists are cleared and refilled in one hold of m_csCheck,
 * so a reader that takes the lock never meets a half-built set. A clicked item goes through the
 * same two maps to find its position.
 */
#include "GisTreeSelection.h"

#include "GisLayerData.h"
#include "Log.h"

#include <cstdlib>

void CGisTreeSelection::UpdateCheckedLists(bool hasMainFrame) {
    if (!hasMainFrame) return;
    CAutoLock lock(m_csCheck);
    m_arrCheckedStations.clear();
    m_arrCheckedAreas.clear();
    m_arrCheckedLines.clear();
    // Being in m_mapChecked is the tick; the mapped number is not looked at.
    for (const auto& [item, unused] : m_mapChecked) {
        (void)unused;
        auto id = m_mapItemId.find(item);
        auto type = m_mapItemType.find(item);
        if (id == m_mapItemId.end() || type == m_mapItemType.end()) continue;
        // atoi gives 0 for text that is no number, and no case takes 0.
        switch (std::atoi(type->second.c_str())) {
        case 1: m_arrCheckedAreas.push_back(id->second); break;
        case 2: m_arrCheckedLines.push_back(id->second); break;
        case 3: m_arrCheckedStations.push_back(id->second); break;
        default: break;
        }
    }
}

void CGisTreeSelection::ClearCheckedLists() {
    CAutoLock lock(m_csCheck);
    m_arrCheckedStations.clear();
    m_arrCheckedAreas.clear();
    m_arrCheckedLines.clear();
}

BOOL CGisTreeSelection::GetLngLat(HTREEITEM item, const CGisLayerData* data, bool hasChildren) {
    if (data == nullptr) {
        CLog::LogString(0, "CGisInfoTree::GetLngLat pMainFrame is NULL");
        return FALSE;
    }
    auto id = m_mapItemId.find(item);
    auto type = m_mapItemType.find(item);
    if (hasChildren || id == m_mapItemId.end() || type == m_mapItemType.end()) {
        CLog::LogString(0, "CGisInfoTree::GetLngLat 当前选中的节点不是叶子节点");
        return FALSE;
    }
    // A station (class 3) falls to the default: the call returns TRUE and m_dLng, m_dLat keep what
    // they held.
    switch (std::atoi(type->second.c_str())) {
    case 1: {
        auto area = data->m_mapAreaInfo.find(id->second);
        if (area != data->m_mapAreaInfo.end() && !area->second.polygons.empty() &&
            !area->second.polygons.front().points.empty()) {
            const GisPoint& p = area->second.polygons.front().points.front();
            m_dLng = p.LongitudeOffset;
            m_dLat = p.LatitudeOffset;
        }
        break;
    }
    case 2: {
        auto line = data->m_mapBusLine.find(id->second);
        if (line != data->m_mapBusLine.end() && !line->second.points.empty()) {
            m_dLng = line->second.points.front().LongitudeOffset;
            m_dLat = line->second.points.front().LatitudeOffset;
        }
        break;
    }
    default: break;
    }
    return TRUE;
}
