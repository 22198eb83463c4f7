#pragma once
// The login exchange with the monitoring server: the 84-byte login frame the login
// dialog, the switch-user dialog and the main link send, and the reading of the
// server's reply.
//
// Frame: AA BC 00 50, then 80 bytes DES-enciphered under the link key: 0x03, user
// (16 bytes, zero-filled), password (16), 35 reserved bytes (zero), version major
// and minor, two edition letters ("QN" or zero), 8 zero bytes.
#include "WinTypes.h"

#include <string>
#include <vector>

constexpr int LOGIN_FRAME_SIZE = 84;

// Writes the enciphered frame at the start of the zeroed 255-byte buffer; returns 84.
// The command is 0x03 for the login dialogs; the main link's own login is 0x1A.
int BuildLoginPacket(BYTE* buffer, const std::string& user, const std::string& password, BYTE versionMajor,
                     BYTE versionMinor, const char* edition = nullptr, BYTE command = 0x03);
// The same with the application's user, password and version.
int BuildLoginPacket(BYTE* buffer);

class CLoginReply {
public:
    enum Result {
        Accepted,    // code 16: m_arrRights holds the right names
        Refused,     // code 19: m_strMessage holds what to show
        NoStart,     // no AA BC in what arrived
        TooShort,    // fewer than 5 bytes from the AA
        Incomplete,  // fewer than 5 + L bytes from the AA
        Other,       // any other code: nothing happens
    };

    // Reads a reply as the login dialogs receive it: the frame may follow other
    // bytes; the first AA BC counts.
    Result Parse(const BYTE* data, int length);

    // What the user is shown for a refusal text of the server: the usual wrong
    // password in Chinese, any other text as it stands.
    static std::string RefusalText(const std::string& serverText);

    // The text of the box the dialog shows for the result; empty for Accepted and Other.
    std::string m_strMessage;
    std::vector<std::string> m_arrRights;
    int m_nCode = 0;
};
