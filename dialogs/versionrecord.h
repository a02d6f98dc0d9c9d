#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The layout of the version record, the Windows VS_VERSIONINFO block, little-endian:
//
//   offset  size  field
//        0     2  wLength        bytes of the whole block, children included
//        2     2  wValueLength   bytes of the value: the VS_FIXEDFILEINFO structure (52)
//        4     2  wType          0: the value is binary data
//        6    32  szKey          L"VS_VERSION_INFO" with its terminating zero, UTF-16
//       38     2  Padding1       zero, aligns the value to 32 bits
//       40    52  Value          VS_FIXEDFILEINFO: thirteen 32-bit fields, dwSignature first
//
// The build embeds one such block (without children) in every executable; the reader in
// versioninfo.cpp finds it in a file by this layout.
namespace versioninfo::record {

inline constexpr char key[] = "VS_VERSION_INFO";    // stored as UTF-16, terminator included
inline constexpr std::size_t keyUnits = sizeof key; // 16 UTF-16 code units

inline constexpr std::size_t lengthOffset = 0;
inline constexpr std::size_t valueLengthOffset = 2;
inline constexpr std::size_t typeOffset = 4;
inline constexpr std::size_t keyOffset = 6;
inline constexpr std::size_t padding1Offset = keyOffset + 2 * keyUnits; // 38
inline constexpr std::size_t valueOffset = padding1Offset + 2;          // 40
inline constexpr std::size_t fixedFileInfoSize = std::size_t{13} * 4;   // 52
inline constexpr std::size_t size = valueOffset + fixedFileInfoSize;    // 92

inline constexpr std::uint32_t signature = 0xFEEF04BD;
inline constexpr std::uint32_t structureVersion = 0x00010000; // 1.0
inline constexpr std::uint32_t fileFlagsMask = 0x3F;          // VS_FFI_FILEFLAGSMASK
inline constexpr std::uint32_t fileOsUnknown = 0;             // VOS_UNKNOWN
inline constexpr std::uint32_t fileTypeApp = 1;               // VFT_APP

// The four parts of a version packed as the structure holds them: major and minor in the
// most significant 32 bits, build and revision in the least significant.
constexpr std::uint32_t mostSignificant(std::uint16_t major, std::uint16_t minor)
{
    return std::uint32_t{major} << 16 | minor;
}
constexpr std::uint32_t leastSignificant(std::uint16_t build, std::uint16_t revision)
{
    return std::uint32_t{build} << 16 | revision;
}

// A whole block for a program file whose file and product versions are both the given one.
constexpr std::array<unsigned char, size> encode(std::uint32_t versionMS, std::uint32_t versionLS)
{
    std::array<unsigned char, size> bytes{};
    auto put16 = [&bytes](std::size_t at, std::uint16_t value) {
        bytes[at] = static_cast<unsigned char>(value & 0xFF);
        bytes[at + 1] = static_cast<unsigned char>(value >> 8);
    };
    auto put32 = [&put16](std::size_t at, std::uint32_t value) {
        put16(at, static_cast<std::uint16_t>(value & 0xFFFF));
        put16(at + 2, static_cast<std::uint16_t>(value >> 16));
    };
    put16(lengthOffset, size);
    put16(valueLengthOffset, fixedFileInfoSize);
    put16(typeOffset, 0);
    for (std::size_t i = 0; i < keyUnits; ++i)
        put16(keyOffset + 2 * i, static_cast<unsigned char>(key[i]));
    const std::uint32_t fields[13] = {signature,
                                      structureVersion,
                                      versionMS,
                                      versionLS,
                                      versionMS,
                                      versionLS,
                                      fileFlagsMask,
                                      0 /* flags */,
                                      fileOsUnknown,
                                      fileTypeApp,
                                      0 /* subtype */,
                                      0,
                                      0 /* no file date */};
    for (std::size_t i = 0; i < 13; ++i)
        put32(valueOffset + 4 * i, fields[i]);
    return bytes;
}

} // namespace versioninfo::record
