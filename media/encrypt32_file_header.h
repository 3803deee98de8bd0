// The 24-byte header in front of an enciphered file: "scpd", the decrypt key, the plaintext
// length and a reserved word, all little-endian.
#pragma once

#include <cstdint>
#include <cstring>

namespace OLBIN {

struct Encrypt32FileHeader {
  static constexpr uint32_t kSize = 24;
  static constexpr char kMagic[4] = {'s', 'c', 'p', 'd'};

  uint32_t decryptKey = 0;
  uint64_t plainLength = 0;
  uint64_t reserved = 0;

  void Store(uint8_t *bytes) const {
    std::memcpy(bytes, kMagic, 4);
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<uint8_t>(decryptKey >> (8 * i));
    for (int i = 0; i < 8; ++i) bytes[8 + i] = static_cast<uint8_t>(plainLength >> (8 * i));
    for (int i = 0; i < 8; ++i) bytes[16 + i] = static_cast<uint8_t>(reserved >> (8 * i));
  }
  // The magic is not checked: a file with another one deciphers to other bytes.
  void Load(const uint8_t *bytes) {
    decryptKey = 0;
    plainLength = 0;
    reserved = 0;
    for (int i = 0; i < 4; ++i) decryptKey |= static_cast<uint32_t>(bytes[4 + i]) << (8 * i);
    for (int i = 0; i < 8; ++i) plainLength |= static_cast<uint64_t>(bytes[8 + i]) << (8 * i);
    for (int i = 0; i < 8; ++i) reserved |= static_cast<uint64_t>(bytes[16 + i]) << (8 * i);
  }
};

}  // namespace OLBIN
