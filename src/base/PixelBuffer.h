#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>

namespace tavlen {

// The bytes of a bitmap in one allocation. Unlike a std::vector, one made at a size by uninitialised() writes
// nothing: a decoder's own writes are the first to touch the pages of a bitmap of hundreds of megabytes, rather
// than a pass that zeroes them all beforehand. A value: copies copy the bytes, a moved-from buffer is empty.
class PixelBuffer
{
public:
    using value_type = std::uint8_t;
    using iterator = std::uint8_t*;
    using const_iterator = const std::uint8_t*;

    PixelBuffer() = default;

    // size bytes of the given value.
    PixelBuffer(std::size_t size, std::uint8_t value);

    PixelBuffer(std::initializer_list<std::uint8_t> bytes);

    // size bytes whose values are unspecified until written: for a buffer its maker fills wholly.
    static PixelBuffer uninitialised(std::size_t size);

    PixelBuffer(const PixelBuffer& other);
    PixelBuffer(PixelBuffer&& other) noexcept;
    PixelBuffer& operator=(const PixelBuffer& other);
    PixelBuffer& operator=(PixelBuffer&& other) noexcept;
    ~PixelBuffer() = default;

    std::uint8_t* data() { return m_bytes.get(); }

    const std::uint8_t* data() const { return m_bytes.get(); }

    std::size_t size() const { return m_size; }

    bool empty() const { return m_size == 0; }

    std::uint8_t* begin() { return data(); }

    std::uint8_t* end() { return data() + m_size; }

    const std::uint8_t* begin() const { return data(); }

    const std::uint8_t* end() const { return data() + m_size; }

    std::uint8_t& operator[](std::size_t index) { return m_bytes[index]; }

    const std::uint8_t& operator[](std::size_t index) const { return m_bytes[index]; }

    // Keeps the first size bytes (at most size()), in the same allocation.
    void truncate(std::size_t size);

    friend bool operator==(const PixelBuffer& a, const PixelBuffer& b);

private:
    std::unique_ptr<std::uint8_t[]> m_bytes;
    std::size_t m_size = 0;
};

} // namespace tavlen
