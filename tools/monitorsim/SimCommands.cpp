// The command connections of the stand-in: text messages, destinations, anti-theft
// commands and phone texts, answered as the vehicles' terminals answer them.
//   0x08: one status frame per vehicle ("<ID>,<status>" NUL "<message ID>" NUL), then
//         BA CB; a message that asks for a reply is answered by the driver later on
//         the main links (record 0x5A).
//   0x09: 0x10 at once (accepted), later the driver: 0x1C (accepted) or, for a text
//         with "取消", 0x1D (destination cleared); 0x13 with a reason for a vehicle
//         that is unknown or has never been online. Then the close.
//   0x0C: 0x10 + status byte + text for a query and a done lock, unlock or fuel cut;
//         0x13 + text when refused (lock and fuel cut above 40 km/h, an
//         unknown vehicle); silence for a vehicle that has never been online.
//         Then the close.
//   0x07: nothing.
// Drivers also write on their own: record 0x59 on the main links (vehicle ID, date,
// time, kind 1, text).
#include "MonitorSim.h"

#include "SimWire.h"

#include <cstdio>
#include <thread>

namespace {

std::string Field(const std::string& payload, std::size_t offset, std::size_t size) {
    if (offset >= payload.size()) return {};
    std::string s = payload.substr(offset, size);
    return s.substr(0, s.find('\0'));
}

std::string Zero(const std::string& payload, std::size_t& at) {
    if (at >= payload.size()) return {};
    const std::size_t end = payload.find('\0', at);
    std::string s = payload.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? payload.size() : end + 1;
    return s;
}

}  // namespace

std::vector<CMonitorSim::Command> CMonitorSim::Commands() const {
    std::lock_guard<std::mutex> lock(m_commandsMutex);
    return m_commands;
}

void CMonitorSim::Remember(Command command) {
    if (m_commandLog) m_commandLog(Describe(command));
    std::lock_guard<std::mutex> lock(m_commandsMutex);
    m_commands.push_back(std::move(command));
}

std::string CMonitorSim::Describe(const Command& command) {
    auto joined = [](const std::vector<std::string>& items) {
        std::string list;
        for (const std::string& item : items) list += (list.empty() ? "" : ",") + (item.empty() ? "(none)" : item);
        return list.empty() ? std::string("(none)") : list;
    };
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(command.code) & 0xFF);
    switch (command.command) {
    case 0x08:
        return "command 0x08 text message (type " + std::string(hex) + ") to " + joined(command.vehicleIds) + ": " +
               command.text;
    case 0x09: return "command 0x09 destination to " + joined(command.vehicleIds) + ": " + command.text;
    case 0x0C: {
        const char* kind = "unknown";
        switch (command.code) {
        case 0x00: kind = "guard state query"; break;
        case 0x21: kind = "lock"; break;
        case 0x22: kind = "unlock"; break;
        case 0x23: kind = "fuel cut"; break;
        default: break;
        }
        return "command 0x0C anti-theft " + std::string(kind) + " (" + hex + ") to " + joined(command.vehicleIds);
    }
    case 0x07: return "command 0x07 phone text to " + joined(command.numbers) + ": " + command.text;
    default: break;
    }
    std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(command.command));
    return "command " + std::string(hex);
}

bool CMonitorSim::HoldUntilClosed(CTcpConnection& c, int maxMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    char drain[256];
    while (!m_bStop && std::chrono::steady_clock::now() < until) {
        if (c.Read(drain, sizeof drain, 100) == 0) return false;
    }
    return !m_bStop;
}

void CMonitorSim::TakeDueAnswers(std::vector<std::string>& frames) {
    std::lock_guard<std::mutex> lock(m_commandsMutex);
    const auto now = std::chrono::steady_clock::now();
    for (auto it = m_answers.begin(); it != m_answers.end();) {
        if (it->due > now) {
            ++it;
            continue;
        }
        const std::string stamp = m_fleet.Now();
        CSimWriter w;
        w.Z(it->vehicleId).Fixed(stamp.substr(0, 8)).Fixed(stamp.substr(8, 6)).Byte(0).Z(it->messageId);
        frames.push_back(w.Frame(0x5A));
        it = m_answers.erase(it);
    }
}

