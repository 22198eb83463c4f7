/*
 * Turns the byte stream of a report link into a list of track points. ProcRcvTCPData gathers
 * chunks in one buffer, cuts out whole frames and hands 'X' payloads to ParseReportRecord, which
 * lays the record over a copy of the vehicle found in the main link's table and passes it to
 * AddReportPoint. That files points in arrival order and works out distance from a running
 * counter, so records must be parsed in sequence. The first end or reset marker goes to
 * EndTransfer, which fixes the outcome and posts the message; later data is ignored.
 */
#include "HistoryReportSock.h"

#include "CarInfo.h"
#include "ClientMessages.h"
#include "GbkText.h"
#include "Log.h"
#include "RecordFieldReader.h"
#include "Messages.h"

#include <chrono>
#include <cstring>
#include <thread>

CHistoryReportSock::CHistoryReportSock(const std::string& plate, const std::string& filePath, int ringSize)
    : CSocketManager(1, ringSize), m_strPlate(plate), m_strFilePath(filePath), m_buffer(PARES_BUF_SIZE, 0) {
    ClearPoints();
}

CHistoryReportSock::~CHistoryReportSock() {
    StopLink();
    ClearPoints();
}

void CHistoryReportSock::ClearPoints() { m_vecPoints.clear(); }

void CHistoryReportSock::EndTransfer(int kind) {
    SetParsing(FALSE);
    int expected = 0;
    // Only the change from 0 succeeds, so a reset that follows the end marker cannot turn a
    // complete report into an incomplete one.
    if (!m_nEnd.compare_exchange_strong(expected, kind)) return;  // told once
    if (kind == 2) CLog::LogFormat(0, "CHistoryReportSock %s: the connection was reset, the report is incomplete",
                                   m_strPlate.c_str());
    CServerLinkHost* host = GetHost();
    HWND main = host ? host->GetMainWnd() : nullptr;
    // The message carries this object's raw pointer, so the object has to live until the main
    // frame has handled it.
    if (main && ::IsWindow(main)) {
        ::PostMessage(main, WM_REPORT_DATA_READY, reinterpret_cast<WPARAM>(this), 1);
    } else if (kind == 1) {
        CLog::LogString(0, "CHistoryReportSock::ProcRcvTCPData pMainFrm is NULL");
    }
}

int CHistoryReportSock::ProcRcvTCPData(const BYTE* data, int length, int) {
    if (!data || length <= 0 || m_nEnd.load() != 0) return 0;
    BYTE* buf = m_buffer.data();
    if (m_nPending + length >= PARES_BUF_SIZE) {
        CLog::LogFormat(0, "CHistoryReportSock::ProcRcvTCPData overflow: %d buffered and %d new bytes dropped",
                        m_nPending, length);
        m_nDropped += m_nPending + length;
        m_nPending = 0;
        return 0;
    }
    std::memcpy(buf + m_nPending, data, static_cast<std::size_t>(length));
    const int total = m_nPending + length;
    // Moves the unparsed tail to the front for the next chunk; the ranges can overlap, hence
    // memmove. It returns 0 so that callers can return its result directly.
    auto keepFrom = [&](int from) {
        const int rest = total - from;
        if (from > 0 && rest > 0) std::memmove(buf, buf + from, static_cast<std::size_t>(rest));
        m_nPending = rest > 0 ? rest : 0;
        return 0;
    };
    int p = 0;
    // Each pass that continues moves p on by at least two bytes, so the guard is only an upper
    // bound.
    for (int guard = 0; guard <= total; ++guard) {
        int i = p, kind = 0;
        for (; i + 1 < total; ++i) {
            const BYTE a = buf[i], b = buf[i + 1];
            if (a == 0xAA && b == 0xBC) { kind = 1; break; }
            if (a == 0xBA && b == 0xCB) { kind = 2; break; }
            if (a == 0xA7 && b == 0x23) { kind = 3; break; }
        }
        if (kind == 0) {
            // No start or marker: a last byte that may begin one waits for the next chunk.
            const BYTE last = buf[total - 1];
            const bool keep = last == 0xAA || last == 0xBA || last == 0xA7;
            m_nDropped += (total - p) - (keep ? 1 : 0);
            return keepFrom(keep ? total - 1 : total);
        }
        m_nDropped += i - p;
        // The payload of an accepted frame is skipped by its length, so marker bytes inside it do
        // not end the transfer.
        if (kind == 2 || kind == 3) {
            m_nPending = 0;
            EndTransfer(kind == 2 ? 1 : 2);
            return 1;
        }
        if (total - i < 4) return keepFrom(i);
        // Big-endian, and it counts the command byte but not the four header bytes: 00 15 means 21
        // bytes, so the frame ends at i + 25.
        const int len = (buf[i + 2] << 8) | buf[i + 3];
        if (len == 0 || 4 + len >= PARES_BUF_SIZE) {
            // A header that can never fit the buffer: skip its start and look again.
            CLog::LogFormat(0, "CHistoryReportSock::ProcRcvTCPData bad frame length %d skipped", len);
            m_nDropped += 2;
            p = i + 2;
            continue;
        }
        // An incomplete frame is kept from its start bytes, and its header is read again when more
        // data arrives.
        if (total - i < 4 + len) return keepFrom(i);
        const BYTE* payload = buf + i + 4;
        if (payload[0] == 'X') ParseReportRecord(payload + 1, len - 1);
        p = i + 4 + len;
        if (total - p < 2) return keepFrom(p);
    }
    return keepFrom(total);
}

