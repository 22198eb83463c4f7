#pragma once
// The socket base of the server link: one stream socket to the monitoring server and
// one receive thread that waits for bytes, hands every chunk to OnDataReceived and
// reports a lost or silent connection through OnEvent.
//
// The receive thread only copies; it never parses, so a slow window cannot stall the
// socket. The link's owner starts it and stops it; Stop wakes the thread by shutting
// the socket down and joins it, it is never killed.
#include "BlockingSocket.h"
#include "LinkWatch.h"
#include "WinTypes.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class CSocketLink {
public:
    // Event codes for OnEvent.
    static constexpr int EVENT_IDLE = 1;   // nothing arrived for longer than the idle limit
    static constexpr int EVENT_RESET = 2;  // the connection was reset, closed by the peer, or failed

    CSocketLink();
    virtual ~CSocketLink();
    CSocketLink(const CSocketLink&) = delete;
    CSocketLink& operator=(const CSocketLink&) = delete;

    BOOL IsOpen() const;
    BOOL IsThreadRunning() const;
    // Listening and datagram modes are never used: the link is a stream client. The
    // flags are kept so the owner's calls stay as they were; they change nothing.
    void SetServerMode(BYTE flag);
    void SetAddressPrefix(BYTE flag);
    SOCKET GetSocket() const;

    // Connects a stream socket to host:service (service: decimal port text or a
    // service name; an unknown name gives port 0). FALSE when already open or failing.
    BOOL ConnectTo(const char* host, const char* service, int family = 2, int type = 1);
    BOOL GetPeerName(void* sockaddr16) const;
    // A number that names the connection made by the last successful ConnectTo,
    // unique in the process (0 before the first). The link's events carry it, so
    // their handler can tell the current connection's loss from an older one's or
    // another link's, whatever the order in which the threads ran.
    unsigned GetConnectionId() const { return m_nConnectionId.load(); }
    // FALSE when a thread is already stored or the socket is closed.
    BOOL StartReceiveThread();

    // Bytes read; 0 on time-out, orderly close, our own shutdown, null buffer or size
    // 0; -1 on a receive error. INFINITE waits without limit.
    int ReadData(BYTE* buffer, UINT size, UINT timeoutMs);
    // Bytes one send call accepted; 0 when closed, null data or not writable in time;
    // -1 on a send error.
    int WriteData(const BYTE* data, UINT length, UINT timeoutMs);
    void CloseSocket();
    // Ends the link: closes the socket, then joins the receive thread. On the
    // receive thread itself it only closes; the owner's next Stop joins.
    void Stop();

    // Seconds of silence after which EVENT_IDLE is raised (more than the limit);
    // 120 unless the owner sets another.
    void SetIdleLimit(int seconds) { m_nIdleLimit = seconds; }
    int GetIdleLimit() const { return m_nIdleLimit; }

    // How long the server may keep the link waiting for what it owes (the login's
    // answer, the rest of a frame begun, the rest of the first vehicle list begun;
    // CLinkWatch) before the link gives the connection up and reports it lost;
    // 20 s unless the owner sets another.
    void SetAnswerLimit(int ms) { m_watch.SetLimit(ms); }
    int GetAnswerLimit() const { return m_watch.GetLimit(); }
    // Before the login goes out on this connection: its answer is owed from now.
    void AwaitLoginAnswer() { m_watch.AwaitAnswer(CLinkWatch::Now()); }

    // The monotonic clock in whole seconds that the idle check uses; replaceable so
    // a test need not wait two minutes.
    using ClockFunction = std::int64_t (*)();
    static void SetClock(ClockFunction clock);
    static std::int64_t Now();

protected:
    virtual void OnDataReceived(const BYTE* data, int length);
    virtual void OnEvent(int code);
    virtual void Run();
    // True once Stop has begun: long waits on the receive thread give up.
    bool IsStopping() const { return m_bStopping.load(); }
    // What the server owes on this connection; the parser tells it how the stream stands.
    CLinkWatch& Watch() { return m_watch; }
    const CLinkWatch& Watch() const { return m_watch; }

private:
    void ThreadMain();
    // The connection is gone (or given up): the loss marker for the parser, the
    // socket shut, the event raised; the receive thread ends after it.
    void ReportLoss();

    CBlockingSocket m_socket;
    std::thread m_thread;
    std::atomic<bool> m_bThreadStored {false};
    std::thread::id m_threadId;
    std::atomic<bool> m_bStopping {false};
    std::atomic<unsigned> m_nConnectionId {0};
    std::mutex m_stopMutex;
    BYTE m_bServer = 0;
    BYTE m_bAddressPrefix = 0;
    BYTE m_bBroadcast = 0;
    std::atomic<int> m_nIdleLimit {120};
    // The time the last bytes arrived on this link. Kept per link: traffic on a
    // history link must not hide a silent main link.
    std::atomic<std::int64_t> m_tmLastReceive {0};
    CLinkWatch m_watch;
};
