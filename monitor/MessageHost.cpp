/*
 * Gives the message and command sockets their server settings and access to the link's vehicle
 * table through one registered host object. The look-ups and setters fetch the link anew on each
 * call, give up on a missing link or an empty key, and hold the table lock while they touch the
 * maps.
 */
#include "MessageHost.h"

#include "OrvekApp.h"
#include "SocketManager.h"

namespace {
CMessageHost* g_pHost = nullptr;
}

CMessageHost* CMessageHost::Get() { return g_pHost; }

// Only the pointer is stored: the host stays its owner's and has to be unregistered with null
// before it is destroyed.
void CMessageHost::Set(CMessageHost* host) { g_pHost = host; }

std::string CMessageHost::ServerHost() {
    COrvekApp* app = COrvekApp::GetApp();
    return app ? app->m_strServerIP : std::string();
}

UINT CMessageHost::ServerPort() {
    COrvekApp* app = COrvekApp::GetApp();
    return app ? app->m_nServerPort : 0;
}

UINT CMessageHost::PhoneTextPort() {
    COrvekApp* app = COrvekApp::GetApp();
    return app ? static_cast<UINT>(app->m_nMobileMsgPort) : 0;
}

std::string CMessageHost::VehicleIdOfPlate(const std::string& plate) {
    CSocketManager* link = GetMessageLink();
    if (!link || plate.empty()) return {};
    CCarTableLock lock(*link);
    auto it = link->m_mapPlateToId.find(plate);
    // The ID is copied into the result while the lock is still held.
    return it == link->m_mapPlateToId.end() ? std::string() : it->second;
}

std::string CMessageHost::PlateOfVehicleId(const std::string& vehicleId) {
    CSocketManager* link = GetMessageLink();
    if (!link || vehicleId.empty()) return {};
    CCarTableLock lock(*link);
    auto it = link->m_mapIdToPlate.find(vehicleId);
    return it == link->m_mapIdToPlate.end() ? std::string() : it->second;
}

BOOL CMessageHost::SetDestination(const std::string& vehicleId, double lng, double lat) {
    CSocketManager* link = GetMessageLink();
    if (!link || vehicleId.empty()) return FALSE;
    CCarTableLock lock(*link);
    auto it = link->m_mapCarList.find(vehicleId);
    // An entry may hold a null record, which counts as an unknown vehicle.
    if (it == link->m_mapCarList.end() || !it->second) return FALSE;
    it->second->m_dDestLng = lng;
    it->second->m_dDestLat = lat;
    return TRUE;
}

BOOL CMessageHost::SetDestinationFlag(const std::string& vehicleId, int flag) {
    CSocketManager* link = GetMessageLink();
    if (!link || vehicleId.empty()) return FALSE;
    CCarTableLock lock(*link);
    auto it = link->m_mapCarList.find(vehicleId);
    if (it == link->m_mapCarList.end() || !it->second) return FALSE;
    it->second->m_bDestination = flag;
    return TRUE;
}

// IDs 7 and 9 with an unknown plate between them give "7,,9". The lock is taken anew for each
// plate, so the table may change between two look-ups.
std::string CMessageHost::VehicleIdList(const std::vector<std::string>& plates) {
    std::string ids;
    for (const std::string& plate : plates) {
        if (!ids.empty()) ids += ',';
        ids += VehicleIdOfPlate(plate);
    }
    return ids;
}
