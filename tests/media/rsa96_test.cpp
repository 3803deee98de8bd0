// RSA96: the 192-bit arithmetic, key pairs, the block streams and the refusal of a missing
// modulus.
#include <gtest/gtest.h>

#include "media/mgl_decrypt_rsa96_input_stream.h"
#include "media/mgl_encrypt_rsa96_output_stream.h"
#include "media/rsa96_integer.h"
#include "media_test_support.h"

namespace {

using media_test::Bytes;
using media_test::CollectingStream;
using media_test::PieceStream;
using OLBIN::MGLDecryptRSA96InputStream;
using OLBIN::MGLEncryptRSA96OutputStream;
using OLBIN::RSA96Integer;

// Checks the integer arithmetic behind RSA96 against independent results, then carries data from
// the encrypting to the decrypting stream. The receiver's GenerateKey sets its modulus and private
// exponent and writes a 12-byte key, which the sender takes through SetPublicKey. The sender turns
// 11 plain bytes into 12 cipher bytes, and a reader given the receiver's private values turns them
// back. SetKeyString comes first on both sides with the same password, because it provides the
// public exponent and the masks over the key.
bool TrialDivision(uint64_t n) {
  if (n < 2) return false;
  // Going up to the square root is enough, because of two factors the smaller one is never above
  // it. The callers stay below 20,000, so d * d cannot overflow.
  for (uint64_t d = 2; d * d <= n; ++d) {
    if (n % d == 0) return false;
  }
  return true;
}

TEST(RSA96Integer, PrimalityOfTheWorkedValuesAndAgainstTrialDivision) {
  struct Row {
    uint64_t n;
    bool prime;
  };
  // 2047 = 23 * 89 is a strong pseudoprime to base 2, so a test with that base alone would call it
  // prime.
  const Row rows[] = {{0, false}, {1, false}, {2, true},     {3, true},        {4, false},
                      {9, false}, {71, true}, {2047, false}, {65537, true},   {281474976710597ull, true},
                      {3215031751ull, false}};  // a strong pseudoprime to bases 2, 3, 5, 7
  for (const Row &row : rows) {
    EXPECT_EQ(RSA96Integer::IsPrime(RSA96Integer::FromUInt64(row.n)), row.prime) << row.n;
    EXPECT_EQ(OLBIN::IsPrime64(row.n), row.prime) << row.n;
  }
  for (uint64_t n = 0; n < 20000; ++n) {
    ASSERT_EQ(OLBIN::IsPrime64(n), TrialDivision(n)) << n;
    if (n % 97 == 0) {
      ASSERT_EQ(RSA96Integer::IsPrime(RSA96Integer::FromUInt64(n)), TrialDivision(n)) << n;
    }
  }
}

TEST(RSA96Integer, ArithmeticMatchesWideIntegers) {
  std::mt19937_64 rng(1);
  for (int i = 0; i < 2000; ++i) {
    const unsigned __int128 a = (static_cast<unsigned __int128>(rng() >> 20) << 64) | rng();
    // The shift runs from 20 to 59, so divisors range from about 108 down to 69 bits and the
    // quotients vary in length. Setting the lowest bit keeps the divisor from being zero.
    const unsigned __int128 m = ((static_cast<unsigned __int128>(rng() >> (20 + i % 40)) << 64) | rng()) | 1;
    RSA96Integer x;
    for (int w = 0; w < 4; ++w) x.words[w] = static_cast<uint32_t>(a >> (32 * w));
    RSA96Integer y;
    for (int w = 0; w < 4; ++w) y.words[w] = static_cast<uint32_t>(m >> (32 * w));
    // The quotient is returned and the remainder replaces the dividend in x, which is why x is
    // read back below. Word 0 is the least significant.
    const RSA96Integer q = RSA96Integer::DivideRemainder(x, y);
    unsigned __int128 quotient = 0, remainder = 0;
    for (int w = 3; w >= 0; --w) {
      quotient = (quotient << 32) | q.words[w];
      remainder = (remainder << 32) | x.words[w];
    }
    ASSERT_EQ(quotient, a / m);
    ASSERT_EQ(remainder, a % m);
  }
  RSA96Integer value = RSA96Integer::FromUInt64(12345);
  EXPECT_TRUE(RSA96Integer::DivideRemainder(value, RSA96Integer()).IsZero());  // refused
  EXPECT_EQ(value, RSA96Integer::FromUInt64(12345));
  EXPECT_TRUE(RSA96Integer::PowerModulo(value, value, RSA96Integer()).IsZero());
  // 13 = 8 + 4 + 1. Modulo 497, 4^4 is 256 and 4^8 is 429; 429 * 256 gives 484, and 484 * 4 = 1936
  // gives 445.
  EXPECT_EQ(RSA96Integer::PowerModulo(RSA96Integer::FromUInt64(4), RSA96Integer::FromUInt64(13),
                                      RSA96Integer::FromUInt64(497)),
            RSA96Integer::FromUInt64(445));
}

TEST(RSA96Streams, KeyPairsAndTheBlockFormat) {
  CollectingStream wire;
  PieceStream none(Bytes{});
  MGLDecryptRSA96InputStream receiver(&none);
  receiver.SetKeyString(L"");
  uint8_t key[12];
  ASSERT_EQ(receiver.GenerateKey(key), 0);
  // An empty password: zero masks, so the key is the modulus itself.
  EXPECT_EQ(RSA96Integer::FromBytes96(key), receiver.modulus);
  // A plain block has 11 bytes and so stays below 2^88. With the modulus this large each block is
  // smaller than it, and decryption can give the block back unchanged.
  EXPECT_NE(receiver.modulus.words[2] >> 30, 0u);  // at least 2^94
  EXPECT_EQ(receiver.modulus.words[3], 0u);       // below 2^96
  MGLEncryptRSA96OutputStream sender(&wire);
  sender.SetKeyString(L"");
  sender.SetPublicKey(key);
  EXPECT_EQ(sender.modulus, receiver.modulus);

  Bytes plain(20);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 7);
  // 20 bytes are one block of 11 and 9 bytes of a second. Both wait in the buffer until Flush
  // fills the second up with 0xFF and sends 2 * 12 = 24 bytes.
  EXPECT_EQ(sender.Write(plain.data(), 20), 20u);
  EXPECT_TRUE(wire.bytes.empty());
  EXPECT_EQ(sender.Flush(), 0);
  ASSERT_EQ(wire.bytes.size(), 24u);
  // With zero masks a cipher block is plain c = m^e mod n.
  uint8_t block[12] = {};
  std::memcpy(block, plain.data(), 11);
  const RSA96Integer c = RSA96Integer::PowerModulo(RSA96Integer::FromBytes96(block), sender.publicExponent,
                                                   sender.modulus);
  EXPECT_EQ(RSA96Integer::FromBytes96(wire.bytes.data()), c);

