/*
 * Makes, reads, prints and hashes 16-byte identifiers. Random bytes from OpenSSL or the decoded
 * digits of a text become a Uuid, and both printing methods go through one formatter, differing
 * only in the digit table they pass. Parsing finds its characters through fixed position tables,
 * so those must keep to the layout the formatter writes.
 */
#include "Uuid.h"

#include "OpenSSLSetup.h"

#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace tavlen {
namespace {

constexpr std::size_t kTextLength = 36;

// Where each byte's two digits start in the text, and where its hyphens stand.
constexpr std::array<std::uint8_t, 16> digitPairAt{0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
constexpr std::array<std::uint8_t, 4> hyphenAt{8, 13, 18, 23};

// Each character's digit value, or 16 for one that is not a hexadecimal digit: a year of check ids is parsed per
// chart, a lookup a character.
constexpr std::array<std::uint8_t, 256> hexValues = [] {
    std::array<std::uint8_t, 256> values{};
    values.fill(16);
    for (int c = 0; c < 10; ++c) {
        values['0' + c] = static_cast<std::uint8_t>(c);
    }
    for (int c = 0; c < 6; ++c) {
        values['a' + c] = static_cast<std::uint8_t>(10 + c);
        values['A' + c] = static_cast<std::uint8_t>(10 + c);
    }
    return values;
}();

std::string format(const Uuid::Bytes& bytes, const char* digits)
{
    std::string text;
    text.reserve(kTextLength);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A hyphen goes before bytes 4, 6, 8 and 10, which puts them at characters 8, 13, 18 and
        // 23, where parse() looks for them.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xF];
    }
    return text;
}

} // namespace

Uuid Uuid::random()
{
    prepareOpenSSL();
    Bytes bytes;
    // Any result but 1 means the buffer can't be used as random, so no identifier is made from it.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw std::runtime_error("The system random number generator failed.");
    }
    // Only the high four bits are replaced: 0xAB becomes 0x4B.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    // The top two bits become 10, so 0xFF turns into 0xBF and the digit here is 8, 9, a or b.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text)
{
    // Checked before any indexing: the tables reach up to character 35.
    if (text.size() != kTextLength) {
        return std::nullopt;
    }
    for (const std::uint8_t at : hyphenAt) {
        if (text[at] != '-') {
            return std::nullopt;
        }
    }
    Bytes bytes{};
    unsigned invalid = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Without the cast, a byte above 0x7F would be a negative index where char is signed.
        const std::uint8_t high = hexValues[static_cast<unsigned char>(text[digitPairAt[i]])];
        const std::uint8_t low = hexValues[static_cast<unsigned char>(text[digitPairAt[i] + 1])];
        // Digits are at most 15, so only the table's 16 sets this bit. For "g0", high is 16 and
        // invalid stays 16 to the end, where the bytes are dropped.
        invalid |= (high | low) & 16u;
        bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    if (invalid != 0) {
        return std::nullopt;
    }
    return Uuid(bytes);
}

std::string Uuid::lowercaseString() const
{
    return format(m_bytes, "0123456789abcdef");
}

std::string Uuid::uppercaseString() const
{
    return format(m_bytes, "0123456789ABCDEF");
}

bool uuidArraysEqual(const std::vector<Uuid>& lhs, const std::vector<Uuid>& rhs)
{
    return lhs == rhs;
}

} // namespace tavlen

std::size_t std::hash<tavlen::Uuid>::operator()(const tavlen::Uuid& uuid) const noexcept
{
    std::uint64_t high;
    std::uint64_t low;
    // Copied because a byte array need not be aligned for 64-bit reads. The multiplication keeps
    // identifiers with two equal halves from all giving 0, as a plain XOR would.
    std::memcpy(&high, uuid.bytes().data(), sizeof high);
    std::memcpy(&low, uuid.bytes().data() + sizeof high, sizeof low);
    return std::hash<std::uint64_t>{}(high ^ (low * 0x9E3779B97F4A7C15ULL));
}
