#pragma once
// Splits what a text-message connection receives into its replies: status frames
// (AA BC, big-endian length, a reply code, then two zero-terminated fields) and the
// end marker BA CB. Bytes that begin no frame are skipped; a frame that has not
// all arrived is kept for the next block. The connection's queue holds 4096 bytes:
// a frame announcing more can never be taken whole and is refused.
#include "WinTypes.h"

#include <string>
#include <vector>

class CGprsReplyScanner {
public:
    static constexpr std::size_t kCapacity = 4096;

    struct Event {
        enum Kind { Status, Done, Refused } kind = Status;
        std::string field1;  // vehicle ID, a comma, the status text
        std::string field2;  // message ID
    };

    // Appends a received block and answers the replies it completes, in order.
    // Scanning stops at the end marker or a refused frame; nothing is kept after it.
    std::vector<Event> Feed(const BYTE* data, std::size_t count);
    std::size_t Kept() const { return m_kept.size(); }

    // Field 1 "<vehicle ID>,<status>" apart; FALSE (both empty) without a comma
    // after the first character.
    static BOOL SplitStatus(const std::string& field1, std::string& vehicleId, std::string& status);

private:
    std::vector<BYTE> m_kept;
};
