#include "SocketLink.h"

#include "Log.h"
#include "NetAddress.h"
#include "Sync.h"

#include <chrono>
#include <cstring>

namespace {

std::int64_t SteadySeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<CSocketLink::ClockFunction> g_clock {&SteadySeconds};
std::atomic<unsigned> g_nLastConnectionId {0};

}  // namespace

void CSocketLink::SetClock(ClockFunction clock) { g_clock = clock ? clock : &SteadySeconds; }
std::int64_t CSocketLink::Now() { return g_clock.load()(); }

CSocketLink::CSocketLink() { m_tmLastReceive = Now(); }

CSocketLink::~CSocketLink() { Stop(); }

BOOL CSocketLink::IsOpen() const { return m_socket.IsOpen(); }
BOOL CSocketLink::IsThreadRunning() const { return m_bThreadStored.load(); }

void CSocketLink::SetServerMode(BYTE flag) {
    if (!IsThreadRunning()) m_bServer = flag;
}

void CSocketLink::SetAddressPrefix(BYTE flag) {
    if (!IsThreadRunning()) m_bAddressPrefix = flag;
}

SOCKET CSocketLink::GetSocket() const { return m_socket.GetSocket(); }

BOOL CSocketLink::ConnectTo(const char* host, const char* service, int /*family*/, int /*type*/) {
    if (m_socket.IsOpen()) return FALSE;
    if (!m_socket.Connect(host, service ? service : "")) {
        CLog::LogString(0, "CSocketLink::ConnectTo connect failed");
        return FALSE;
    }
    unsigned id = ++g_nLastConnectionId;
    if (id == 0) id = ++g_nLastConnectionId;  // 0 names no connection
    m_nConnectionId = id;
    m_watch.Reset(CLinkWatch::Now());
    return TRUE;
}

BOOL CSocketLink::GetPeerName(void* sockaddr16) const {
    if (!sockaddr16 || !m_socket.IsOpen()) return FALSE;
    return m_socket.GetPeerName(sockaddr16);
}

BOOL CSocketLink::StartReceiveThread() {
    std::lock_guard<std::mutex> lock(m_stopMutex);
    if (m_bThreadStored || !m_socket.IsOpen()) return FALSE;
    m_bStopping = false;
    m_bThreadStored = true;
    m_thread = std::thread([this] { ThreadMain(); });
    m_threadId = m_thread.get_id();
    return TRUE;
}

int CSocketLink::ReadData(BYTE* buffer, UINT size, UINT timeoutMs) {
    if (!buffer || size == 0) return 0;
    int n = m_socket.Receive(buffer, static_cast<int>(size), timeoutMs);
    return n < 0 ? -1 : n;
}

int CSocketLink::WriteData(const BYTE* data, UINT length, UINT timeoutMs) {
    if (!data || !m_socket.IsOpen()) return 0;
    int n = m_socket.Send(data, static_cast<int>(length), timeoutMs);
    return n < 0 ? -1 : n;
}

void CSocketLink::CloseSocket() {
    // Shutdown only: the descriptor is given back by Stop once the receive thread
    // has left its read, so that thread never reads from a recycled number.
    m_socket.Shutdown();
    m_bBroadcast = 0;
}

void CSocketLink::Stop() {
    m_bStopping = true;
    m_socket.Shutdown();
    if (m_bThreadStored && std::this_thread::get_id() == m_threadId) return;
    std::lock_guard<std::mutex> lock(m_stopMutex);
    if (m_thread.joinable()) m_thread.join();
    m_bThreadStored = false;
    m_socket.Close();
}

void CSocketLink::OnDataReceived(const BYTE*, int) {}
void CSocketLink::OnEvent(int) {}

void CSocketLink::ThreadMain() {
    m_tmLastReceive = Now();
    Run();
}

void CSocketLink::Run() {
    BYTE buffer[1024];
    while (!m_bStopping && m_socket.IsOpen()) {
        if (const CLinkWatch::Stall stall = m_watch.Check(CLinkWatch::Now())) {
            CLog::LogString(0, stall == CLinkWatch::NoAnswer ? "CSocketLink::Run the login was not answered in time"
                               : stall == CLinkWatch::FrameUnfinished
                                   ? "CSocketLink::Run a frame begun was not finished in time"
                                   : "CSocketLink::Run the vehicle list stopped before its end");
            // A server that keeps the connection and stops halfway is no better than
            // one that closed it: the owner hears of a loss and connects again.
            m_watch.GiveUp();
            ReportLoss();
            return;
        }
        // Never wait longer than the idle limit allows, so a short limit is noticed
        // in time; the usual limit keeps the 5-second wait. Nor past the time the
        // server has for what it owes.
        const int limit = m_nIdleLimit.load();
        UINT wait = limit >= 10 ? 5000u : static_cast<UINT>(limit > 0 ? limit * 500 : 200);
        const std::int64_t owed = m_watch.MsToWait(CLinkWatch::Now());
        if (owed >= 0 && owed < wait) wait = static_cast<UINT>(owed);
        int n = m_socket.Receive(buffer, sizeof buffer, wait);
        if (m_bStopping) break;
        if (n > 0) {
            m_tmLastReceive = Now();
            OnDataReceived(buffer, n);
            // Counted once handed over: a hand-over that a full queue held back
            // leaves no silence behind it.
            m_watch.BytesCame(n, CLinkWatch::Now());
            continue;
        }
        const int error = CBlockingSocket::GetLastError();
        if (n == 0 && error == WSAETIMEDOUT) {
            if (Now() - m_tmLastReceive.load() > limit) {
                CLog::LogString(0, "CSocketLink::Run no data within the idle limit");
                // Shut first, report after: whoever handles the event finds the
                // link already closed.
                Stop();
                OnEvent(EVENT_IDLE);
                return;
            }
            continue;
        }
        if (n == 0 && error == WSAESHUTDOWN) break;  // our own side ended the link
        // A reset, an orderly close by the server, or any other failure: the link is
        // gone either way, and the owner must hear of it to connect again.
        CLog::LogString(0, n == 0 ? "CSocketLink::Run the server closed the connection"
                                  : "CSocketLink::Run receive failed");
        ReportLoss();
        return;
    }
}

void CSocketLink::ReportLoss() {
    // The two marker bytes end a transfer that a temporary link was waiting for.
    BYTE marker[2] = {0xA7, 0x23};
    OnDataReceived(marker, 2);
    Stop();
    OnEvent(EVENT_RESET);
}
