// The tagged record file: header bytes, record heads and their patching, the walk by tag
// and in file order, windows and seeks, the cross-check with the media library's chunk file,
// and the mended report of a failed head patch.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/e_wide_string.h"
#include "media/s_chunk_file.h"
#include "lindrel/runtime/files/bmc_file.h"
#include "support/memory_files.h"
#include "system/file/s_bsl_file_interface.h"

namespace {

using runtime_test::BudgetFile;
using runtime_test::Bytes;
using runtime_test::Contents;
using runtime_test::Fill;

// Folds the bytes from the highest address down, so the first byte ends up lowest: 0x12 followed
// by seven zeros gives 18. The index is unchecked, so at + 7 must lie inside the buffer.
std::uint64_t Load64(const Bytes& b, std::size_t at) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

// The inverse of Load64, lowest byte first: 10 becomes 0x0A and seven zeros.
void Put64(Bytes& b, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Appends a 16-byte head and then the body. The length is taken as given and not compared with
// body.size(), which lets a test build heads that claim more than they hold. The tag is read as
// exactly eight bytes, so a shorter literal must be padded with spaces.
void PutRecord(Bytes& b, const char tag[8], const Bytes& body, std::uint64_t length) {
  b.insert(b.end(), tag, tag + 8);
  Put64(b, length);
  b.insert(b.end(), body.begin(), body.end());
}

// Copies the struct's memory as it stands, so the helper relies on BMC_FILE_HEADER being at least
// 64 bytes with no gaps that differ from the file layout.
Bytes Header() {
  BMC_FILE_HEADER header;
  BMCFile::MakeFileHeader(header, BMCFile::kScriptFileID, "Lindrel Image file");
  const auto* p = reinterpret_cast<const std::uint8_t*>(&header);
  return Bytes(p, p + 64);
}

// Three records at the root: "header  " (4 bytes), "image   " (2), "funcinfo" (0).
Bytes ThreeRecords() {
  // Counted from the end of the header, the records start at 0, 20 and 38 and end at 54, because
  // each one adds 16 bytes of head to its body.
  Bytes b = Header();
  PutRecord(b, "header  ", {1, 2, 3, 4}, 4);
  PutRecord(b, "image   ", {9, 1}, 2);
  PutRecord(b, "funcinfo", {}, 0);
  return b;
}

// Empties `memory` and opens it for writing under a script header described "t".
bool OpenForWriting(EMemoryFile& memory, BMCFile& file) {
  memory.SetBufferLength(16);
  BMC_FILE_HEADER header;
  BMCFile::MakeFileHeader(header, BMCFile::kScriptFileID, "t");
  // A non-null header opens the file for writing, a null one for reading. Open answers 0 on
  // success, hence the comparison.
  return file.Open(&memory, &header) == 0;
}

// The tag fills all eight characters and need not end in a zero, so the length is given
// explicitly. A record must be current: after a refused Open the pointer is null.
std::string TagOf(const BMCFile& file) { return std::string(file.GetCurrentRecord()->tag, 8); }

TEST(BMCFile, ClosedImageFileKeepsDescriptionAndPatchesRootHead) {
  EMemoryFile memory;
  memory.SetBufferLength(16);
  BMC_FILE_HEADER header;
  BMCFile::MakeFileHeader(header, BMCFile::kScriptFileID, "Lindrel Image file");
  {
    BMCFile file;
    ASSERT_EQ(file.Open(&memory, &header), 0);
    ASSERT_EQ(file.DescendRecord("image   "), 0);
    ASSERT_EQ(file.Write("\x09\x01", 2), 2u);
    // The record is still open here. Close has to finish it as well as the root, which is why both
    // lengths are checked below without any AscendRecord.
    ASSERT_EQ(file.Close(), 0);
  }
  const Bytes bytes = Contents(memory);
  ASSERT_EQ(bytes.size(), 64u + 18u);
  const Bytes magic = {'R', 'u', 'x', 'a', 'l', 0x1A, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 16), magic);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 16, 18), "Lindrel Image file");
  // The description starts at 16 and has 18 letters, so it ends at 34. From there up to the root's
  // length at 56 the bytes must be zero.
  for (std::size_t i = 34; i < 56; ++i) EXPECT_EQ(bytes[i], 0) << "byte " << i;
  // The root's length covers everything behind the header, heads included: 16 + 2 = 18. The
  // record's own length, eight bytes into its head, counts the body alone.
  EXPECT_EQ(Load64(bytes, 56), 18u);
  EXPECT_EQ(Load64(bytes, 64 + 8), 2u);
}

