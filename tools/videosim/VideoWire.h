#pragma once
// The small wire protocol between the video control stand-in (and the Global Eye
// player stand-in) and the video server stand-in (see docs/architecture.md,
// video). A message is one kind byte, the payload length as 4 bytes big-endian (at
// most kMaxPayload) and the payload.
//   'H' client -> server, first message of a link: "server\nservice\nuser" (GBK)
//   'O' client -> server, first message of a player: "device\nchannel"
//   'G' client -> server, first message of a Global Eye player:
//       "user\npassword\ncamera device id" (GBK); answered as a player
//   'X' either way on a link: one XML text (GBK)
//   'V' server -> player: device-stream bytes, one H.264 unit per message
//   'E' server -> player: why the channel cannot play; the server then closes
#include <cstdint>
#include <string>
#include <string_view>

namespace videowire {

constexpr std::uint32_t kMaxPayload = 4u << 20;
constexpr std::size_t kHeader = 5;

inline std::string Pack(char kind, std::string_view payload) {
    std::string out(kHeader, '\0');
    out[0] = kind;
    const auto n = static_cast<std::uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i) out[1 + i] = static_cast<char>((n >> (24 - 8 * i)) & 0xFF);
    out.append(payload);
    return out;
}

// Takes one whole message off the front of buf. 1 taken; 0 more bytes needed;
// -1 the stream is not this protocol (a length above the limit).
inline int Unpack(std::string& buf, char& kind, std::string& payload) {
    if (buf.size() < kHeader) return 0;
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n = (n << 8) | static_cast<unsigned char>(buf[1 + i]);
    if (n > kMaxPayload) return -1;
    if (buf.size() < kHeader + n) return 0;
    kind = buf[0];
    payload.assign(buf, kHeader, n);
    buf.erase(0, kHeader + n);
    return 1;
}

// The text of the first <element>...</element> in an XML text, "" when absent.
inline std::string XmlValue(std::string_view xml, std::string_view element) {
    if (element.empty()) return std::string();
    const std::string open = "<" + std::string(element) + ">";
    const std::string close = "</" + std::string(element) + ">";
    const std::size_t a = xml.find(open);
    if (a == std::string_view::npos) return std::string();
    const std::size_t from = a + open.size();
    const std::size_t b = xml.find(close, from);
    if (b == std::string_view::npos) return std::string();
    return std::string(xml.substr(from, b - from));
}

}  // namespace videowire
