#pragma once
// What the video windows ask of the main frame, which owns them. The frame
// implements it; tests give their own. Called on the user-interface thread.
#include "WinTypes.h"

#include <string>

class CVideoHost {
public:
    virtual ~CVideoHost() = default;

    // The plate the server link's vehicle-ID-to-plate map gives for the text;
    // empty when the map has no entry.
    virtual std::string LookupPlate(const std::string& vehicleId) = 0;
    // A download reply of the remembered request (result code, URL, size).
    virtual void OnVideoDownloadStatus(const std::string& result, const std::string& url,
                                       const std::string& size) = 0;
    // The download run has ended: the frame may start another.
    virtual void ClearDownloadRunning() = 0;
    // The Global Eye account of a vehicle; FALSE when the vehicle has no entry.
    virtual BOOL GetGlobalEyeAccount(const std::string& vehicleId, std::string& user, std::string& password) = 0;
};
