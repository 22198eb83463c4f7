/*
 * Builds the enciphered command frames as byte vectors and leaves sending to the caller. Each
 * builder first works out a length in whole 8-byte blocks, allocates the zero-filled frame, writes
 * the header and its own fields at offsets counted from the frame's start, and enciphers last, as
 * plain fields can't be written after that. Message text too long for TextMessage or Destination
 * is cut, whereas PhoneText refuses it. A refusal is an empty vector, which callers must test for.
 */
#include "CommandFrame.h"

#include "DesCipher.h"
#include "GbkText.h"
#include "Log.h"
#include "OrvekApp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CCommandFrame::Login CCommandFrame::CurrentLogin() {
    Login login;
    if (COrvekApp* app = COrvekApp::GetApp()) {
        login.user = app->m_strUserName;
        login.password = app->m_strPassword;
    }
    login.key = CDesCipher::GetLinkKey();
    return login;
}

BYTE CCommandFrame::TypeByte(int typeCode) {
    switch (typeCode) {
    case 5: return 0x20;
    case 6: return 0x40;
    case 7: return 0x80;
    case 8: return 0xC0;
    default: return 0x00;
    }
}

WORD CCommandFrame::SecondsToWire(double seconds) {
    // The factor is 10000 / 60 rounded up slightly, so truncation keeps whole results: 30 seconds
    // give 5000.0001 and then 5000.
    const double wire = std::trunc(seconds * 166.66667);
    // Written as a negation so that NaN gives 0 too, along with zero and negative values.
    if (!(wire > 0)) return 0;
    return static_cast<WORD>(std::min(wire, 65535.0));
}

// The caller must leave width bytes of room at offset. A shorter text keeps the zero fill behind
// it; one that fills the width has no terminator.
void CCommandFrame::PutText(std::vector<BYTE>& frame, std::size_t offset, const std::string& text, std::size_t width) {
    const std::size_t n = gbk::CutLength(text, width);
    std::memcpy(frame.data() + offset, text.data(), n);
}

void CCommandFrame::PutHeader(std::vector<BYTE>& frame, BYTE command, const Login& login) {
    // The frame must already have its final size. For the 92 bytes of AntiTheft the length is 88,
    // written high byte first as 00 58.
    const std::size_t length = frame.size() - 4;
    frame[0] = 0xAA;
    frame[1] = 0xBC;
    frame[2] = static_cast<BYTE>(length >> 8);
    frame[3] = static_cast<BYTE>(length & 0xFF);
    frame[4] = command;
    PutText(frame, 5, login.user, 16);
    PutText(frame, 21, login.password, 16);
}

// DES works on 8-byte blocks, so the size less the 4-byte header must be a multiple of 8; the
// builders round for this.
void CCommandFrame::Encipher(std::vector<BYTE>& frame, const Login& login) {
    CDesCipher des(login.key);
    des.EncryptInPlace(frame.data() + 4, static_cast<int>(frame.size() - 4));
}

// A full 200 bytes of text leaves 65256 / 16, that is 4078 vehicles; an empty text leaves 4091.
std::size_t CCommandFrame::MaxTextMessageVehicles(const std::string& text) {
    // L = C - C % 8 + 8 stays within 0xFFFF while C = 71 + 16N + T is at most 65527.
    return (65527 - 71 - gbk::CutLength(text, kMaxText)) / 16;
}

std::vector<BYTE> CCommandFrame::TextMessage(const Login& login, const std::vector<std::string>& vehicleIds,
                                             int typeCode, const std::string& text) {
    const std::size_t n = vehicleIds.size();
    if (n > MaxTextMessageVehicles(text)) {
        CLog::LogString(0, StrFormat("CCommandFrame::TextMessage %zu vehicles do not fit one frame", n));
        return {};
    }
    const std::size_t t = gbk::CutLength(text, kMaxText);
    // The fields end at offset 75 + 16n + t, less the 4-byte header. Two vehicles and 10 bytes of
    // text give 113, a length of 120 and a frame of 124 bytes.
    const std::size_t c = 71 + 16 * n + t;
    const std::size_t length = c - c % 8 + 8;  // a full block of padding when c is already whole
    std::vector<BYTE> frame(4 + length, 0);
    PutHeader(frame, 0x08, login);
    frame[72] = static_cast<BYTE>(n >> 8);
    frame[73] = static_cast<BYTE>(n & 0xFF);
    for (std::size_t i = 0; i < n; ++i) PutText(frame, 74 + 16 * i, vehicleIds[i], 16);
    frame[74 + 16 * n] = TypeByte(typeCode);
    std::memcpy(frame.data() + 75 + 16 * n, text.data(), t);
    Encipher(frame, login);
    return frame;
}

