// The chunk-file container: header and record bytes, nesting, windows and the search by id.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "media/s_chunk_file.h"
#include "media/s_file_domain_interface.h"
#include "media_test_support.h"

namespace {

using media_test::Bytes;
using media_test::MemoryFile;
using SSystem::SChunkFile;

// Least significant byte first: a length of 10 becomes 0A and seven zero bytes.
void Put64(Bytes &b, uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Builds the expected record: eight id bytes, the 8-byte length, then the data with nothing after
// it. Exactly eight characters are copied from `id`, so shorter names must be passed with their
// spaces. For a nested chunk the length includes the inner 16-byte records.
void PutChunk(Bytes &b, const char id[8], const Bytes &data) {
  b.insert(b.end(), id, id + 8);
  Put64(b, data.size());
  b.insert(b.end(), data.begin(), data.end());
}

Bytes Header(uint32_t fileID) {
  SChunkFile::FileHeader header;
  SChunkFile::MakeFileHeader(header, fileID, "test");
  const auto *p = reinterpret_cast<const uint8_t *>(&header);
  return Bytes(p, p + 64);
}

// The 64 bytes are an 8-byte signature, the file id with its least significant byte first, four
// zero bytes and a 48-byte description filled up with zeros. So 0x02000400 is stored as 00 04 00
// 02.
TEST(ChunkFile, HeaderBytes) {
  SChunkFile::FileHeader header;
  SChunkFile::MakeFileHeader(header, 0x02000400, "OLBIN archive file");
  Bytes expected = {'R', 'u', 'x', 'a', 'l', 0x1A, 0, 0, 0x00, 0x04, 0x00, 0x02, 0, 0, 0, 0};
  const std::string description = "OLBIN archive file";
  expected.insert(expected.end(), description.begin(), description.end());
  expected.resize(64, 0);
  const auto *p = reinterpret_cast<const uint8_t *>(&header);
  EXPECT_EQ(Bytes(p, p + 64), expected);
  // 48 characters or more fill the field with no terminator.
  SChunkFile::MakeFileHeader(header, 1, std::string(60, 'x').c_str());
  // The length is given explicitly because a full field has no terminator to stop at.
  EXPECT_EQ(std::string(header.description, 48), std::string(48, 'x'));
}

// A chunk's length is known only when it is left, so AscendChunk goes back and fills it in. The
// inner chunk gets 10, the outer one 16 + 10 = 26, and the file ends at 64 + 26 + 16 = 106 bytes.
TEST(ChunkFile, NestedChunksPatchTheirLengthsWithoutPadding) {
  auto *file = new MemoryFile();
  // The bytes live in the shared part, which the test keeps hold of, so they can be examined after
  // the chunk file has closed and released its MemoryFile.
  auto shared = std::make_shared<MemoryFile::Shared>();
  *file = MemoryFile(shared);
  SChunkFile chunks;
  SChunkFile::FileHeader header;
  SChunkFile::MakeFileHeader(header, 0x02000400, "OLBIN archive file");
  // The second argument hands the file over to the chunk file. The tests pass true with files made
  // by new and false with files on the stack, which must not be deleted.
  ASSERT_EQ(chunks.Open(file, true, 0x85, &header), 0);
  ASSERT_EQ(chunks.DescendChunk("filedata"), 0);
  ASSERT_EQ(chunks.DescendChunk("DirEntry"), 0);
  ASSERT_EQ(chunks.Write("0123456789", 10), 10u);
  ASSERT_EQ(chunks.AscendChunk(), 0);
  ASSERT_EQ(chunks.AscendChunk(), 0);
  ASSERT_EQ(chunks.Close(), 0);
  // Takes the header from the file itself, so that only the chunk records are under test here.
  Bytes expected(shared->bytes.begin(), shared->bytes.begin() + 64);
  Bytes inner;
  PutChunk(inner, "DirEntry", media_test::FromText("0123456789"));
  PutChunk(expected, "filedata", inner);
  EXPECT_EQ(shared->bytes, expected);
  EXPECT_EQ(shared->bytes.size(), 64u + 16 + 16 + 10);
}

TEST(ChunkFile, CloseAscendsWhatAWriterLeftOpen) {
  auto shared = std::make_shared<MemoryFile::Shared>();
  {
    SChunkFile chunks;
    SChunkFile::FileHeader header;
    SChunkFile::MakeFileHeader(header, 7, "");
    ASSERT_EQ(chunks.Open(new MemoryFile(shared), true, 0x85, &header), 0);
    // No chunk is left by hand: the destructor has to close the inner one first and then the outer
    // one, giving the lengths 3 and 16 + 3 = 19.
    chunks.DescendChunk("a");
    chunks.DescendChunk("b");
    chunks.Write("xyz", 3);
  }  // destroyed while two chunks are open
  Bytes expected = Header(7);
  // Replaces the header made above, whose description is "test" while this file was written with
  // an empty one.
  expected.assign(shared->bytes.begin(), shared->bytes.begin() + 64);
  Bytes inner;
  PutChunk(inner, "b       ", media_test::FromText("xyz"));
  PutChunk(expected, "a       ", inner);
  EXPECT_EQ(shared->bytes, expected);
}

// A chunk written after data of its parent starts empty; the current chunk's entry follows
// what is written; a second Open first closes (and patches) what the first left open.
TEST(ChunkFile, ChunksAfterParentDataAndASecondOpen) {
  auto shared = std::make_shared<MemoryFile::Shared>();
  SChunkFile chunks;
  SChunkFile::FileHeader header;
  SChunkFile::MakeFileHeader(header, 9, "nine");
  ASSERT_EQ(chunks.Open(new MemoryFile(shared), true, 0x85, &header), 0);
  EXPECT_EQ(chunks.GetFileHeader().fileID, 9u);
  ASSERT_EQ(chunks.DescendChunk("outer"), 0);
  ASSERT_EQ(chunks.Write("01234567890123456789", 20), 20u);
  // The length is already up to date while the chunk is still open, before anything has been
  // patched in the file.
  EXPECT_EQ(chunks.GetCurrentChunk()->length, 20u);
  ASSERT_EQ(chunks.DescendChunk("inner"), 0);
  ASSERT_EQ(chunks.Write("abcde", 5), 5u);
  ASSERT_EQ(chunks.AscendChunk(), 0);
  ASSERT_EQ(chunks.DescendChunk("open"), 0);
  ASSERT_EQ(chunks.Write("xy", 2), 2u);
  // Reopening reads another file; the writer's open chunks are closed on the way.
  Bytes other = Header(4);
  PutChunk(other, "only    ", Bytes(3, 7));
  // Both open chunks have to be finished in the old file before the new one takes over: "open"
  // gets 2, and "outer" gets 20 + (16 + 5) + (16 + 2) = 59.
  ASSERT_EQ(chunks.Open(new MemoryFile(other), true, 0x02, nullptr), 0);
  // The depth counts the root, so 1 means that no chunk is entered.
  EXPECT_EQ(chunks.GetDepth(), 1u);
  // For a reader a null id means the next chunk, whatever it is called. A writer is refused the
  // same call, as the next test shows.
  ASSERT_EQ(chunks.DescendChunk(nullptr), 0);
  EXPECT_EQ(chunks.GetLength(), 3u);

  Bytes expected = Header(9);
  expected.assign(shared->bytes.begin(), shared->bytes.begin() + 64);
  Bytes outer = media_test::FromText("01234567890123456789");
  PutChunk(outer, "inner   ", media_test::FromText("abcde"));
  PutChunk(outer, "open    ", media_test::FromText("xy"));
  PutChunk(expected, "outer   ", outer);
  EXPECT_EQ(shared->bytes, expected);
}

TEST(ChunkFile, WithoutAFileOrAnIdNothingIsEntered) {
  SChunkFile chunks;
  EXPECT_EQ(chunks.Open(nullptr, false, 0x02, nullptr), 1);
  EXPECT_EQ(chunks.DescendChunk("a"), 1);
  // Without a file even the ascent fails, whereas at the root of an open file it succeeds and does
  // nothing.
  EXPECT_EQ(chunks.AscendChunk(), 1);
  SChunkFile::FileHeader header;
  SChunkFile::MakeFileHeader(header, 1, "");
  auto shared = std::make_shared<MemoryFile::Shared>();
  ASSERT_EQ(chunks.Open(new MemoryFile(shared), true, 0x85, &header), 0);
  EXPECT_EQ(chunks.DescendChunk(nullptr), 1) << "a writer needs an id";
  // The refused descent must leave no half-entered level behind.
  EXPECT_EQ(chunks.GetDepth(), 1u);
  MemoryFile plain;
  EXPECT_EQ(chunks.Open(&plain, false, 0x85, nullptr), 1) << "a writer needs a header";
}

// An id is eight characters compared as one 64-bit number, with short names filled up with spaces.
// Zero padding therefore gives a different id.
TEST(ChunkFile, ChunkIdsArePaddedWithSpacesOnly) {
  const uint64_t spaced = SChunkFile::MakeChunkID("mesh");
  uint64_t zeroPadded = 0;
  std::memcpy(&zeroPadded, "mesh\0\0\0\0", 8);
  EXPECT_TRUE(SChunkFile::IsChunkID(spaced, "mesh"));
  EXPECT_FALSE(SChunkFile::IsChunkID(zeroPadded, "mesh"));
  // Only the first eight characters count, so a longer name matches the id made from its
  // beginning.
  EXPECT_TRUE(SChunkFile::IsChunkID(SChunkFile::MakeChunkID("DirEntry"), "DirEntryXY"));
  EXPECT_FALSE(SChunkFile::IsChunkID(spaced, "mesh2"));
}

TEST(ChunkFile, ReaderFindsChunksByIdAndKeepsToTheirWindows) {
  Bytes file = Header(3);
  PutChunk(file, "first   ", Bytes(5, 1));
  PutChunk(file, "second  ", Bytes(3, 2));
  Bytes hundred(100);
  for (size_t i = 0; i < 100; ++i) hundred[i] = static_cast<uint8_t>(i);
  PutChunk(file, "third   ", hundred);
  SChunkFile chunks;
  ASSERT_EQ(chunks.Open(new MemoryFile(file), true, 0x02, nullptr), 0);
  EXPECT_EQ(chunks.GetFileHeader().fileID, 3u);
  // The search steps over "first" by its stored length, going from record to record without
  // looking into the data.
  ASSERT_EQ(chunks.DescendChunk("second"), 0);
  EXPECT_EQ(chunks.GetCurrentChunk()->dataStart, 64u + 16 + 5 + 16);  // no padding
  EXPECT_EQ(chunks.GetLength(), 3u);
  ASSERT_EQ(chunks.AscendChunk(), 0);
  ASSERT_EQ(chunks.DescendChunk("third"), 0);
  Bytes buffer(1000);
  EXPECT_EQ(chunks.Read(buffer.data(), 1000), 100u);
  EXPECT_TRUE(std::equal(hundred.begin(), hundred.end(), buffer.begin()));
  EXPECT_EQ(chunks.Read(buffer.data(), 1000), 0u);
  EXPECT_EQ(chunks.Seek(0, SSystem::SeekEnd), 100u);
  // Positions are relative to the current chunk and are held between 0 and its length instead of
  // failing: -5 becomes 0 and 500 becomes 100.
  EXPECT_EQ(chunks.Seek(-5, SSystem::SeekBegin), 0u);
  EXPECT_EQ(chunks.Seek(500, SSystem::SeekBegin), 100u);
  ASSERT_EQ(chunks.AscendChunk(), 0);
  // The search goes on from the current position: "first" lies behind it now.
  EXPECT_EQ(chunks.DescendChunk("first"), 1);
  // At the root, position 0 is the first record after the 64-byte header, not the start of the
  // file.
  chunks.Seek(0, SSystem::SeekBegin);
  EXPECT_EQ(chunks.DescendChunk("first"), 0);
  EXPECT_EQ(chunks.AscendChunk(), 0);
  EXPECT_EQ(chunks.AscendChunk(), 0);  // at the root: nothing to do
  EXPECT_EQ(chunks.GetDepth(), 1u);
}

TEST(ChunkFile, MalformedFilesAreRefused) {
  {
    SChunkFile chunks;
    ASSERT_EQ(chunks.Open(new MemoryFile(Header(1)), true, 0x02, nullptr), 0);
    EXPECT_EQ(chunks.DescendChunk(nullptr), 1);  // a header alone holds no chunk
  }
  {
    Bytes file = Header(1);
    // Byte 7 is the last of the signature's eight bytes and must be 0, so this single change is
    // enough for the file to be refused.
    file[7] = 1;
    MemoryFile memory(file);
    SChunkFile chunks;
    EXPECT_EQ(chunks.Open(&memory, false, 0x02, nullptr), 1);
    // After a failed Open there is not even a root chunk to ask about.
    EXPECT_EQ(chunks.GetCurrentChunk(), nullptr);
  }
  {
    // One byte short of a whole header.
    MemoryFile memory(Bytes(63, 0));
    SChunkFile chunks;
    EXPECT_EQ(chunks.Open(&memory, false, 0x02, nullptr), 1);
  }
  {
    // Lengths that would wrap the window or send the search backwards end the search.
    Bytes file = Header(1);
    file.insert(file.end(), {'a', ' ', ' ', ' ', ' ', ' ', ' ', ' '});
    // The data starts at 64 + 16 = 80, and 80 + (2^64 - 16) wraps round to 64, the place of this
    // very record. A search that trusted the sum would find "a" again and again and never end.
    Put64(file, UINT64_MAX - 15);
    PutChunk(file, "b       ", Bytes(4, 9));
    SChunkFile chunks;
    ASSERT_EQ(chunks.Open(new MemoryFile(file), true, 0x02, nullptr), 0);
    EXPECT_EQ(chunks.DescendChunk("b"), 1);
    chunks.Seek(0, SSystem::SeekBegin);
    ASSERT_EQ(chunks.DescendChunk("a"), 0);
    uint8_t b[64];
    // The window is cut at the end of the file, which leaves the 16-byte record of "b" and its 4
    // data bytes.
    EXPECT_EQ(chunks.Read(b, 64), 20u);  // only what the file holds
    EXPECT_EQ(chunks.AscendChunk(), 0);
  }
}

TEST(ChunkFile, RefusedWritesAreReported) {
  auto shared = std::make_shared<MemoryFile::Shared>();
  // Room for the file header, one chunk record and five of the ten data bytes. Everything after
  // that is refused, including the patching of the length.
  shared->writeBudget = 64 + 16 + 5;
  SChunkFile chunks;
  SChunkFile::FileHeader header;
  SChunkFile::MakeFileHeader(header, 1, "");
  ASSERT_EQ(chunks.Open(new MemoryFile(shared), true, 0x85, &header), 0);
  ASSERT_EQ(chunks.DescendChunk("data"), 0);
  EXPECT_EQ(chunks.Write("0123456789", 10), 5u);
  EXPECT_EQ(chunks.DescendChunk("more"), 1);
  EXPECT_EQ(chunks.Close(), 1);  // the length could not be patched
  // The record written when the chunk was entered stays: its id, and no length yet.
  ASSERT_GE(shared->bytes.size(), 80u);
  EXPECT_EQ(std::string(shared->bytes.begin() + 64, shared->bytes.begin() + 72), "data    ");
  // Entering a chunk writes its record with a zero length as a placeholder, so a chunk that could
  // not be finished is left stating that it is empty.
  EXPECT_EQ(Bytes(shared->bytes.begin() + 72, shared->bytes.begin() + 80), Bytes(8, 0));
}

}  // namespace

namespace {

using SSystem::SFileDomainInterface;

// A window onto bytes 4 to 9 of a file: reads and writes stop at its end, seeks stay inside,
// and a duplicate starts at its start.
TEST(FileDomain, AFixedWindowKeepsToItsRange) {
  auto shared = std::make_shared<MemoryFile::Shared>();
  shared->bytes = media_test::FromText("0123456789ABCDEF");
  // The last two arguments are the window's start in the file and its length. Position 0 of the
  // window is therefore the character 4, and position 6 is its end.
  SFileDomainInterface window(new MemoryFile(shared), true, 0, 4, 6);
  EXPECT_EQ(window.Seek(0, SSystem::SeekBegin), 0u);
  char text[16] = {};
  EXPECT_EQ(window.Read(text, 16), 6u);
  EXPECT_EQ(std::string(text, 6), "456789");
  EXPECT_EQ(window.Read(text, 16), 0u);
  EXPECT_EQ(window.Seek(-2, SSystem::SeekEnd), 4u);
  // From position 4 only two bytes remain, at 8 and 9 in the file, so "z" is dropped and the "A"
  // behind the window stays.
  EXPECT_EQ(window.Write("xyz", 3), 2u) << "only what is left before the end";
  EXPECT_EQ(std::string(shared->bytes.begin(), shared->bytes.end()), "01234567xyABCDEF");
  EXPECT_EQ(window.Seek(-100, SSystem::SeekCurrent), 0u);
  EXPECT_EQ(window.Seek(100, SSystem::SeekBegin), 6u);
  EXPECT_EQ(window.SetEndOfFile(), 1) << "a fixed window cannot be cut";
  EXPECT_EQ(window.GetLength(), 6u);

  // Moves away from the start first, so that a copy taking over the position would be noticed.
  window.Seek(3, SSystem::SeekBegin);
  std::unique_ptr<SSystem::SFileInterface> copy(window.Duplicate());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetPosition(), 0u);
  EXPECT_EQ(copy->GetLength(), 6u);
  EXPECT_EQ(copy->Read(text, 16), 6u);
  EXPECT_EQ(window.GetPosition(), 3u) << "the copy reads on its own";
  // A domain without a file can still be duplicated; the copy simply has nothing to read.
  std::unique_ptr<SSystem::SFileInterface> empty(SFileDomainInterface().Duplicate());
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->Read(text, 1), 0u);
}