  PieceStream in(wire.bytes, 5);
  MGLDecryptRSA96InputStream reader(&in);
  reader.SetKeyString(L"");
  reader.privateExponent = receiver.privateExponent;
  reader.modulus = receiver.modulus;
  Bytes back(40);
  size_t done = 0;
  while (uint64_t got = reader.Read(back.data() + done, 3)) done += got;
  // The format does not carry the plain length: the reader returns both whole blocks, padding
  // included, and the caller must know that only 20 bytes count.
  ASSERT_EQ(done, 22u);
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), back.begin()));
  EXPECT_EQ(back[20], 0xFF);
  EXPECT_EQ(back[21], 0xFF);
}

TEST(RSA96Streams, PasswordRoundTripAndBufferSteps) {
  PieceStream none(Bytes{});
  MGLDecryptRSA96InputStream receiver(&none);
  receiver.SetKeyString(L"shared password");
  uint8_t key[12];
  ASSERT_EQ(receiver.GenerateKey(key), 0);
  EXPECT_NE(RSA96Integer::FromBytes96(key), receiver.modulus);  // masked
  EXPECT_GE(receiver.publicExponent.words[0], 65537u);

  CollectingStream wire;
  MGLEncryptRSA96OutputStream sender(&wire);
  sender.SetKeyString(L"shared password");
  sender.SetPublicKey(key);
  const Bytes plain = media_test::RandomBytes(1000, 3);
  // 132 = 12 * 11 fills the buffer exactly, and its 12 blocks leave as 12 * 12 = 144 bytes.
  EXPECT_EQ(sender.Write(plain.data(), 132), 132u);
  EXPECT_EQ(wire.bytes.size(), 144u);  // one full buffer goes out at once
  EXPECT_EQ(sender.Write(plain.data() + 132, plain.size() - 132), plain.size() - 132);
  EXPECT_EQ(sender.Flush(), 0);

  Bytes cipher = wire.bytes;
  cipher.resize(cipher.size() + 6);  // a partial block at the end is dropped
  PieceStream in(cipher);
  MGLDecryptRSA96InputStream reader(&in);
  reader.SetKeyString(L"shared password");
  // The reader needs the pair that belongs to the key the sender used, so the values are copied
  // and no new key is generated.
  reader.privateExponent = receiver.privateExponent;
  reader.modulus = receiver.modulus;
  Bytes back(1200);
  size_t done = 0;
  while (uint64_t got = reader.Read(back.data() + done, 100)) done += got;
  // Rounds up to whole blocks: 1010 / 11 = 91 and 91 * 11 = 1001, so one padding byte follows the
  // data.
  EXPECT_EQ(done, (plain.size() + 10) / 11 * 11);
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), back.begin()));
}

TEST(RSA96Streams, AMissingModulusIsRefusedNotDividedBy) {
  CollectingStream wire;
  MGLEncryptRSA96OutputStream sender(&wire);
  sender.SetKeyString(L"pw");
  const Bytes plain(200, 1);
  // The result is 0, not the 132 bytes that fitted the buffer, so a caller does not take buffered
  // data for sent data.
  EXPECT_EQ(sender.Write(plain.data(), 200), 0u);  // the first full buffer cannot be sent
  EXPECT_EQ(sender.Flush(), 1);
  EXPECT_TRUE(wire.bytes.empty());
  MGLEncryptRSA96OutputStream empty(&wire);
  EXPECT_EQ(empty.Flush(), 0);  // nothing buffered: nothing to refuse

  // 48 bytes are four whole cipher blocks, so the 0 from Read below is not caused by a lack of
  // input.
  PieceStream in(Bytes(48, 0x11));
  MGLDecryptRSA96InputStream reader(&in);
  uint8_t b[11];
  EXPECT_EQ(reader.Read(b, 11), 0u);
  uint8_t key[12];
  EXPECT_EQ(reader.GenerateKey(key), 1);  // no public exponent without SetKeyString
}

}  // namespace