std::vector<BYTE> CCommandFrame::Destination(const Login& login, const std::string& vehicleId, const Point& point,
                                             const std::string& text) {
    const std::size_t t = gbk::CutLength(text, kMaxText);
    // For 10 bytes of text this is 8 * (106 / 8) + 8 = 112, a frame of 116 bytes with the text at
    // 96 to 105 and zeros behind it.
    const std::size_t length = 8 * ((t + 96) / 8) + 8;
    std::vector<BYTE> frame(4 + length, 0);
    PutHeader(frame, 0x09, login);
    PutText(frame, 72, vehicleId, 16);
    auto put = [&](std::size_t at, int degrees, int minutes, double seconds) {
        frame[at] = static_cast<BYTE>(degrees);
        frame[at + 1] = static_cast<BYTE>(minutes);
        const WORD wire = SecondsToWire(seconds);
        frame[at + 2] = static_cast<BYTE>(wire >> 8);
        frame[at + 3] = static_cast<BYTE>(wire & 0xFF);
    };
    // Longitude goes before latitude, four bytes each: degrees, minutes, then the seconds value
    // high byte first.
    put(88, point.lngDegrees, point.lngMinutes, point.lngSeconds);
    put(92, point.latDegrees, point.latMinutes, point.latSeconds);
    std::memcpy(frame.data() + 96, text.data(), t);
    Encipher(frame, login);
    return frame;
}

std::vector<BYTE> CCommandFrame::AntiTheft(const Login& login, const std::string& vehicleId, BYTE code) {
    std::vector<BYTE> frame(92, 0);
    PutHeader(frame, 0x0C, login);
    PutText(frame, 72, vehicleId, 16);
    frame[88] = code;
    Encipher(frame, login);
    return frame;
}

std::vector<BYTE> CCommandFrame::PhoneText(const Login& login, const std::vector<std::string>& numbers,
                                           const std::string& text, std::string* error) {
    auto refuse = [&](const char* why) {
        if (error) *error = why;
        return std::vector<BYTE>();
    };
    if (numbers.empty()) return refuse("手机号码不能为空!");
    // The count travels in one byte whose meaning beyond nine is not known.
    if (numbers.size() > kMaxSmsNumbers) return refuse("一次最多发送9个手机号码!");
    // The 38 covers the 35 bytes from the command byte through the count, the text's terminator,
    // the closing '1' and a zero after it. Each number adds one for its own terminator.
    std::size_t content = 38 + numbers.size() + text.size();
    for (const std::string& number : numbers) {
        // Numbers and text are delimited by zero bytes, so a zero inside one would shift every
        // field after it.
        if (number.find('\0') != std::string::npos) return refuse("手机号码格式错误!");
        content += number.size();
    }
    if (text.find('\0') != std::string::npos) return refuse("短信内容格式错误!");
    // Rounds up without an extra block when already whole. One 11-digit number and 20 bytes of
    // text make 70, a length of 72 and a frame of 76 bytes.
    const std::size_t length = (content + 7) / 8 * 8;
    if (4 + length > kMaxSmsFrame) return refuse("短信内容太长，请减少号码或内容!");
    std::vector<BYTE> frame(4 + length, 0);
    PutHeader(frame, 0x07, login);  // byte 2 is 0: the length fits in byte 3
    frame[38] = static_cast<BYTE>(numbers.size());
    std::size_t at = 39;
    for (const std::string& number : numbers) {
        std::memcpy(frame.data() + at, number.data(), number.size());
        // The skipped byte stays zero from the fill and ends the number.
        at += number.size() + 1;
    }
    std::memcpy(frame.data() + at, text.data(), text.size());
    at += text.size() + 1;
    frame[at] = '1';
    Encipher(frame, login);
    if (error) error->clear();
    return frame;
}
