#pragma once
// The request frames of the temporary links to the monitoring server: a vehicle's
// last position (92 bytes, command 0x3B) and its track over a time range (124
// bytes, command 0x1B; the same layout with command 0x30 asks for a track report).
// Header AA BC and the big-endian length of the rest; the rest is DES-enciphered
// under the link key. Fixed-width fields are cut to their width, and a cut is logged.
#include "WinTypes.h"

#include <string>

constexpr int LAST_POSITION_FRAME_SIZE = 92;
constexpr int TRACK_REQUEST_FRAME_SIZE = 124;
constexpr BYTE CMD_LAST_POSITION = 0x3B;
constexpr BYTE CMD_TRACK_REQUEST = 0x1B;
constexpr BYTE CMD_REPORT_REQUEST = 0x30;

struct TrackRequest {
    BYTE command = CMD_TRACK_REQUEST;
    std::string user;
    std::string password;
    std::string start;  // 14 digits YYYYMMDDhhmmss
    std::string end;
    std::string carId;
    int interval = 0;  // seconds, sent as 16 bits
    BYTE versionMajor = 0;
    BYTE versionMinor = 0;
};

// Each writes the enciphered frame at the start of buffer (at least its size) and
// returns the frame's size.
int BuildLastPositionPacket(BYTE* buffer, const std::string& user, const std::string& password,
                            const std::string& carId);
int BuildTrackRequestPacket(BYTE* buffer, const TrackRequest& request);
// The same with the application's user, password and client version.
TrackRequest MakeTrackRequest(BYTE command, const std::string& start, const std::string& end,
                              const std::string& carId, int interval);
