#pragma once
// The designer's data: the company's rules, areas and vehicles, the account, and the
// outcome of the last exchange with the area and rule web service.
#include "AreaMapWindow.h"
#include "AreaSet.h"
#include "HttpPost.h"
#include "ProgressSink.h"
#include "VehicleRuleSet.h"
#include "VehicleSet.h"
#include "WinTypes.h"

#include <string>

class CAreaRuleData {
public:
    // The most vehicles, areas or rules a download takes: a company has a few
    // thousand at most, and a count past this is no count of a real company.
    static constexpr int kMaxDownloadCount = 1000000;

    void SetHttpPost(IHttpPost* post) { m_pPost = post; }
    // The folder in which a save makes its private staging folder (default: the
    // system's temporary folder).
    void SetStagingRoot(const std::string& folder) { m_strStagingRoot = folder; }

    void SetAccount(const std::string& userName, const std::string& password, const std::string& corpId,
                    const std::string& corpName);
    void SetCompany(const std::string& corpId, const std::string& corpName);
    const std::string& GetMessage() const { return m_strMessage; }
    bool IsDataModified() const { return m_ruleSet.IsModified() || m_areaSet.IsModified(); }

    // Replaces everything by the company's data on the service and converts the shapes
    // to map-offset coordinates. 1, or 0 with the message set.
    int Download(IAreaMapWindow& map, const std::string& host, int port, const std::string& path,
                 IProgressSink* progress = nullptr);
    // Sends the pending changes, the shapes converted back to true GPS coordinates.
    // The model itself is never converted. 1, or 0 with the message set.
    int Save(IAreaMapWindow& map, const std::string& host, int port, const std::string& path,
             IProgressSink* progress = nullptr);

    std::string BuildDownloadRequest() const;
    // The save document of these areas and the rules.
    std::string BuildSaveDocument(CAreaSet& areas);
    // Writes the save document of the model as it stands; its length in bytes, or -1
    // when the file cannot be written.
    long WriteSaveFile(const std::string& path);

    CVehicleRuleSet& GetRuleSet() { return m_ruleSet; }
    CAreaSet& GetAreaSet() { return m_areaSet; }
    CVehicleSet& GetVehicleSet() { return m_vehicleSet; }
    const std::string& GetCorpId() const { return m_strCorpId; }
    const std::string& GetCorpName() const { return m_strCorpName; }

private:
    CVehicleRuleSet m_ruleSet;
    CAreaSet m_areaSet;
    std::string m_strUserName;
    std::string m_strPassword;
    std::string m_strCorpId;
    std::string m_strCorpName;
    std::string m_strMessage;
    CVehicleSet m_vehicleSet;
    IHttpPost* m_pPost = nullptr;
    std::string m_strStagingRoot;

    long WriteDocument(const std::string& path, const std::string& document);
};
