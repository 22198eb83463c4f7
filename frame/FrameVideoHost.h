#pragma once
// What the video windows ask of the main frame, answered by the frame.
#include "VideoHost.h"

class CMainFrame;

class CFrameVideoHost : public CVideoHost {
public:
    explicit CFrameVideoHost(CMainFrame* pFrame) : m_pFrame(pFrame) {}

    std::string LookupPlate(const std::string& vehicleId) override;
    void OnVideoDownloadStatus(const std::string& result, const std::string& url, const std::string& size) override;
    void ClearDownloadRunning() override;
    BOOL GetGlobalEyeAccount(const std::string& vehicleId, std::string& user, std::string& password) override;

private:
    CMainFrame* m_pFrame;
};
