#include "PixelBuffer.h"

#include "SideBySide.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace tavlen {
namespace {

constexpr std::size_t hugePageBytes = std::size_t{2} << 20;
// glibc's malloc maps every allocation from this size on anyway (its threshold never rises past it), so mapping
// these here loses no reuse of freed memory, while smaller ones stay with malloc, which may hand back warm pages.
constexpr std::size_t ownMappingBytes = std::size_t{32} << 20;

// At least size bytes, in whole huge pages (mappedBytes in all), mapped starting at a huge page boundary:
// the mapping is a huge page longer and its ends beyond the aligned span are unmapped again. Nullptr when the
// address space or the kernel refuses.
std::uint8_t* mapHugePageAligned(std::size_t size, std::size_t& mappedBytes)
{
    if (size > SIZE_MAX - 2 * hugePageBytes) {
        return nullptr;
    }
    mappedBytes = (size + hugePageBytes - 1) & ~(hugePageBytes - 1);
    const std::size_t reserved = mappedBytes + hugePageBytes;
    void* mapping = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        return nullptr;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t aligned = (start + hugePageBytes - 1) & ~std::uintptr_t{hugePageBytes - 1};
    if (aligned > start) {
        ::munmap(mapping, aligned - start);
    }
    if (const std::uintptr_t end = aligned + mappedBytes; end < start + reserved) {
        ::munmap(reinterpret_cast<void*>(end), start + reserved - end);
    }
    // Only advice: where the kernel offers no huge pages it refuses, and the pages come small as from malloc.
    ::madvise(reinterpret_cast<void*>(aligned), mappedBytes, MADV_HUGEPAGE);
    return reinterpret_cast<std::uint8_t*>(aligned);
}

} // namespace

void PixelBuffer::Release::operator()(std::uint8_t* bytes) const noexcept
{
    if (mappedBytes > 0) {
        ::munmap(bytes, mappedBytes);
    } else {
        delete[] bytes;
    }
}

PixelBuffer PixelBuffer::uninitialised(std::size_t size)
{
    PixelBuffer buffer;
    if (size >= ownMappingBytes) {
        std::size_t mappedBytes = 0;
        std::uint8_t* bytes = mapHugePageAligned(size, mappedBytes);
        if (bytes == nullptr) {
            throw std::bad_alloc();
        }
        buffer.m_bytes = std::unique_ptr<std::uint8_t[], Release>(bytes, Release{mappedBytes});
        buffer.m_size = size;
    } else if (size > 0) {
        buffer.m_bytes = std::unique_ptr<std::uint8_t[], Release>(
            std::make_unique_for_overwrite<std::uint8_t[]>(size).release(), Release{0});
        buffer.m_size = size;
    }
    return buffer;
}

PixelBuffer PixelBuffer::prepared(std::size_t size)
{
    PixelBuffer buffer = uninitialised(size);
    const std::size_t parts = std::min(usableProcessorCount(), size / ownMappingBytes);
    if (parts < 2) {
        return buffer;
    }
    // Slices of whole huge pages, so that no two threads fault in the same one; the last takes what remains.
    const std::size_t slice = (size / parts + hugePageBytes - 1) & ~(hugePageBytes - 1);
    std::uint8_t* bytes = buffer.data();
    eachSideBySide(parts, [bytes, size, slice](std::size_t part) {
        constexpr std::size_t pageBytes = 4096; // the smallest page: each is touched where huge ones are refused
        const std::size_t from = std::min(part * slice, size);
        const std::size_t to = std::min(from + slice, size);
        for (std::size_t at = from; at < to; at += pageBytes) {
            bytes[at] = 0;
        }
    });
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
