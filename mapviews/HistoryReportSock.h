#pragma once
// The temporary server link that carries one track report: one vehicle's history
// records over one interval. It reassembles the server's frames, turns each 'X'
// record into a report point, and when the transfer ends tells the main frame
// (WM_REPORT_DATA_READY, once), whose report writer then writes the file from the
// points. A transfer cut by a connection reset is marked incomplete, so the writer
// can tell it from a finished one.
#include "SocketManager.h"
#include "TrackPoint.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CHistoryReportSock : public CSocketManager {
public:
    // ringSize: the receive ring's bytes (4096 .. 10485760); a report link keeps the
    // largest, a caller that only feeds ProcRcvTCPData may take a small one.
    CHistoryReportSock(const std::string& plate, const std::string& filePath, int ringSize = 10485760);
    ~CHistoryReportSock() override;

    // Reassembly of the received bytes (chunks of any size); 0 to go on, 1 after the
    // end or reset marker.
    int ProcRcvTCPData(const BYTE* data, int length, int reserved = 0) override;
    // One 'X' record (the payload after the command byte): FALSE when dropped.
    BOOL ParseReportRecord(const BYTE* record, int length);
    void AddReportPoint(const CCarInfo& car, BOOL located);
    void ClearPoints();

    // The transfer's end: 0 still running, 1 the end marker, 2 a connection reset.
    int GetEndKind() const { return m_nEnd.load(); }
    BOOL IsComplete() const { return m_nEnd.load() == 1; }
    // Bytes dropped by reassembly (overflow, bad headers, stray bytes).
    long long GetDroppedBytes() const { return m_nDropped; }

    std::string m_strPlate;
    std::string m_strFilePath;
    std::string m_strStartTime;
    std::string m_strEndTime;
    std::string m_strRequestTime;
    int m_nPointCount = 0;
    int m_nFirstMileage = 0;
    int m_nFileType = 0;  // 0 CSV, 1 HTML
    std::vector<std::unique_ptr<TrackPoint>> m_vecPoints;
    // A pause before a located point is filed (milliseconds). None by default: the
    // points only wait in memory for the end of the transfer, and 50 ms a point
    // made a day at 10 s (8,640 points) take over seven minutes, well past the
    // frame's answer limit for a report job.
    int m_nFilePauseMs = 0;

private:
    void EndTransfer(int kind);

    std::vector<BYTE> m_buffer;  // PARES_BUF_SIZE bytes
    int m_nPending = 0;
    int m_nLastMileage = 0;
    std::atomic<int> m_nEnd {0};
    long long m_nDropped = 0;
};
