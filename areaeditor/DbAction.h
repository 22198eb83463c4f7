#pragma once
// The change action every editable object derives from its own state, so that only
// new, changed and deleted objects travel to the service.
#include <string>

inline std::string DeriveDbAction(bool deleted, const std::string& id, bool modified) {
    if (deleted) return id.empty() ? std::string() : std::string("delete");  // never stored: nothing to delete
    if (id.empty()) return "insert";
    return modified ? "update" : std::string();
}
