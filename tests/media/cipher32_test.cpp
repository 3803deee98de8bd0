// The 32-bit word cipher: key schedule golden vectors (from cipher_golden.py, an independent
// model), the streams' block handling and their failure reports.
#include <gtest/gtest.h>

#include <zlib.h>

#include "media/cipher_constants.h"
#include "media/mgl_decrypt32_input_stream.h"
#include "media/mgl_encrypt32_output_stream.h"
#include "media/mgl_simple_crypt32_context.h"
#include "media_test_support.h"

namespace {

using media_test::Bytes;
using media_test::CollectingStream;
using media_test::PieceStream;
using OLBIN::MGLDecrypt32InputStream;
using OLBIN::MGLEncrypt32OutputStream;
using OLBIN::MGLSimpleCrypt32Context;

// The rows cover keys shorter than, equal to and longer than the 32-byte key, since the text is
// folded into it in two passes. The last key is a single character that becomes the three UTF-8
// bytes E9 8D B5, so a schedule working on wide characters would fail there.
TEST(Crypt32KeySchedule, GoldenVectors) {
  struct Row {
    const wchar_t *key;
    uint32_t crc;
    uint32_t words[8];
  };
  const Row rows[] = {
      {L"abc", 0x352441c2,
       {0xe69c9d9e, 0xe418ac49, 0xdc4dbeb0, 0xd6c01060, 0xdc688c31, 0xbcf52e50, 0xc6604830, 0x54b86c99}},
      // 32 bytes: the first pass stops at index 0, the second covers every byte.
      {L"0123456789abcdef0123456789ABCDEF", 0x87a17288,
       {0xd074983c, 0x608c28b4, 0xd478a8cc, 0x4ce89430, 0xd074983c, 0x608c28b4, 0x5438a8cc, 0xcca814f0}},
      // 5 bytes: the second pass restarts the text every 5 bytes with a new factor.
      {L"hello", 0x3610a686,
       {0x93939a97, 0x27729b90, 0x48ac5027, 0xa740dcdc, 0x90e3e3fa, 0xf0f02030, 0xbf425300, 0x3894d0bf}},
      // 40 bytes fold into key bytes 0 to 7 twice.
      {L"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 0xc41a71f0,
       {0, 0, 0x4c4c4c4c, 0x4c4c4c4c, 0x4c4c4c4c, 0x4c4c4c4c, 0x4c4c4c4c, 0x4c4c4c4c}},
      {L"\u9375", 0x6c549338,
       {0x7e4a7216, 0x287862ea, 0xaa52b608, 0x2e20a0e0, 0x5808b27a, 0x7a62e678, 0xde1050f0, 0x8898020a}},
  };
  for (const Row &row : rows) {
    // A new context for each row, so that no key bytes are left over from the row before.
    MGLSimpleCrypt32Context context;
    context.SetKeyString(row.key);
    EXPECT_EQ(context.keyCrc, row.crc);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(context.key[i], row.words[i]) << "word " << i;
  }
  // The key CRC is the standard CRC-32 of the key's UTF-8 bytes.
  EXPECT_EQ(rows[0].crc, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>("abc"), 3)));
}

// Fixes the multiplier instead of calling GenerateKey, because a generated one would leave nothing
// constant to compare with. The words are copied with memcpy since the block is an array of bytes.
TEST(Crypt32KeySchedule, GoldenBlock) {
  MGLSimpleCrypt32Context context;
  context.SetKeyString(L"abc");
  context.multiplier = 0x12345679;
  for (uint32_t i = 0; i < 8; ++i) {
    const uint32_t w = i + 1;
    std::memcpy(context.block + 4 * i, &w, 4);
  }
  context.EncryptBlock(8);
  const uint32_t expected[8] = {0xcf45ea27, 0x5ec6a173, 0x912b449b, 0x62995744,
                                0x6f13bc94, 0x22ebcaa6, 0xa4f09bff, 0x3f180689};
  for (uint32_t i = 0; i < 8; ++i) {
    uint32_t w;
    std::memcpy(&w, context.block + 4 * i, 4);
    EXPECT_EQ(w, expected[i]) << "word " << i;
  }
  // Deciphering multiplies by the inverse modulo 2^32, which exists only for odd numbers;
  // 0x12345679 is odd. The key words stay as they are, and the block still holds the enciphered
  // words from above.
  context.multiplier = MGLSimpleCrypt32Context::InverseOdd(0x12345679);
  context.DecryptBlock(8);
  for (uint32_t i = 0; i < 8; ++i) {
    uint32_t w;
    std::memcpy(&w, context.block + 4 * i, 4);
    EXPECT_EQ(w, i + 1);
  }
}

