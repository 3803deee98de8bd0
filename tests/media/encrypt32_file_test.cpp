// Enciphered files: the "scpd" header, random access through the reader's window, and the
// writer's batches when the target refuses bytes.
#include <gtest/gtest.h>

#include "media/mgl_decrypt32_file.h"
#include "media/mgl_encrypt32_file_writer.h"
#include "media_test_support.h"

namespace {

using media_test::Bytes;
using media_test::MemoryFile;
using OLBIN::MGLDecrypt32File;
using OLBIN::MGLEncrypt32FileWriter;

std::shared_ptr<MemoryFile::Shared> WriteFile(const Bytes &plain, const wchar_t *key, size_t piece = 1000) {
  auto *target = new MemoryFile();
  auto shared = std::make_shared<MemoryFile::Shared>();
  *target = MemoryFile(shared);
  MGLEncrypt32FileWriter writer;
  EXPECT_EQ(writer.Open(target, true, key), 0);
  for (size_t i = 0; i < plain.size(); i += piece) {
    const size_t n = std::min(piece, plain.size() - i);
    EXPECT_EQ(writer.Write(plain.data() + i, n), n);
  }
  EXPECT_EQ(writer.GetLength(), plain.size());
  EXPECT_EQ(writer.Close(), 0);
  return shared;
}

Bytes ReadAll(MGLDecrypt32File &file, size_t piece) {
  Bytes out;
  Bytes buffer(piece);
  for (;;) {
    const uint64_t got = file.Read(buffer.data(), piece);
    if (got == 0) break;
    out.insert(out.end(), buffer.begin(), buffer.begin() + got);
  }
  return out;
}

TEST(Encrypt32File, SeventyBytesAreAHeaderAndEighteenWords) {
  const Bytes plain = media_test::RandomBytes(70, 1);
  auto shared = WriteFile(plain, L"pw");
  ASSERT_EQ(shared->bytes.size(), 24u + 72u);
  EXPECT_EQ(std::string(shared->bytes.begin(), shared->bytes.begin() + 4), "scpd");
  uint64_t length = 0;
  std::memcpy(&length, shared->bytes.data() + 8, 8);
  EXPECT_EQ(length, 70u);
  MGLDecrypt32File reader;
  ASSERT_EQ(reader.Open(new MemoryFile(shared), true, L"pw"), 0);
  EXPECT_EQ(reader.GetLength(), 70u);
  EXPECT_EQ(ReadAll(reader, 7), plain);
}

TEST(Encrypt32File, EmptyFileHasOnlyItsHeader) {
  auto shared = WriteFile({}, L"pw");
  EXPECT_EQ(shared->bytes.size(), 24u);
  MGLDecrypt32File reader;
  ASSERT_EQ(reader.Open(new MemoryFile(shared), true, L"pw"), 0);
  EXPECT_EQ(reader.GetLength(), 0u);
  uint8_t b[8];
  EXPECT_EQ(reader.Read(b, 8), 0u);
}

TEST(Encrypt32File, WindowsAreAlignedTo256AndHold4096Bytes) {
  const Bytes plain = media_test::RandomBytes(10000, 2);
  auto shared = WriteFile(plain, L"pw", 333);
  MGLDecrypt32File reader;
  ASSERT_EQ(reader.Open(new MemoryFile(shared), true, L"pw"), 0);
  shared->seeks.clear();
  ASSERT_EQ(reader.Seek(4000, SSystem::SeekBegin), 4000u);
  EXPECT_TRUE(shared->seeks.empty());  // seeking costs nothing until the next read
  uint8_t b[10];
  ASSERT_EQ(reader.Read(b, 10), 10u);
  ASSERT_EQ(shared->seeks.size(), 1u);
  EXPECT_EQ(shared->seeks[0], 24 + 3840);
  EXPECT_TRUE(std::equal(b, b + 10, plain.begin() + 4000));

  shared->seeks.clear();
  reader.Seek(0, SSystem::SeekBegin);
  Bytes five(5000);
  ASSERT_EQ(reader.Read(five.data(), 5000), 5000u);
  EXPECT_EQ(shared->seeks, (std::vector<int64_t>{24, 24 + 4096}));
  EXPECT_TRUE(std::equal(five.begin(), five.end(), plain.begin()));
}

TEST(Encrypt32File, SeeksAreClampedToThePlaintext) {
  auto shared = WriteFile(media_test::RandomBytes(100, 3), L"pw");
  MGLDecrypt32File reader;
  ASSERT_EQ(reader.Open(new MemoryFile(shared), true, L"pw"), 0);
  EXPECT_EQ(reader.Seek(-10, SSystem::SeekEnd), 90u);
  EXPECT_EQ(reader.Seek(-5, SSystem::SeekBegin), 0u);
  EXPECT_EQ(reader.Seek(500, SSystem::SeekBegin), 100u);
  EXPECT_EQ(reader.Seek(INT64_MAX, SSystem::SeekCurrent), 100u);
  reader.Seek(95, SSystem::SeekBegin);
  uint8_t b[50];
  EXPECT_EQ(reader.Read(b, 50), 5u);
}

TEST(Encrypt32File, DuplicatesReadOnTheirOwn) {
  const Bytes plain = media_test::RandomBytes(3000, 4);
  auto shared = WriteFile(plain, L"pw");
  MGLDecrypt32File reader;
  ASSERT_EQ(reader.Open(new MemoryFile(shared), true, L"pw"), 0);
  reader.Seek(1234, SSystem::SeekBegin);
  std::unique_ptr<SSystem::SFileInterface> copy(reader.Duplicate());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetPosition(), 0u);
  Bytes all(3000);
  EXPECT_EQ(copy->Read(all.data(), 3000), 3000u);
  EXPECT_EQ(all, plain);
  uint8_t b;
  ASSERT_EQ(reader.Read(&b, 1), 1u);
  EXPECT_EQ(b, plain[1234]);
}