TEST(BMCFile, HeaderDescriptionIsCutAt41BytesAndDefaultsById) {
  BMC_FILE_HEADER header;
  BMCFile::MakeFileHeader(header, 7, std::string(60, 'x').c_str());
  const auto* p = reinterpret_cast<const char*>(&header);
  EXPECT_EQ(std::string(p + 16, 41), std::string(41, 'x'));
  EXPECT_EQ(std::string(p + 57, 7), std::string(7, '\0'));
  // The same struct still holds the long run of x, so this call must also terminate the shorter
  // default text for the comparison to stop in the right place.
  BMCFile::MakeFileHeader(header, 7, nullptr);
  EXPECT_STREQ(p + 16, "undefined BMC file");
}

TEST(BMCFile, WrittenHeadsReadZeroUntilAscended) {
  EMemoryFile memory;
  BMCFile file;
  ASSERT_TRUE(OpenForWriting(memory, file));
  ASSERT_EQ(file.DescendRecord("outer   "), 0);
  ASSERT_EQ(file.DescendRecord("inner   "), 0);
  ASSERT_EQ(file.Write("abcdef", 6), 6u);
  // Write does not raise the recorded length; the heads still hold 0.
  EXPECT_EQ(file.GetLength(), 0u);
  EXPECT_EQ(file.GetPosition(), 6u);
  // The outer head sits right behind the file header at 64, and the inner one at 80, where the
  // outer body begins. Adding 8 steps over the tag to the length.
  EXPECT_EQ(Load64(Contents(memory), 64 + 8), 0u);
  EXPECT_EQ(Load64(Contents(memory), 80 + 8), 0u);
  ASSERT_EQ(file.AscendRecord(), 0);
  // Ascending patches just the record being left. The outer head keeps its 0 until that record is
  // finished too.
  EXPECT_EQ(Load64(Contents(memory), 80 + 8), 6u);
  EXPECT_EQ(Load64(Contents(memory), 64 + 8), 0u);
  // The outer record goes on after the inner one.
  EXPECT_EQ(file.GetPosition(), 22u);
  ASSERT_EQ(file.Close(), 0);
  EXPECT_EQ(Load64(Contents(memory), 64 + 8), 22u);
}

TEST(BMCFile, SeekAndCutWhileWritingRaiseOrSetTheLength) {
  EMemoryFile memory;
  BMCFile file;
  ASSERT_TRUE(OpenForWriting(memory, file));
  ASSERT_EQ(file.DescendRecord("body    "), 0);
  file.Write("0123456789", 10);
  // A seek by nothing still matters while writing: it brings the recorded length up to the
  // position, from 0 to 10.
  EXPECT_EQ(file.Seek(0, BSLFileObject::kSeekCurrent), 10u);
  EXPECT_EQ(file.GetLength(), 10u);
  EXPECT_EQ(file.Seek(4, BSLFileObject::kSeekEnd), 14u);  // past the end grows the record
  EXPECT_EQ(file.GetLength(), 14u);
  file.Seek(3, BSLFileObject::kSeekBegin);
  // Cuts at the current position, 3, so the length can also go down, from 14 to 3.
  EXPECT_EQ(file.SetEndOfFile(), 0);
  EXPECT_EQ(file.GetLength(), 3u);
}

TEST(BMCFile, OpenRefusesForeignHeaders) {
  // A cut of 0 keeps all the bytes. In the short-header row the value written is the one already
  // there, so the missing 64th byte is the sole difference from a valid file.
  struct Case {
    const char* name;
    std::size_t at;
    std::uint8_t value;
    std::size_t cut;
  } cases[] = {
      {"reserved word not zero", 12, 1, 0},
      {"foreign magic", 0, 'r', 0},
      {"magic without its zero bytes", 6, 1, 0},
      {"short header", 0, 'R', 63},
  };
  for (const Case& c : cases) {
    Bytes bytes = ThreeRecords();
    bytes[c.at] = c.value;
    if (c.cut != 0) bytes.resize(c.cut);
    EMemoryFile memory;
    Fill(memory, bytes);
    BMCFile file;
    EXPECT_EQ(file.Open(&memory, nullptr), 1) << c.name;
    EXPECT_EQ(file.GetCurrentRecord(), nullptr) << c.name;
  }
  // The id and the description are not checked.
  Bytes bytes = ThreeRecords();
  // Byte 8 belongs to the id and byte 20 to the description, which starts at 16. Changing both
  // must not stop the file from opening.
  bytes[8] = 0x12;
  bytes[20] = '?';
  EMemoryFile memory;
  Fill(memory, bytes);
  BMCFile file;
  EXPECT_EQ(file.Open(&memory, nullptr), 0);
}

