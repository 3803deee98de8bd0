// The unlocked memory file with blocks held in place: a record tree written over it comes out
// of WriteTo and Read as the same tree written with every block copied, and no write reaches
// into a block it only refers to.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "base/e_memory_file.h"
#include "lindrel/runtime/files/bmc_file.h"
#include "lindrel/runtime/files/unlocked_memory_file.h"
#include "support/memory_files.h"

namespace {

using runtime_test::Bytes;
using runtime_test::Contents;

// Two records around a large block and one after it, as the image writer lays them out; the
// block either copied or held in place.
bool WriteTree(UnlockedMemoryFile& built, const Bytes& block, bool inPlace) {
  BMC_FILE_HEADER header;
  BMCFile::MakeFileHeader(header, BMCFile::kScriptFileID, "t");
  BMCFile file;
  if (file.Open(&built, &header) != 0) return false;
  // Blocks in place must outlive the file's hand-over.
  static const std::uint8_t small[5] = {1, 2, 3, 4, 5};
  bool ok = file.DescendRecord("header  ") == 0 && file.Write(small, 5) == 5 && file.AscendRecord() == 0;
  ok = ok && file.DescendRecord("image   ") == 0;
  ok = ok && (inPlace ? built.WriteInPlace(block.data(), block.size()) : file.Write(block.data(), block.size())) ==
                 block.size();
  ok = ok && file.AscendRecord() == 0 && file.DescendRecord("classinf") == 0 && file.Write(small, 3) == 3;
  ok = ok && file.AscendRecord() == 0 && file.DescendRecord("conststr") == 0;
  ok = ok && (inPlace ? built.WriteInPlace(small, 2) : file.Write(small, 2)) == 2;
  return file.Close() == 0 && ok;
}

Bytes ReadAll(UnlockedMemoryFile& file, std::uint64_t step) {
  Bytes out(file.GetLength());
  file.Seek(0, BSLFileObject::kSeekBegin);
  for (std::uint64_t at = 0; at < out.size(); at += step) {
    const std::uint64_t n = std::min<std::uint64_t>(step, out.size() - at);
    if (file.Read(out.data() + at, n) != n) return {};
  }
  return out;
}

TEST(UnlockedMemoryFile, BlocksInPlaceComeOutAsIfCopied) {
  Bytes block(10000);
  std::iota(block.begin(), block.end(), 0);
  UnlockedMemoryFile copied, referred;
  ASSERT_TRUE(WriteTree(copied, block, false));
  ASSERT_TRUE(WriteTree(referred, block, true));
  EXPECT_EQ(referred.GetLength(), copied.GetLength());
  const Bytes expected = ReadAll(copied, copied.GetLength());
  EMemoryFile target;
  target.SetBufferLength(16);
  ASSERT_TRUE(referred.WriteTo(&target));
  EXPECT_EQ(Contents(target), expected);
  // Reads of every size cross the held bytes and the blocks alike.
  for (const std::uint64_t step : {1u, 7u, 4096u, 100000u}) EXPECT_EQ(ReadAll(referred, step), expected) << step;
}

TEST(UnlockedMemoryFile, NothingWritesIntoABlockInPlace) {
  Bytes block(64, 0xAB);
  UnlockedMemoryFile file;
  const std::uint8_t head[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(file.Write(head, 8), 8u);
  ASSERT_EQ(file.WriteInPlace(block.data(), block.size()), block.size());
  ASSERT_EQ(file.Write(head, 4), 4u);
  struct Row {
    const char* what;
    std::int64_t at;
    std::uint64_t count;
    std::uint64_t written;
  };
  const Row rows[] = {
      {"inside", 20, 4, 0},
      {"over its start", 6, 4, 0},
      {"over its end", 70, 4, 0},
      {"just before", 4, 4, 4},
      {"just after", 72, 4, 4},
      {"past the end", 90, 4, 4},
  };
  for (const Row& row : rows) {
    file.Seek(row.at, BSLFileObject::kSeekBegin);
    EXPECT_EQ(file.Write(head, row.count), row.written) << row.what;
  }
  EXPECT_EQ(block, Bytes(64, 0xAB));
  file.Seek(8, BSLFileObject::kSeekBegin);
  EXPECT_EQ(file.WriteInPlace(block.data(), 4), 0u) << "in place only at the end";
  file.Seek(40, BSLFileObject::kSeekBegin);
  EXPECT_EQ(file.SetEndOfFile(), 1) << "a cut into the block";
  EXPECT_EQ(file.GetLength(), 94u);

  // The gap before byte 90 is zeros; a cut after the block keeps it.
  Bytes expected(head, head + 8);
  expected.insert(expected.end(), block.begin(), block.end());
  const Bytes tail = {1, 2, 3, 4};
  expected.insert(expected.end(), tail.begin(), tail.end());
  expected.insert(expected.end(), 14, 0);
  expected.insert(expected.end(), tail.begin(), tail.end());
  expected[4] = 1, expected[5] = 2, expected[6] = 3, expected[7] = 4;
  EXPECT_EQ(ReadAll(file, 5), expected);
  file.Seek(80, BSLFileObject::kSeekBegin);
  ASSERT_EQ(file.SetEndOfFile(), 0);
  expected.resize(80);
  EMemoryFile target;
  target.SetBufferLength(16);
  ASSERT_TRUE(file.WriteTo(&target));
  EXPECT_EQ(Contents(target), expected);
}

}  // namespace
