// CRC-32 and exclusive-or checks of the checksum streams, and MD5.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "system/file/crc32_stream.h"
#include "system/file/md5_digest_context.h"
#include "system/file/s_memory_reference_file.h"
#include "system/file/s_smart_buffer.h"
#include "system/string/s_string.h"

using MovenaCL::CRC32InputStream;
using MovenaCL::CRC32OutputStream;
using MovenaCL::MD5DigestContext;

namespace {

// Feeds the data in one or two Update calls. A split of 0, or one not inside the data, means a
// single call, so "abc" with split 3 is not divided. Finalize has to come before the text is
// fetched. The narrowing cast loses nothing, as hexadecimal digits are ASCII.
std::string DigestText(const std::string &data, size_t split = 0) {
  MD5DigestContext md5;
  if (split != 0 && split < data.size()) {
    md5.Update(data.data(), split);
    md5.Update(data.data() + split, data.size() - split);
  } else {
    md5.Update(data.data(), data.size());
  }
  md5.Finalize();
  SSystem::SString text;
  md5.GetDigestText(text);
  std::string out;
  for (const wchar_t *p = text.GetWideCharArray(); *p != 0; ++p) out += static_cast<char>(*p);
  return out;
}

std::string Upper(std::string text) {
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// md5sum's answer for the bytes.
std::string Md5sum(const std::string &data) {
  // mkstemp writes the chosen name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char name[] = "/tmp/ruxal_md5_XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return "";
  FILE *file = fdopen(fd, "wb");
  fwrite(data.data(), 1, data.size(), file);
  fclose(file);
  std::string command = std::string("md5sum ") + name;
  FILE *pipe = popen(command.c_str(), "r");
  char line[128] = {};
  if (pipe != nullptr) {
    // With no output the line stays empty and the function returns a short string. The caller
    // tests for 32 characters, so a missing md5sum is reported as such and not as a wrong digest.
    if (fgets(line, sizeof line, pipe) == nullptr) line[0] = 0;
    pclose(pipe);
  }
  std::remove(name);
  // The digest is the first 32 characters, before the file name. md5sum prints it in lower case,
  // while GetDigestText gives upper case.
  return Upper(std::string(line).substr(0, 32));
}

}  // namespace

TEST(ChecksumStream, XorIsIndependentOfHowTheDataIsSplit) {
  const uint8_t bytes[5] = {1, 2, 3, 4, 5};
  for (size_t cut = 0; cut <= 5; ++cut) {
    // The two cuts cover every way to divide 5 bytes into three reads, empty reads included. A cut
    // at 1, 2 or 3 ends a read inside a 32-bit word, so the filter must remember its place in the
    // word.
    for (size_t cut2 = cut; cut2 <= 5; ++cut2) {
      SSystem::SMemoryReferenceFile file(const_cast<uint8_t *>(bytes), 5);
      CRC32InputStream filter(&file);
      uint8_t out[5];
      filter.Read(out, cut);
      filter.Read(out + cut, cut2 - cut);
      filter.Read(out + cut2, 5 - cut2);
      // The bytes form little-endian words, the last one filled up with zeros: 0x04030201 ^
      // 0x00000005 = 0x04030204.
      EXPECT_EQ(filter.GetXOR32(), 0x04030204u) << cut << "," << cut2;
      EXPECT_EQ(filter.GetCRC32(), crc32(0, bytes, 5));
    }
  }
}

TEST(ChecksumStream, EmptyAndMissingStreamsLeaveTheChecksAlone) {
  CRC32InputStream none;
  uint8_t byte;
  // With no stream attached, a read returns 0 and does not fail. Both checks start at 0 and stay
  // there, since no byte arrived.
  EXPECT_EQ(none.Read(&byte, 1), 0u);
  EXPECT_EQ(none.GetCRC32(), 0u);
  EXPECT_EQ(none.GetXOR32(), 0u);
  SSystem::SMemoryReferenceFile empty(nullptr, 0);
  CRC32InputStream filter(&empty);
  EXPECT_EQ(filter.Read(&byte, 1), 0u);
  EXPECT_EQ(filter.Read(&byte, 0), 0u);
  EXPECT_EQ(filter.GetCRC32(), 0u);
}

TEST(ChecksumStream, Crc32MatchesZlib) {
  const char *check = "123456789";
  // 0xCBF43926 is the well-known check value of CRC-32 for these nine digits. It ties the result
  // to the standard independently of zlib.
  EXPECT_EQ(MovenaCL::CRC32Context::Compute(check, 9), 0xCBF43926u);
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<uint8_t> data(rng() % 5000);
    for (auto &b : data) b = static_cast<uint8_t>(rng());
    // Through an output filter in random pieces.
    SSystem::SSmartBuffer sink;
    CRC32OutputStream filter(&sink);
    size_t at = 0;
    while (at < data.size()) {
      // Pieces have 1 to 700 bytes, the last one cut to what is left. The 1 + keeps a piece from
      // being empty, so the loop always moves on.
      const size_t n = std::min<size_t>(data.size() - at, 1 + rng() % 700);
      EXPECT_EQ(filter.Write(data.data() + at, n), n);
      at += n;
    }
    EXPECT_EQ(filter.GetCRC32(), static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size()))));
    EXPECT_EQ(sink.GetLength(), data.size());
  }
}

