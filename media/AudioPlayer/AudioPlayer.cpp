/*
 * Implements the decoder calls as bookkeeping over one process-wide record guarded by a single
 * mutex. Opening issues a handle, input stores a copy of the payload under it, and closing retires
 * it. The audioplayer functions set or read that same record.
 */
#include "AudioPlayer.h"

#include "AudioPlayerRecord.h"

#include <deque>
#include <mutex>
#include <set>

namespace {

constexpr size_t kMaxCalls = 4096;

struct Record {
    std::mutex lock;
    bool openFails = false;
    int opens = 0;
    int closes = 0;
    int nextHandle = 1;
    std::set<int> handles;
    std::deque<audioplayer::InputCall> calls;
};

Record& State() {
    static Record record;
    return record;
}

}  // namespace

extern "C" {

int HI_AUDIO_OpenAudioDecoder(int, int) {
    Record& r = State();
    std::lock_guard<std::mutex> lock(r.lock);
    if (r.openFails) return 0;
    ++r.opens;
    // Counting starts at 1, which leaves 0 to mean failure; closing a handle does not free its
    // number for reuse.
    const int handle = r.nextHandle++;
    r.handles.insert(handle);
    return handle;
}

void HI_AUDIO_InputAudioBuffer(int handle, const unsigned char* payload, int length, int kind,
                               unsigned int timeStampLow, unsigned int timeStampHigh) {
    if (!payload || length <= 0) return;
    Record& r = State();
    std::lock_guard<std::mutex> lock(r.lock);
    if (!r.handles.count(handle)) return;
    audioplayer::InputCall call;
    call.handle = handle;
    call.payload.assign(payload, payload + length);
    call.kind = kind;
    // Widen before shifting, or the high half would be lost: high 1 and low 5 give 4294967301.
    call.timeStamp = static_cast<std::uint64_t>(timeStampHigh) << 32 | timeStampLow;
    r.calls.push_back(std::move(call));
    // The 4097th untaken call evicts the oldest.
    if (r.calls.size() > kMaxCalls) r.calls.pop_front();
}

void HI_AUDIO_CloseAudioDecoder(int handle) {
    Record& r = State();
    std::lock_guard<std::mutex> lock(r.lock);
    // Erase returns 0 for an unknown or already closed handle, so a repeated close is not counted.
    if (r.handles.erase(handle)) ++r.closes;
}

}  // extern "C"

namespace audioplayer {

void SetOpenFails(bool fails) {
    std::lock_guard<std::mutex> lock(State().lock);
    State().openFails = fails;
}

int OpenCount() {
    std::lock_guard<std::mutex> lock(State().lock);
    return State().opens;
}

int CloseCount() {
    std::lock_guard<std::mutex> lock(State().lock);
    return State().closes;
}

int OpenHandles() {
    std::lock_guard<std::mutex> lock(State().lock);
    return static_cast<int>(State().handles.size());
}

// Moving out and clearing under one lock keeps a concurrent input from being dropped between the
// two steps.
std::vector<InputCall> TakeInputCalls() {
    std::lock_guard<std::mutex> lock(State().lock);
    std::vector<InputCall> out(std::make_move_iterator(State().calls.begin()),
                               std::make_move_iterator(State().calls.end()));
    State().calls.clear();
    return out;
}

}  // namespace audioplayer
