/*
 * Keeps users, companies, areas and vehicle rules in memory and answers XML request texts with XML
 * reply texts. Handle is the single entry for requests: it records the text, parses it, checks the
 * user and the company, and passes the work to Login, Download or Save. These three run with
 * m_lock already held by Handle, so they must not call the public methods, which take the same
 * non-recursive lock. The Add methods and LoadSeed fill the data, and what Save stores is what the
 * next Download returns.
 */
#include "AreaService.h"

#include "XmlNode.h"

#include <algorithm>
#include <sstream>

namespace {

// Opens the root element, so every reply built on it has to end with "</root>".
const char* const kHead = "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<root>\r\n";

std::string Error(const std::string& info) {
    return std::string(kHead) + "<Command>error</Command>\r\n<info>" + XmlText(info) + "</info>\r\n</root>";
}

// Leaf("areaID", "7") gives "<areaID>7</areaID>". Only the value goes through XmlText; the name is
// written as it stands and must be a valid tag.
std::string Leaf(const std::string& name, const std::string& value) {
    return "<" + name + ">" + XmlText(value) + "</" + name + ">";
}

// The rule fields in the order the documents carry them.
const char* const kRuleFields[] = {"RuleName", "RuleStatus", "RuleType", "Ruleremark", "IsInArea",
                                   "Ruleexp_startday", "Ruleexp_endday", "Rulecycle", "Rulecyclestartday",
                                   "Rulecheckday", "Rulestarttime", "Ruleendtime"};

// Reads one polygon with the id the request gives; Save replaces that id when the shape is new.
// Coordinates stay text, so they go back to the client exactly as they were read, without
// rounding.
CAreaService::Shape ReadShape(const CXmlNode& polygon) {
    CAreaService::Shape shape;
    shape.id = polygon.ChildText("polygonID");
    shape.name = polygon.ChildText("polygonName");
    shape.type = polygon.ChildText("Type");
    if (const CXmlNode* points = polygon.Child("points")) {
        long count = std::strtol(points->ChildText("count").c_str(), nullptr, 10);
        // The points are numbered from 1 as p1_x, p1_y, p2_x and so on. The stated count is only
        // an upper limit: a count of 3 without p3_y gives two points, and a count that is no
        // number gives none. The fixed cap bounds the loop whatever count is sent.
        for (long i = 1; i <= count && i <= 100000; ++i) {
            const CXmlNode* x = points->Child("p" + std::to_string(i) + "_x");
            const CXmlNode* y = points->Child("p" + std::to_string(i) + "_y");
            if (!x || !y) break;
            shape.points.emplace_back(x->Text(), y->Text());
        }
    }
    return shape;
}

// Sets an entry for every name in kRuleFields, even if the request lacks the element. An update
// therefore replaces the whole rule and does not merge it with the old one.
CAreaService::Rule ReadRule(const CXmlNode& node) {
    CAreaService::Rule rule;
    rule.id = node.ChildText("vehicleRuleID");
    for (const char* field : kRuleFields) rule.fields[field] = node.ChildText(field);
    if (const CXmlNode* list = node.Child("Rulevehicles"))
        for (const CXmlNode* v : list->ChildrenNamed("Rulevehicle")) rule.vehicles.push_back(v->Text());
    if (const CXmlNode* list = node.Child("Ruleareas"))
        for (const CXmlNode* a : list->ChildrenNamed("Rulearea")) rule.areas.push_back(a->Text());
    return rule;
}

// Returns the first item whose id is equal, or end(). The iterator is valid only until the list
// grows or loses an item, so look it up again after a change.
template <typename T>
typename std::vector<T>::iterator FindById(std::vector<T>& list, const std::string& id) {
    return std::find_if(list.begin(), list.end(), [&](const T& item) { return item.id == id; });
}

}  // namespace

// A second call with the same name replaces the password and the company list.
void CAreaService::AddUser(const std::string& name, const std::string& password,
                           const std::vector<std::string>& corpIds) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_users[name] = {password, corpIds};
}

