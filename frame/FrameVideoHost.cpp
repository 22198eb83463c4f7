#include "FrameVideoHost.h"

#include "GlobalEyeChannelSource.h"
#include "MainFrame.h"

std::string CFrameVideoHost::LookupPlate(const std::string& vehicleId) {
    CCarTableLock lock(m_pFrame->m_SocketManager);
    const auto& plates = m_pFrame->m_SocketManager.m_mapIdToPlate;
    auto it = plates.find(vehicleId);
    return it == plates.end() ? std::string() : it->second;
}

void CFrameVideoHost::OnVideoDownloadStatus(const std::string& result, const std::string& url,
                                            const std::string& size) {
    m_pFrame->OnVideoDownloadStatus(result, url, size);
}

void CFrameVideoHost::ClearDownloadRunning() { m_pFrame->m_bDownloading3G = 0; }

BOOL CFrameVideoHost::GetGlobalEyeAccount(const std::string& vehicleId, std::string& user, std::string& password) {
    CGlobalEyeChannelSource* source = m_pFrame->m_pGlobalEyeSource;
    return source && source->FindAccount(vehicleId, user, password) ? TRUE : FALSE;
}
