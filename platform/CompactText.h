#pragma once
// A text in 16 bytes, for structures held once per vehicle of a fleet, where the 32
// bytes of a std::string add up over texts that are mostly short or empty. A text of
// up to 15 bytes sits in place; a longer one in a buffer of its own, which is kept for
// every later text that fits, as a std::string keeps its own. Reads like a const
// std::string (c_str, size, comparisons, +, a std::string made when one is wanted)
// and takes std::string, string_view and C texts. Any bytes, zeros too; c_str() ends
// with a zero byte.
//
// The vehicle records are read on the interface thread while the parse thread writes
// them, without a lock. Such a reader may see a text half written, as with a
// std::string, but never an address made of characters: a text in a buffer stays in
// one, and the mark that a text is in a buffer is set only after the buffer's address.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <atomic>
#include <compare>
#include <iosfwd>
#include <string>
#include <string_view>

class CCompactText {
public:
    CCompactText() noexcept { SetShort(0); }
    CCompactText(std::string_view text) {
        SetShort(0);
        assign(text);
    }
    CCompactText(const std::string& text) : CCompactText(std::string_view(text)) {}
    CCompactText(const char* text) : CCompactText(std::string_view(text)) {}
    CCompactText(const CCompactText& other) : CCompactText(other.view()) {}
    CCompactText(CCompactText&& other) noexcept {
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        other.SetShort(0);
    }
    ~CCompactText() { FreeLong(); }

    CCompactText& operator=(const CCompactText& other) {
        if (this != &other) assign(other.view());
        return *this;
    }
    CCompactText& operator=(CCompactText&& other) noexcept {
        if (this != &other) {
            FreeLong();
            std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
            other.SetShort(0);
        }
        return *this;
    }
    CCompactText& operator=(std::string_view text) { return assign(text); }
    CCompactText& operator=(const std::string& text) { return assign(text); }
    CCompactText& operator=(const char* text) { return assign(std::string_view(text)); }
    CCompactText& assign(std::string_view text);

    const char* c_str() const noexcept { return IsLong() ? LongChars() : m_bytes; }
    const char* data() const noexcept { return c_str(); }
    std::size_t size() const noexcept { return IsLong() ? LongSize() : kInPlace - static_cast<std::uint8_t>(m_bytes[kInPlace]); }
    std::size_t length() const noexcept { return size(); }
    bool empty() const noexcept { return size() == 0; }
    void clear() { assign(std::string_view()); }
    char operator[](std::size_t i) const noexcept { return c_str()[i]; }
    const char* begin() const noexcept { return c_str(); }
    const char* end() const noexcept { return c_str() + size(); }
    std::string_view view() const noexcept { return {c_str(), size()}; }
    std::string str() const { return std::string(view()); }
    operator std::string() const { return str(); }
    std::size_t find(std::string_view text, std::size_t from = 0) const noexcept { return view().find(text, from); }
    std::size_t find(char c, std::size_t from = 0) const noexcept { return view().find(c, from); }
    std::string substr(std::size_t from, std::size_t count = std::string::npos) const {
        return std::string(view().substr(from, count));
    }
    int compare(std::string_view text) const noexcept { return view().compare(text); }
    int compare(std::size_t from, std::size_t count, std::string_view text) const {
        return view().compare(from, count, text);
    }

    friend bool operator==(const CCompactText& a, const CCompactText& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const CCompactText& a, const std::string& b) noexcept { return a.view() == b; }
    friend bool operator==(const CCompactText& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const CCompactText& a, const char* b) noexcept { return a.view() == b; }
    friend std::strong_ordering operator<=>(const CCompactText& a, const CCompactText& b) noexcept {
        return a.view() <=> b.view();
    }
    friend std::strong_ordering operator<=>(const CCompactText& a, const std::string& b) noexcept {
        return a.view() <=> std::string_view(b);
    }
    friend std::strong_ordering operator<=>(const CCompactText& a, std::string_view b) noexcept { return a.view() <=> b; }
    friend std::strong_ordering operator<=>(const CCompactText& a, const char* b) noexcept {
        return a.view() <=> std::string_view(b);
    }
    friend std::string operator+(const CCompactText& a, std::string_view b) { return Join(a.view(), b); }
    friend std::string operator+(const CCompactText& a, const std::string& b) { return Join(a.view(), b); }
    friend std::string operator+(const CCompactText& a, const char* b) { return Join(a.view(), b); }
    friend std::string operator+(const CCompactText& a, const CCompactText& b) { return Join(a.view(), b.view()); }
    friend std::string operator+(std::string_view a, const CCompactText& b) { return Join(a, b.view()); }
    friend std::string operator+(const std::string& a, const CCompactText& b) { return Join(a, b.view()); }
    friend std::string operator+(std::string&& a, const CCompactText& b) { return std::move(a.append(b.view())); }
    friend std::string operator+(const char* a, const CCompactText& b) { return Join(a, b.view()); }
    friend std::ostream& operator<<(std::ostream& out, const CCompactText& text);

private:
    // In place: the bytes, then a zero, and in the last byte the room left (15 less
    // the length), which is the closing zero of a text of 15. Long: the last byte is
    // kLong; the first eight hold the buffer (its capacity, then the characters and a
    // zero) and the next four the length.
    static constexpr std::size_t kInPlace = 15;
    static constexpr char kLong = static_cast<char>(0x80);
    bool IsLong() const noexcept {
        return std::atomic_ref<char>(const_cast<char&>(m_bytes[kInPlace])).load(std::memory_order_acquire) == kLong;
    }
    void SetMark(char mark) noexcept {
        std::atomic_ref<char>(m_bytes[kInPlace]).store(mark, std::memory_order_release);
    }
    char* LongBuffer() const noexcept {
        char* p;
        std::memcpy(&p, m_bytes, sizeof p);
        return p;
    }
    const char* LongChars() const noexcept { return LongBuffer() + sizeof(std::uint32_t); }
    std::size_t LongSize() const noexcept {
        std::uint32_t n;
        std::memcpy(&n, m_bytes + sizeof(char*), sizeof n);
        return n;
    }
    void SetShort(std::size_t n) noexcept {
        m_bytes[n] = 0;
        m_bytes[kInPlace] = static_cast<char>(kInPlace - n);
    }
    void FreeLong() noexcept;
    static std::string Join(std::string_view a, std::string_view b);

    alignas(8) char m_bytes[16];
};

// The hash of unordered containers keyed by compact texts, looked up by any text
// (std::string, string views, C texts: find, count and contains take them as they
// are). It costs no throw and little work, so the nodes do not keep it: a node of two
// compact texts is 40 bytes, a heap block of 48.
struct CCompactTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>()(text); }
    std::size_t operator()(const std::string& text) const noexcept { return (*this)(std::string_view(text)); }
    std::size_t operator()(const char* text) const noexcept { return (*this)(std::string_view(text)); }
    std::size_t operator()(const CCompactText& text) const noexcept { return (*this)(text.view()); }
};