// Sets only the id and the name, so vehicles added before the company was named are kept. Seed
// lines for a company and its vehicles can therefore come in either order.
void CAreaService::AddCompany(const std::string& id, const std::string& name) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_companies[id].id = id;
    m_companies[id].name = name;
}

// Creates the company, still without a name, if its id is new. Adding the same vehicle twice lists
// it twice.
void CAreaService::AddVehicle(const std::string& corpId, const Vehicle& vehicle) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_companies[corpId].id = corpId;
    m_companies[corpId].vehicles.push_back(vehicle);
}

// Reads one entry per line. It stops at the first line it does not understand, and the entries
// before that line stay in force. It takes no lock itself, because each Add method does.
bool CAreaService::LoadSeed(const std::string& text, std::string& error) {
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // Everything from "#" on is a remark. Blank lines are skipped but still counted, so the
        // number in the error matches the text.
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        // Words end at white space, so no name or password in the seed can contain a blank.
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        if (w[0] == "user" && w.size() == 4) {
            std::vector<std::string> corps;
            std::istringstream ids(w[3]);
            // "12,,15" gives the two ids 12 and 15; the empty piece is dropped.
            for (std::string id; std::getline(ids, id, ',');)
                if (!id.empty()) corps.push_back(id);
            AddUser(w[1], w[2], corps);
        } else if (w[0] == "corp" && w.size() == 3) {
            AddCompany(w[1], w[2]);
        } else if (w[0] == "vehicle" && w.size() >= 4) {
            // Words from the fifth on are the vehicle's types, and there may be none.
            AddVehicle(w[1], {w[2], w[3], std::vector<std::string>(w.begin() + 4, w.end())});
        } else {
            error = "line " + std::to_string(number) + " not understood";
            return false;
        }
    }
    return true;
}

// Returns a copy, so the caller can read it without the lock. An unknown id gives an empty Company
// and does not create one.
CAreaService::Company CAreaService::GetCompany(const std::string& corpId) const {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_companies.find(corpId);
    return it == m_companies.end() ? Company{} : it->second;
}

std::vector<std::string> CAreaService::GetRequests() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
}

// Holds the lock for the whole request, so each one sees and leaves complete data. Requests are
// recorded before parsing, so malformed ones appear in GetRequests too.
std::string CAreaService::Handle(const std::string& request) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_requests.push_back(request);
    std::unique_ptr<CXmlNode> root = CXmlNode::Parse(request);
    if (!root || root->Name() != "root") return Error("请求格式错误");
    const std::string operation = root->ChildText("OPERType");
    // Runs with m_lock held: a callback that calls GetRequests or GetCompany would block forever.
    if (m_requestLog) m_requestLog("area and rule service: " + operation + " by " + root->ChildText("UserName"));
    // Goes first because a login names no company; Login checks the password itself.
    if (operation == "login") return Login(*root);

    auto user = m_users.find(root->ChildText("UserName"));
    if (user == m_users.end() || user->second.password != root->ChildText("Password"))
        return Error("用户名或密码错误");
    const std::string corpId = root->ChildText("CorpId");
    const auto& allowed = user->second.corpIds;
    if (std::find(allowed.begin(), allowed.end(), corpId) == allowed.end()) return Error("无权操作该公司的数据");
    // Creates the record of a company that a user may work on but nobody has added yet, so its
    // download is an empty list and not an error. The check above comes first, so a refused id
    // leaves no record behind.
    Company& company = m_companies[corpId];
    company.id = corpId;
    if (operation == "download") return Download(company, false);
    if (operation == "downloadVehicles") return Download(company, true);
    if (operation == "save") return Save(*root, company);
    return Error("未知的操作类型");
}

