// Unsigned 192-bit integers for the RSA96 cipher: six 32-bit words, least significant first.
// Products of two values below 2^96 fit without loss.
#pragma once

#include <cstdint>

namespace OLBIN {

struct RSA96Integer {
  static constexpr int kWords = 6;
  uint32_t words[kWords] = {};

  RSA96Integer() = default;
  static RSA96Integer FromUInt64(uint64_t value);
  // The first 12 bytes as a little-endian 96-bit value.
  static RSA96Integer FromBytes96(const uint8_t *bytes);
  void StoreBytes96(uint8_t *bytes) const;

  bool IsZero() const;
  bool operator==(const RSA96Integer &other) const;
  // -1, 0 or 1.
  static int Compare(const RSA96Integer &a, const RSA96Integer &b);

  // The low 192 bits of a * b.
  static RSA96Integer Multiply(const RSA96Integer &a, const RSA96Integer &b);
  // Replaces a by a mod m and returns the quotient. A zero m is refused: a is left as it is
  // and the quotient is 0.
  static RSA96Integer DivideRemainder(RSA96Integer &a, const RSA96Integer &m);
  // base^exponent mod m; 0 for a zero m.
  static RSA96Integer PowerModulo(const RSA96Integer &base, const RSA96Integer &exponent,
                                  const RSA96Integer &m);
  // Miller-Rabin with the first twenty primes as bases.
  static bool IsPrime(const RSA96Integer &n);
};

// The same test on 64-bit integers (the exponent search and the prime draws use it).
bool IsPrime64(uint64_t n);

}  // namespace OLBIN
