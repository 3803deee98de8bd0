// The state of the light 32-bit word cipher: a 32-byte key block and a key check value made
// from a key text, and a multiplier. Word i of every 32-byte block of data is combined with
// key word i and multiplied, so any whole block deciphers on its own.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"

namespace OLBIN {

class MGLSimpleCrypt32Context {
 public:
  // Found through the streams' DynamicCast; the context itself has no virtual operations.
  static const BSLClassRecord kClassRecord;

  // Key block and key CRC from the text (UTF-8 of it; null or empty gives zeros); pending
  // bytes are dropped, the multiplier is kept.
  void SetKeyString(const wchar_t *key);
  // Draws a random odd v, makes its inverse the multiplier and returns v ^ key CRC: the decrypt
  // key that travels with the ciphertext. Call after SetKeyString.
  uint32_t GenerateKey();
  // The deciphering side's multiplier from a decrypt key. Call after SetKeyString.
  void SetDecryptKey(uint32_t value) { multiplier = value ^ keyCrc; }

  // Transform the first `words` words (1 to 8) of the block in place.
  void EncryptBlock(uint32_t words);
  void DecryptBlock(uint32_t words);

  // The inverse of an odd number modulo 2^32.
  static uint32_t InverseOdd(uint32_t value);

  uint8_t block[32] = {};  // stream bytes in order; word i is bytes 4i to 4i+3, little-endian
  uint32_t key[8] = {};
  uint32_t keyCrc = 0;
  uint32_t multiplier = 1;
  uint64_t pending = 0;  // bytes held in the block, 0 to 32
};

}  // namespace OLBIN