void CMonitorSim::SendDriverMessage(const std::string& vehicleId, const std::string& text) {
    std::lock_guard<std::mutex> lock(m_commandsMutex);
    m_driverTexts.emplace_back(vehicleId, text);
}

void CMonitorSim::TakeDriverTexts(DriverTexts& state, const CSimFleet& fleet, std::vector<std::string>& frames) {
    static const char* const kTexts[] = {"已到达目的地", "路上堵车,预计晚到十分钟", "乘客已上车", "车辆故障,请求支援",
                                         "收到,马上出发"};
    std::vector<std::pair<std::string, std::string>> due;
    {
        std::lock_guard<std::mutex> lock(m_commandsMutex);
        due.assign(m_driverTexts.begin() + static_cast<std::ptrdiff_t>(state.seen), m_driverTexts.end());
        state.seen = m_driverTexts.size();
    }
    const auto now = std::chrono::steady_clock::now();
    if (m_config.driverMessageMs > 0 && now >= state.next && !fleet.Vehicles().empty()) {
        state.next = now + std::chrono::milliseconds(m_config.driverMessageMs);
        const SimVehicle& v = fleet.Vehicles()[state.random() % fleet.Vehicles().size()];
        if (!v.neverOnline) due.emplace_back(v.id, kTexts[state.random() % (sizeof kTexts / sizeof *kTexts)]);
    }
    const std::string stamp = fleet.Now();
    for (const auto& [id, text] : due) {
        CSimWriter w;
        w.Z(id).Fixed(stamp.substr(0, 8)).Fixed(stamp.substr(8, 6)).Byte(1).Z(text);
        frames.push_back(w.Frame(0x59));
    }
}

void CMonitorSim::ServeTextMessage(CTcpConnection& c, const std::string& payload) {
    // Frame offsets less the 4-byte header: the count at 68, the IDs from 70.
    Command cmd;
    cmd.command = 0x08;
    const std::size_t n = payload.size() > 69
                              ? (static_cast<std::size_t>(static_cast<BYTE>(payload[68])) << 8) | static_cast<BYTE>(payload[69])
                              : 0;
    for (std::size_t i = 0; i < n; ++i) cmd.vehicleIds.push_back(Field(payload, 70 + 16 * i, 16));
    const std::size_t typeAt = 70 + 16 * n;
    cmd.code = typeAt < payload.size() ? static_cast<BYTE>(payload[typeAt]) : 0;
    cmd.text = Field(payload, typeAt + 1, 200);
    Remember(cmd);
    if (m_bCommandsMuted) {
        HoldUntilClosed(c, 600000);
        return;
    }
    std::string out;
    for (const std::string& id : cmd.vehicleIds) {
        const SimVehicle* v = m_fleet.Find(id);
        const std::string messageId = "M" + std::to_string(100000 + ++m_nMessageId);
        std::string status;
        if (!v) status = "无此车辆";
        else if (v->neverOnline) status = "终端不在线,信息已存储";
        else status = "发送成功";
        out += SimFrame(0x11, id + "," + status + '\0' + messageId + '\0');
        // Reply asked for: 0x20 alone, 0xC0 with voice.
        if (v && !v->neverOnline && (cmd.code == 0x20 || cmd.code == 0xC0)) {
            std::lock_guard<std::mutex> lock(m_commandsMutex);
            m_answers.push_back(Answer{id, messageId,
                                       std::chrono::steady_clock::now() + std::chrono::milliseconds(m_config.answerDelayMs)});
        }
    }
    out += "\xBA\xCB";
    c.WriteAll(out, 5000);
    HoldUntilClosed(c, 5000);
}

