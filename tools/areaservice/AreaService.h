#pragma once
// The area and rule web service, as its documents describe it, kept in memory: users
// and the companies they may act for, and per company its vehicles, areas (with their
// shapes) and vehicle rules. One request document in, one reply document out.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CXmlNode;

class CAreaService {
public:
    struct Shape {
        std::string id, name, type;
        std::vector<std::pair<std::string, std::string>> points;  // degree texts as received
    };
    struct Area {
        std::string id, name;
        std::vector<Shape> shapes;
    };
    struct Rule {
        std::string id;
        // Every scalar field under its element name, as received.
        std::map<std::string, std::string> fields;
        std::vector<std::string> vehicles, areas;
    };
    struct Vehicle {
        std::string license, id;
        std::vector<std::string> types;
    };
    struct Company {
        std::string id, name;
        std::vector<Vehicle> vehicles;
        std::vector<Area> areas;
        std::vector<Rule> rules;
    };

    void AddUser(const std::string& name, const std::string& password, const std::vector<std::string>& corpIds);
    void AddCompany(const std::string& id, const std::string& name);
    void AddVehicle(const std::string& corpId, const Vehicle& vehicle);
    // Reads "user NAME PASSWORD CORPID[,CORPID...]", "corp ID NAME" and
    // "vehicle CORPID PLATE ID [TYPE...]" lines; '#' starts a comment. FALSE with the
    // line number in error when a line is not understood.
    bool LoadSeed(const std::string& text, std::string& error);

    // The reply document to one request document.
    std::string Handle(const std::string& request);

    // Called with "area and rule service: OPERATION by USER" for every request, under
    // the service's lock; set before the service is used.
    void SetRequestLog(std::function<void(const std::string&)> log) { m_requestLog = std::move(log); }

    // What the service holds for a company now (a copy), and the requests it was sent.
    Company GetCompany(const std::string& corpId) const;
    std::vector<std::string> GetRequests() const;

private:
    struct User {
        std::string password;
        std::vector<std::string> corpIds;
    };
    mutable std::mutex m_lock;
    std::function<void(const std::string&)> m_requestLog;
    std::map<std::string, User> m_users;
    std::map<std::string, Company> m_companies;
    std::vector<std::string> m_requests;
    long m_nextId = 1000;

    std::string Login(const CXmlNode& root);
    std::string Download(Company& company, bool vehiclesOnly);
    std::string Save(const CXmlNode& root, Company& company);
    std::string NewId() { return std::to_string(++m_nextId); }
};
