#pragma once
// What the message and command sockets ask of the main frame: its window, the
// lists their records go to, the anti-theft message centre, and the server link's
// vehicle table. The frame sets itself as the host when it is made; tests set
// their own. Sockets that find no host (or no main window) do nothing.
#include "WinMessages.h"

#include <string>
#include <vector>

class CSocketManager;

class CMessageHost {
public:
    virtual ~CMessageHost() = default;

    static CMessageHost* Get();
    static void Set(CMessageHost* host);

    virtual HWND GetMainWnd() = 0;
    virtual CSocketManager* GetMessageLink() = 0;
    virtual void AddSentMsgRecord(const std::string& record) = 0;
    virtual void AddAntiTheftMessage(const std::string& text) = 0;
    // The server the command connections go to: the selected server's address and
    // its port (SMS: [Port] MobileMsgPort).
    virtual std::string ServerHost();
    virtual UINT ServerPort();
    virtual UINT PhoneTextPort();

    // The link's plate and vehicle ID maps, read under the table lock; empty when
    // unknown.
    std::string VehicleIdOfPlate(const std::string& plate);
    std::string PlateOfVehicleId(const std::string& vehicleId);
    // The vehicle IDs of the plates joined by ",", as the message web page takes
    // them; an unknown plate adds nothing to an empty list and a lone "," after it.
    std::string VehicleIdList(const std::vector<std::string>& plates);
    // Stores a destination (ddmm.mmmm) on the vehicle's record; FALSE without one.
    BOOL SetDestination(const std::string& vehicleId, double lng, double lat);
    BOOL SetDestinationFlag(const std::string& vehicleId, int flag);
};
