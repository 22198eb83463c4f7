/*
 * Answers requests under /platform/ with small HTML pages in GBK. Route splits the target into
 * page name and query, takes the form from the body of a POST or else from the query, and walks
 * through the known pages. Several of them check a login first by comparing encrypted passwords.
 * Pages signal the client by loading remind.do links in hidden frames. The state kept between
 * requests is the time at which each user closed the reminder; remind.do records it and RemindInMs
 * turns it into the delay that the tip page and the closing page write into their scripts.
 */
#include "SimPlatformPages.h"

#include "DesCipher.h"
#include "GbkText.h"
#include "SimFleet.h"

#include <cctype>
#include <cstdio>

namespace {

// Works on bytes only: "%2C" gives a comma and '+' a space. The result keeps the sender's
// character set, so a caller that needs GBK converts it afterwards.
std::string Decoded(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto hex = [](char c) {
            return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        };
        // A '%' at the end or without two hex digits stays as it is.
        if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
            i += 2;
        } else {
            out += s[i] == '+' ? ' ' : s[i];
        }
    }
    return out;
}

// A field of a form or query ("a=1&b=2"), decoded; whole keys only.
std::string Field(const std::string& form, const std::string& key) {
    std::size_t at = 0;
    // The bound includes form.size() so that an empty last pair is still looked at. After the last
    // pair, at becomes size + 1 and the loop ends.
    while (at <= form.size()) {
        std::size_t end = form.find('&', at);
        if (end == std::string::npos) end = form.size();
        const std::string pair = form.substr(at, end - at);
        const std::size_t eq = pair.find('=');
        // When there is no '=', eq is npos and the whole pair is taken as the key. Such a key
        // gives an empty value, the same as an absent one, and the first of several equal keys
        // wins.
        if (pair.substr(0, eq) == key) return eq == std::string::npos ? std::string() : Decoded(pair.substr(eq + 1));
        at = end + 1;
    }
    return {};
}

// Query values as browsers write them: UTF-8, percent-encoded.
std::string Encoded(const std::string& gbkText) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : gbk::ToUtf8(gbkText)) {
        const auto c = static_cast<unsigned char>(ch);
        // The test against 0x80 keeps UTF-8 bytes encoded even if a locale counts them as letters.
        // Only ASCII letters and digits stay plain, so a space becomes %20.
        if (std::isalnum(c) && c < 0x80) out += ch;
        else out += std::string("%") + kHex[c >> 4] + kHex[c & 15];
    }
    return out;
}

// Outside text as page text.
std::string Html(const std::string& text) {
    std::string out;
    // Going byte by byte works for GBK text because none of the four characters can be the second
    // byte of a GBK character.
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

// Title and body are inserted as given, the title twice. The body is markup put together by the
// caller.
std::string Page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html><html><head><meta charset=\"GBK\"><title>" + title +
           "</title><style>body{font-family:sans-serif;margin:16px;background:#f4f7fb}"
           "h1{font-size:18px;color:#1d4e89}a{display:block;margin:6px 0;color:#0645ad}"
           "table{border-collapse:collapse}td,th{border:1px solid #9ab;padding:3px 8px}</style></head><body>"
           "<h1>" + title + "</h1>" + body + "</body></html>";
}

}  // namespace

// Tells how long a page should wait before it asks for the reminder to be shown. That is one
// second if the user has not closed it or the pause is over, and otherwise what remains of the
// pause. The function takes m_mutex itself, so a caller must not already hold it.
long long CSimPlatformPages::RemindInMs(const std::string& user) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_closedAt.find(user);
    if (it == m_closedAt.end()) return 1000;
    // The steady clock keeps the pause right when the system time is changed.
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - it->second);
    if (since.count() >= kRemindAgainMs) {
        // An expired entry is dropped, so from then on the user counts as one who never closed the
        // reminder.
        m_closedAt.erase(it);
        return 1000;
    }
    return kRemindAgainMs - since.count();
}

