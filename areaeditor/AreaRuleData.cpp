/*
 * Exchanges the vehicle, area and rule sets with the service as XML and leaves a text for the user
 * in m_strMessage. Download empties the sets, then reads the reply in its fixed order: the
 * command, then vehicles, areas and rules, each block opened by its count. Only after the whole
 * reply is read are the area coordinates converted for the map. Save goes the other way: it
 * converts a copy of the areas, writes the document to a staging file, sends that file and reads
 * the command that comes back.
 */
#include "AreaRuleData.h"

#include "AreaRuleHttpClient.h"
#include "ElementScanner.h"
#include "GbkText.h"
#include "Log.h"
#include "Paths.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

std::string ValueOf(CAreaRuleHttpClient& client, const char* tag) {
    // The tags are stripped before unescaping, so an escaped bracket in the text cannot pass for a
    // tag.
    return XmlUnescape(StripOuterTags(client.ReadElement(tag)));
}

// A folder only this user can enter, made fresh for one save and removed with its
// contents afterwards: the staging file holds the password.
class CPrivateFolder {
public:
    // Any failure leaves m_path empty, which is how Save learns that there is no folder.
    explicit CPrivateFolder(const std::string& root) {
        std::error_code ec;
        fs::path base = root.empty() ? fs::temp_directory_path(ec) : paths::ToFsPath(root);
        if (ec) return;
        std::random_device random;
        for (int attempt = 0; attempt < 16; ++attempt) {
            fs::path candidate = base / ("pandrel-save-" + std::to_string(random()) + std::to_string(random()));
            // For a folder that already exists this gives false, so a name in use is passed over
            // and the folder taken is one made here. The 16 attempts bound the loop when the base
            // folder cannot be written.
            if (fs::create_directory(candidate, ec)) {
                // Access is narrowed to the owner before the path is handed out, so no file is
                // written while the folder is still open to others. If that fails, the folder is
                // removed and the path stays empty.
                fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, ec);
                if (ec) {
                    fs::remove(candidate, ec);
                    return;
                }
                m_path = candidate;
                return;
            }
        }
    }
    ~CPrivateFolder() {
        std::error_code ec;
        // With an error code, a removal that fails does not throw out of the destructor.
        if (!m_path.empty()) fs::remove_all(m_path, ec);
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

}  // namespace

void CAreaRuleData::SetAccount(const std::string& userName, const std::string& password, const std::string& corpId,
                               const std::string& corpName) {
    m_strUserName = userName;
    m_strPassword = password;
    SetCompany(corpId, corpName);
}

void CAreaRuleData::SetCompany(const std::string& corpId, const std::string& corpName) {
    m_strCorpId = corpId;
    m_strCorpName = corpName;
}

std::string CAreaRuleData::BuildDownloadRequest() const {
    // The account fields are escaped because a character such as & in a password would break the
    // XML: a&b travels as a&amp;b.
    return "<?xml version=\"1.0\" encoding=\"GBK\"?><root><OPERType>download</OPERType><UserName>" +
           XmlEscape(m_strUserName) + "</UserName><Password>" + XmlEscape(m_strPassword) + "</Password><CorpId>" +
           XmlEscape(m_strCorpId) + "</CorpId></root>";
}

// The areas are a parameter because Save passes its converted copy while WriteSaveFile passes the
// model's own set. The rules come from the model in both cases.
std::string CAreaRuleData::BuildSaveDocument(CAreaSet& areas) {
    std::string document = "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<root>\r\n<OPERType>save</OPERType>\r\n";
    document += "<UserName>" + XmlEscape(m_strUserName) + "</UserName>\r\n";
    document += "<Password>" + XmlEscape(m_strPassword) + "</Password>  \r\n";
    document += "<CorpId>" + XmlEscape(m_strCorpId) + "</CorpId>\r\n";
    document += areas.WriteXml();
    document += m_ruleSet.WriteXml();
    document += "\r\n</root>";
    return document;
}

long CAreaRuleData::WriteDocument(const std::string& path, const std::string& document) {
    // Binary mode keeps line ends as they are. In text mode Windows would write an extra byte for
    // each, and the file would be longer than the size returned below, which Save announces as the
    // request length.
    std::ofstream out(paths::ToFsPath(path), std::ios::binary | std::ios::trunc);
    if (!out) {
        CLog::LogString(0, "CAreaRuleData::WriteSaveFile cannot create " + path);
        return -1;
    }
    out.write(document.data(), static_cast<std::streamsize>(document.size()));
    out.close();
    // Tested after the close, because buffered bytes may reach the disk only then and a full disk
    // would show up late.
    if (!out) {
        CLog::LogString(0, "CAreaRuleData::WriteSaveFile cannot write " + path);
        return -1;
    }
    return static_cast<long>(document.size());
}

