#pragma once
// Areas and shapes are filed under their names and looked up without regard to
// case, as the service compares them; the entry of that very name comes before one
// that differs only in case, since the service may hold both and the one looked up
// is the one the tree shows.
#include "GbkText.h"

#include <algorithm>
#include <string>

template <class Map>
auto LookUpName(Map& map, const std::string& name) {
    auto it = map.find(name);
    if (it != map.end()) return it;
    return std::find_if(map.begin(), map.end(),
                        [&](const auto& entry) { return gbk::EqualsNoCase(entry.second->m_strName, name); });
}