TEST(BMCFile, NullTagWalksRecordsInFileOrderAndTagsSearchForward) {
  EMemoryFile memory;
  Fill(memory, ThreeRecords());
  BMCFile file;
  ASSERT_EQ(file.Open(&memory, nullptr), 0);
  // For reading, the root spans what follows the header: 20 + 18 + 16 = 54 bytes.
  EXPECT_EQ(file.GetLength(), ThreeRecords().size() - 64);
  std::string walked;
  // A null tag takes the next record whatever it is called. Each pass has to ascend again, or the
  // next descent would search inside the record just entered. The empty last record is still
  // visited, and the loop ends when no further head is found.
  while (file.DescendRecord(nullptr) == 0) {
    walked += TagOf(file) + "|" + std::to_string(file.GetLength()) + ";";
    file.AscendRecord();
  }
  EXPECT_EQ(walked, "header  |4;image   |2;funcinfo|0;");

  // By tag: skips what lies before, finds nothing behind the current position.
  file.Seek(0, BSLFileObject::kSeekBegin);
  ASSERT_EQ(file.DescendRecord("image   "), 0);
  std::uint8_t code[4] = {};
  EXPECT_EQ(file.Read(code, 4), 2u);  // cut at the record's end
  EXPECT_EQ(code[0], 9);
  EXPECT_EQ(file.Read(code, 4), 0u);
  // Leaves the position behind the image record. The search runs forward from there, so the
  // earlier record is not found until the seek back to 0.
  file.AscendRecord();
  EXPECT_EQ(file.DescendRecord("header  "), 1);
  // Seeking to 0 returns to the start of the root's body.
  EXPECT_EQ(file.Seek(0, BSLFileObject::kSeekBegin), 0u);
  EXPECT_EQ(file.DescendRecord("header  "), 0);
  // A read-mode seek is clamped to the record.
  EXPECT_EQ(file.Seek(100, BSLFileObject::kSeekBegin), 4u);
  EXPECT_EQ(file.Seek(-1, BSLFileObject::kSeekEnd), 3u);
}

TEST(BMCFile, RecordLongerThanItsParentReadsToItsOwnEndAndHidesTheNextSibling) {
  Bytes inner;
  PutRecord(inner, "child   ", {1, 2, 3}, 10);  // claims 10 bytes, the parent holds 3
  Bytes bytes = Header();
  // The parent is 19 bytes long, 16 of head and 3 of body, while its child claims 10. The child's
  // remaining 7 bytes therefore come from the head of the record that follows the parent.
  PutRecord(bytes, "parent  ", inner, inner.size());
  PutRecord(bytes, "after   ", {5, 6, 7, 8, 9, 10, 11}, 7);
  EMemoryFile memory;
  Fill(memory, bytes);
  BMCFile file;
  ASSERT_EQ(file.Open(&memory, nullptr), 0);
  ASSERT_EQ(file.DescendRecord("parent  "), 0);
  ASSERT_EQ(file.DescendRecord("child   "), 0);
  std::uint8_t got[16] = {};
  EXPECT_EQ(file.Read(got, 16), 10u);  // the child's own end, into the next sibling's bytes
  // The child's claimed end is at 16 + 10 = 26 in a parent of 19 bytes, so ascending succeeds but
  // leaves nothing there to descend into.
  EXPECT_EQ(file.AscendRecord(), 0);
  EXPECT_EQ(file.DescendRecord(nullptr), 1);  // no whole head left in the parent
}