// Lists the companies of the user, from which the client takes the CorpId for its later requests.
std::string CAreaService::Login(const CXmlNode& root) {
    auto user = m_users.find(root.ChildText("UserName"));
    if (user == m_users.end() || user->second.password != root.ChildText("Password"))
        return Error("用户名或密码错误");
    std::string reply = std::string(kHead) + "<Command>success</Command>\r\n<Corps>\r\n<count>" +
                        std::to_string(user->second.corpIds.size()) + "</count>\r\n";
    for (const std::string& id : user->second.corpIds) {
        auto corp = m_companies.find(id);
        // A company without a record is shown with its id as its name.
        reply += "<Corp>" + Leaf("CorpId", id) + Leaf("CorpName", corp == m_companies.end() ? id : corp->second.name) +
                 "</Corp>\r\n";
    }
    return reply + "</Corps>\r\n</root>";
}

// Writes each list with its count in front. The full reply uses the element names that Save reads,
// with dbaction left empty, so a change to a name here has to be made in ReadShape, ReadRule and
// Save as well.
std::string CAreaService::Download(Company& company, bool vehiclesOnly) {
    std::string reply = std::string(kHead) + "<Command>success</Command>\r\n<Vehicles>\r\n<count>" +
                        std::to_string(company.vehicles.size()) + "</count>\r\n";
    for (const Vehicle& v : company.vehicles) {
        reply += "<Vehicle>" + Leaf("vehicleLicense", v.license) + Leaf("vehicleID", v.id);
        for (const std::string& type : v.types) reply += Leaf("vehicletype", type);
        reply += "</Vehicle>\r\n";
    }
    reply += "</Vehicles>\r\n";
    if (vehiclesOnly) return reply + "</root>";

    reply += "<Areas>\r\n<count>" + std::to_string(company.areas.size()) + "</count>\r\n";
    for (const Area& area : company.areas) {
        reply += "<Area>" + Leaf("dbaction", "") + Leaf("areaID", area.id) + Leaf("areaName", area.name) +
                 "\r\n<polygons><count>" + std::to_string(area.shapes.size()) + "</count>\r\n";
        for (const Shape& shape : area.shapes) {
            reply += "<polygon>" + Leaf("dbaction", "") + Leaf("polygonID", shape.id) +
                     Leaf("polygonName", shape.name) + Leaf("Type", shape.type) + "<points><count>" +
                     std::to_string(shape.points.size()) + "</count>";
            for (std::size_t i = 0; i < shape.points.size(); ++i) {
                // Counts from 1 to match ReadShape: points[0] is written as p1_x and p1_y.
                std::string n = std::to_string(i + 1);
                reply += Leaf("p" + n + "_x", shape.points[i].first) + Leaf("p" + n + "_y", shape.points[i].second);
            }
            reply += "</points></polygon>\r\n";
        }
        reply += "</polygons></Area>\r\n";
    }
    reply += "</Areas>\r\n<VehicleRules>\r\n<count>" + std::to_string(company.rules.size()) + "</count>\r\n";
    for (const Rule& rule : company.rules) {
        reply += "<VehicleRule>" + Leaf("dbaction", "") + Leaf("vehicleRuleID", rule.id);
        for (const char* field : kRuleFields) {
            auto value = rule.fields.find(field);
            reply += Leaf(field, value == rule.fields.end() ? "" : value->second);
            // The vehicle list has its place right after Ruleremark and the area list right after
            // IsInArea. The comparison goes through std::string because == on two char pointers
            // would compare addresses.
            if (std::string(field) == "Ruleremark") {
                reply += "<Rulevehicles><count>" + std::to_string(rule.vehicles.size()) + "</count>";
                for (const std::string& v : rule.vehicles) reply += Leaf("Rulevehicle", v);
                reply += "</Rulevehicles>";
            } else if (std::string(field) == "IsInArea") {
                reply += "<Ruleareas><count>" + std::to_string(rule.areas.size()) + "</count>";
                for (const std::string& a : rule.areas) reply += Leaf("Rulearea", a);
                reply += "</Ruleareas>";
            }
        }
        reply += "</VehicleRule>\r\n";
    }
    return reply + "</VehicleRules>\r\n</root>";
}

