#pragma once
// The backup tool's own request to the web service, "downloadVehicles": the vehicle
// list of one company, with progress in the dialog's status line and bar.
#include "StatusSink.h"
#include "VehicleList.h"
#include "WinTypes.h"

#include <string>

class CVehicleRequest {
public:
    virtual ~CVehicleRequest() = default;

    void SetCompany(const std::string& id, const std::string& name) {
        m_strCorpId = id;
        m_strCorpName = name;
    }
    void SetStatusSink(IStatusSink* sink) { m_pStatus = sink; }
    void SetTimeout(DWORD milliseconds) { m_dwTimeout = milliseconds; }
    std::string BuildRequest() const;
    // TRUE when the list arrived (or the service answered neither success nor error);
    // the info text says why not.
    BOOL Download(const std::string& host, int port, const std::string& path);
    std::string LookupId(const std::string& plate) const { return m_vehicles.LookupId(plate); }
    void ClearVehicles() { m_vehicles.FreeVehicles(); }

    std::string m_strUser;
    std::string m_strPassword;
    std::string m_strCorpId;
    std::string m_strCorpName;
    std::string m_strInfo;
    CVehicleList m_vehicles;

private:
    IStatusSink* m_pStatus = nullptr;
    DWORD m_dwTimeout = 30000;

    void Status(const std::string& text) {
        if (m_pStatus) m_pStatus->SetStatusText(text);
    }
};
