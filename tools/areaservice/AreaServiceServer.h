#pragma once
// The stand-in's HTTP side: a loopback server on 127.0.0.1 that takes one POST a
// connection, hands the body to the service and answers with its document. Replies
// can be canned (or the connection dropped) for the next requests, to play a
// misbehaving service.
#include "AreaService.h"

#include "TcpListener.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

class CAreaServiceServer {
public:
    explicit CAreaServiceServer(CAreaService& service, std::string path = "/AreaRuleService")
        : m_service(service), m_strPath(std::move(path)) {}
    ~CAreaServiceServer() { Stop(); }
    CAreaServiceServer(const CAreaServiceServer&) = delete;
    CAreaServiceServer& operator=(const CAreaServiceServer&) = delete;

    // Listens on 127.0.0.1 (port 0: one the system chooses) and starts serving.
    bool Start(unsigned short port = 0);
    // Asks the serving thread to stop and waits for it.
    void Stop();
    unsigned short GetPort() const { return m_port; }
    const std::string& GetPath() const { return m_strPath; }

    // The next request is answered with this body (status 200), not by the service.
    void QueueCannedReply(const std::string& body);
    // The next request's connection is closed without an answer.
    void QueueDroppedConnection();
    // Request bodies as they arrived, byte for byte, canned or not.
    std::vector<std::string> GetRequestBodies() const;

private:
    struct Canned {
        bool drop = false;
        std::string body;
    };
    CAreaService& m_service;
    std::string m_strPath;
    CTcpListener m_listener;
    unsigned short m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;  // guards the canned replies and the recorded bodies
    std::deque<Canned> m_canned;
    std::vector<std::string> m_bodies;

    void Run();
    void Serve(CTcpConnection& connection);
};
