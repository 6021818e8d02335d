/*
 * Produces file bytes with no stored state. A name hashes to a seed, each 8-byte word is mixed
 * from the seed and its word index, and the fill routine slices whole words into any byte range.
 * As a result, any range can be produced on its own and equals the same bytes of the whole file.
 */
#include "KelvoSimContent.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint64_t kGoldenGamma = 0x9E3779B97F4A7C15ull;

} // namespace

std::uint64_t KelvoSimContentSeed(std::string_view fileName) noexcept {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (unsigned char c : fileName) {
        hash ^= c;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

std::uint64_t KelvoSimContentWord(std::uint64_t seed, std::uint64_t index) noexcept {
    std::uint64_t z = seed + index * kGoldenGamma;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void FillKelvoSimContent(std::uint64_t seed, std::uint64_t offset, char* out, std::size_t length) noexcept {
    std::uint64_t index = offset / 8;
    // Example: offset 13 lies in word 1 at byte 5, so the first pass copies bytes 5 to 7 of that
    // word (3 bytes, or fewer if length is smaller). Every later word starts at byte 0.
    std::size_t skip = static_cast<std::size_t>(offset % 8);
    while (length > 0) {
        const std::uint64_t word = KelvoSimContentWord(seed, index++);
        unsigned char bytes[8];
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<unsigned char>(word >> (8 * i));
        const std::size_t count = std::min<std::size_t>(8 - skip, length);
        std::memcpy(out, bytes + skip, count);
        out += count;
        length -= count;
        skip = 0;
    }
}

std::string KelvoSimContent(std::uint64_t seed, std::uint64_t offset, std::size_t length) {
    std::string content(length, '\0');
    FillKelvoSimContent(seed, offset, content.data(), length);
    return content;
}
