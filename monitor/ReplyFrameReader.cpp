/*
 * Collects one reply frame in m_frame, first the head and then the payload, with Want telling the
 * caller how much to read before each Feed.
 */
#include "ReplyFrameReader.h"

#include <algorithm>

int CReplyFrameReader::Announced() const { return (m_frame[2] << 8) | m_frame[3]; }

int CReplyFrameReader::Want() const {
    if (m_state != Incomplete) return 0;
    const int have = static_cast<int>(m_frame.size());
    if (have < kHead) return kHead - have;
    // The announced length counts the reply code, which is already in the head: length 4 means 3
    // payload bytes, 8 in all.
    return kHead + Announced() - 1 - have;
}

CReplyFrameReader::State CReplyFrameReader::Feed(const BYTE* data, int count) {
    if (m_state != Incomplete || count <= 0) return m_state;
    const int take = std::min(count, Want());
    m_frame.insert(m_frame.end(), data, data + take);
    if (static_cast<int>(m_frame.size()) < kHead) return m_state;
    const int length = Announced();
    // Checked before Want is used again, as length 0 would make it -1. Length 1020 still passes,
    // 1021 is refused.
    if (length < 1 || length - 1 > kMaxPayload) {
        m_state = Refused;
        return m_state;
    }
    if (Want() == 0) m_state = Complete;
    return m_state;
}

void CReplyFrameReader::Reset() {
    m_frame.clear();
    m_state = Incomplete;
}

std::string CReplyFrameReader::Payload() const {
    if (m_frame.size() <= static_cast<std::size_t>(kHead)) return {};
    return std::string(m_frame.begin() + kHead, m_frame.end());
}

std::string CReplyFrameReader::PayloadText() const {
    std::string text = Payload();
    return text.substr(0, text.find('\0'));
}