BOOL CHistoryReportSock::ParseReportRecord(const BYTE* r, int L) {
    CServerLinkHost* host = GetHost();
    HWND main = host ? host->GetMainWnd() : nullptr;
    if (!main) return FALSE;
    int c = 0;
    if (L <= 8) return FALSE;
    const std::string date = ReadFixedString(r, 8, c, L);
    c += 8;
    const std::string time = ReadFixedString(r, 6, c, L);
    if (time.size() != 6) return FALSE;
    c += 6;
    if (L <= 14) return FALSE;
    const std::string id = gbk::Trim(ReadZString(r, c, L));
    CCarInfo car;
    if (!::IsWindow(main)) return FALSE;
    CSocketManager* link = host->GetMainLink();
    CarPtr found;
    if (link) {
        // The lock covers just the lookup and the copy; the record's values then go into the
        // private copy, not the shared vehicle.
        CCarTableLock lock(*link);
        auto it = link->m_mapCarList.find(id);
        if (it != link->m_mapCarList.end()) found = it->second;
        if (found) car.CopyFrom(*found);
    }
    if (!found) {
        CLog::LogFormat(0, "%s 没有找到", id.c_str());
        return FALSE;
    }
    car.m_strCarID = id;
    car.m_strGpsDate = date;
    car.m_strGpsTime = time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 2);
    const int located = ReadCarPosition(r, c, L, &car);
    if (!(c + 2 < L)) return FALSE;
    car.m_nSpeed = static_cast<std::int16_t>(ReadWordAt(r, c, L));
    c += 2;
    // Strictly less, so that a byte is left after the word for the state read below.
    if (!(c + 2 < L)) return FALSE;
    car.m_nDirection = static_cast<std::int16_t>(ReadWordAt(r, c, L));
    c += 2;
    car.m_byState = ReadByteAt(r, c++, L);
    if (!(c + 4 < L)) return FALSE;
    car.m_nListValue = static_cast<std::int32_t>(ReadDwordAt(r, c, L));
    // The low three bytes of the big-endian field, without the top one: 01 00 27 10 gives 10000.
    const int counter = (r[c + 1] << 16) | (r[c + 2] << 8) | r[c + 3];
    c += 4;
    car.m_strStateText = ReadZString(r, c, L);
    ++c;
    ReadBinaryLatLng(r, c, L, &car);
    if (L - c >= 2) {
        const int n = ReadByteAt(r, c++, L);
        for (int k = 0; k < n && c < L; ++k) car.SetDispatchText(&CCarInfoDispatch::m_strExtraText, ReadZString(r, c, L));
    }
    // The counter travels with the record: the filing below reads it from there.
    car.m_nListValue = counter;
    AddReportPoint(car, located ? TRUE : FALSE);
    return TRUE;
}

void CHistoryReportSock::AddReportPoint(const CCarInfo& car, BOOL located) {
    auto point = std::make_unique<TrackPoint>(TrackPoint::FromCar(car));
    point->dLat3 = point->dLng3 = 0;
    point->byPhoto = 0;
    point->strPicPath.clear();
    point->strPicTime.clear();
    point->nIndex = m_nPointCount;
    const int counter = car.m_nListValue & 0xFFFFFF;
    if (m_nPointCount == 0) {
        m_nFirstMileage = counter;
    } else {
        // A counter that goes back is a device reset: the distance goes on from it
        // instead of wrapping to some four million kilometres.
        if (counter < m_nLastMileage) m_nFirstMileage = counter - (m_nLastMileage - m_nFirstMileage);
        // With first 1000 and last 5000, a counter of 200 moves the first to -3800, so the
        // distance stays at 4.0; a following 700 gives 4.5.
        point->fMileage = static_cast<float>((counter - m_nFirstMileage) * 0.001);
    }
    m_nLastMileage = counter;
    if (located && m_nFilePauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_nFilePauseMs));
    m_vecPoints.push_back(std::move(point));
    ++m_nPointCount;
}
