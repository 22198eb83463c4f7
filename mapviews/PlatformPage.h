#pragma once
// What the platform page views share: the user's login posted as a form, the
// addresses that page commands hand over, and the start page for an unset address.
//
// The login carries the password's hexadecimal equivalent, which is as good as the
// password: it goes only in a POST body, percent-encoded, is wiped after the call,
// and no address or form that carries it is ever logged.
#include <string>

class CHtmlView;

namespace platformpage {

// POST of `form(user, hex)` to url; the hex is wiped after use.
void PostLogin(CHtmlView* view, const std::string& url);
// The same with a form that a builder makes from the user name and the hex.
void PostForm(CHtmlView* view, const std::string& url,
              std::string (*build)(const std::string& user, const std::string& hex, const void* extra),
              const void* extra);

// The page shown for an address that is not set: config.dat [Web] DefaultStartPage,
// "about:blank" when that is empty.
std::string DefaultStartPage();
// GET of url, or of the default start page when url is empty.
void NavigateOrDefault(CHtmlView* view, const std::string& url);

// Addresses and the window title that page commands store for the line-plan and
// map-manager views.
std::string& LinePlanUrl();
std::string& MapManagerUrl();
std::string& MapManagerTitle();  // "地图管理" until a page command renames it

}  // namespace platformpage