// A null key and an empty one must behave alike: the CRC and all key words are 0, so only the
// multiplier still changes the data.
TEST(Crypt32KeySchedule, EmptyKeyIsAPlainMultiplication) {
  for (const wchar_t *key : {static_cast<const wchar_t *>(nullptr), L""}) {
    MGLSimpleCrypt32Context context;
    context.SetKeyString(key);
    EXPECT_EQ(context.keyCrc, 0u);
    for (uint32_t w : context.key) EXPECT_EQ(w, 0u);
    const uint32_t v = context.GenerateKey();
    EXPECT_EQ(v & 1, 1u);
    // The product is taken modulo 2^32, so the two numbers undo each other. For example, 3 and
    // 0xAAAAAAAB multiply to 0x200000001, of which 1 remains.
    EXPECT_EQ(v * context.multiplier, 1u);  // the decrypt key is v itself
  }
}

// Sets the key string before generating the key and gives the decrypt key back separately, because
// the output has no room for it: it is exactly the padded plaintext in length. The flush is needed
// for whatever does not fill a 32-byte block.
Bytes Encipher(const wchar_t *key, const Bytes &plain, uint32_t *decryptKey) {
  CollectingStream out;
  MGLEncrypt32OutputStream stream(&out);
  stream.SetKeyString(key);
  *decryptKey = stream.GenerateKey();
  EXPECT_EQ(stream.Write(plain.data(), plain.size()), plain.size());
  EXPECT_EQ(stream.Flush(), 0);
  return out.bytes;
}

// Uses `piece` both for the source's portions and for the size of each read, so that small values
// split words on both sides. The key string and the decrypt key must both match those used by
// Encipher.
Bytes Decipher(const wchar_t *key, uint32_t decryptKey, const Bytes &cipher, size_t piece) {
  PieceStream in(cipher, piece);
  MGLDecrypt32InputStream stream(&in);
  stream.SetKeyString(key);
  stream.SetDecryptKey(decryptKey);
  // The spare 64 bytes leave room for padding and for surplus output, so the loop ends because the
  // stream reports its end and not because the buffer is full.
  Bytes out(cipher.size() + 64);
  size_t done = 0;
  for (;;) {
    const uint64_t got = stream.Read(out.data() + done, std::min<size_t>(piece, out.size() - done));
    if (got == 0) break;
    done += got;
  }
  out.resize(done);
  return out;
}

TEST(Crypt32Streams, RoundTripGivesThePlaintextAndTheWordPadding) {
  for (size_t size : {0u, 1u, 31u, 32u, 33u, 100u, 5000u}) {
    const Bytes plain = media_test::RandomBytes(size, static_cast<uint32_t>(size));
    uint32_t decryptKey = 0;
    const Bytes cipher = Encipher(L"secret key", plain, &decryptKey);
    // Rounds up to whole words, not whole blocks: 33 bytes become 36, and nothing stays nothing.
    EXPECT_EQ(cipher.size(), (size + 3) / 4 * 4);
    for (size_t piece : {1u, 13u, 512u, 10000u}) {
      Bytes back = Decipher(L"secret key", decryptKey, cipher, piece);
      ASSERT_EQ(back.size(), cipher.size());
      EXPECT_TRUE(std::equal(plain.begin(), plain.end(), back.begin())) << size << "/" << piece;
      // The ciphertext does not record the original length, so the filling comes back as zero
      // bytes and the caller must know where the data ends.
      for (size_t i = size; i < back.size(); ++i) EXPECT_EQ(back[i], 0);
    }
    // Left out for size 0, where both keys would give the same empty result. Otherwise the right
    // decrypt key alone must not be enough.
    if (size > 0) {
      EXPECT_NE(Decipher(L"other key", decryptKey, cipher, 512), Decipher(L"secret key", decryptKey, cipher, 512));
    }
  }
}

