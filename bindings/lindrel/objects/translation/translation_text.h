// The text functions of translation patches: UTF-16LE to and from the script runtime's wide
// strings (UTF-32 code points in wchar_t), and the BKDR hash patch files key their texts by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace BVSTranslation {

// Reads length / 2 UTF-16LE code units (a trailing odd byte is ignored). Units of value 0 are
// dropped; a high surrogate directly followed by a low one becomes one code point; any other
// unit, a lone surrogate included, stands for itself.
std::wstring DecodeUtf16LE(const std::uint8_t *bytes, std::size_t length);

// Code points above 0x10FFFF are dropped, those above 0xFFFF become surrogate pairs, all others
// (0 and surrogate values included) one unit each; low byte first.
std::vector<std::uint8_t> EncodeUtf16LE(const std::wstring &text);

// BKDR hash with multiplier 131 over the bytes, zero bytes skipped, masked to 31 bits.
std::uint32_t BKDRHash(const std::uint8_t *bytes, std::size_t length);

}  // namespace BVSTranslation
