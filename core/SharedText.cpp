/*
 * Keeps one copy of each distinct non-empty text in a table under a mutex and hands out pointers
 * to the copies. Empty texts share a single string outside the table, reached without the table's
 * lock.
 */
#include "SharedText.h"

#include <mutex>
#include <ostream>
#include <unordered_set>

namespace {

// Never torn down: records that outlive main's locals may still point into it.
struct Table {
    std::mutex mutex;
    std::unordered_set<std::string> texts;
};

Table& TheTable() {
    static Table* table = new Table;
    return *table;
}

}  // namespace

const std::string* CSharedText::Empty() {
    static const std::string* empty = new std::string;
    return empty;
}

const std::string* CSharedText::Intern(const std::string& text) {
    if (text.empty()) return Empty();
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    // For a text already filed, insert returns the existing entry. Entries of an unordered_set
    // keep their address when it rehashes, and none is erased, so the pointer stays valid.
    return &*table.texts.insert(text).first;
}

const std::string* CSharedText::Intern(const char* text) {
    if (!text || !*text) return Empty();
    return Intern(std::string(text));
}

std::size_t CSharedText::GetTableSize() {
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.texts.size();
}

std::ostream& operator<<(std::ostream& out, const CSharedText& text) { return out << text.str(); }
