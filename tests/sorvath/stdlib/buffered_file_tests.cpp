#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "sorvath/stdlib/file/l_buffered_file.h"
#include "sorvath/objects/sorvath_limits.h"

namespace {

using namespace Sorvath;

// A backing file in memory that counts what reaches it.
class StringFile : public LPureFile {
 public:
  explicit StringFile(std::string bytes) : m_bytes(std::move(bytes)) {}
  uint64_t Write(const void *buf, uint64_t bytes) override {
    ++m_writes;
    // The string only grows here, so a short write over longer content leaves the old tail in
    // place unless Truncate cuts it.
    if (m_at + bytes > m_bytes.size()) m_bytes.resize(m_at + bytes);
    std::memcpy(&m_bytes[m_at], buf, bytes);
    m_at += bytes;
    return bytes;
  }
  void Seek(int64_t pos) override { m_at = static_cast<size_t>(pos); }
  void Truncate() override { m_bytes.resize(m_at); }
  std::string m_bytes;
  size_t m_at = 0;
  int m_writes = 0;
};

// A stream of unknown length that hands out at most 700 bytes a read and notes how far into
// the reader's buffer each read may write.
class Stream : public LPureFile {
 public:
  explicit Stream(uint64_t bytes) : m_left(bytes) {}
  int64_t GetLength() const override { return -1; }
  uint64_t Read(void *buf, uint64_t bytes) override {
    // Reads append, so bytes already given plus bytes asked for is the end of the reader's buffer.
    // Short reads towards the same end collapse in the set: 0 + 1024 and 700 + 324 both record
    // 1024.
    m_ends.insert(m_given + bytes);
    const uint64_t n = std::min<uint64_t>({bytes, m_left, 700});
    std::memset(buf, 'z', n);
    m_left -= n;
    m_given += n;
    return n;
  }
  uint64_t m_left;
  uint64_t m_given = 0;
  std::set<uint64_t> m_ends;
};

// A refused write returns 0 and leaves the file unmodified. Reading 4 of the 3 bytes gives a short
// count, then 0 at the end.
TEST(SorvathBufferedFile, ModeFlagsGateReadAndWrite) {
  auto bytes = std::make_shared<LArrayBufStorage>(3);
  LBufferedFile reader(LPureFile::modeRead, bytes, nullptr, U"r", nullptr);
  EXPECT_EQ(reader.Write("ab", 2), 0u);
  EXPECT_FALSE(reader.IsModified());
  char out[4];
  EXPECT_EQ(reader.Read(out, 4), 3u);
  EXPECT_EQ(reader.Read(out, 4), 0u);

  LBufferedFile writer(LPureFile::modeWrite, bytes, nullptr, nullptr, nullptr);
  EXPECT_EQ(writer.Read(out, 4), 0u);
  EXPECT_EQ(writer.Write("", 0), 0u);
  EXPECT_TRUE(writer.IsModified());  // also for nothing written
}

TEST(SorvathBufferedFile, WritesPastTheEndFillTheGapWithZeros) {
  LBufferedFile file(LPureFile::modeReadWrite, nullptr, nullptr, nullptr, nullptr);
  file.Seek(100);
  EXPECT_EQ(file.Write("wxyz", 4), 4u);
  ASSERT_EQ(file.GetLength(), 104);
  const auto &bytes = *file.GetBuffer();
  EXPECT_EQ(std::count(bytes.begin(), bytes.begin() + 100, 0), 100);
  EXPECT_EQ(std::string(bytes.begin() + 100, bytes.end()), "wxyz");

  // Skipping back 10 from position 4 stops at 0 instead of going negative; Truncate then cuts the
  // 104 bytes at position 7.
  file.Seek(4);
  file.Skip(-10);
  EXPECT_EQ(file.GetPosition(), 0);
  file.Skip(7);
  file.Truncate();
  EXPECT_EQ(file.GetLength(), 7);
}

TEST(SorvathBufferedFile, WritesPastTheBufferLimitOrOverflowingWriteNothing) {
  SorvathLimits limits = GetSorvathLimits();
  const SorvathLimits saved = limits;
  limits.maxBufferBytes = 64;
  SetSorvathLimits(limits);
  LBufferedFile file(LPureFile::modeWrite, nullptr, nullptr, nullptr, nullptr);
  file.Seek(60);
  // 60 + 10 is 70, past the limit of 64, and nothing is stored, not even the 4 bytes that would
  // fit.
  EXPECT_EQ(file.Write("0123456789", 10), 0u);
  file.Seek(-1);  // the largest position
  EXPECT_EQ(file.Write("0123", 4), 0u);
  // Truncating at a position past the end must not lengthen the file or mark it modified.
  file.Truncate();
  EXPECT_EQ(file.GetLength(), 0);
  EXPECT_FALSE(file.IsModified());
  // The checks above are EXPECT, which carries on after a failure, so this line is still reached.
  SetSorvathLimits(saved);
}

TEST(SorvathBufferedFile, OnlyAModifiedFileWritesBack) {
  // The old content is longer than the new, so a write-back that did not shorten the backing file
  // would leave a tail after "new".
  auto written = std::make_shared<StringFile>("a much longer old content");
  {
    // The inner scope matters: the write-back happens when the file is destroyed at its end.
    LBufferedFile file(LPureFile::modeReadWrite, nullptr, nullptr, nullptr, written);
    file.Write("new", 3);
  }
  EXPECT_EQ(written->m_bytes, "new");

  auto kept = std::make_shared<StringFile>("old");
  {
    LBufferedFile file(LPureFile::modeReadWrite, nullptr, nullptr, nullptr, kept);
    file.Truncate();
  }
  EXPECT_EQ(kept->m_bytes, "old");
  EXPECT_EQ(kept->m_writes, 0);
}

TEST(SorvathBufferedFile, WholeStreamGrowsByDoubling) {
  auto stream = std::make_shared<Stream>(3000);
  std::shared_ptr<LPureFile> file = stream;
  std::shared_ptr<LArrayBufStorage> buffer;
  LBufferedFile::LoadWholeFile(buffer, file);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->size(), 3000u);
  // The ends show capacities of 1024, 2048 and 4096, the first doubling that holds 3000 bytes; the
  // final size is still exactly 3000.
  EXPECT_EQ(stream->m_ends, (std::set<uint64_t>{1024, 2048, 4096}));

  std::shared_ptr<LPureFile> none;
  std::shared_ptr<LArrayBufStorage> untouched;
  LBufferedFile::LoadWholeFile(untouched, none);
  EXPECT_EQ(untouched, nullptr);
}

TEST(SorvathBufferedFile, WholeStreamStopsAtTheSourceLimit) {
  SorvathLimits limits = GetSorvathLimits();
  const SorvathLimits saved = limits;
  limits.maxSourceBytes = 5000;
  SetSorvathLimits(limits);
  // The stream holds 1048576 bytes and reports length -1, so only the limit can end the load at
  // 5000.
  std::shared_ptr<LPureFile> file = std::make_shared<Stream>(1u << 20);
  std::shared_ptr<LArrayBufStorage> buffer;
  LBufferedFile::LoadWholeFile(buffer, file);
  EXPECT_EQ(buffer->size(), 5000u);
  SetSorvathLimits(saved);
}

}  // namespace
