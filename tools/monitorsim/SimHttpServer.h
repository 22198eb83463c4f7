#pragma once
// The HTTP services beside the monitoring server, on 127.0.0.1:
//   POST /status                 the dispatch-status reply, pairs "<ID>" : "<digit>"
//   GET  /ag/coord/convert?...   the coordinate conversion, entries in item order
//   GET  /gis/<user>             the geographic-data time-stamp list
//   GET  /gis/zip/<name>         the geographic-data archive
//   GET  /v3/geocode/regeo?...   reverse geocoding of the demo city (JSON)
//   GET  /sisserver?...          the platform's place search of the demo city (XML)
//   /platform/...                the platform's web pages (SimPlatformPages.h)
//   POST /AreaRuleService        the area and rule web service of Pandrel and Corvath:
//                                the simulator's users acting for company 1 with the
//                                whole fleet, areas and rules kept while it runs
#include "SimPlatformPages.h"
#include "TcpListener.h"
#include "WinTypes.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CAreaService;
class CMonitorSim;

class CSimHttpServer {
public:
    explicit CSimHttpServer(const CMonitorSim& sim);
    ~CSimHttpServer();

    BOOL Start(WORD port);
    void Stop();
    WORD GetPort() const { return m_listener.GetPort(); }

    // The archive's creation time in the time-stamp list.
    void SetArchiveDate(const std::string& date);
    // "0" in zipFileLens: no archive.
    void SetNoArchive(bool none) { m_bNoArchive = none; }
    // The archive URL answers 404.
    void SetArchiveMissing(bool missing) { m_bArchiveMissing = missing; }
    int GetArchiveRequests() const { return m_nArchiveRequests; }

    // A zip archive holding one text file, made with minizip.
    static std::string MakeArchive();

private:
    void AcceptLoop();
    void Serve(CTcpConnection& c);
    std::string Route(const std::string& method, const std::string& target, const std::string& body, int& status,
                      std::string& type);

    const CMonitorSim& m_sim;
    CTcpListener m_listener;
    std::thread m_thread;
    std::atomic<bool> m_bStop {false};
    std::mutex m_mutex;
    std::string m_strArchiveDate = "2024-01-01 08:00:00";
    std::atomic<bool> m_bNoArchive {false};
    std::atomic<bool> m_bArchiveMissing {false};
    std::atomic<int> m_nArchiveRequests {0};
    std::unique_ptr<CAreaService> m_pAreas;  // guarded by m_mutex
    CSimPlatformPages m_pages;
};