TEST(BMCFile, SkippingAnOverlongOrOpenEndedRecordFindsNothing) {
  // The first two lengths have the top bit set, which would turn an unchecked signed sum negative.
  // With 3, the skip swallows one byte of the next head: 2 + 16 - 3 leaves 15 bytes, one short of
  // a head.
  for (std::uint64_t length : {std::uint64_t{0xFFFFFFFFFFFFFFFF}, std::uint64_t{0x8000000000000000}, std::uint64_t{3}}) {
    Bytes bytes = Header();
    PutRecord(bytes, "skipme  ", {1, 2}, length);
    PutRecord(bytes, "target  ", {}, 0);
    EMemoryFile memory;
    Fill(memory, bytes);
    BMCFile file;
    ASSERT_EQ(file.Open(&memory, nullptr), 0);
    EXPECT_EQ(file.DescendRecord("target  "), 1) << length;
  }
  // Entered, an open-ended body runs to the end of the file.
  Bytes bytes = Header();
  PutRecord(bytes, "tail    ", {1, 2, 3, 4, 5}, 0xFFFFFFFFFFFFFFFF);
  EMemoryFile memory;
  Fill(memory, bytes);
  BMCFile file;
  ASSERT_EQ(file.Open(&memory, nullptr), 0);
  ASSERT_EQ(file.DescendRecord(nullptr), 0);
  EXPECT_EQ(file.GetLength(), 5u);
}

TEST(BMCFile, DuplicateKeepsPositionAndOpenRecords) {
  EMemoryFile memory;
  Fill(memory, ThreeRecords());
  BMCFile file;
  ASSERT_EQ(file.Open(&memory, nullptr), 0);
  ASSERT_EQ(file.DescendRecord("header  "), 0);
  file.Seek(1, BSLFileObject::kSeekBegin);
  BSLFileObject* copy = file.Duplicate();
  ASSERT_NE(copy, nullptr);
  auto* twin = BSLCast<BMCFile>(copy);
  ASSERT_NE(twin, nullptr);
  std::uint8_t got[8] = {};
  // The copy starts at position 1 of a 4-byte body, so three bytes remain and the first of them is
  // 2.
  EXPECT_EQ(twin->Read(got, 8), 3u);
  EXPECT_EQ(got[0], 2);
  EXPECT_EQ(file.GetPosition(), 1u);  // the original did not move
  // Works because the copy also carries the stack of open records: it can leave the one it was
  // duplicated in and go on to the next.
  twin->AscendRecord();
  EXPECT_EQ(twin->DescendRecord(nullptr), 0);
  EXPECT_EQ(TagOf(*twin), "image   ");
  delete copy;
}

TEST(BMCFile, ChunkFileReadsWhatBMCFileWroteAndTheReverse) {
  // BMCFile writes, the chunk file reads.
  EMemoryFile written;
  written.SetBufferLength(16);
  {
    BMC_FILE_HEADER header;
    BMCFile::MakeFileHeader(header, BMCFile::kScriptFileID, "Lindrel Image file");
    BMCFile file;
    ASSERT_EQ(file.Open(&written, &header), 0);
    ASSERT_EQ(file.DescendRecord("impnativ"), 0);
    ASSERT_EQ(file.DescendRecord("nativfnc"), 0);
    file.Write("abc", 3);
    file.AscendRecord();
    file.AscendRecord();
    ASSERT_EQ(file.Close(), 0);
  }
  // Writing left the memory file at its end, and the reader has to start at the file header.
  written.Seek(0, BSLFileObject::kSeekBegin);
  {
    // Declared before the chunk file so that it is destroyed after it. The memory file underneath
    // is a local that is used again or outlives this block.
    SBSLFileInterface stream(&written, false);
    SSystem::SChunkFile chunks;
    ASSERT_EQ(chunks.Open(&stream, false, 0, nullptr), 0);
    EXPECT_EQ(chunks.GetFileHeader().fileID, 0xFFFFFFFFu);
    ASSERT_EQ(chunks.DescendChunk("impnativ"), 0);
    ASSERT_EQ(chunks.DescendChunk("nativfnc"), 0);
    // Zeroed and one byte larger than the text, so the three bytes read are already a terminated
    // string.
    char got[4] = {};
    EXPECT_EQ(chunks.Read(got, 4), 3u);
    EXPECT_STREQ(got, "abc");
  }
  // The chunk file writes, BMCFile reads.
  EMemoryFile other;
  other.SetBufferLength(16);
  {
    SBSLFileInterface stream(&other, false);
    SSystem::SChunkFile chunks;
    SSystem::SChunkFile::FileHeader header;
    SSystem::SChunkFile::MakeFileHeader(header, BMCFile::kScriptFileID, "Lindrel Image file");
    ASSERT_EQ(chunks.Open(&stream, false, SSystem::SFileDomainInterface::kExtensible, &header), 0);
    ASSERT_EQ(chunks.DescendChunk("funcinfo"), 0);
    chunks.Write("xyz!", 4);
    chunks.AscendChunk();
    ASSERT_EQ(chunks.Close(), 0);
  }
  other.Seek(0, BSLFileObject::kSeekBegin);
  BMCFile file;
  ASSERT_EQ(file.Open(&other, nullptr), 0);
  EXPECT_STREQ(file.GetFileHeader().description, "Lindrel Image file");
  ASSERT_EQ(file.DescendRecord(nullptr), 0);
  EXPECT_EQ(TagOf(file), "funcinfo");
  char got[8] = {};
  EXPECT_EQ(file.Read(got, 8), 4u);
  EXPECT_STREQ(got, "xyz!");
}