// Returns false only for targets outside /platform/, and leaves status, type and reply untouched
// then. For the rest it returns true with all three set, even when the page is unknown.
bool CSimPlatformPages::Route(const std::string& method, const std::string& target, const std::string& body,
                              const std::vector<SimVehicle>& vehicles,
                              const std::vector<std::pair<std::string, std::string>>& users, int& status,
                              std::string& type, std::string& reply) {
    const std::string prefix = "/platform/";
    if (target.rfind(prefix, 0) != 0) return false;
    const std::size_t q = target.find('?');
    // "/platform/index.do?reload=1" gives the page "index.do" and the query "reload=1".
    const std::string page = target.substr(prefix.size(), q == std::string::npos ? std::string::npos : q - prefix.size());
    const std::string query = q == std::string::npos ? std::string() : target.substr(q + 1);
    // The login may come in the body (the client's way) or, from older clients, in the query.
    const std::string form = method == "POST" ? body : query;
    type = "text/html; charset=GBK";
    status = 200;

    // Sets user even when the login fails, which the tip page relies on for its close link. The
    // form carries the password already encrypted as hex, so each known password is encrypted the
    // same way and the two texts are compared exactly.
    auto loggedIn = [&](std::string& user) {
        user = Field(form, "username");
        const std::string hex = Field(form, "password");
        for (const auto& [name, password] : users) {
            std::string expected;
            EncryptPasswordHex(password, expected);
            if (name == user && expected == hex) return true;
        }
        return false;
    };
    // A position beyond the fleet gives a blank vehicle, so the links can still be built with
    // fewer than three vehicles.
    auto vehicle = [&](std::size_t i) { return i < vehicles.size() ? vehicles[i] : SimVehicle(); };
    const std::string base = "/platform/";
    const std::string range = "&from=20240101080000&to=20240101120000";

    if (page == "index.do" || page == "infodata.InfoDataAction.do") {
        // The two pages share most links, and this flag selects what differs between them.
        const bool news = page != "index.do";
        std::string user;
        if (!loggedIn(user)) {
            reply = Page("登录失败", "<p>用户名或密码错误。</p>");
            return true;
        }
        std::string links;
        // Links lead back to the page they stand on, with the request in the action parameter.
        const std::string plain = news ? base + "infodata.InfoDataAction.do" : base + "index.do";
        links += "<a id=\"playback\" href=\"" + plain + "?action=cs_playback&vehicle=" + vehicle(0).id + range +
                 "\">回放 " + vehicle(0).plate + " 的历史轨迹</a>";
        // The id is fixed and not looked up in the fleet, which gives the client a link for a
        // vehicle it may not know.
        links += "<a id=\"unknown\" href=\"" + plain + "?action=cs_playback&vehicle=99999999" + range +
                 "\">回放未知车辆</a>";
        links += "<a id=\"export\" href=\"" + plain + "?action=cs_trackexport&vehicle=" + vehicle(1).id + range +
                 "\">导出 " + vehicle(1).plate + " 的轨迹报表</a>";
        links += "<a id=\"point\" href=\"" + plain + "?action=viewMapPoint&pointName=" + Encoded("人民广场") +
                 "&lon=121.4737&lat=31.2304\">在多车监控中显示人民广场</a>";
        links += "<a id=\"lineplan\" href=\"" + base + "plan.do?action=cs_lineplan&line=71\">查看71路线路规划</a>";
        // The news page asks for three vehicles at once, and count has to match the number of ids
        // listed. The other page asks for the third vehicle alone.
        if (news)
            links += "<a id=\"monitor\" href=\"" + plain + "?action=cs_SingleMonitor&vehicle=" + vehicle(0).id + "," +
                     vehicle(1).id + "," + vehicle(2).id + "&count=3\">监控前三辆车</a>";
        else
            links += "<a id=\"monitor\" href=\"" + plain + "?action=cs_SingleMonitor&vehicle=" + vehicle(2).id +
                     "\">监控 " + vehicle(2).plate + "</a>";
        if (!news) {
            links += "<a id=\"mapmanager\" href=\"" + base + "map.do?action=open_cs&tabName=" + Encoded("围栏管理") +
                     "\">围栏管理</a>";
            links += "<a id=\"photo\" href=\"" + base + "photo.PhotoManager.do\">车辆照片</a>";
            links += "<a id=\"reload\" href=\"" + base + "index.do?reload=1\">重新登录</a>";
        }
        reply = Page(news ? "最新消息" : "事务管理", "<p>欢迎, " + user + "</p>" + links);
        return true;
    }
    if (page == "photo.PhotoManager.do" || page == "operation.OverSpCurrentAction.do") {
        std::string user;
        if (!loggedIn(user)) {
            reply = Page("登录失败", "<p>用户名或密码错误。</p>");
            return true;
        }
        if (page == "photo.PhotoManager.do") {
            // The vehicle and camera numbers come from the same form as the login. They are only
            // repeated in the answer, without being looked up.
            const std::string id = Field(form, "vehicle_id");
            reply = Page("车辆照片", "<p>车辆 " + id + " 第 " + Field(form, "query_VIDEONUM_") + " 路摄像头抓拍已下发。</p>");
        } else {
            // Lists at most the first five vehicles. The speed shown is made from the limit plus
            // 12, not taken from the vehicle, so each row is over its limit: a limit of 60 shows
            // 72.
            std::string rows = "<table><tr><th>车牌</th><th>速度</th><th>限速</th></tr>";
            for (std::size_t i = 0; i < vehicles.size() && i < 5; ++i)
                rows += "<tr><td>" + vehicles[i].plate + "</td><td>" + std::to_string(vehicles[i].speedLimit + 12) +
                        "</td><td>" + std::to_string(vehicles[i].speedLimit) + "</td></tr>";
            reply = Page("当前超速车辆", rows + "</table>");
        }
        return true;
    }
    if (page == "tip.do" || page == "ask.do") {
        std::string user;
        // A failed login does not end the request here. The page is still built with its loadOver
        // frame, so the client learns that it has loaded, but without the timed signals.
        const bool ok = loggedIn(user);
        const bool tip = page == "tip.do";
        // The page reports its state by the links it follows (loadOver, openRemind,
        // closeRemind, and the ask page's "newQuestion" for a question waiting): a
        // logged-in tip page asks to be shown after a second, the ask page tells of
        // a question after two seconds and again after six (the first only arms the
        // client's pop-up).
        std::string signals;
        if (ok) {
            // The delay is normally 1000 ms, but a tip page loaded again during the pause waits
            // for the rest of it. On the ask page the counter n gives the second signal a
            // different address from the first.
            signals = tip ? "<script>setTimeout(function(){document.getElementById('signal').src='" + base +
                                "remind.do?openRemind=1';}," + std::to_string(RemindInMs(user)) + ");</script>"
                          : "<script>var n=0;function ask(){document.getElementById('signal').src='" + base +
                                "remind.do?newQuestion=1&n='+(++n);}setTimeout(ask,2000);setTimeout(ask,6000);</script>";
        }
        // The first hidden frame reports loadOver at once. The second starts empty, and the script
        // sets its address later, so its id must stay "signal". The close link carries the user
        // name because remind.do finds the reminder by it.
        reply = Page(tip ? "提示" : "问题显示",
                     std::string(ok ? (tip ? "<p>有 1 条新的提醒: 沪A00001 的年检将于 3 天后到期。</p>"
                                           : "<p>有新的问询, 请及时答复。</p>")
                                    : "<p>用户名或密码错误。</p>") +
                         (tip ? "<a id=\"open\" href=\"" + base + "remind.do?openRemind=1\">打开提醒</a>"
                                "<a id=\"close\" href=\"" + base + "remind.do?closeRemind=1&username=" +
                                Encoded(user) + "\">关闭提醒</a>"
                              : std::string()) +
                         "<iframe style=\"display:none\" src=\"" + base + "remind.do?loadOver=1\"></iframe>"
                         "<iframe id=\"signal\" style=\"display:none\"></iframe>" + signals);
        return true;
    }
    if (page == "sendmsg.do" || page == "cost.do") {
        std::string user;
        if (!loggedIn(user)) {
            reply = Page("登录失败", "<p>用户名或密码错误。</p>");
            return true;
        }
        // The amounts are fixed text, and only the user name varies.
        if (page == "cost.do") {
            reply = Page("费用提醒", "<p>" + Html(user) + ", 您的账户余额为 86.50 元, 本月通信费 213.40 元。</p>"
                                     "<p>余额不足 100 元时请及时充值, 以免影响车辆监控。</p>");
            return true;
        }
        // The vehicles to address ("ID,ID,..."), then the text the dispatcher sends.
        const std::string ids = Field(form, "vehicleId");
        std::string plates;
        int count = 0;
        // Splits the list at commas, with the same bound as in Field so that the last id is
        // included. Unknown ids are passed over, while an id given twice is counted twice.
        for (std::size_t at = 0; at <= ids.size();) {
            std::size_t end = ids.find(',', at);
            if (end == std::string::npos) end = ids.size();
            const std::string id = ids.substr(at, end - at);
            for (const SimVehicle& v : vehicles)
                if (!id.empty() && v.id == id) {
                    // The count goes up with each match and also decides whether a separator is
                    // needed, so there is none before the first plate.
                    plates += (count++ ? "、" : "") + v.plate;
                }
            at = end + 1;
        }
        const std::string text = Field(form, "text");
        // This page serves both steps: without text it shows the form, and with text it confirms.
        // The message is neither stored nor passed on.
        if (!text.empty()) {
            reply = Page("发送消息", "<p id=\"result\">已向 " + std::to_string(count) + " 辆车发送: " + Html(text) + "</p>");
            return true;
        }
        // The second step arrives as a POST, whose login is read from the body alone. The hidden
        // fields therefore repeat the user, the password in the encrypted form received, and the
        // ids; without them the login would fail.
        const std::string hidden = "<input type=\"hidden\" name=\"username\" value=\"" + Html(user) +
                                   "\"><input type=\"hidden\" name=\"password\" value=\"" +
                                   Html(Field(form, "password")) + "\"><input type=\"hidden\" name=\"vehicleId\" value=\"" +
                                   Html(ids) + "\">";
        // When no id matched, a note takes the place of the plates and the form is still shown.
        reply = Page("发送消息",
                     "<p>接收车辆: <b id=\"plates\">" + (count ? plates : std::string("(未选择车辆)")) + "</b></p>"
                     "<form method=\"post\" action=\"" + base + "sendmsg.do\">" + hidden +
                     "<textarea name=\"text\" rows=\"4\" cols=\"48\">请注意安全驾驶</textarea><br>"
                     "<input type=\"submit\" value=\"发送\"></form>");
        return true;
    }
    if (page == "remind.do") {
        // The tip's close link: its user's reminder is due again later, and the page
        // it leads to asks for it then.
        std::string due;
        // This page reads the query whatever the method is, so the signals work as plain links.
        const std::string user = Field(query, "username");
        if (!Field(query, "closeRemind").empty() && !user.empty()) {
            {
                // The inner block releases the lock before RemindInMs takes the same mutex below;
                // holding it longer would block the thread forever.
                std::lock_guard<std::mutex> lock(m_mutex);
                // Closing again overwrites the time, so the pause starts anew.
                m_closedAt[user] = std::chrono::steady_clock::now();
            }
            due = "<iframe id=\"signal\" style=\"display:none\"></iframe><script>setTimeout(function(){"
                  "document.getElementById('signal').src='" + base + "remind.do?openRemind=1';}," +
                  std::to_string(RemindInMs(user)) + ");</script>";
        }
        // Shows the query as it arrived, undecoded but escaped, so the page tells which signal was
        // received.
        reply = Page("提醒", "<p>" + Html(query) + "</p>" + due);
        return true;
    }
    if (page == "plan.do") {
        reply = Page("线路轨迹", "<p>线路 " + Field(query, "line") + " 的规划。</p>");
        return true;
    }
    if (page == "map.do") {
        // The tab name arrives as UTF-8, the way Encoded writes it into the link, and is converted
        // because the page is declared as GBK.
        reply = Page(gbk::FromUtf8(Field(query, "tabName")), "<p>地图管理页面。</p>");
        return true;
    }
    if (page == "svrcenter.html" || page == "velnor.html" || page == "bigscreen.html") {
        const char* title = page == "svrcenter.html" ? "服务中心" : page == "velnor.html" ? "Velnor平台" : "大屏显示";
        reply = Page(title, "<p>演示平台页面。</p>");
        return true;
    }
    // An unknown page gets its own 404 here, and returning true keeps the caller from trying its
    // other routes.
    status = 404;
    reply = "not found";
    return true;
}
