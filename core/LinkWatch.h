#pragma once
// How long the server may keep a link waiting for what it owes: the answer to the
// login, the rest of a frame whose sync bytes have come, and the rest of the first
// vehicle list once its records have begun. A server that stops there leaves the
// link open and silent about it: without these bounds the window shows a link that
// works, with a list cut short or none at all, until the idle limit.
//
// A frame's bound runs from its sync bytes to its last byte, whatever trickles in
// between; the list's bound is on the silence inside it, since a large fleet on a
// slow line may take longer than the bound as a whole while every frame of it comes
// in time.
//
// The parse thread says where the stream stands after each chunk (ChunkParsed) and
// which records came (RecordSeen); the receive thread counts what it hands over
// and asks Check. Nothing is judged while the parse thread is behind: the bytes it
// has yet to read may hold what is owed (it may be waiting for a window).
#include "WinTypes.h"

#include <atomic>
#include <cstdint>

class CLinkWatch {
public:
    static constexpr int kDefaultLimitMs = 20000;  // the login dialog's wait

    enum Stall { None, NoAnswer, FrameUnfinished, ListUnfinished };

    // Milliseconds of a monotonic clock: what every time below is given in.
    static std::int64_t Now();

    void SetLimit(int ms) { m_nLimitMs = ms > 0 ? ms : kDefaultLimitMs; }
    int GetLimit() const { return m_nLimitMs.load(); }

    // A new connection: nothing owed, nothing counted.
    void Reset(std::int64_t now);
    // The login is about to go out: the next whole frame is its answer.
    void AwaitAnswer(std::int64_t now);

    // Receive thread: bytes it has just handed to the parser (a parser quicker
    // than the count is only taken for behind a moment longer).
    void BytesCame(int count, std::int64_t now);
    // What ran out by `now`; None while the parser is behind.
    Stall Check(std::int64_t now) const;
    // How long the receive thread may wait for bytes before it asks Check again:
    // until the next bound runs out, a tenth of a second while the parser is behind
    // (what it has yet to read may begin a frame or a list), and with nothing owed
    // the bound itself (a login sent meanwhile is owed from then).
    std::int64_t MsToWait(std::int64_t now) const;
    // The link gave up on this connection (its loss is then reported as stalled).
    void GiveUp() { m_bGaveUp = true; }
    bool GaveUp() const { return m_bGaveUp.load(); }

    // Parse thread, after a chunk of `count` bytes: whether the bytes it keeps begin
    // a frame not yet whole, whether the chunk consumed nothing (so the frame kept is
    // the one kept before), and whether it finished any frame (the first after
    // AwaitAnswer is the answer). TRUE once a connection, at the chunk that
    // completes its opening: the answer came, and the first vehicle list ended.
    bool ChunkParsed(int count, bool frameOpen, bool nothingConsumed, bool framesDone, std::int64_t now);
    // Parse thread, every record dispatched: 'P' begins the first list, 0x14, 'H'
    // or 'Q' ends it.
    void RecordSeen(BYTE command) {
        if (m_nList.load(std::memory_order_relaxed) != kListDone) NoteListRecord(command);
    }

private:
    static constexpr int kListNone = 0, kListOpen = 1, kListDone = 2;
    static constexpr std::int64_t kRecheckMs = 100;
    void NoteListRecord(BYTE command);
    bool ParserCaughtUp() const;

    std::atomic<int> m_nLimitMs {kDefaultLimitMs};
    std::atomic<std::int64_t> m_tmAnswerDue {0};  // 0: no answer owed
    std::atomic<std::int64_t> m_tmFrameDue {0};   // 0: no frame open
    std::atomic<std::int64_t> m_tmLastBytes {0};
    std::atomic<std::uint64_t> m_nBytesIn {0};
    std::atomic<std::uint64_t> m_nBytesParsed {0};
    std::atomic<int> m_nList {kListNone};
    std::atomic<bool> m_bGaveUp {false};
    // Parse thread only (Reset aside): the answer came; the opening was reported.
    bool m_bAnswered = false;
    bool m_bOpened = false;
};
