#pragma once
// The vehicle the server-link targets' records can name: "10000001", plate "F1",
// as a position record (0x50) of the main link holds it.
#include "WinTypes.h"

#include <string>
#include <vector>

inline std::vector<BYTE> SeedVehicleRecord() {
    std::vector<BYTE> r = {'2', '0', '2', '4', '0', '1', '0', '2', '1', '0', '1', '0', '1', '0'};
    for (char c : std::string("10000001")) r.push_back(static_cast<BYTE>(c));
    r.push_back(0);
    const BYTE pos[] = {31, 14, 0, 1, 121, 28, 0, 2};
    r.insert(r.end(), pos, pos + 8);
    r.insert(r.end(), {0, 30, 0, 90, 1, 7, 0, 0, 0});
    r.insert(r.end(), pos, pos + 8);
    for (const char* z : {"", "行驶", "G", "F1"}) {
        for (const char* p = z; *p; ++p) r.push_back(static_cast<BYTE>(*p));
        r.push_back(0);
    }
    r.insert(r.end(), {0, 0, 0, 80, 0, 0, 0, 0, 0, 0, 'K', 0, '-', '1', 0});
    return r;
}
