#include "PixelBuffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tavlen {

PixelBuffer PixelBuffer::uninitialised(std::size_t size)
{
    PixelBuffer buffer;
    if (size > 0) {
        buffer.m_bytes = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        buffer.m_size = size;
    }
    return buffer;
}

PixelBuffer::PixelBuffer(std::size_t size, std::uint8_t value)
    : PixelBuffer(uninitialised(size))
{
    std::fill_n(data(), size, value);
}

PixelBuffer::PixelBuffer(std::initializer_list<std::uint8_t> bytes)
    : PixelBuffer(uninitialised(bytes.size()))
{
    std::copy(bytes.begin(), bytes.end(), data());
}

PixelBuffer::PixelBuffer(const PixelBuffer& other)
    : PixelBuffer(uninitialised(other.m_size))
{
    if (m_size > 0) {
        std::memcpy(data(), other.data(), m_size);
    }
}

PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept
    : m_bytes(std::move(other.m_bytes))
    , m_size(std::exchange(other.m_size, 0))
{}

PixelBuffer& PixelBuffer::operator=(const PixelBuffer& other)
{
    if (this != &other) {
        *this = PixelBuffer(other);
    }
    return *this;
}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept
{
    m_bytes = std::move(other.m_bytes);
    m_size = std::exchange(other.m_size, 0);
    return *this;
}

void PixelBuffer::truncate(std::size_t size)
{
    m_size = std::min(size, m_size);
}

bool operator==(const PixelBuffer& a, const PixelBuffer& b)
{
    return a.m_size == b.m_size && (a.m_size == 0 || std::memcmp(a.data(), b.data(), a.m_size) == 0);
}

} // namespace tavlen
