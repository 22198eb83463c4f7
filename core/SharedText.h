#pragma once
// A text that many vehicle records repeat (group, class, type and supplier names):
// one pointer into a process-wide table that holds each distinct text once, for the
// life of the process. Reads as a const std::string; assigning a text files it in the
// table (under a lock) or finds it there, so assign only texts that come from a
// bounded set, not ones that change with every report.
#include <cstddef>
#include <iosfwd>
#include <string>

class CSharedText {
public:
    CSharedText() = default;
    CSharedText(const std::string& text) : m_p(Intern(text)) {}
    CSharedText(const char* text) : m_p(Intern(text)) {}
    CSharedText& operator=(const std::string& text) {
        m_p = Intern(text);
        return *this;
    }
    CSharedText& operator=(const char* text) {
        m_p = Intern(text);
        return *this;
    }

    operator const std::string&() const { return *m_p; }
    const std::string& str() const { return *m_p; }
    const char* c_str() const { return m_p->c_str(); }
    bool empty() const { return m_p->empty(); }
    std::size_t size() const { return m_p->size(); }
    std::size_t length() const { return m_p->size(); }

    // Equal texts share their entry.
    friend bool operator==(const CSharedText& a, const CSharedText& b) { return a.m_p == b.m_p; }
    friend bool operator==(const CSharedText& a, const std::string& b) { return *a.m_p == b; }
    friend bool operator==(const CSharedText& a, const char* b) { return *a.m_p == b; }
    friend std::string operator+(const CSharedText& a, const std::string& b) { return *a.m_p + b; }
    friend std::string operator+(const CSharedText& a, const char* b) { return *a.m_p + b; }
    friend std::string operator+(const CSharedText& a, const CSharedText& b) { return *a.m_p + *b.m_p; }
    friend std::string operator+(const std::string& a, const CSharedText& b) { return a + *b.m_p; }
    friend std::string operator+(std::string&& a, const CSharedText& b) { return std::move(a) + *b.m_p; }
    friend std::string operator+(const char* a, const CSharedText& b) { return a + *b.m_p; }
    friend std::ostream& operator<<(std::ostream& out, const CSharedText& text);

    // Distinct texts in the table (statistics, tests).
    static std::size_t GetTableSize();

private:
    static const std::string* Intern(const std::string& text);
    static const std::string* Intern(const char* text);
    static const std::string* Empty();

    const std::string* m_p = Empty();
};
