#pragma once
// The client frames of the short command connections to the monitoring server:
// text message (0x08), destination (0x09), anti-theft command (0x0C) and phone
// text message (0x07). Every frame is AA BC, the length of what follows the
// 4-byte header, then the command byte, the user and password (16 bytes each),
// and the command's fields; everything after the header is DES-ECB under the link
// key. Buffers are zero-filled first, so all padding is zero.
#include "WinTypes.h"

#include <string>
#include <vector>

class CCommandFrame {
public:
    // Credentials and cipher key of the frames; the application's by default.
    struct Login {
        std::string user;
        std::string password;
        std::string key;
    };
    static Login CurrentLogin();

    // Text messages and destinations carry at most this many bytes of text, cut at
    // a character boundary.
    static constexpr std::size_t kMaxText = 200;
    // The phone text frame lives in a buffer of this size.
    static constexpr std::size_t kMaxSmsFrame = 256;
    static constexpr std::size_t kMaxSmsNumbers = 9;

    // The message type byte for the send dialog's type code: 5 needs reply, 6
    // stored, 7 voice, 8 voice and reply, anything else none.
    static BYTE TypeByte(int typeCode);
    // Seconds of arc as the destination frame carries them: ten-thousandths of a
    // minute, truncated, held to 16 bits.
    static WORD SecondsToWire(double seconds);

    // The most vehicles one text message frame names beside the text: its length
    // field has 16 bits. A message to more goes out in as many frames as it takes.
    static std::size_t MaxTextMessageVehicles(const std::string& text);
    // Empty (logged) for more vehicles than one frame can name.
    static std::vector<BYTE> TextMessage(const Login& login, const std::vector<std::string>& vehicleIds,
                                         int typeCode, const std::string& text);
    struct Point {
        int lngDegrees = 0, lngMinutes = 0;
        double lngSeconds = 0;
        int latDegrees = 0, latMinutes = 0;
        double latSeconds = 0;
    };
    static std::vector<BYTE> Destination(const Login& login, const std::string& vehicleId, const Point& point,
                                         const std::string& text);
    static std::vector<BYTE> AntiTheft(const Login& login, const std::string& vehicleId, BYTE code);
    // Empty, with the reason in *error, when the numbers are none or more than nine,
    // or the frame would not fit its 256 bytes.
    static std::vector<BYTE> PhoneText(const Login& login, const std::vector<std::string>& numbers,
                                       const std::string& text, std::string* error);

private:
    static void PutHeader(std::vector<BYTE>& frame, BYTE command, const Login& login);
    static void PutText(std::vector<BYTE>& frame, std::size_t offset, const std::string& text, std::size_t width);
    static void Encipher(std::vector<BYTE>& frame, const Login& login);
};