long CAreaRuleData::WriteSaveFile(const std::string& path) { return WriteDocument(path, BuildSaveDocument(m_areaSet)); }

int CAreaRuleData::Download(IAreaMapWindow& map, const std::string& host, int port, const std::string& path,
                            IProgressSink* progress) {
    auto pos = [progress](int n) {
        if (progress) progress->SetPos(n);
    };
    auto step = [progress](const char* text, int position, int upper) {
        if (progress) progress->SetStep(text, position, upper);
    };
    step("正在连接服务器，请稍候......", 30, 100);
    // The sets are emptied before the connection is tried, so a download that fails later leaves
    // them empty or partly filled, not with their former content.
    m_areaSet.RemoveAll();
    m_ruleSet.RemoveAll();
    m_vehicleSet.RemoveAll();

    CAreaRuleHttpClient client(m_pPost);
    const std::string request = BuildDownloadRequest();
    bool exchanged = client.OpenRequest(host, port, path);
    pos(60);
    // The chain stops at the first step that fails, and the head must announce the size in bytes
    // of the request that follows.
    exchanged = exchanged && client.SendRequestHead(static_cast<long>(request.size())) && client.WriteText(request) &&
                client.EndRequest();
    if (!exchanged) {
        m_strMessage = "数据下载失败！";
        CLog::LogString(0, "CAreaRuleData::Download exchange failed");
        return 0;
    }
    pos(90);
    const std::string command = ValueOf(client, "Command");
    pos(100);
    if (command.empty()) {
        m_strMessage = "无法连接到服务器！";
        CLog::LogString(0, "CAreaRuleData::Download no Command in the reply");
        return 0;
    }
    if (gbk::EqualsNoCase(command, "error")) {
        m_strMessage = ValueOf(client, "info");
        CLog::LogString(0, "CAreaRuleData::Download refused: " + m_strMessage);
        return 0;
    }
    if (!gbk::EqualsNoCase(command, "success")) return 1;

    // Every count is only the service's word: each loop also ends where the reply
    // does, and a reply that ends early is a failed download, not a hang. A count
    // that no reply holds, or one that leaves elements of its block behind it, is
    // a failed download too.
    auto failed = [this](const std::string& why) {
        m_strMessage = "数据下载失败！";
        CLog::LogString(0, "CAreaRuleData::Download " + why);
        return 0;
    };
    auto truncated = [&failed](const char* what) { return failed(std::string("the reply ended inside the ") + what); };
    // The count that opens the next block; -1 when it is out of bounds or when the
    // text before it still holds an element of the block before (its tag given).
    auto readCount = [&client](const char* before) {
        // With a count of 2 and three vehicles sent, the third lies between the last one read and
        // the next count. The skipped text then holds its opening tag and the result is -1. The
        // first block has nothing before it and passes null.
        std::string skipped;
        const int count = ReadInt(XmlUnescape(StripOuterTags(client.ReadElement("count", &skipped))));
        if (before && skipped.find(before) != std::string::npos) return -1;
        return count >= 0 && count <= kMaxDownloadCount ? count : -1;
    };
    const int vehicles = readCount(nullptr);
    if (vehicles < 0) return failed("vehicle count out of bounds");
    // The upper end is one above the count: three vehicles step through 1 to 3 and finish at 4,
    // and with no vehicles the bar still has a range to fill.
    step("正在下载车辆数据，请稍候......", 1, vehicles + 1);
    for (int i = 1; i <= vehicles; ++i) {
        std::string element = client.ReadElement("Vehicle");
        if (element.empty()) return truncated("vehicles");
        m_vehicleSet.AddFromXml(element);
        pos(i);
    }
    pos(vehicles + 1);

    const int areas = readCount("<Vehicle>");
    if (areas < 0) return failed("area count out of bounds or vehicles beyond their count");
    step("正在下载区域路线数据，请稍候......", 1, areas + 1);
    for (int taken = 0; taken < areas;) {
        std::string element = client.ReadElement("Area");
        if (element.empty()) return truncated("areas");
        // An element without its closing tag is not counted, so the loop reads on until enough
        // whole areas are taken or the reply ends.
        if (element.find("</Area>") != std::string::npos) {
            m_areaSet.AddFromXml(element);
            ++taken;
        }
        pos(taken);
    }
    // What came from the service counts as unchanged, so only later edits mark the set as
    // modified.
    m_areaSet.SetModified(false);
    pos(areas + 1);

    const int rules = readCount("<Area>");
    if (rules < 0) return failed("rule count out of bounds or areas beyond their count");
    step("正在下载规则数据，请稍候......", 1, rules + 1);
    for (int i = 1; i <= rules; ++i) {
        std::string element = client.ReadElement("VehicleRule");
        if (element.empty()) return truncated("rules");
        // Here each element read counts towards the total, but one without its closing tag is not
        // added.
        if (element.find("</VehicleRule>") != std::string::npos) m_ruleSet.AddFromXml(element);
        pos(i);
    }
    m_ruleSet.SetModified(false);
    pos(rules + 1);
    // No further count follows the rules, so surplus ones are found by asking for one more
    // element, which must come back empty.
    if (!client.ReadElement("VehicleRule").empty()) return failed("rules beyond their count");

    // The service sends true GPS positions while the model holds map-offset ones, so a failed
    // conversion fails the download.
    if (!m_areaSet.EncryptAll(map, progress)) {
        m_strMessage = "GPS经纬度处理失败！";
        return 0;
    }
    m_strMessage = "数据下载成功！";
    return 1;
}

