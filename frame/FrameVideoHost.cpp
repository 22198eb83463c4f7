/*
 * Answers vehicle lookups from the main frame's tables and passes download events on to the frame,
 * which is borrowed and must outlive this object.
 */
#include "FrameVideoHost.h"

#include "MainFrame.h"

std::string CFrameVideoHost::LookupPlate(const std::string& vehicleId) {
    // Held until the return has copied the plate, so no reference into the shared map leaves the
    // lock.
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
    auto found = m_pFrame->m_mapGlobalEye.find(vehicleId);
    if (found == m_pFrame->m_mapGlobalEye.end()) return FALSE;
    user = found->second.m_strUserName;
    password = found->second.m_strPassWord;
    return TRUE;
}