TEST(Crypt32Streams, WriterSendsWholeBlocksAndFlushSendsWords) {
  CollectingStream out;
  MGLEncrypt32OutputStream stream(&out);
  stream.SetKeyString(L"k");
  stream.GenerateKey();
  const Bytes plain(100, 0x33);
  EXPECT_EQ(stream.Write(plain.data(), plain.size()), 100u);
  // Three blocks of 32 go out at once, and the remaining four bytes wait for the flush.
  EXPECT_EQ(out.bytes.size(), 96u);
  EXPECT_EQ(stream.Flush(), 0);
  EXPECT_EQ(out.bytes.size(), 100u);
  stream.Write(plain.data(), 5);
  EXPECT_EQ(stream.Flush(), 0);
  // The five new bytes are filled up to two words, hence 100 + 8. A flush in mid-stream thus puts
  // padding into the data.
  EXPECT_EQ(out.bytes.size(), 108u);
  const int calls = out.calls;
  EXPECT_EQ(stream.Flush(), 0);
  EXPECT_EQ(out.calls, calls);  // nothing pending: nothing sent
  // Equal plaintext blocks encipher alike (blocks 0 and 1 of the 100 bytes).
  EXPECT_TRUE(std::equal(out.bytes.begin(), out.bytes.begin() + 32, out.bytes.begin() + 32));
}

TEST(Crypt32Streams, ReaderPadsAShortLastWord) {
  uint32_t decryptKey = 0;
  const Bytes cipher = Encipher(L"k", Bytes(100, 7), &decryptKey);
  EXPECT_EQ(Decipher(L"k", decryptKey, cipher, 4096).size(), 100u);
  const Bytes shortCipher(cipher.begin(), cipher.begin() + 98);
  // The last word has only two of its bytes left and is filled up to four before it is deciphered.
  // Only the size is compared, since an incomplete word cannot give its plaintext back.
  EXPECT_EQ(Decipher(L"k", decryptKey, shortCipher, 4096).size(), 100u);
}

TEST(Crypt32Streams, RefusedBlocksAreReported) {
  CollectingStream out(40);  // one block, then part of the next
  MGLEncrypt32OutputStream stream(&out);
  stream.SetKeyString(L"k");
  stream.GenerateKey();
  const Bytes plain(100, 1);
  // The result counts only blocks taken in full: the second one got 8 of its 32 bytes through and
  // does not count.
  EXPECT_EQ(stream.Write(plain.data(), 100), 32u);
  EXPECT_TRUE(stream.HasFailed());
  // Ten bytes would only be held back for a later block, yet after a failure not even those are
  // accepted.
  EXPECT_EQ(stream.Write(plain.data(), 10), 0u);
  EXPECT_EQ(stream.Flush(), 1);
  MGLEncrypt32OutputStream detached(nullptr);
  // Without an output the write is refused at once, though ten bytes do not fill a block and
  // nothing would have to be sent yet.
  EXPECT_EQ(detached.Write(plain.data(), 10), 0u);
  MGLDecrypt32InputStream noSource(nullptr);
  uint8_t b[4];
  EXPECT_EQ(noSource.Read(b, 4), 0u);
}

TEST(Crypt32Streams, RuntimeClassesReachTheContextPart) {
  CollectingStream out;
  MGLEncrypt32OutputStream writer(&out);
  BSLObject *object = &writer;
  EXPECT_STREQ(object->GetClassName(), "OLBIN::MGLEncrypt32OutputStream");
  EXPECT_TRUE(object->IsKindOf(&MGLSimpleCrypt32Context::kClassRecord));
  EXPECT_TRUE(object->IsKindOf(&SSystem::SOutputStream::kClassRecord));
  // The context is one of several base classes and need not lie at the start of the object.
  // DynamicCast must therefore return the adjusted address, the same one static_cast computes, and
  // not just the object's own.
  EXPECT_EQ(object->DynamicCast(&MGLSimpleCrypt32Context::kClassRecord),
            static_cast<MGLSimpleCrypt32Context *>(&writer));
  MGLDecrypt32InputStream reader(nullptr);
  object = &reader;
  EXPECT_STREQ(object->GetClassName(), "OLBIN::MGLDecrypt32InputStream");
  EXPECT_EQ(object->DynamicCast(&MGLSimpleCrypt32Context::kClassRecord),
            static_cast<MGLSimpleCrypt32Context *>(&reader));
  // The reader shares the context part with the writer but must not pass for an output stream.
  EXPECT_FALSE(object->IsKindOf(&SSystem::SOutputStream::kClassRecord));
}

}  // namespace