int CAreaRuleData::Save(IAreaMapWindow& map, const std::string& host, int port, const std::string& path,
                        IProgressSink* progress) {
    auto pos = [progress](int n) {
        if (progress) progress->SetPos(n);
    };
    auto step = [progress](const char* text, int position, int upper) {
        if (progress) progress->SetStep(text, position, upper);
    };
    step("正在准备数据，请稍候......", 40, 100);

    // The staging file's name holds nothing from the service, and it lies in a folder
    // of its own that goes away with the file, whatever way the save ends.
    CPrivateFolder folder(m_strStagingRoot);
    if (folder.Path().empty()) {
        m_strMessage = "数据保存失败，请重试！";
        CLog::LogString(0, "CAreaRuleData::Save cannot make a private staging folder");
        return 0;
    }
    const fs::path staging = folder.Path() / ("save_" + std::to_string(static_cast<long long>(std::time(nullptr))) + ".xml");

    // The shapes are converted as copies: the model keeps its map-offset coordinates
    // whether the save fails or succeeds, so nothing is converted twice.
    std::unique_ptr<CAreaSet> sent = m_areaSet.Clone();
    if (!sent->DecryptAll(map, progress)) {
        m_strMessage = "GPS经纬度处理失败！";
        return 0;
    }
    // The document is written before the connection is opened, so its exact length is known for
    // the request head and a disk error costs no exchange.
    const long length = WriteDocument(paths::FromFsPath(staging), BuildSaveDocument(*sent));
    if (length < 0) {
        m_strMessage = "数据保存失败，请重试！";
        return 0;
    }
    pos(100);

    step("正在连接服务器，请稍候......", 50, 100);
    CAreaRuleHttpClient client(m_pPost);
    bool exchanged = client.OpenRequest(host, port, path) && client.SendRequestHead(length);
    pos(100);
    if (exchanged) {
        step("正在发送数据，请稍候......", 1, static_cast<int>(length + 1));
        std::ifstream in(staging, std::ios::binary);
        long sentBytes = 0;
        char buffer[256];
        while (in && sentBytes < length) {
            in.read(buffer, sizeof(buffer));
            // The last read usually comes up short and sets the stream's fail state, yet its bytes
            // still count: 600 bytes arrive as 256, 256 and 88. Hence gcount decides, not the
            // stream state.
            const long n = static_cast<long>(in.gcount());
            if (n <= 0) break;
            client.WriteText(std::string(buffer, static_cast<std::size_t>(n)));
            sentBytes += n;
            pos(static_cast<int>(sentBytes + 1));
        }
        // The head has promised exactly this length, so a staging file that gives fewer bytes
        // fails the save and the request is not ended as complete.
        if (sentBytes != length) {
            CLog::LogFormat(0, "CAreaRuleData::Save staging file gave %ld of %ld bytes", sentBytes, length);
            exchanged = false;
        }
        exchanged = exchanged && client.EndRequest();
        pos(static_cast<int>(length + 1));
    }
    if (!exchanged) {
        m_strMessage = "数据保存失败，请重试！";
        CLog::LogString(0, "CAreaRuleData::Save exchange failed");
        return 0;
    }
    step("正在等待处理结果，请稍候......", 40, 100);
    const std::string command = ValueOf(client, "Command");
    pos(100);
    int result = 1;
    if (command.empty()) {
        m_strMessage = "无法连接到服务器！";
        CLog::LogString(0, "CAreaRuleData::Save no Command in the reply");
        result = 0;
    } else if (gbk::EqualsNoCase(command, "error")) {
        // A refusal carries the service's own reason, which becomes the message for the user.
        m_strMessage = ValueOf(client, "info");
        CLog::LogString(0, "CAreaRuleData::Save refused: " + m_strMessage);
        result = 0;
    } else if (gbk::EqualsNoCase(command, "success")) {
        m_strMessage = "数据成功保存到服务器！";
    }
    // Only a save the service took clears the flags: after a refused one the changes
    // are still pending, and a download must still ask before it overwrites them.
    if (result == 1) {
        // The flags are cleared on the model's own sets; the copy that was sent goes away when
        // this method returns.
        m_ruleSet.SetModified(false);
        m_areaSet.SetModified(false);
    }
    return result;
}
