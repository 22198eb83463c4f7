/*
 * Lays out fixed-size request frames byte by byte and enciphers all but their first four bytes.
 * PutHeader has to run first, since it zeroes the whole frame and would erase fields written
 * earlier; Encipher has to run last, since it covers everything from the command byte on.
 * MakeTrackRequest joins the caller's values with the application's login data in the structure
 * that BuildTrackRequestPacket reads.
 */
#include "HistoryRequest.h"

#include "DesCipher.h"
#include "Log.h"
#include "OrvekApp.h"

#include <algorithm>
#include <cstring>

namespace {

// Shorter text leaves the rest of the field as it was, which is zero after PutHeader; text of full
// width has no terminator.
void PutField(BYTE* at, std::size_t width, const std::string& text, const char* what) {
    if (text.size() > width)
        CLog::LogFormat(1, "HistoryRequest: %s of %zu bytes cut to %zu", what, text.size(), width);
    std::memcpy(at, text.data(), std::min(text.size(), width));
}

void PutHeader(BYTE* buffer, int size, BYTE command, const std::string& user, const std::string& password) {
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    buffer[0] = 0xAA;
    buffer[1] = 0xBC;
    // For a 92-byte frame the length is 88, written as 00 58.
    buffer[2] = static_cast<BYTE>((size - 4) >> 8);
    buffer[3] = static_cast<BYTE>((size - 4) & 0xFF);
    buffer[4] = command;
    // Never logged: only the cut's length would be, and credentials are not cut here.
    std::memcpy(buffer + 5, user.data(), std::min<std::size_t>(user.size(), 16));
    std::memcpy(buffer + 21, password.data(), std::min<std::size_t>(password.size(), 16));
    // Bytes 37-71: the client field, zero as in the login frame.
}

void Encipher(BYTE* buffer, int size) {
    CDesCipher des(CDesCipher::GetLinkKey());
    // The enciphered parts are 88 and 120 bytes, whole multiples of 8, so the last block ends
    // exactly at the frame's end.
    des.EncryptInPlace(buffer + 4, size - 4);
}

}  // namespace

int BuildLastPositionPacket(BYTE* buffer, const std::string& user, const std::string& password,
                            const std::string& carId) {
    PutHeader(buffer, LAST_POSITION_FRAME_SIZE, CMD_LAST_POSITION, user, password);
    PutField(buffer + 72, 17, carId, "vehicle ID");
    Encipher(buffer, LAST_POSITION_FRAME_SIZE);
    return LAST_POSITION_FRAME_SIZE;
}

int BuildTrackRequestPacket(BYTE* buffer, const TrackRequest& r) {
    PutHeader(buffer, TRACK_REQUEST_FRAME_SIZE, r.command, r.user, r.password);
    PutField(buffer + 72, 14, r.start, "start time");
    PutField(buffer + 86, 14, r.end, "end time");
    PutField(buffer + 100, 16, r.carId, "vehicle ID");
    // Clamping keeps large values from wrapping: 70000 is sent as FF FF, a negative value as 0,
    // and 300 as 01 2C.
    const int interval = std::clamp(r.interval, 0, 0xFFFF);
    buffer[116] = static_cast<BYTE>(interval >> 8);
    buffer[117] = static_cast<BYTE>(interval & 0xFF);
    buffer[118] = r.versionMajor;
    buffer[119] = r.versionMinor;
    Encipher(buffer, TRACK_REQUEST_FRAME_SIZE);
    return TRACK_REQUEST_FRAME_SIZE;
}

TrackRequest MakeTrackRequest(BYTE command, const std::string& start, const std::string& end,
                              const std::string& carId, int interval) {
    TrackRequest r;
    r.command = command;
    r.start = start;
    r.end = end;
    r.carId = carId;
    r.interval = interval;
    // Without an application object the user and password stay empty and the version bytes 0.
    if (COrvekApp* app = COrvekApp::GetApp()) {
        r.user = app->m_strUserName;
        r.password = app->m_strPassword;
        r.versionMajor = app->m_byVersionMajor;
        r.versionMinor = app->m_byVersionMinor;
    }
    return r;
}
