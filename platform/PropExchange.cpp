/*
 * Converts a control's properties to text lines and back, one object per direction. The
 * constructor taking text splits it into m_values, which Find searches; a saving object collects
 * pairs through Put in m_saved, which GetText joins. The two stores never mix, so Find does not
 * see what Put recorded. Each PX_ function asks IsLoading which way to go, so one sequence of
 * calls serves both loading and saving.
 */
#include "PropExchange.h"

#include "Log.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Keeps a value on one line by escaping the line separator. It works byte by byte, so a GBK trail
// byte equal to a backslash is doubled too, and Unescape halves it again.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

std::string Unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The pair is consumed together: backslash, backslash, n yields a backslash and the letter
        // n, not a line feed. A lone backslash at the end is kept.
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char n = s[++i];
            out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Whole decimal text only; anything else leaves the default in place.
bool ParseLong(const std::string& text, long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0') return false;
    out = v;
    return true;
}

}  // namespace

CPropExchange::CPropExchange(const std::string& stored) : m_bLoading(true) {
    std::size_t pos = 0;
    while (pos < stored.size()) {
        std::size_t eol = stored.find('\n', pos);
        if (eol == std::string::npos) eol = stored.size();
        const std::string line = stored.substr(pos, eol - pos);
        pos = eol + 1;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        // Split at the first '=', so "Text=a=b" gives the value "a=b". emplace keeps the first of
        // two lines with the same name.
        m_values.emplace(line.substr(0, eq), Unescape(line.substr(eq + 1)));
    }
}

CPropExchange::CPropExchange() : m_bLoading(false) {}

BOOL CPropExchange::ExchangeVersion(DWORD& dwVersionLoaded, DWORD dwVersionDefault, BOOL) {
    if (!m_bLoading) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(dwVersionLoaded ? dwVersionLoaded : dwVersionDefault));
        Put("_Version", buf);
        return TRUE;
    }
    // Set first, so a missing or unreadable version leaves the default.
    dwVersionLoaded = dwVersionDefault;
    if (const std::string* v = Find("_Version")) {
        char* end = nullptr;
        const unsigned long n = std::strtoul(v->c_str(), &end, 16);
        if (*end != '\0' || v->empty()) {
            CLog::LogString(0, "CPropExchange::ExchangeVersion bad stored version");
            return FALSE;
        }
        dwVersionLoaded = static_cast<DWORD>(n);
    }
    return TRUE;
}

std::string CPropExchange::GetText() const {
    std::string out;
    for (const auto& [name, value] : m_saved) out += name + "=" + Escape(value) + "\n";
    return out;
}

const std::string* CPropExchange::Find(const std::string& name) const {
    const auto it = m_values.find(name);
    return it == m_values.end() ? nullptr : &it->second;
}

void CPropExchange::Put(const std::string& name, const std::string& value) { m_saved.emplace_back(name, value); }

BOOL PX_String(CPropExchange* pPX, const char* pszPropName, std::string& value, const char* pszDefault) {
    if (!pPX->IsLoading()) {
        pPX->Put(pszPropName, value);
        return TRUE;
    }
    const std::string* v = pPX->Find(pszPropName);
    value = v ? *v : (pszDefault ? pszDefault : "");
    return TRUE;
}

namespace {
template <class T>
BOOL PxNumber(CPropExchange* pPX, const char* name, T& value, T def) {
    if (!pPX->IsLoading()) {
        pPX->Put(name, std::to_string(static_cast<long>(value)));
        return TRUE;
    }
    // The default goes in before the lookup: a missing property returns TRUE with it, unparsable
    // text returns FALSE with it.
    value = def;
    const std::string* v = pPX->Find(name);
    if (!v) return TRUE;
    long n = 0;
    if (!ParseLong(*v, n)) {
        CLog::LogFormat(0, "PX_ property %s holds no number, default kept", name);
        return FALSE;
    }
    value = static_cast<T>(n);
    return TRUE;
}
}  // namespace

BOOL PX_Long(CPropExchange* pPX, const char* pszPropName, LONG& value, LONG lDefault) {
    return PxNumber(pPX, pszPropName, value, lDefault);
}
BOOL PX_Short(CPropExchange* pPX, const char* pszPropName, short& value, short sDefault) {
    return PxNumber(pPX, pszPropName, value, sDefault);
}
BOOL PX_Bool(CPropExchange* pPX, const char* pszPropName, BOOL& value, BOOL bDefault) {
    const BOOL ok = PxNumber(pPX, pszPropName, value, bDefault);
    // A stored 5 loads as TRUE. When saving, the number was already recorded before this line
    // changes the caller's variable.
    value = value ? TRUE : FALSE;
    return ok;
}
