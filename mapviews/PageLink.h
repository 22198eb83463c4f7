#pragma once
// Reading the links of the platform's pages and building the forms its pages take.
//
// A link's query is parsed as a query: the text after "?" (up to a "#"), split on
// "&", the key matched whole and the value percent-decoded ("+" is a blank). A key
// is never found inside another one ("to" is not read out of "photo=1").
//
// A page may drive Orvek only when it comes from the configured platform server:
// same scheme, host (any case) and port, the scheme's default port counted.
#include <string>
#include <string_view>

namespace pagelink {

// The value of the first parameter named `name` in the query of `url`; empty when
// there is none.
std::string GetUrlParam(std::string_view url, std::string_view name);

// "%XX" of every byte other than letters, digits and "-._~" (GBK bytes included).
std::string PercentEncode(std::string_view text);
// "%XX" back to bytes, "+" to a blank; a "%" without two hexadecimal digits stays.
std::string PercentDecode(std::string_view text);

// Scheme (lower case), host (lower case) and port of an http or https address;
// false for anything else (no scheme, user information, a bad port).
bool GetOrigin(std::string_view url, std::string& scheme, std::string& host, int& port);
// Both are http(s) addresses with the same scheme, host and port.
bool SameOrigin(std::string_view url, std::string_view reference);

// 14 decimal digits (yyyyMMddHHmmss) that make a calendar time.
bool IsHistoryTime(std::string_view text);

// The login form the platform's pages take: "username=U&password=H", both
// percent-encoded (H is the password's hexadecimal text).
std::string BuildLoginForm(std::string_view user, std::string_view passwordHex);
// "CMD=shootPic&username=U&password=H&vehicle_id=ID&query_VIDEONUM_=n".
std::string BuildPhotoForm(std::string_view user, std::string_view passwordHex, std::string_view vehicleId,
                           int camera);
// "CMD=listCs&username=U&password=H".
std::string BuildOverSpeedForm(std::string_view user, std::string_view passwordHex);

// The header text of a form POST.
constexpr const char* kFormHeaders = "Content-Type: application/x-www-form-urlencoded\r\n";

// The news page is addressed by a prefix that ends where the login's parameters
// would follow ("...?CMD=infodataIndex&"): the address without a trailing "&" or
// "?", to which the login is posted.
std::string NewsPostAddress(std::string_view newsPrefix);

}  // namespace pagelink
