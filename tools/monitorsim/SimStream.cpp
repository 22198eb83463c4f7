#include "SimStream.h"

#include "SimWire.h"

#include <algorithm>
#include <cstring>

namespace {

// A round is a tenth of a second of driving, as the main link's rounds every 100 ms.
constexpr double kRoundSeconds = 0.1;
// The record's time leads it, behind the frame's marker, length and command byte.
constexpr std::size_t kStampAt = 5;
constexpr std::size_t kStampSize = 14;

}  // namespace

CSimStream::CSimStream(int fleetSize, std::uint32_t seed, const std::string& clock, int records) {
    CSimFleet fleet(fleetSize, seed, clock);
    std::size_t reporting = 0;
    for (const SimVehicle& v : fleet.Vehicles())
        if (!v.neverOnline) ++reporting;
    if (reporting == 0) return;
    const std::size_t rounds = std::max<std::size_t>(2, (static_cast<std::size_t>(std::max(records, 0)) + reporting - 1) / reporting);
    m_rounds.resize(rounds);
    for (Round& round : m_rounds) {
        fleet.Advance(kRoundSeconds);
        // The time is written over at play; the fleet's own keeps the frames' sizes.
        const std::string now = fleet.Now();
        round.starts.reserve(reporting + 1);
        for (const SimVehicle& v : fleet.Vehicles()) {
            if (v.neverOnline) continue;  // installed, never reported
            round.starts.push_back(static_cast<std::uint32_t>(round.bytes.size()));
            round.bytes += SimFrame(0x51, fleet.PositionRecord(v, false, now));
        }
        round.starts.push_back(static_cast<std::uint32_t>(round.bytes.size()));
    }
}

const CSimStream::Round& CSimStream::RoundAt(std::size_t step) const {
    const std::size_t n = m_rounds.size();
    const std::size_t turn = step % (2 * (n - 1));
    return m_rounds[turn < n ? turn : 2 * (n - 1) - turn];
}

int CSimStream::Fill(Cursor& at, const std::string& stamp, std::string& out) const {
    out.clear();
    if (m_rounds.empty() || stamp.size() != kStampSize) return 0;
    int frames = 0;
    for (;;) {
        const Round& round = RoundAt(at.step);
        const std::size_t first = at.frame;
        // The frames of this round that still fit, copied at once.
        std::size_t last = first;
        const std::size_t room = kSliceBytes - out.size();
        while (last + 1 < round.starts.size() && round.starts[last + 1] - round.starts[first] <= room) ++last;
        if (last == first) {
            if (!out.empty()) return frames;
            last = first + 1;  // a frame larger than a slice goes alone
        }
        const std::size_t base = out.size();
        out.append(round.bytes, round.starts[first], round.starts[last] - round.starts[first]);
        for (std::size_t f = first; f < last; ++f)
            std::memcpy(out.data() + base + (round.starts[f] - round.starts[first]) + kStampAt, stamp.data(), kStampSize);
        frames += static_cast<int>(last - first);
        at.frame = last;
        if (at.frame + 1 == round.starts.size()) {
            at.frame = 0;
            ++at.step;
        }
    }
}
