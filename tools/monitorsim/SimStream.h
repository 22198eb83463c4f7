#pragma once
// Position rounds of the fleet made once, before any link wants them, and played as
// fast as a link takes them: a feeder that the client cannot outrun, where the
// rounds made on the fly hold the stand-in to what one thread can build.
//
// The rounds are played forth and back (0, 1 .. n-1, n-2 .. 1, 0, 1 ..): from one
// record of a vehicle to its next only one round of driving changes, loop after
// loop, where a jump from the last round back to the first would change the states
// of many vehicles at once. Every frame carries the time it is played at: the client
// drops a position older than the vehicle's last.
#include "SimFleet.h"

#include <cstdint>
#include <string>
#include <vector>

class CSimStream {
public:
    // What one write takes at the most.
    static constexpr std::size_t kSliceBytes = 65536;

    // Whole rounds of the fleet's position records ('Q', as the rounds of the main
    // link), at least `records` of them and at least two rounds.
    CSimStream(int fleetSize, std::uint32_t seed, const std::string& clock, int records);

    // Where a link is in the stream.
    struct Cursor {
        std::size_t step = 0;   // in the forth-and-back order of the rounds
        std::size_t frame = 0;  // in that round
    };
    // The whole frames from the cursor on that fit in kSliceBytes, each with
    // `stamp` (YYYYMMDDHHMMSS) as its time, into `out`; the cursor moves past them.
    // Returns how many frames.
    int Fill(Cursor& at, const std::string& stamp, std::string& out) const;

    std::size_t GetRounds() const { return m_rounds.size(); }
    std::size_t GetRecordsPerRound() const { return m_rounds.empty() ? 0 : m_rounds[0].starts.size() - 1; }

private:
    struct Round {
        std::string bytes;
        std::vector<std::uint32_t> starts;  // each frame's first byte, and the end last
    };
    const Round& RoundAt(std::size_t step) const;
    std::vector<Round> m_rounds;
};
