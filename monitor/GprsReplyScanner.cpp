/*
 * Cuts a received byte stream into events. Feed appends the new block to m_kept, scans from its
 * start and then drops what was consumed, so a marker or frame split across blocks is found once
 * the rest arrives. SplitStatus is separate and takes apart the first field of a status event.
 */
#include "GprsReplyScanner.h"

std::vector<CGprsReplyScanner::Event> CGprsReplyScanner::Feed(const BYTE* data, std::size_t count) {
    std::vector<Event> events;
    m_kept.insert(m_kept.end(), data, data + count);
    const std::vector<BYTE>& b = m_kept;
    std::size_t i = 0;
    // Stays at the end, so that everything is erased, unless a break below marks where an
    // unfinished marker or frame starts.
    std::size_t keepFrom = b.size();
    while (i < b.size()) {
        if (b[i] == 0xBA) {
            if (i + 1 == b.size()) {  // may be the first half of the end marker
                keepFrom = i;
                break;
            }
            if (b[i + 1] == 0xCB) {
                events.push_back(Event{Event::Done, {}, {}});
                m_kept.clear();
                return events;
            }
            ++i;
            continue;
        }
        if (b[i] != 0xAA) {
            ++i;
            continue;
        }
        // Fewer than four bytes hold no full length; a lone AA, or AA BC, may still grow into a
        // head and is kept.
        if (b.size() - i < 4) {  // the head is not all there
            if (b.size() - i == 1 || b[i + 1] == 0xBC) {
                keepFrom = i;
                break;
            }
            ++i;
            continue;
        }
        if (b[i + 1] != 0xBC) {
            ++i;
            continue;
        }
        // Counts the reply code too: AA BC 00 03 is followed by the code and two payload bytes, 7
        // bytes in all, and a length of 1 gives an empty payload.
        const std::size_t m = (static_cast<std::size_t>(b[i + 2]) << 8) | b[i + 3];
        if (m == 0) {
            i += 4;
            continue;
        }
        if (4 + m > kCapacity) {
            events.push_back(Event{Event::Refused, {}, {}});
            m_kept.clear();
            return events;
        }
        if (b.size() - i < 4 + m) {
            keepFrom = i;
            break;
        }
        // The payload runs from the byte after the reply code to the end of the frame.
        const std::string payload(b.begin() + static_cast<std::ptrdiff_t>(i + 5),
                                  b.begin() + static_cast<std::ptrdiff_t>(i + 4 + m));
        Event e;
        const std::size_t nul = payload.find('\0');
        e.field1 = payload.substr(0, nul);
        // Without a zero byte field1 takes the whole payload and field2 stays empty.
        if (nul != std::string::npos) {
            const std::string rest = payload.substr(nul + 1);
            e.field2 = rest.substr(0, rest.find('\0'));
        }
        events.push_back(std::move(e));
        i += 4 + m;
    }
    m_kept.erase(m_kept.begin(), m_kept.begin() + static_cast<std::ptrdiff_t>(keepFrom));
    return events;
}

BOOL CGprsReplyScanner::SplitStatus(const std::string& field1, std::string& vehicleId, std::string& status) {
    vehicleId.clear();
    status.clear();
    const std::size_t comma = field1.find(',');
    if (comma == std::string::npos || comma == 0) return FALSE;
    vehicleId = field1.substr(0, comma);
    status = field1.substr(comma + 1);
    return TRUE;
}
