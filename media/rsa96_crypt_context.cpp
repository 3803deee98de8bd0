#include "media/rsa96_crypt_context.h"

#include "media/cipher_constants.h"
#include "media/crypt_random.h"
#include "system/file/crc32_context.h"
#include "system/platform/system_start.h"
#include "system/string/text_encoding.h"

namespace OLBIN {

const BSLClassRecord RSA96CryptContext::kClassRecord{"OLBIN::RSA96CryptContext", nullptr, nullptr};

namespace {

using u128 = unsigned __int128;
using s128 = __int128;

// The generator of the key-pair draws: restarts at the time seed for every key pair request
// and stirs the tick count in from time to time.
class KeyDraws {
 public:
  KeyDraws() : state_(CryptTimeSeed()) {}
  uint32_t Next() {
    const uint64_t ticks = SSystem::GetSystemTickCount();
    if (++counter_ >= (ticks & 0xFF)) {
      state_ += static_cast<uint32_t>(ticks);
      counter_ = 0;
    }
    state_ = CryptRandomStep(state_);
    return state_;
  }

 private:
  uint32_t state_;
  uint64_t counter_ = 0;
};

// A 48-bit odd candidate from two draws, raised to the next prime.
uint64_t DrawPrime(KeyDraws &draws) {
  const uint32_t a = draws.Next();
  const uint32_t b = draws.Next();
  uint64_t candidate = (static_cast<uint64_t>((b >> 16) | 0x8000u) << 32) | ((a ^ (b >> 16)) | 1u);
  while (!IsPrime64(candidate)) candidate += 2;
  return candidate;
}

// The inverse of e modulo phi, or 0 when they share a factor.
u128 InverseModulo(u128 e, u128 phi) {
  s128 oldR = static_cast<s128>(e % phi), r = static_cast<s128>(phi);
  s128 oldS = 1, s = 0;
  while (r != 0) {
    const s128 q = oldR / r;
    const s128 nextR = oldR - q * r;
    oldR = r;
    r = nextR;
    const s128 nextS = oldS - q * s;
    oldS = s;
    s = nextS;
  }
  if (oldR != 1) return 0;
  s128 inverse = oldS % static_cast<s128>(phi);
  if (inverse < 0) inverse += static_cast<s128>(phi);
  return static_cast<u128>(inverse);
}

RSA96Integer FromU128(u128 v) {
  RSA96Integer r;
  for (int i = 0; i < 4; ++i) r.words[i] = static_cast<uint32_t>(v >> (32 * i));
  return r;
}

void Xor96(RSA96Integer &value, const RSA96Integer &mask) {
  for (int i = 0; i < 3; ++i) value.words[i] ^= mask.words[i];
}

}  // namespace

void RSA96CryptContext::SetKeyString(const wchar_t *password) {
  blockMask = RSA96Integer();
  keyMask = RSA96Integer();
  uint32_t x = 0;
  if (password != nullptr && password[0] != 0) {
    for (const wchar_t *p = password; *p != 0; ++p) x ^= static_cast<uint32_t>(*p);
    SSystem::SByteArray text;
    SSystem::EncodeText(text, SSystem::kEncodingUTF8, password, -1);
    const uint32_t r = ~MovenaCL::CRC32Context::Compute(text.GetData(), text.GetLength());
    for (int i = 0; i < 3; ++i) {
      blockMask.words[i] = r * CipherConstants::kRsa96BlockMask[i].multiplier +
                           CipherConstants::kRsa96BlockMask[i].addend;
      keyMask.words[i] = r * CipherConstants::kRsa96KeyMask[i].multiplier +
                         CipherConstants::kRsa96KeyMask[i].addend;
    }
  }
  uint64_t candidate = x | CipherConstants::kRsa96ExponentMask;
  while (!IsPrime64(candidate)) {
    candidate += 2;
    // The exponent must stay a 32-bit prime; past the last one the search starts over low.
    if (candidate > 0xFFFFFFFFu) candidate = CipherConstants::kRsa96ExponentMask;
  }
  publicExponent = RSA96Integer::FromUInt64(candidate);
}

int32_t RSA96CryptContext::GenerateKey(uint8_t *out) {
  const uint64_t e = publicExponent.words[0];
  if (e < 3) return 1;
  KeyDraws draws;
  for (;;) {
    const uint64_t p = DrawPrime(draws);
    uint64_t q = DrawPrime(draws);
    while (q == p) q = DrawPrime(draws);
    const u128 n = static_cast<u128>(p) * q;
    const u128 phi = static_cast<u128>(p - 1) * (q - 1);
    const u128 d = InverseModulo(e, phi);
    privateExponent = FromU128(d);
    modulus = FromU128(n);
    if (d != 0 && (static_cast<u128>(e) * d) % phi == 1) break;
  }
  RSA96Integer masked = modulus;
  Xor96(masked, keyMask);
  masked.StoreBytes96(out);
  return 0;
}

void RSA96CryptContext::SetPublicKey(const uint8_t *key) {
  modulus = RSA96Integer::FromBytes96(key);
  Xor96(modulus, keyMask);
}

bool RSA96CryptContext::EncipherBlock(const uint8_t *plain, uint8_t *cipher) const {
  if (modulus.IsZero()) return false;
  uint8_t bytes[12] = {};
  for (uint32_t i = 0; i < kPlainBlock; ++i) bytes[i] = plain[i];
  RSA96Integer c = RSA96Integer::PowerModulo(RSA96Integer::FromBytes96(bytes), publicExponent, modulus);
  Xor96(c, blockMask);
  c.StoreBytes96(cipher);
  return true;
}

bool RSA96CryptContext::DecipherBlock(const uint8_t *cipher, uint8_t *plain) const {
  if (modulus.IsZero()) return false;
  RSA96Integer c = RSA96Integer::FromBytes96(cipher);
  Xor96(c, blockMask);
  const RSA96Integer m = RSA96Integer::PowerModulo(c, privateExponent, modulus);
  uint8_t bytes[12];
  m.StoreBytes96(bytes);
  for (uint32_t i = 0; i < kPlainBlock; ++i) plain[i] = bytes[i];
  return true;
}

}  // namespace OLBIN
