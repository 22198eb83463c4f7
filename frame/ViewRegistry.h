#pragma once
// The open MDI windows by caption, for threads that must not wait for the
// interface: the main frame keeps it on the interface thread as child windows open,
// close and change their captions, and the server link's parse thread reads it
// under the lock for every record it hands to a view. While no window has a
// caption, a look-up takes no lock at all.
#include "ServerLinkHost.h"
#include "Sync.h"
#include "WinMessages.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CViewRegistry {
public:
    // Interface thread. Set adds the child frame (at the end of the opening order)
    // or gives it its new caption and view; Remove forgets it.
    void Set(HWND frame, const std::string& caption, HWND view);
    void Remove(HWND frame);
    void Clear();

    // Any thread: the view, or the child frame, of the first window in opening order
    // whose caption is the text; null when none.
    HWND FindView(std::string_view caption) const;
    HWND FindFrame(std::string_view caption) const;
    BOOL Has(HWND frame) const;
    int GetCount() const { return m_nCount.load(std::memory_order_acquire); }

    // Interface thread: the filter of a view that takes only some vehicles' records
    // (null takes it away). Any thread: whether the view wants the record; true for
    // a view without a filter.
    void SetFilter(HWND view, std::shared_ptr<const CViewRecordFilter> filter);
    bool Wants(HWND view, const CCarInfo& car) const;

private:
    struct Entry {
        HWND frame;
        std::string caption;
        HWND view;
    };
    // Captions are looked up as they come (a view of the caller's text), without a
    // string made for each look-up.
    struct CaptionHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>()(text); }
    };
    void Reindex();
    const Entry* Find(std::string_view caption) const;

    mutable CCriticalSection m_lock;
    std::vector<Entry> m_entries;                        // opening order
    std::unordered_map<std::string, std::size_t, CaptionHash, std::equal_to<>> m_index;  // caption -> first entry
    std::atomic<int> m_nCount {0};
    std::vector<std::pair<HWND, std::shared_ptr<const CViewRecordFilter>>> m_filters;  // few: searched
    std::atomic<int> m_nFilters {0};
};