// An extensible domain grows with what is written or sought past its end, and a cut at a
// place inside it becomes its length (a cut at its start leaves the length alone).
TEST(FileDomain, AnExtensibleDomainGrowsAndIsCut) {
  auto shared = std::make_shared<MemoryFile::Shared>();
  shared->bytes = media_test::FromText("head");
  auto *file = new MemoryFile(shared);
  file->Seek(4, SSystem::SeekBegin);
  // Starts right behind "head" with length 0, so anything the domain holds comes from later writes
  // and seeks.
  SFileDomainInterface domain(file, true, SFileDomainInterface::kExtensible, 4, 0);
  EXPECT_EQ(domain.Write("abcdef", 6), 6u);
  EXPECT_EQ(domain.GetLength(), 6u);
  // Four past the end at 6 gives 10. The seek alone raises the length, with nothing written there.
  EXPECT_EQ(domain.Seek(4, SSystem::SeekEnd), 10u);
  EXPECT_EQ(domain.GetLength(), 10u);
  domain.Seek(3, SSystem::SeekBegin);
  // Cuts the underlying file as well: position 3 in the domain is 4 + 3 = 7 in the file, which
  // leaves "headabc".
  EXPECT_EQ(domain.SetEndOfFile(), 0);
  EXPECT_EQ(domain.GetLength(), 3u);
  EXPECT_EQ(std::string(shared->bytes.begin(), shared->bytes.end()), "headabc");
  domain.Seek(0, SSystem::SeekBegin);
  domain.SetEndOfFile();
  EXPECT_EQ(domain.GetLength(), 3u);
}

}  // namespace
