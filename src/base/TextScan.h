#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tavlen {

// Byte scans over texts of tens of megabytes (a screenshot's base64 runs to 32 MiB), written with vector types so
// they run at memory speed in every build, not only where the optimiser vectorises loops. AVX2 is used when the
// processor has it.

// True when every byte is one of the 64 characters of standard base64 ("A"–"Z", "a"–"z", "0"–"9", "+", "/").
bool isBase64Alphabet(std::string_view text) noexcept;

// The Unicode scalars of valid UTF-8: the bytes that do not continue a sequence. For ASCII, the size.
std::size_t scalarCount(std::string_view text) noexcept;

// The characters of JSON text that open a container or separate its parts ("[", "{", ",", ":"), outside strings:
// what a parser's tape grows with. Exact while the count stays at most `limit`; past it the scan stops and returns
// some count above the limit, so a text of nothing but structure costs no more than one within bounds. Text that is
// not JSON gets some count, never a failure.
std::size_t jsonStructureCount(std::string_view text, std::size_t limit) noexcept;

// The position of the first byte at or after `from` for which `hit` holds (the text's size when none does),
// sixteen bytes at a time. `hit` takes the bytes as signed chars, one at a time or sixteen in a vector, and must mean
// the same for both: a generic lambda of comparisons joined by "|", such as (c == '"') | (c == '\\').
template <class Hit> inline std::size_t firstByteWhere(std::string_view text, std::size_t from, Hit hit) noexcept
{
    using Bytes16 = signed char __attribute__((vector_size(16)));
    const auto* p = reinterpret_cast<const signed char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = std::min(from, n);
    if constexpr (std::endian::native == std::endian::little) {
        for (; n - i >= sizeof(Bytes16); i += sizeof(Bytes16)) {
            Bytes16 v;
            std::memcpy(&v, p + i, sizeof v);
            const auto hits = static_cast<Bytes16>(hit(v));
            std::uint64_t words[2];
            std::memcpy(words, &hits, sizeof words);
            if (words[0] != 0) {
                return i + static_cast<std::size_t>(std::countr_zero(words[0])) / 8;
            }
            if (words[1] != 0) {
                return i + 8 + static_cast<std::size_t>(std::countr_zero(words[1])) / 8;
            }
        }
    }
    for (; i < n; ++i) {
        if (hit(p[i])) {
            return i;
        }
    }
    return n;
}

// The position of the first quote or backslash at or after `from` in the text: where a JSON string's body ends or
// holds an escape. The text's size when there is none. Inline: it is called for every string of a text, most of
// them short.
inline std::size_t quoteOrBackslash(std::string_view text, std::size_t from) noexcept
{
    return firstByteWhere(text, from, [](auto c) { return (c == '"') | (c == '\\'); });
}

} // namespace tavlen
