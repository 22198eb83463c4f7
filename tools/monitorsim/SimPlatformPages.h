#pragma once
// The platform's web pages as Orvek's page views and dialogs meet them, under
// /platform/ of the simulator's web services:
//   index.do                          business management ("事务管理"), login form POST
//   infodata.InfoDataAction.do        news ("最新消息"), login form POST or GET
//   photo.PhotoManager.do             photos of a vehicle (CMD=shootPic form)
//   operation.OverSpCurrentAction.do  current over-speed list (CMD=listCs form)
//   tip.do, ask.do                    the tip and ask pages (login form POST)
//   plan.do, map.do                   line-plan and map-management pages
//   svrcenter.html, velnor.html, bigscreen.html
//   sendmsg.do                        the message page (SendMsgUrl): login and vehicleId
//                                     form POST, then the text sent by its own form
//   cost.do                           the cost reminder page (COST_CALL_URL), login POST
// Logged-in pages carry the command links Orvek follows ("?action=cs_playback..."),
// for the fleet's first vehicles. A login is checked against the users' passwords
// in their hexadecimal form; a refused one gets a page that says so.
// The tip page asks to be shown a second after it loads, unless its user closed the
// reminder with its "关闭提醒" link: then it asks when the next reminder is due,
// kRemindAgainMs after the close, and so does the page the link leads to.
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct SimUser;
struct SimVehicle;

class CSimPlatformPages {
public:
    static constexpr long long kRemindAgainMs = 30 * 60 * 1000;

    // FALSE when the target is not one of these pages.
    bool Route(const std::string& method, const std::string& target, const std::string& body,
               const std::vector<SimVehicle>& vehicles, const std::vector<std::pair<std::string, std::string>>& users,
               int& status, std::string& type, std::string& reply);

private:
    // Milliseconds until the user's next reminder is due: 1000 when none was closed.
    long long RemindInMs(const std::string& user);

    std::mutex m_mutex;
    std::map<std::string, std::chrono::steady_clock::time_point> m_closedAt;  // by user
};
