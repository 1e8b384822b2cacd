#pragma once

#include <memory>
#include <optional>
#include <utility>

namespace tavlen {

// An optional value held in an allocation of its own: one pointer wide, empty or not. For records kept by the
// hundred thousand whose value is large and seldom there, where std::optional would hold its whole room in each.
// A value type: copies copy the value, and two compare equal when both are empty or their values are equal.
template <class T> class HeapOptional
{
public:
    HeapOptional() = default;

    HeapOptional(std::nullopt_t) {}

    HeapOptional(T value)
        : m_value(std::make_unique<T>(std::move(value)))
    {}

    HeapOptional(const HeapOptional& other)
        : m_value(other.m_value ? std::make_unique<T>(*other.m_value) : nullptr)
    {}

    HeapOptional(HeapOptional&&) noexcept = default;

    HeapOptional& operator=(const HeapOptional& other)
    {
        if (this != &other) {
            *this = HeapOptional(other);
        }
        return *this;
    }

    HeapOptional& operator=(HeapOptional&&) noexcept = default;
    ~HeapOptional() = default;

    template <class... Arguments> T& emplace(Arguments&&... arguments)
    {
        m_value = std::make_unique<T>(std::forward<Arguments>(arguments)...);
        return *m_value;
    }

    void reset() { m_value.reset(); }

    bool has_value() const { return m_value != nullptr; }

    explicit operator bool() const { return has_value(); }

    // Precondition: has_value().
    const T& operator*() const { return *m_value; }

    T& operator*() { return *m_value; }

    const T* operator->() const { return m_value.get(); }

    T* operator->() { return m_value.get(); }

    friend bool operator==(const HeapOptional& a, const HeapOptional& b)
    {
        return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
    }

    friend bool operator==(const HeapOptional& a, const T& b) { return a.has_value() && *a == b; }

    friend bool operator==(const HeapOptional& a, std::nullopt_t) { return !a.has_value(); }

private:
    std::unique_ptr<T> m_value;
};

} // namespace tavlen
