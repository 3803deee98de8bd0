#include "media/rsa96_integer.h"

namespace OLBIN {

namespace {

constexpr uint32_t kBases[20] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59, 61, 67, 71};

void ShiftLeft1(RSA96Integer &v) {
  for (int i = RSA96Integer::kWords - 1; i > 0; --i) v.words[i] = (v.words[i] << 1) | (v.words[i - 1] >> 31);
  v.words[0] <<= 1;
}

void ShiftRight1(RSA96Integer &v) {
  for (int i = 0; i < RSA96Integer::kWords - 1; ++i) v.words[i] = (v.words[i] >> 1) | (v.words[i + 1] << 31);
  v.words[RSA96Integer::kWords - 1] >>= 1;
}

void Subtract(RSA96Integer &a, const RSA96Integer &b) {
  uint64_t borrow = 0;
  for (int i = 0; i < RSA96Integer::kWords; ++i) {
    const uint64_t d = static_cast<uint64_t>(a.words[i]) - b.words[i] - borrow;
    a.words[i] = static_cast<uint32_t>(d);
    borrow = (d >> 63) & 1;
  }
}

bool TestBit(const RSA96Integer &v, int bit) { return (v.words[bit / 32] >> (bit % 32)) & 1; }

int HighestBit(const RSA96Integer &v) {
  for (int i = RSA96Integer::kWords - 1; i >= 0; --i) {
    if (v.words[i] != 0) return i * 32 + 31 - __builtin_clz(v.words[i]);
  }
  return -1;
}

uint64_t MulMod64(uint64_t a, uint64_t b, uint64_t m) {
  return static_cast<uint64_t>((static_cast<unsigned __int128>(a) * b) % m);
}

uint64_t PowMod64(uint64_t base, uint64_t exponent, uint64_t m) {
  uint64_t result = 1 % m;
  base %= m;
  while (exponent != 0) {
    if (exponent & 1) result = MulMod64(result, base, m);
    base = MulMod64(base, base, m);
    exponent >>= 1;
  }
  return result;
}

}  // namespace

RSA96Integer RSA96Integer::FromUInt64(uint64_t value) {
  RSA96Integer r;
  r.words[0] = static_cast<uint32_t>(value);
  r.words[1] = static_cast<uint32_t>(value >> 32);
  return r;
}

RSA96Integer RSA96Integer::FromBytes96(const uint8_t *bytes) {
  RSA96Integer r;
  for (int i = 0; i < 12; ++i) r.words[i / 4] |= static_cast<uint32_t>(bytes[i]) << (8 * (i % 4));
  return r;
}

void RSA96Integer::StoreBytes96(uint8_t *bytes) const {
  for (int i = 0; i < 12; ++i) bytes[i] = static_cast<uint8_t>(words[i / 4] >> (8 * (i % 4)));
}

bool RSA96Integer::IsZero() const {
  for (uint32_t w : words) {
    if (w != 0) return false;
  }
  return true;
}

bool RSA96Integer::operator==(const RSA96Integer &other) const { return Compare(*this, other) == 0; }

int RSA96Integer::Compare(const RSA96Integer &a, const RSA96Integer &b) {
  for (int i = kWords - 1; i >= 0; --i) {
    if (a.words[i] != b.words[i]) return a.words[i] < b.words[i] ? -1 : 1;
  }
  return 0;
}

RSA96Integer RSA96Integer::Multiply(const RSA96Integer &a, const RSA96Integer &b) {
  RSA96Integer r;
  for (int i = 0; i < kWords; ++i) {
    uint64_t carry = 0;
    for (int j = 0; i + j < kWords; ++j) {
      const uint64_t t = static_cast<uint64_t>(a.words[i]) * b.words[j] + r.words[i + j] + carry;
      r.words[i + j] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
  }
  return r;
}

RSA96Integer RSA96Integer::DivideRemainder(RSA96Integer &a, const RSA96Integer &m) {
  RSA96Integer quotient;
  if (m.IsZero()) return quotient;
  // Line the divisor up under the dividend's highest bit, then subtract back down.
  const int shift = HighestBit(a) - HighestBit(m);
  if (shift < 0) return quotient;
  RSA96Integer divisor = m;
  for (int i = 0; i < shift; ++i) ShiftLeft1(divisor);
  for (int bit = shift; bit >= 0; --bit) {
    if (Compare(divisor, a) <= 0) {
      Subtract(a, divisor);
      quotient.words[bit / 32] |= 1u << (bit % 32);
    }
    ShiftRight1(divisor);
  }
  return quotient;
}

RSA96Integer RSA96Integer::PowerModulo(const RSA96Integer &base, const RSA96Integer &exponent,
                                       const RSA96Integer &m) {
  RSA96Integer result;
  if (m.IsZero()) return result;
  RSA96Integer b = base;
  DivideRemainder(b, m);
  result.words[0] = 1;
  DivideRemainder(result, m);
  const int top = HighestBit(exponent);
  for (int bit = 0; bit <= top; ++bit) {
    if (TestBit(exponent, bit)) {
      result = Multiply(result, b);
      DivideRemainder(result, m);
    }
    if (bit == top) break;
    b = Multiply(b, b);
    DivideRemainder(b, m);
  }
  return result;
}

bool RSA96Integer::IsPrime(const RSA96Integer &n) {
  const RSA96Integer one = FromUInt64(1);
  const RSA96Integer two = FromUInt64(2);
  if (n.IsZero() || n == one) return false;
  if (n == two) return true;
  if ((n.words[0] & 1) == 0) return false;
  RSA96Integer nMinus1 = n;
  Subtract(nMinus1, one);
  RSA96Integer s = nMinus1;
  int k = 0;
  while ((s.words[0] & 1) == 0) {
    ShiftRight1(s);
    ++k;
  }
  for (uint32_t base : kBases) {
    const RSA96Integer b = FromUInt64(base);
    if (Compare(b, n) >= 0) return true;
    RSA96Integer x = PowerModulo(b, s, n);
    if (x == one || x == nMinus1) continue;
    bool passed = false;
    for (int i = 0; i < k - 1; ++i) {
      x = Multiply(x, x);
      DivideRemainder(x, n);
      if (x == nMinus1) {
        passed = true;
        break;
      }
      if (x == one) return false;
    }
    if (!passed) return false;
  }
  return true;
}

bool IsPrime64(uint64_t n) {
  if (n < 2) return false;
  if (n == 2) return true;
  if ((n & 1) == 0) return false;
  uint64_t s = n - 1;
  int k = 0;
  while ((s & 1) == 0) {
    s >>= 1;
    ++k;
  }
  for (uint32_t base : kBases) {
    if (base >= n) return true;
    uint64_t x = PowMod64(base, s, n);
    if (x == 1 || x == n - 1) continue;
    bool passed = false;
    for (int i = 0; i < k - 1; ++i) {
      x = MulMod64(x, x, n);
      if (x == n - 1) {
        passed = true;
        break;
      }
      if (x == 1) return false;
    }
    if (!passed) return false;
  }
  return true;
}

}  // namespace OLBIN
