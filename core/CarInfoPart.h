#pragma once
// A group of vehicle-record fields that most vehicles never fill, kept out of line:
// a vehicle without it pays one pointer, and reads see the group's initial values.
// The group is made at the first write; a copy of the record copies it.
#include <memory>

template <class T>
class CCarInfoPart {
public:
    CCarInfoPart() = default;
    CCarInfoPart(const CCarInfoPart& other) : m_p(other.m_p ? std::make_unique<T>(*other.m_p) : nullptr) {}
    CCarInfoPart& operator=(const CCarInfoPart& other) {
        if (this == &other) return *this;
        if (!other.m_p)
            m_p.reset();
        else if (m_p)
            *m_p = *other.m_p;
        else
            m_p = std::make_unique<T>(*other.m_p);
        return *this;
    }
    CCarInfoPart(CCarInfoPart&&) noexcept = default;
    CCarInfoPart& operator=(CCarInfoPart&&) noexcept = default;

    // The fields, at their initial values when none was written.
    const T& Get() const { return m_p ? *m_p : Empty(); }
    // The fields for writing, made now when none was written.
    T& Edit() {
        if (!m_p) m_p = std::make_unique<T>();
        return *m_p;
    }
    bool IsMade() const { return m_p != nullptr; }

private:
    static const T& Empty() {
        static const T empty;
        return empty;
    }
    std::unique_ptr<T> m_p;
};
