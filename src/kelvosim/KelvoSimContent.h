#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The bytes of the simulator's generated files. Every byte follows from a 64-bit seed and
// its offset alone, so a file of any size can be streamed piece by piece and a client can
// check what it received without the server's help.
//
// Byte i of a file is byte (i mod 8), counted from the least significant, of
// KelvoSimContentWord(seed, i div 8).

// The default seed of a file: the 64-bit FNV-1a hash of its name's UTF-8 bytes.
[[nodiscard]] std::uint64_t KelvoSimContentSeed(std::string_view fileName) noexcept;

// The splitmix64 output for the word index: mixing seed + index * 0x9E3779B97F4A7C15.
[[nodiscard]] std::uint64_t KelvoSimContentWord(std::uint64_t seed, std::uint64_t index) noexcept;

// Writes the bytes [offset, offset + length) of the file with this seed into out.
void FillKelvoSimContent(std::uint64_t seed, std::uint64_t offset, char* out, std::size_t length) noexcept;

[[nodiscard]] std::string KelvoSimContent(std::uint64_t seed, std::uint64_t offset, std::size_t length);