TEST(Encrypt32File, AnotherKeyReadsOtherBytes) {
  const Bytes plain = media_test::RandomBytes(200, 5);
  auto shared = WriteFile(plain, L"pw");
  MGLDecrypt32File reader;
  ASSERT_EQ(reader.Open(new MemoryFile(shared), true, L"PW"), 0);
  const Bytes back = ReadAll(reader, 64);
  EXPECT_EQ(back.size(), plain.size());
  EXPECT_NE(back, plain);
}

// Inside a container: the header goes where the target stood when writing began, and the
// reader finds it (and every window after it) where its source stands when opened.
TEST(Encrypt32File, AFileAfterOtherBytesKeepsThemAndReadsFromItsOwnStart) {
  auto shared = std::make_shared<MemoryFile::Shared>();
  const Bytes prefix = media_test::RandomBytes(300, 8);
  shared->bytes = prefix;
  auto *target = new MemoryFile(shared);
  target->Seek(static_cast<int64_t>(prefix.size()), SSystem::SeekBegin);
  const Bytes plain = media_test::RandomBytes(5000, 9);
  MGLEncrypt32FileWriter writer;
  ASSERT_EQ(writer.Open(target, true, L"pw"), 0);
  ASSERT_EQ(writer.Write(plain.data(), plain.size()), plain.size());
  ASSERT_EQ(writer.Close(), 0);
  ASSERT_EQ(shared->bytes.size(), prefix.size() + 24 + 5000);
  EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), shared->bytes.begin()));
  EXPECT_EQ(std::string(shared->bytes.begin() + 300, shared->bytes.begin() + 304), "scpd");
  uint64_t length = 0;
  std::memcpy(&length, shared->bytes.data() + 300 + 8, 8);
  EXPECT_EQ(length, plain.size());

  auto *source = new MemoryFile(shared);
  source->Seek(static_cast<int64_t>(prefix.size()), SSystem::SeekBegin);
  MGLDecrypt32File reader;
  ASSERT_EQ(reader.Open(source, true, L"pw"), 0);
  EXPECT_EQ(reader.GetLength(), plain.size());
  reader.Seek(4500, SSystem::SeekBegin);
  Bytes tail(500);
  ASSERT_EQ(reader.Read(tail.data(), tail.size()), 500u);
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), plain.begin() + 4500));
  reader.Seek(0, SSystem::SeekBegin);
  EXPECT_EQ(ReadAll(reader, 333), plain);
}

TEST(Encrypt32File, AShortHeaderIsRefused) {
  MGLDecrypt32File reader;
  EXPECT_EQ(reader.Open(new MemoryFile(Bytes(23, 0)), true, L"pw"), 1);
  EXPECT_EQ(reader.GetLength(), 0u);
  uint8_t b[4];
  EXPECT_EQ(reader.Read(b, 4), 0u);
  // A header that promises more than the file holds reads only what is there.
  auto shared = WriteFile(media_test::RandomBytes(100, 6), L"pw");
  for (int i = 8; i < 16; ++i) shared->bytes[i] = 0xFF;
  MGLDecrypt32File liar;
  ASSERT_EQ(liar.Open(new MemoryFile(shared), true, L"pw"), 0);
  EXPECT_LE(ReadAll(liar, 4096).size(), 4096u);
  EXPECT_EQ(liar.Seek(-1, SSystem::SeekEnd), static_cast<uint64_t>(INT64_MAX) - 1);
}

TEST(Encrypt32File, RefusedBatchesAreNeverWrittenTwice) {
  auto shared = std::make_shared<MemoryFile::Shared>();
  shared->writeBudget = 24 + 65536 + 1000;  // the second batch is cut after 1,000 bytes
  MGLEncrypt32FileWriter writer;
  ASSERT_EQ(writer.Open(new MemoryFile(shared), true, L"pw"), 0);
  const Bytes plain = media_test::RandomBytes(200000, 7);
  const uint64_t accepted = writer.Write(plain.data(), plain.size());
  EXPECT_LT(accepted, plain.size());
  EXPECT_EQ(writer.Write(plain.data(), 10), 0u);
  shared->writeBudget = UINT64_MAX;  // the target recovers: Close writes the rest once
  EXPECT_EQ(writer.Close(), 1);      // ... and still reports the earlier refusal
  MGLDecrypt32File reader;
  ASSERT_EQ(reader.Open(new MemoryFile(shared), true, L"pw"), 0);
  EXPECT_EQ(reader.GetLength(), accepted);
  const Bytes back = ReadAll(reader, 10000);
  ASSERT_EQ(back.size(), accepted);
  EXPECT_TRUE(std::equal(back.begin(), back.end(), plain.begin()));
}

TEST(Encrypt32File, AHeaderTheTargetRefusesFailsTheOpen) {
  auto shared = std::make_shared<MemoryFile::Shared>();
  shared->writeBudget = 10;
  MGLEncrypt32FileWriter writer;
  EXPECT_EQ(writer.Open(new MemoryFile(shared), true, L"pw"), 1);
  uint8_t b[4] = {};
  EXPECT_EQ(writer.Write(b, 4), 0u);
  EXPECT_EQ(writer.Close(), 0);
}

}  // namespace
