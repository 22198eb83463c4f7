#include "CompactText.h"

#include <limits>
#include <new>
#include <ostream>
#include <stdexcept>

CCompactText& CCompactText::assign(std::string_view text) {
    const std::size_t n = text.size();
    if (n > std::numeric_limits<std::uint32_t>::max() - sizeof(std::uint32_t) - 1)
        throw std::length_error("CCompactText: text too long");
    const auto size = static_cast<std::uint32_t>(n);
    char* old = nullptr;
    if (IsLong()) {
        char* buffer = LongBuffer();
        std::uint32_t capacity;
        std::memcpy(&capacity, buffer, sizeof capacity);
        if (n <= capacity) {
            // In place of the old text (which the new one may be a part of); the
            // closing zero goes first where the text grows, so it is never open.
            char* chars = buffer + sizeof capacity;
            if (n > LongSize()) chars[n] = 0;
            if (n) std::memmove(chars, text.data(), n);  // an empty view may have no data
            chars[n] = 0;
            std::memcpy(m_bytes + sizeof(char*), &size, sizeof size);
            return *this;
        }
        old = buffer;
    } else if (n <= kInPlace) {
        // Marked as 15 bytes closed by the mark itself while the bytes change, so a
        // reader stays inside the text.
        char copy[kInPlace];
        if (n) std::memcpy(copy, text.data(), n);
        SetMark(0);
        if (n < kInPlace) m_bytes[n] = 0;
        std::memcpy(m_bytes, copy, n);
        SetMark(static_cast<char>(kInPlace - n));
        return *this;
    }
    char* buffer = static_cast<char*>(::operator new(sizeof size + n + 1));
    std::memcpy(buffer, &size, sizeof size);
    std::memcpy(buffer + sizeof size, text.data(), n);
    buffer[sizeof size + n] = 0;
    if (old == nullptr) SetMark(0);
    std::memcpy(m_bytes, &buffer, sizeof buffer);
    std::memcpy(m_bytes + sizeof buffer, &size, sizeof size);
    SetMark(kLong);
    ::operator delete(old);
    return *this;
}

void CCompactText::FreeLong() noexcept {
    if (IsLong()) ::operator delete(LongBuffer());
}

std::string CCompactText::Join(std::string_view a, std::string_view b) {
    std::string out;
    out.reserve(a.size() + b.size());
    out.append(a).append(b);
    return out;
}

std::ostream& operator<<(std::ostream& out, const CCompactText& text) { return out << text.view(); }
