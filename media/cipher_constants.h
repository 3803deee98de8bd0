// The free constants of the engine's ciphers and of the bit shuffle of archive entries, in one
// place. Ciphertext and shuffled entries can only be exchanged between builds that agree on
// the key-schedule values below; the tests pin golden vectors made with them, so a change here
// shows up at once. The random-draw constants only shape the random choices.
#pragma once

#include <cstdint>

namespace OLBIN::CipherConstants {

// 32-bit word cipher, second pass of the key schedule: an 8-bit factor starts at
// kKeyFactorStart and becomes factor * kKeyFactorMultiplier + kKeyFactorAddend (mod 256)
// each time the key text wraps.
inline constexpr uint8_t kKeyFactorStart = 0x9D;
inline constexpr uint8_t kKeyFactorMultiplier = 0x4B;
inline constexpr uint8_t kKeyFactorAddend = 0x35;

// The time seed of the random draws: (S * kTimeSeedMultiplier + kTimeSeedAddend) ^ tick.
inline constexpr uint32_t kTimeSeedMultiplier = 0x2C9277B5u;
inline constexpr uint32_t kTimeSeedAddend = 0xAC564B05u;

// The linear congruential generator shared by both ciphers' random draws.
inline constexpr uint32_t kRandomMultiplier = 1664525u;
inline constexpr uint32_t kRandomIncrement = 1013904223u;

// RSA96 password derivation: each mask word is R * multiplier + addend (mod 2^32), R being the
// password's CRC-32 register before its final complement. Block mask word 0 is ~R.
struct AffineWord {
  uint32_t multiplier;
  uint32_t addend;
};
inline constexpr AffineWord kRsa96BlockMask[3] = {
    {0xFFFFFFFFu, 0xFFFFFFFFu}, {0x9E3779B1u, 0x7F4A7C15u}, {0x85EBCA77u, 0xC2B2AE3Du}};
inline constexpr AffineWord kRsa96KeyMask[3] = {
    {0x27D4EB2Fu, 0x165667B1u}, {0xD3A2646Du, 0xFD7046C5u}, {0xB55A4F09u, 0x61C88647u}};
// The exponent search starts at (XOR of the password's characters) | this mask: odd, and
// never below 65,537.
inline constexpr uint32_t kRsa96ExponentMask = 0x00010001u;

// Bit shuffle of archive entries: the byte that stands for an empty key, and the byte
// appended to a key of 31 bytes or fewer before it is extended to 32.
inline constexpr uint8_t kShuffleEmptyKeyByte = 0xA7;
inline constexpr uint8_t kShuffleFillerByte = 0x3C;

}  // namespace OLBIN::CipherConstants
