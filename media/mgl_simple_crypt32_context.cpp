/*
 * Turns a key text into eight key words and a CRC, makes inverse multipliers, and transforms the
 * 32-byte block in place, word by word. Enciphering XORs and then multiplies modulo 2^32;
 * deciphering multiplies by the inverse and then XORs. The key text comes first, because
 * GenerateKey masks its result with the CRC of that text.
 */
#include "media/mgl_simple_crypt32_context.h"

#include "media/cipher_constants.h"
#include "media/crypt_random.h"
#include "system/file/crc32_context.h"
#include "system/string/text_encoding.h"

namespace OLBIN {

const BSLClassRecord MGLSimpleCrypt32Context::kClassRecord{"OLBIN::MGLSimpleCrypt32Context", nullptr,
                                                           nullptr};

namespace {

inline uint32_t LoadLittle32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void StoreLittle32(uint8_t *p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

void MGLSimpleCrypt32Context::SetKeyString(const wchar_t *keyText) {
  SSystem::SByteArray text;
  if (keyText != nullptr) SSystem::EncodeText(text, SSystem::kEncodingUTF8, keyText, -1);
  const uint32_t length = text.GetLength();
  uint8_t keyBytes[32] = {};
  pending = 0;
  if (length == 0) {
    keyCrc = 0;
    for (uint32_t &w : key) w = 0;
    return;
  }
  keyCrc = MovenaCL::CRC32Context::Compute(text.GetData(), length);
  // Text past 32 bytes wraps round and mixes into bytes already set; b ends at length modulo 32.
  uint32_t b = 0;
  for (uint32_t i = 0; i < length; ++i) {
    keyBytes[b] = static_cast<uint8_t>(~(keyBytes[b] ^ text[i]));
    b = (b + 1) & 31;
  }
  uint8_t factor = CipherConstants::kKeyFactorStart;
  uint32_t j = 0;
  // Starts where the folding stopped: 5 bytes of text fill 5 to 31, 40 bytes change 8 to 31 again,
  // and 32 bytes leave b at 0, so all are changed again.
  for (uint32_t k = b; k < 32; ++k) {
    keyBytes[k] = static_cast<uint8_t>(keyBytes[k] ^ static_cast<uint8_t>(static_cast<uint8_t>(~text[j]) * factor));
    if (++j == length) {
      j = 0;
      factor = static_cast<uint8_t>(factor * CipherConstants::kKeyFactorMultiplier +
                                    CipherConstants::kKeyFactorAddend);
    }
  }
  for (uint32_t i = 0; i < 8; ++i) key[i] = LoadLittle32(keyBytes + 4 * i);
}

uint32_t MGLSimpleCrypt32Context::InverseOdd(uint32_t value) {
  // Newton's iteration doubles the correct low bits each step: 3, 6, 12, 24, 48.
  uint32_t inverse = value;
  // An odd number squared is 1 modulo 8, hence three correct bits at the start.
  for (int i = 0; i < 5; ++i) inverse *= 2u - value * inverse;
  return inverse;
}

uint32_t MGLSimpleCrypt32Context::GenerateKey() {
  // Only odd numbers have an inverse modulo 2^32, so the low bit is forced on.
  const uint32_t v = CryptRandomStep(CryptTimeSeed()) | 1u;
  multiplier = InverseOdd(v);
  return v ^ keyCrc;
}

void MGLSimpleCrypt32Context::EncryptBlock(uint32_t words) {
  // The block and the key both end at eight words.
  if (words > 8) words = 8;
  for (uint32_t i = 0; i < words; ++i) {
    StoreLittle32(block + 4 * i, (LoadLittle32(block + 4 * i) ^ key[i]) * multiplier);
  }
}

void MGLSimpleCrypt32Context::DecryptBlock(uint32_t words) {
  if (words > 8) words = 8;
  for (uint32_t i = 0; i < words; ++i) {
    // Undoes EncryptBlock in reverse order, so the multiplier must be the inverse of the one used
    // there.
    StoreLittle32(block + 4 * i, (LoadLittle32(block + 4 * i) * multiplier) ^ key[i]);
  }
}

}  // namespace OLBIN