TEST(BMCFile, FailedHeadPatchIsReported) {
  // Budget: the 64-byte header, one head and 4 body bytes; the patch of the head fails.
  BudgetFile memory(64 + 16 + 4);
  BMC_FILE_HEADER header;
  BMCFile::MakeFileHeader(header, BMCFile::kScriptFileID, "t");
  BMCFile file;
  ASSERT_EQ(file.Open(&memory, &header), 0);
  ASSERT_EQ(file.DescendRecord("record  "), 0);
  ASSERT_EQ(file.Write("abcd", 4), 4u);
  EXPECT_EQ(file.AscendRecord(), 1);
  EXPECT_EQ(file.Close(), 1);  // the root's head cannot be written either
  // A short header write fails Open.
  BudgetFile tiny(10);
  EXPECT_EQ(file.Open(&tiny, &header), 1);
}

TEST(ReadWideString, CountsAreCheckedAgainstWhatIsLeft) {
  // The count is four bytes, lowest first, and counts UTF-16 units of two bytes. Three units need
  // 6 bytes, so 5 are too few. A count of 0xFFFFFFFF must be refused too, although doubling it in
  // 32 bits would wrap.
  struct Case {
    const char* name;
    Bytes bytes;
    bool ok;
    std::wstring text;
  } cases[] = {
      {"count 3 with 5 bytes left", {3, 0, 0, 0, 'a', 0, 'b', 0, 'c'}, false, L""},
      {"short count", {1, 0}, false, L""},
      {"empty", {0, 0, 0, 0}, true, L""},
      {"pair joins", {3, 0, 0, 0, 'a', 0, 0x3D, 0xD8, 0x00, 0xDE}, true, L"a\U0001F600"},
      {"lone surrogates kept", {2, 0, 0, 0, 0x00, 0xDE, 0x3D, 0xD8}, true, L"\xDE00\xD83D"},
      {"huge count", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 0}, false, L""},
  };
  for (const Case& c : cases) {
    EMemoryFile memory;
    Fill(memory, c.bytes);
    // The preset text shows that a refused read leaves its target alone instead of clearing or
    // partly filling it.
    EWideString out(L"unchanged");
    EXPECT_EQ(memory.ReadWideString(out), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(std::wstring(out.GetText(), out.GetLength()), c.text) << c.name;
    } else {
      EXPECT_TRUE(out == L"unchanged") << c.name;
    }
  }
}

TEST(ReadWideString, TextMustFitInTheOpenRecord) {
  // A text of 2 units in a record of 6 bytes, with more bytes after the record.
  Bytes bytes = Header();
  // Two units need 4 bytes, but only 2 remain in the record after the count. The file itself goes
  // on with the next head, so a check against the file's end would wrongly accept the text.
  PutRecord(bytes, "global  ", {2, 0, 0, 0, 'h', 0}, 6);
  PutRecord(bytes, "padding ", {'i', 0, 0, 0}, 4);
  EMemoryFile memory;
  Fill(memory, bytes);
  BMCFile file;
  ASSERT_EQ(file.Open(&memory, nullptr), 0);
  ASSERT_EQ(file.DescendRecord("global  "), 0);
  EWideString out;
  EXPECT_FALSE(file.ReadWideString(out));
}

}  // namespace