// Applies the inserts, updates and deletes in document order, areas before rules, so a later entry
// sees the effect of earlier ones. Any return with Error drops the copy and leaves the stored
// company as it was.
std::string CAreaService::Save(const CXmlNode& root, Company& stored) {
    // All or nothing: the changes go to a copy, which replaces the company only when
    // every change applied.
    Company company = stored;
    if (const CXmlNode* areas = root.Child("Areas")) {
        for (const CXmlNode* node : areas->ChildrenNamed("Area")) {
            const std::string action = node->ChildText("dbaction");
            const std::string id = node->ChildText("areaID");
            std::vector<const CXmlNode*> polygons;
            if (const CXmlNode* list = node->Child("polygons")) polygons = list->ChildrenNamed("polygon");
            if (action == "insert") {
                // The id sent with a new area is ignored. The success reply does not carry the new
                // ids, so a client learns them from its next download.
                Area area{NewId(), node->ChildText("areaName"), {}};
                for (const CXmlNode* p : polygons) {
                    // A polygon that was drawn and deleted before the first save has nothing to
                    // remove. Every other one is inserted, whatever its action says.
                    if (p->ChildText("dbaction") == "delete") continue;
                    Shape shape = ReadShape(*p);
                    shape.id = NewId();
                    area.shapes.push_back(shape);
                }
                company.areas.push_back(area);
            } else if (action == "update") {
                auto area = FindById(company.areas, id);
                // The empty id is refused by itself, so it can never match a stored item by
                // accident. The iterator stays valid in the loop below, which changes the area's
                // shapes but not the list of areas.
                if (id.empty() || area == company.areas.end()) return Error("区域不存在: " + id);
                // The name is always overwritten, while shapes the request does not mention stay
                // as they are.
                area->name = node->ChildText("areaName");
                for (const CXmlNode* p : polygons) {
                    const std::string shapeAction = p->ChildText("dbaction");
                    Shape shape = ReadShape(*p);
                    if (shapeAction == "insert") {
                        shape.id = NewId();
                        area->shapes.push_back(shape);
                        continue;
                    }
                    // Looked up anew for each polygon, since an insert or delete before it may
                    // have moved the shapes.
                    auto found = FindById(area->shapes, shape.id);
                    if (shape.id.empty() || found == area->shapes.end()) return Error("图形不存在: " + shape.id);
                    // Replaces name, type and all points together, so an update has to send the
                    // complete shape.
                    if (shapeAction == "update") *found = shape;
                    else if (shapeAction == "delete") area->shapes.erase(found);
                    else return Error("未知的操作: " + shapeAction);
                }
            } else if (action == "delete") {
                auto area = FindById(company.areas, id);
                if (id.empty() || area == company.areas.end()) return Error("区域不存在: " + id);
                company.areas.erase(area);
            } else {
                return Error("未知的操作: " + action);
            }
        }
    }
    if (const CXmlNode* rules = root.Child("VehicleRules")) {
        for (const CXmlNode* node : rules->ChildrenNamed("VehicleRule")) {
            const std::string action = node->ChildText("dbaction");
            // Read in full even for a delete, where only the id matters.
            Rule rule = ReadRule(*node);
            if (action == "insert") {
                rule.id = NewId();
                company.rules.push_back(rule);
                continue;
            }
            auto found = FindById(company.rules, rule.id);
            if (rule.id.empty() || found == company.rules.end()) return Error("规则不存在: " + rule.id);
            // The new rule takes over the vehicle and area lists as well; a list left out of the
            // request ends up empty.
            if (action == "update") *found = rule;
            else if (action == "delete") company.rules.erase(found);
            else return Error("未知的操作: " + action);
        }
    }
    // Reached only when no entry failed. A request with neither section also gets here and
    // succeeds without a change.
    stored = std::move(company);
    return std::string(kHead) + "<Command>success</Command>\r\n</root>";
}