TEST(ChecksumStream, OutputChecksCoverOnlyAcceptedBytes) {
  uint8_t room[3];
  SSystem::SMemoryReferenceFile small(room, 3);
  CRC32OutputStream filter(&small);
  const uint8_t bytes[5] = {1, 2, 3, 4, 5};
  // The file has room for 3 of the 5 bytes. The filter must compute its checks from the count the
  // stream returns, not from the count requested, or they would not match what was stored.
  EXPECT_EQ(filter.Write(bytes, 5), 3u);
  EXPECT_EQ(filter.GetCRC32(), crc32(0, bytes, 3));
  EXPECT_EQ(filter.GetXOR32(), 0x00030201u);
}

TEST(Md5, Rfc1321VectorsAndPaddingBoundaries) {
  const struct {
    const char *input;
    const char *digest;
  } kVectors[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (const auto &vector : kVectors) {
    EXPECT_EQ(DigestText(vector.input), vector.digest) << vector.input;
    EXPECT_EQ(DigestText(vector.input, 3), vector.digest) << vector.input;
  }
  // Lengths where the padding needs one or two final blocks, against md5sum.
  std::mt19937 rng(3);
  // Padding adds one byte and an 8-byte length, and blocks have 64 bytes. 55 + 9 = 64 fits one
  // block, while 56 + 9 = 65 needs a second. The same step comes at 119 and 120, from two blocks
  // to three.
  for (size_t length : {55, 56, 57, 63, 64, 65, 119, 120, 128, 1000}) {
    std::string data(length, '\0');
    for (char &c : data) c = static_cast<char>(rng());
    const std::string expected = Md5sum(data);
    ASSERT_EQ(expected.size(), 32u) << "md5sum did not answer";
    EXPECT_EQ(DigestText(data), expected) << length;
    EXPECT_EQ(DigestText(data, length / 3), expected) << length;
  }
}

// The archive code finds the CRC part of either filter through the run-time class.
TEST(ChecksumStream, FiltersAreKindsOfTheirStreamAndOfTheCrcContext) {
  SSystem::SMemoryReferenceFile empty(nullptr, 0);
  CRC32InputStream input(&empty);
  // The class queries below work without a stream, so a null one is enough here.
  CRC32OutputStream output(nullptr);
  const BSLClassRecord *crc = &MovenaCL::CRC32Context::kClassRecord;
  EXPECT_STREQ(crc->name, "MovenaCL::CRC32Context");
  EXPECT_STREQ(input.GetClassName(), "MovenaCL::CRC32InputStream");
  EXPECT_STREQ(output.GetClassName(), "MovenaCL::CRC32OutputStream");
  EXPECT_TRUE(input.IsKindOf(&BSLObject::kClassRecord));
  EXPECT_TRUE(input.IsKindOf(&SSystem::SInputStream::kClassRecord));
  EXPECT_FALSE(input.IsKindOf(&SSystem::SOutputStream::kClassRecord));
  EXPECT_TRUE(output.IsKindOf(&SSystem::SOutputStream::kClassRecord));
  EXPECT_TRUE(input.IsKindOf(crc));
  EXPECT_TRUE(output.IsKindOf(crc));
  // The filter has both a stream and a CRC context as bases, and pointers to two bases of one
  // object can differ. DynamicCast must therefore return the adjusted address, which static_cast
  // supplies for comparison.
  EXPECT_EQ(input.DynamicCast(crc), static_cast<MovenaCL::CRC32Context *>(&input));
  EXPECT_EQ(output.DynamicCast(crc), static_cast<MovenaCL::CRC32Context *>(&output));
  EXPECT_EQ(input.DynamicCast(&BSLObject::kClassRecord), static_cast<BSLObject *>(&input));
  EXPECT_EQ(input.DynamicCast(&CRC32InputStream::kClassRecord), &input);
}
