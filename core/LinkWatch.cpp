/*
 * Keeps deadlines for an answer, an open frame and the first list, and tells the receive thread
 * which has run out. Reset starts a connection and AwaitAnswer sets the first deadline; BytesCame
 * then counts the bytes received, while ChunkParsed counts the bytes parsed and moves the
 * deadlines. Check and MsToWait judge the deadlines only when both counts agree. The threads share
 * atomics alone, apart from two flags left to ChunkParsed and Reset.
 */
#include "LinkWatch.h"

#include <chrono>

std::int64_t CLinkWatch::Now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CLinkWatch::Reset(std::int64_t now) {
    m_tmAnswerDue = 0;
    m_tmFrameDue = 0;
    m_tmLastBytes = now;
    m_nBytesIn = 0;
    m_nBytesParsed = 0;
    m_nList = kListNone;
    m_bGaveUp = false;
    m_bAnswered = false;
    m_bOpened = false;
}

void CLinkWatch::AwaitAnswer(std::int64_t now) { m_tmAnswerDue = now + m_nLimitMs.load(); }

void CLinkWatch::BytesCame(int count, std::int64_t now) {
    m_tmLastBytes.store(now, std::memory_order_relaxed);
    m_nBytesIn.fetch_add(static_cast<std::uint64_t>(count), std::memory_order_relaxed);
}

bool CLinkWatch::ParserCaughtUp() const {
    // Unequal either way is "behind": more parsed than counted means bytes not
    // counted yet, or fed by another way than the receive thread.
    return m_nBytesParsed.load(std::memory_order_acquire) == m_nBytesIn.load(std::memory_order_relaxed);
}

CLinkWatch::Stall CLinkWatch::Check(std::int64_t now) const {
    if (!ParserCaughtUp()) return None;
    const std::int64_t answer = m_tmAnswerDue.load(std::memory_order_relaxed);
    if (answer != 0 && now >= answer) return NoAnswer;
    const std::int64_t frame = m_tmFrameDue.load(std::memory_order_relaxed);
    if (frame != 0 && now >= frame) return FrameUnfinished;
    if (m_nList.load(std::memory_order_relaxed) == kListOpen &&
        now - m_tmLastBytes.load(std::memory_order_relaxed) >= m_nLimitMs.load())
        return ListUnfinished;
    return None;
}

std::int64_t CLinkWatch::MsToWait(std::int64_t now) const {
    if (!ParserCaughtUp()) return kRecheckMs;
    std::int64_t next = -1;
    auto consider = [&](std::int64_t due) {
        if (due == 0) return;
        // A deadline already past gives 1, never 0 or less. With now 5000, an answer due at 21000
        // and a frame due at 9000, the result is 4000.
        const std::int64_t left = due > now ? due - now : 1;
        if (next < 0 || left < next) next = left;
    };
    consider(m_tmAnswerDue.load(std::memory_order_relaxed));
    consider(m_tmFrameDue.load(std::memory_order_relaxed));
    if (m_nList.load(std::memory_order_relaxed) == kListOpen)
        consider(m_tmLastBytes.load(std::memory_order_relaxed) + m_nLimitMs.load());
    return next >= 0 ? next : m_nLimitMs.load();
}

bool CLinkWatch::ChunkParsed(int count, bool frameOpen, bool nothingConsumed, bool framesDone, std::int64_t now) {
    // A chunk that consumed nothing leaves the same frame open, so its deadline stays: due at
    // 21000, it is still 21000 after more bytes trickle in. Once something was consumed, the open
    // frame is a new one and gets a full limit.
    if (!frameOpen) m_tmFrameDue.store(0, std::memory_order_relaxed);
    else if (!nothingConsumed || m_tmFrameDue.load(std::memory_order_relaxed) == 0)
        m_tmFrameDue.store(now + m_nLimitMs.load(), std::memory_order_relaxed);
    if (framesDone) {
        std::int64_t due = m_tmAnswerDue.load();
        // The swap fails if AwaitAnswer has set a new deadline since the load, so that one is not
        // wiped.
        if (due != 0 && m_tmAnswerDue.compare_exchange_strong(due, 0)) m_bAnswered = true;
    }
    // A link whose answer came but whose list then stopped is not open yet.
    const bool opened = m_bAnswered && !m_bOpened && m_nList.load(std::memory_order_relaxed) == kListDone;
    if (opened) m_bOpened = true;
    // Counted last: a receive thread that finds these bytes parsed finds the state
    // they left too.
    m_nBytesParsed.fetch_add(static_cast<std::uint64_t>(count > 0 ? count : 0), std::memory_order_release);
    return opened;
}

void CLinkWatch::NoteListRecord(BYTE command) {
    if (command == 0x50) {
        // Only the none state can open, so a later 0x50 cannot reopen a finished list.
        int none = kListNone;
        m_nList.compare_exchange_strong(none, kListOpen, std::memory_order_relaxed);
    } else if (command == 0x14 || command == 0x48 || command == 0x51) {
        m_nList.store(kListDone, std::memory_order_relaxed);
    }
}