void CMonitorSim::ServeDestination(CTcpConnection& c, const std::string& payload) {
    Command cmd;
    cmd.command = 0x09;
    cmd.vehicleIds.push_back(Field(payload, 68, 16));
    cmd.text = Field(payload, 92, 200);
    Remember(cmd);
    if (m_bCommandsMuted) {
        HoldUntilClosed(c, 600000);
        return;
    }
    const SimVehicle* v = m_fleet.Find(cmd.vehicleIds[0]);
    if (!v || cmd.vehicleIds[0].empty()) {
        c.WriteAll(SimFrame(0x13, std::string("无此车辆,目的地未发送") + '\0'), 5000);
    } else if (v->neverOnline) {
        c.WriteAll(SimFrame(0x13, std::string("终端不在线,目的地未发送") + '\0'), 5000);
    } else {
        if (!c.WriteAll(SimFrame(0x10), 5000)) return;
        if (!Pause(m_config.answerDelayMs)) return;
        if (cmd.text.find("取消") != std::string::npos)
            c.WriteAll(SimFrame(0x1D, std::string("驾驶员已取消目的地") + '\0'), 5000);
        else
            c.WriteAll(SimFrame(0x1C, std::string("驾驶员已确认,前往目的地") + '\0'), 5000);
    }
    c.ShutdownSend();
    HoldUntilClosed(c, 2000);
}

void CMonitorSim::ServeAntiTheft(CTcpConnection& c, const std::string& payload) {
    Command cmd;
    cmd.command = 0x0C;
    cmd.vehicleIds.push_back(Field(payload, 68, 16));
    cmd.code = payload.size() > 84 ? static_cast<BYTE>(payload[84]) : -1;
    Remember(cmd);
    const SimVehicle* v = m_fleet.Find(cmd.vehicleIds[0]);
    if (m_bCommandsMuted || (v && v->neverOnline)) {  // the terminal does not answer
        HoldUntilClosed(c, 600000);
        return;
    }
    std::string reply;
    // A terminal refuses to lock or cut the fuel of a vehicle driving fast.
    const bool moving = v && v->speed > 40;
    if (!v || cmd.vehicleIds[0].empty()) {
        reply = SimFrame(0x13, std::string("无此车辆") + '\0');
    } else {
        switch (cmd.code) {
        case 0x00: reply = SimFrame(0x10, std::string("\x01") + (moving ? "已撤防,车辆行驶中" : "已设防") + '\0'); break;
        case 0x21:
            reply = moving ? SimFrame(0x13, std::string("车辆行驶中,拒绝执行上锁指令") + '\0')
                           : SimFrame(0x10, std::string("\x01") + "上锁成功" + '\0');
            break;
        case 0x22: reply = SimFrame(0x10, std::string("\x01") + "解锁成功" + '\0'); break;
        case 0x23:
            reply = moving ? SimFrame(0x13, std::string("车辆行驶中,拒绝执行断油指令") + '\0')
                           : SimFrame(0x10, std::string("\x01") + "断油成功" + '\0');
            break;
        default: reply = SimFrame(0x13, std::string("未知指令") + '\0'); break;
        }
    }
    c.WriteAll(reply, 5000);
    c.ShutdownSend();
    HoldUntilClosed(c, 2000);
}

void CMonitorSim::ServePhoneText(CTcpConnection& c, const std::string& payload) {
    // Offsets less the header: the count at 34, the numbers from 35, then the text.
    Command cmd;
    cmd.command = 0x07;
    const int n = payload.size() > 34 ? static_cast<BYTE>(payload[34]) : 0;
    std::size_t at = 35;
    for (int i = 0; i < n && at < payload.size(); ++i) cmd.numbers.push_back(Zero(payload, at));
    cmd.text = Zero(payload, at);
    Remember(cmd);
    HoldUntilClosed(c, 2000);
}
