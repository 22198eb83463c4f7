/*
 * Builds the login frame and reads the server's reply to it. BuildLoginPacket lays out the fields
 * in a zeroed buffer and then enciphers all of the frame but its first four bytes. Parse finds the
 * reply's frame, checks that it is complete and sorts it by its code into rights, a refusal text
 * or nothing.
 */
#include "LoginFrame.h"

#include "DesCipher.h"
#include "OrvekApp.h"

#include <algorithm>
#include <cstring>

int BuildLoginPacket(BYTE* buffer, const std::string& user, const std::string& password, BYTE versionMajor,
                     BYTE versionMinor, const char* edition, BYTE command) {
    // Shorter names need this zero fill, as only their own bytes are copied: a 5-byte user fills
    // buffer[5] to buffer[9], and buffer[10] to buffer[20] stay zero.
    std::memset(buffer, 0, 255);
    buffer[0] = 0xAA;
    buffer[1] = 0xBC;
    buffer[2] = 0x00;
    buffer[3] = 0x50;
    buffer[4] = command;
    std::memcpy(buffer + 5, user.data(), std::min<std::size_t>(user.size(), 16));
    std::memcpy(buffer + 21, password.data(), std::min<std::size_t>(password.size(), 16));
    buffer[72] = versionMajor;
    buffer[73] = versionMinor;
    if (edition && edition[0]) {
        buffer[74] = static_cast<BYTE>(edition[0]);
        buffer[75] = static_cast<BYTE>(edition[1]);
    }
    CDesCipher des(CDesCipher::GetLinkKey());
    // Bytes 4 to 83, ten DES blocks; the sync bytes and length stay readable.
    des.EncryptInPlace(buffer + 4, 80);
    return LOGIN_FRAME_SIZE;
}

int BuildLoginPacket(BYTE* buffer) {
    COrvekApp* app = COrvekApp::GetApp();
    if (!app) return BuildLoginPacket(buffer, "", "", 0, 0);
    return BuildLoginPacket(buffer, app->m_strUserName, app->m_strPassword, app->m_byVersionMajor,
                            app->m_byVersionMinor);
}

CLoginReply::Result CLoginReply::Parse(const BYTE* data, int length) {
    m_strMessage.clear();
    m_arrRights.clear();
    m_nCode = 0;
    int i = 0;
    while (data && i + 1 < length && !(data[i] == 0xAA && data[i + 1] == 0xBC)) ++i;
    if (!data || i + 1 >= length) {
        m_strMessage = "登录失败，请检查网络后再试1!";
        return NoStart;
    }
    if (length < i + 5) {
        m_strMessage = "登录失败，请检查网络后再试2!";
        return TooShort;
    }
    const int L = (data[i + 2] << 8) | data[i + 3];
    m_nCode = data[i + 4];
    // With the AA at i = 3 and L = 41, 49 bytes must have arrived.
    if (i + 5 + L > length) {
        m_strMessage = "登录失败，请检查网络后再试3!";
        return Incomplete;
    }
    if (m_nCode == 16) {
        const int count = L >= 2 ? data[i + 5] : 0;
        for (int k = 0; k < count; ++k) {
            // Names have 20-byte slots after the count: with i = 0, the second starts at 26 and
            // ends at a zero byte, at 46 or at the end of the data. Empty slots are skipped.
            const int start = i + 6 + 20 * k;
            if (start >= length) break;
            int end = start;
            while (end < length && end < start + 20 && data[end] != 0) ++end;
            if (end > start) m_arrRights.emplace_back(reinterpret_cast<const char*>(data + start), end - start);
        }
        return Accepted;
    }
    if (m_nCode == 19) {
        // The text is the L - 1 bytes after the code, up to a zero byte, within what
        // arrived and at most 255 bytes.
        const int start = i + 5;
        const int limit = std::min({start + std::max(L - 1, 0), length, start + 255});
        int end = start;
        while (end < limit && data[end] != 0) ++end;
        std::string text(reinterpret_cast<const char*>(data + start), end - start);
        m_strMessage = RefusalText(text);
        return Refused;
    }
    return Other;
}

std::string CLoginReply::RefusalText(const std::string& serverText) {
    return serverText == "User or password is wrong!" ? "用户名或密码错误!" : serverText;
}
