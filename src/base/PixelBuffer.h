#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>

namespace tavlen {

// The bytes of a bitmap in one allocation. Unlike a std::vector, one made at a size by uninitialised() writes
// nothing: a decoder's own writes are the first to touch the pages of a bitmap of hundreds of megabytes, rather
// than a pass that zeroes them all beforehand. A large buffer is mapped on its own, starting at a huge page and
// advised to be backed by them, so that touching it first takes a fault per 2 MiB rather than per 4 KiB where the
// kernel allows. A value: copies copy the bytes, a moved-from buffer is empty.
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

    // uninitialised(size) with its pages backed by memory already, a large buffer's parts touched by several threads
    // side by side: for a buffer its maker fills wholly at once, where coming by fresh pages costs more than filling
    // them (a fault each, and another in the hypervisor where it has taken freed memory back) and the one thread
    // filling it would meet them one after another.
    static PixelBuffer prepared(std::size_t size);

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
    // Frees the bytes as they were allocated: unmapped when mapped on their own, deleted otherwise (mappedBytes 0,
    // as in the value-initialised deleter of an empty buffer).
    struct Release
    {
        std::size_t mappedBytes;
        void operator()(std::uint8_t* bytes) const noexcept;
    };

    std::unique_ptr<std::uint8_t[], Release> m_bytes;
    std::size_t m_size = 0;
};

} // namespace tavlen
