// The key state of RSA96: masks and a public exponent derived from a shared password, and a
// key pair with a modulus below 2^96 that the receiving side draws and hands to the sender.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"
#include "media/rsa96_integer.h"

namespace OLBIN {

class RSA96CryptContext {
 public:
  static const BSLClassRecord kClassRecord;

  static constexpr uint32_t kPlainBlock = 11;
  static constexpr uint32_t kCipherBlock = 12;
  static constexpr uint32_t kPublicKeySize = 12;

  // Masks and public exponent from the password (null or empty: zero masks); the key pair
  // is kept.
  void SetKeyString(const wchar_t *password);
  // Draws a key pair, keeps the private exponent and modulus, and writes the masked modulus
  // (12 bytes) for the sender. 0; 1 when there is no public exponent (SetKeyString first).
  int32_t GenerateKey(uint8_t *out);
  // The modulus from the 12 bytes GenerateKey gave the other side.
  void SetPublicKey(const uint8_t *key);

  // 11 plain bytes into 12 cipher bytes, and back. False, with nothing written, when there is
  // no modulus (or no private exponent for deciphering).
  bool EncipherBlock(const uint8_t *plain, uint8_t *cipher) const;
  bool DecipherBlock(const uint8_t *cipher, uint8_t *plain) const;

  RSA96Integer blockMask;
  RSA96Integer keyMask;
  RSA96Integer publicExponent;
  RSA96Integer privateExponent;
  RSA96Integer modulus;
};

}  // namespace OLBIN
