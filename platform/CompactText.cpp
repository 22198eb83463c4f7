#include "CompactText.h"

#include <limits>
#include <new>
#include <ostream>
#include <stdexcept>

CCompactText& CCompactText::assign(std::string_view text) {
    const std::size_t n = text.size();
    if (n > std::numeric_limits<std::uint32_t>::max() - sizeof(std::uint32_t) - 1)
        throw std::length_error("CCompactText: text too long");
    if (IsLong()) {
        char* buffer = LongBuffer();
        std::uint32_t capacity;
        std::memcpy(&capacity, buffer, sizeof capacity);
        if (n <= capacity && n > kInPlace) {
            // memmove: the text may be a part of this one.
            char* chars = buffer + sizeof capacity;
            std::memmove(chars, text.data(), n);
            chars[n] = 0;
            const auto size = static_cast<std::uint32_t>(n);
            std::memcpy(m_bytes + sizeof(char*), &size, sizeof size);
            return *this;
        }
    }
    if (n <= kInPlace) {
        // Copied out first: the text may be a part of this one's buffer.
        char copy[kInPlace];
        std::memcpy(copy, text.data(), n);
        FreeLong();
        std::memcpy(m_bytes, copy, n);
        SetShort(n);
        return *this;
    }
    const auto capacity = static_cast<std::uint32_t>(n);
    char* buffer = static_cast<char*>(::operator new(sizeof capacity + n + 1));
    std::memcpy(buffer, &capacity, sizeof capacity);
    std::memcpy(buffer + sizeof capacity, text.data(), n);
    buffer[sizeof capacity + n] = 0;
    FreeLong();
    std::memcpy(m_bytes, &buffer, sizeof buffer);
    std::memcpy(m_bytes + sizeof buffer, &capacity, sizeof capacity);
    m_bytes[kInPlace] = kLong;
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
