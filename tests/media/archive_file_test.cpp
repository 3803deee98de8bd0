// Archives end to end: written by our writer, read back by path, streamed, checked; and
// hand-made archives for what the writer never produces.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

#include "archive_test_support.h"
#include "media/archive_alternative_keys.h"
#include "media/archive_bit_shuffle.h"
#include "media/cipher_constants.h"
#include "media/media_services.h"
#include "media/mgl_archive_file.h"
#include "media/mgl_archive_ref_file.h"
#include "media/mgl_encrypt32_file_writer.h"
#include "media/mgl_huffman_encode_context.h"
#include "media/mgl_olbinn_encode_context.h"
#include "system/file/archive_services.h"
#include "system/string/s_string_array.h"

namespace {

using archive_test::RawEntry;
using media_test::Bytes;
using media_test::MemoryFile;
using OLBIN::MGLArchiveEntryRecord;
using OLBIN::MGLArchiveFile;

// The codes combine by bits: kPacked | kCrypt is 0xA0000010 and kPacked | kShuffle is 0xC0000010.
// The writer produces the raw, enciphered and packed forms; the two shuffled ones are read only,
// so their tests build the entries by hand.
constexpr uint32_t kRaw = 0x00000000;
constexpr uint32_t kCrypt = 0x20000000;
constexpr uint32_t kShuffle = 0x40000000;
constexpr uint32_t kPacked = 0x80000010;
constexpr uint32_t kPackedCrypt = 0xA0000010;
constexpr uint32_t kPackedShuffle = 0xC0000010;

// One node of a test archive. Layout and WriteEntries go by the directory flag alone, so a folder
// without children is still written as a folder. For a folder, code and data stay unused.
struct EntryLayout {
  std::wstring name;
  uint32_t code = 0;
  Bytes data;
  std::vector<EntryLayout> children;  // a directory when not empty
  bool directory = false;
};

EntryLayout File(const wchar_t *name, uint32_t code, Bytes data) { return EntryLayout{name, code, std::move(data), {}, false}; }
EntryLayout Folder(const wchar_t *name, std::vector<EntryLayout> children) { return EntryLayout{name, 0, {}, std::move(children), true}; }

// Builds the directory of one level only; WriteEntries calls it again for each folder. Sizes and
// offsets stay zero here, because the archive fills them in as the entries are written.
std::unique_ptr<MGLArchiveFile::Directory> Layout(const std::vector<EntryLayout> &entries) {
  auto layout = std::make_unique<MGLArchiveFile::Directory>();
  for (const EntryLayout &s : entries) {
    MGLArchiveEntryRecord record{};
    // These are the Windows attribute bits for a directory (0x10) and an archive file (0x20).
    record.nAttribute = s.directory ? 0x10 : 0x20;
    record.nEncodeType = s.code;
    // The year is stored low byte first: 0xE8, 0x07 is 0x07E8 = 2024. The file status test expects
    // this same time back, so the two must change together.
    const uint8_t time[8] = {30, 15, 10, 3, 24, 12, 0xE8, 0x07};  // 2024-12-24 10:15:30
    std::memcpy(record.dtFileTime, time, 8);
    layout->AddEntry(s.name.c_str(), record, nullptr);
  }
  return layout;
}

// Walks the tree depth first. A folder must be descended into with its own layout before its
// children are written, and ascended from before the next sibling, or entries would be looked up
// in the wrong directory. A failed ASSERT in a nested call leaves only that level.
void WriteEntries(MGLArchiveFile &archive, const std::vector<EntryLayout> &entries, const wchar_t *key) {
  for (const EntryLayout &s : entries) {
    if (s.directory) {
      const auto layout = Layout(s.children);
      ASSERT_EQ(archive.DescendDirectory(s.name.c_str(), layout.get()), 0);
      WriteEntries(archive, s.children, key);
      ASSERT_EQ(archive.AscendDirectory(), 0);
    } else {
      ASSERT_EQ(archive.BeginWriteEntry(s.name.c_str(), key, true), 0);
      // Pieces of 777 bytes make the coders carry their state across calls, at sizes that are not
      // whole words. For empty data the loop does not run, yet the entry is still begun and ended.
      for (size_t i = 0; i < s.data.size(); i += 777) {
        const size_t n = std::min<size_t>(777, s.data.size() - i);
        ASSERT_EQ(archive.Write(s.data.data() + i, n), n);
      }
      ASSERT_EQ(archive.EndWriteEntry(), 0);
    }
  }
}

// Returns the bytes, which outlive the archive and its file object, so a test can open them again
// or damage them in place. EXPECT is used here because a fatal ASSERT only compiles in a function
// that returns void.
std::shared_ptr<MemoryFile::Shared> WriteArchive(const std::vector<EntryLayout> &root, const wchar_t *key) {
  auto shared = std::make_shared<MemoryFile::Shared>();
  MGLArchiveFile archive;
  const auto layout = Layout(root);
  EXPECT_EQ(archive.Open(new MemoryFile(shared), true, 0x85, layout.get()), 0);
  WriteEntries(archive, root, key);
  EXPECT_EQ(archive.Close(), 0);
  return shared;
}

// Only a read of 0 bytes ends the loop; a short read does not. A failure that yields 0 therefore
// shows up as a result that is too short.
Bytes ReadAll(SSystem::SFileInterface *file) {
  Bytes out;
  uint8_t buffer[4096];
  while (uint64_t got = file->Read(buffer, sizeof buffer)) out.insert(out.end(), buffer, buffer + got);
  return out;
}

// Needs a handle that can seek, as the data is read twice: once to compare its size with
// GetLength, then again from the start. An entry that does not open gives the bytes DE AD, so it
// cannot be taken for an empty entry, which gives no bytes.
Bytes OpenAndRead(MGLArchiveFile &archive, const wchar_t *path) {
  std::unique_ptr<SSystem::SFileInterface> file(archive.OpenFile(path, SSystem::OpenRead));
  if (!file) return Bytes{0xDE, 0xAD};
  EXPECT_EQ(file->GetLength(), ReadAll(file.get()).size());
  file->Seek(0, SSystem::SeekBegin);
  return ReadAll(file.get());
}

uint32_t ZlibCrc(const Bytes &b) { return static_cast<uint32_t>(crc32(0, b.data(), static_cast<uInt>(b.size()))); }

// XORs the data as 32-bit words, low byte first, with a short last word filled up by zeros. The
// bytes 1, 2, 3, 4, 5 give 0x04030201 ^ 0x00000005 = 0x04030204.
uint32_t Xor32(const Bytes &b) {
  uint32_t x = 0;
  for (size_t i = 0; i < b.size(); ++i) x ^= static_cast<uint32_t>(b[i]) << (8 * (i % 4));
  return x;
}

// Covers each code the writer supports, two levels of folders and an empty packed entry. The 1001
// bytes of secret.bin are no multiple of 4, so the cipher has to pad them. Scene sorts before
// secret.bin but is written after it, so the order of the data differs from the order of the
// names.
std::vector<EntryLayout> NestedTree() {
  return {
      File(L"plain.txt", kRaw, media_test::FromText("plain bytes")),
      File(L"secret.bin", kCrypt, media_test::RandomBytes(1001, 1)),
      Folder(L"Scene",
             {File(L"packed.dat", kPacked, media_test::MixedBytes(70000, 2)),
              Folder(L"BG", {File(L"both.dat", kPackedCrypt, media_test::MixedBytes(5000, 3)),
                             File(L"empty", kPacked, {})})}),
      File(L"zz.txt", kPacked, media_test::FromText("last")),
  };
}

TEST(ArchiveFile, NestedFoldersRoundTripWithEveryWrittenCode) {
  const std::vector<EntryLayout> tree = NestedTree();
  auto shared = WriteArchive(tree, L"key");
  MGLArchiveFile archive;
  ASSERT_EQ(archive.Open(new MemoryFile(shared), true, SSystem::OpenRead, nullptr), 0);
  archive.SetKeyString(L"key");
  EXPECT_EQ(OpenAndRead(archive, L"plain.txt"), tree[0].data);
  EXPECT_EQ(OpenAndRead(archive, L"secret.bin"), tree[1].data);
  // Paths ignore ASCII case and take either slash, as this line and the next show.
  EXPECT_EQ(OpenAndRead(archive, L"scene/packed.dat"), tree[2].children[0].data);
  EXPECT_EQ(OpenAndRead(archive, L"Scene\\BG\\both.dat"), tree[2].children[1].children[0].data);
  // An empty result here means that the entry opened; a refused one would give DE AD.
  EXPECT_EQ(OpenAndRead(archive, L"scene/bg/empty"), Bytes{});
  EXPECT_EQ(OpenAndRead(archive, L"zz.txt"), tree[3].data);
  // A missing name and a missing folder both give a null handle.
  EXPECT_EQ(archive.OpenFile(L"scene/missing", SSystem::OpenRead), nullptr);
  EXPECT_EQ(archive.OpenFile(L"nowhere/packed.dat", SSystem::OpenRead), nullptr);
  // Both directories carry the final sizes and offsets: what a fresh reader sees.
  MGLArchiveFile::Directory *bg = archive.FindDirectory(L"scene/bg");
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(static_cast<uint64_t>(bg->FindEntry(L"both.dat")->record->nBytes), 5000u);
  EXPECT_EQ(static_cast<uint64_t>(archive.FindDirectory(L"")->FindEntry(L"secret.bin")->record->nBytes), 1001u);
  // A wrong key deciphers to other bytes, which the CRC-32 catches.
  archive.SetKeyString(L"KEY");
  EXPECT_EQ(archive.OpenFile(L"secret.bin", SSystem::OpenRead), nullptr);
}

TEST(ArchiveFile, PackedEntriesEndWithTheXorWordAndCarryTheCrc) {
  const Bytes data = media_test::MixedBytes(1000, 4);
  auto shared = WriteArchive({File(L"a.bin", kPacked, data)}, nullptr);
  MGLArchiveFile archive;
  ASSERT_EQ(archive.Open(new MemoryFile(shared), true, SSystem::OpenRead, nullptr), 0);
  MGLArchiveFile::Directory *root = archive.FindDirectory(nullptr);
  const OLBIN::MGLArchiveEntry *entry = root->FindEntry(L"a.bin");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(static_cast<uint64_t>(entry->record->nBytes), 1000u);
  EXPECT_EQ(static_cast<uint64_t>(entry->record->extraSize), 8u);
  // The first extra word is the CRC-32 of the plain data, not of the packed bytes.
  EXPECT_EQ(entry->GetExtraWord(0), ZlibCrc(data));
  // Entry offsets are relative to the directory's basePosition, not to the start of the file. What
  // lies there is a chunk: 8 bytes of name, 8 bytes of length, then the data at + 16.
  const uint64_t record = root->basePosition + entry->record->offset;
  const Bytes &bytes = shared->bytes;
  EXPECT_EQ(std::string(bytes.begin() + record, bytes.begin() + record + 8), "filedata");
  uint64_t length = 0;
  std::memcpy(&length, bytes.data() + record + 8, 8);
  uint32_t trailer = 0;
  // The chunk length counts the packed code and the 4 bytes after it, so the last word starts at
  // length - 4. It holds the XOR of the plain words and is not part of nBytes. The copy by memcpy
  // avoids reading a word from an unaligned address.
  std::memcpy(&trailer, bytes.data() + record + 16 + length - 4, 4);
  EXPECT_EQ(trailer, Xor32(data));
}

TEST(ArchiveFile, OneFlippedByteMakesOpenFileFail) {
  for (uint32_t code : {kCrypt, kPacked, kPackedCrypt}) {
    const Bytes data = media_test::MixedBytes(3000, 5);
    auto shared = WriteArchive({File(L"x", code, data)}, L"k");
    MGLArchiveFile archive;
    ASSERT_EQ(archive.Open(new MemoryFile(shared), true, SSystem::OpenRead, nullptr), 0);
    archive.SetKeyString(L"k");
    // The undamaged read comes first, so the failure below can only come from the flipped byte.
    EXPECT_EQ(OpenAndRead(archive, L"x"), data) << std::hex << code;
    const OLBIN::MGLArchiveEntry *entry = archive.FindDirectory(nullptr)->FindEntry(L"x");
    const uint64_t dataStart = archive.FindDirectory(nullptr)->basePosition + entry->record->offset + 16;
    // The archive reads through the same shared bytes, so the change is seen without opening the
    // archive again. Adding 16 in dataStart skips the chunk header: the damage hits the stored
    // data, not the length.
    shared->bytes[dataStart + 100] ^= 0x01;
    EXPECT_EQ(archive.OpenFile(L"x", SSystem::OpenRead), nullptr) << std::hex << code;
  }
}

TEST(ArchiveFile, RawEntriesAreWindowsOfTheirStatedSize) {
  RawEntry raw{"raw"};
  raw.data = media_test::FromText("0123456789AB");  // 12 bytes in the chunk
  raw.nBytes = 10;
  RawEntry liar{"liar"};
  liar.data = media_test::FromText("abc");
  liar.nBytes = 1000;  // more than its chunk holds
  MGLArchiveFile archive;
  ASSERT_EQ(archive.Open(new MemoryFile(archive_test::FlatArchive({raw, liar})), true, SSystem::OpenRead, nullptr),
            0);
  // A handle is as long as the smaller of nBytes and the chunk: 10 of 12 bytes for raw, 3 and not
  // 1000 for liar.
  EXPECT_EQ(OpenAndRead(archive, L"raw"), media_test::FromText("0123456789"));
  EXPECT_EQ(OpenAndRead(archive, L"liar"), media_test::FromText("abc"));
  // On an archive opened for reading, BeginWriteEntry starts reading the entry through the archive
  // itself, and EndWriteEntry ends it and reports the result. In this mode GetLength gives the
  // recorded 10 bytes, while reads run on through all 12 of the chunk.
  ASSERT_EQ(archive.BeginWriteEntry(L"raw", nullptr, false), 0);
  EXPECT_EQ(archive.GetLength(), 10u);
  EXPECT_EQ(ReadAll(&archive), media_test::FromText("0123456789AB"));  // the chunk's window
  EXPECT_EQ(archive.Seek(2, SSystem::SeekBegin), 2u);
  EXPECT_EQ(archive.EndWriteEntry(), 0);
}

// A raw entry whose recorded size and chunk both run far past the end of the archive is
// clamped at its open to the bytes the archive holds.
TEST(ArchiveFile, ARawEntryEndingPastTheArchiveIsClampedAtItsOpen) {
  RawEntry first{"first"};
  first.data = media_test::FromText("0123");
  RawEntry past{"past"};
  past.data = media_test::FromText("abc");
  past.nBytes = uint64_t{1} << 62;
  Bytes bytes = archive_test::FlatArchive({first, past});
  const Bytes name = media_test::FromText("filedata");
  // The entries are stored in the order given, so the last "filedata" is the chunk of "past",
  // whose length is then overwritten.
  const auto last = std::find_end(bytes.begin(), bytes.end(), name.begin(), name.end());
  ASSERT_NE(last, bytes.end());
  // The length is stored low byte first: 0x40 in byte 7 and zeros elsewhere is 0x40 << 56 = 2^62.
  for (int i = 0; i < 8; ++i) last[8 + i] = i == 7 ? 0x40 : 0;  // the chunk states 2^62 bytes too
  MGLArchiveFile archive;
  ASSERT_EQ(archive.Open(new MemoryFile(bytes), true, SSystem::OpenRead, nullptr), 0);
  std::unique_ptr<SSystem::SFileInterface> file(archive.OpenFile(L"past", SSystem::OpenRead));
  ASSERT_NE(file, nullptr);
  // Neither stated size can be used, as both are 2^62; the limit is the 3 bytes left before the
  // end of the archive.
  EXPECT_EQ(file->GetLength(), 3u);
  EXPECT_EQ(OpenAndRead(archive, L"past"), media_test::FromText("abc"));
  // The false length of the later entry does not disturb the one before it.
  EXPECT_EQ(OpenAndRead(archive, L"first"), media_test::FromText("0123"));
  ASSERT_EQ(archive.BeginWriteEntry(L"past", nullptr, false), 0);
  EXPECT_EQ(archive.GetLength(), 3u);
  EXPECT_EQ(archive.EndWriteEntry(), 0);
}

TEST(ArchiveFile, StreamedReadsStopAtTheEntryAndReportAnEarlyEnd) {
  const Bytes data = media_test::MixedBytes(20000, 6);
  auto shared = WriteArchive({File(L"p", kPacked, data), File(L"c", kCrypt, media_test::FromText("ten bytes!"))}, L"k");
  MGLArchiveFile archive;
  ASSERT_EQ(archive.Open(new MemoryFile(shared), true, SSystem::OpenRead, nullptr), 0);

  // The last argument asks for streaming: data is decoded as it is read and not held, so there is
  // no position to ask for or to set. UINT64_MAX is the failure result of Seek and GetPosition.
  ASSERT_EQ(archive.BeginWriteEntry(L"p", L"k", true), 0);
  EXPECT_FALSE(archive.IsOpen());
  EXPECT_EQ(archive.Seek(0, SSystem::SeekBegin), UINT64_MAX);  // a chain cannot seek
  EXPECT_EQ(archive.GetPosition(), UINT64_MAX);
  Bytes half(10000);
  ASSERT_EQ(archive.Read(half.data(), half.size()), half.size());
  // The sum can only be checked once all data has passed, so stopping at 10000 of 20000 bytes is
  // reported as a failure.
  EXPECT_EQ(archive.EndWriteEntry(), 1);  // the CRC-32 covers only half

  // An entry that ended badly can be begun again and starts from its first byte.
  ASSERT_EQ(archive.BeginWriteEntry(L"p", L"k", true), 0);
  EXPECT_EQ(ReadAll(&archive), data);
  EXPECT_EQ(archive.EndWriteEntry(), 0);

  // The cipher pads to whole words; a streamed reader still gets exactly the entry.
  ASSERT_EQ(archive.BeginWriteEntry(L"c", L"k", true), 0);
  EXPECT_EQ(ReadAll(&archive), media_test::FromText("ten bytes!"));
  EXPECT_EQ(archive.EndWriteEntry(), 0);

  // The same through a streaming handle: no seeking, and releasing it ends the entry.
  std::unique_ptr<SSystem::SFileInterface> handle(archive.OpenFile(L"p", MGLArchiveFile::kOpenStream));
  ASSERT_NE(handle, nullptr);
  // DynamicCast finds the class by its class record; the static cast only gives the returned
  // pointer its type.
  auto *ref = static_cast<OLBIN::MGLArchiveRefFile *>(handle->DynamicCast(&OLBIN::MGLArchiveRefFile::kClassRecord));
  ASSERT_NE(ref, nullptr);
  EXPECT_STREQ(handle->GetClassName(), "OLBIN::MGLArchiveFile::RefFile");
  // The status is 5 as long as the entry has not ended; afterwards it is the result of the end.
  EXPECT_EQ(ref->GetEndStatus(), 5u);
  EXPECT_EQ(handle->Seek(10, SSystem::SeekBegin), UINT64_MAX);
  EXPECT_EQ(handle->GetPosition(), UINT64_MAX);
  EXPECT_FALSE(handle->IsOpen());
  ASSERT_EQ(handle->Read(half.data(), 100), 100u);
  // Detaching ends the entry in the archive. Only 100 of 20000 bytes were read, so the status
  // becomes 1, and the archive has no current entry any more.
  ref->DetachFile();
  EXPECT_EQ(ref->GetEndStatus(), 1u);
  EXPECT_EQ(archive.GetCurrentEntry(), nullptr);
}

TEST(ArchiveFile, BeginWriteEntryHoldsCodedEntriesInMemory) {
  const Bytes data = media_test::MixedBytes(5000, 7);
  auto shared = WriteArchive({File(L"p", kPackedCrypt, data)}, L"k");
  MGLArchiveFile archive;
  ASSERT_EQ(archive.Open(new MemoryFile(shared), true, SSystem::OpenRead, nullptr), 0);
  // With false as the last argument the entry is deciphered and unpacked as a whole at once, so
  // seeking works, in contrast to a streamed entry.
  ASSERT_EQ(archive.BeginWriteEntry(L"p", L"k", false), 0);
  EXPECT_TRUE(archive.IsOpen());
  EXPECT_EQ(archive.Seek(100, SSystem::SeekBegin), 100u);
  std::unique_ptr<SSystem::SFileInterface> copy(archive.Duplicate());
  ASSERT_NE(copy, nullptr);
  // The copy starts at the position its source had, here 100, and not at the beginning.
  EXPECT_EQ(ReadAll(copy.get()), Bytes(data.begin() + 100, data.end()));
  EXPECT_EQ(archive.EndWriteEntry(), 0);
  // As the entry is decoded and checked at the start, a wrong key is reported here already and not
  // by EndWriteEntry.
  EXPECT_EQ(archive.BeginWriteEntry(L"p", L"wrong", false), 1);
}

TEST(ArchiveFile, DirectoryPathsAreCachedAndListedInNameOrder) {
  auto shared = WriteArchive({Folder(L"Scene", {Folder(L"BG", {File(L"b", kRaw, {1}), File(L"A", kRaw, {2}),
                                                                 File(L"c", kRaw, {3}), Folder(L"sub", {})})})},
                             nullptr);
  MGLArchiveFile archive;
  ASSERT_EQ(archive.Open(new MemoryFile(shared), true, SSystem::OpenRead, nullptr), 0);
  // The first lookup descends folder by folder and leaves the archive in the folder found, which
  // is why two ascents are needed to get back to the root. The slash at the end is accepted.
  MGLArchiveFile::Directory *first = archive.FindDirectory(L"Scene/BG/");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(archive.GetCurrentDirectory(), first);
  ASSERT_EQ(archive.AscendDirectory(), 0);
  ASSERT_EQ(archive.AscendDirectory(), 0);
  EXPECT_EQ(archive.AscendDirectory(), 1);  // at the root
  MGLArchiveFile::Directory *root = archive.GetCurrentDirectory();
  // Another case and another slash must lead to the same cached object, so the pointers are equal.
  // Unlike the first lookup, this one does not move the current directory.
  EXPECT_EQ(archive.FindDirectory(L"scene\\bg"), first);
  EXPECT_EQ(archive.GetCurrentDirectory(), root);  // answered from the cache

  SSystem::SStringArray files;
  // The files were written as b, A, c and are listed as A, b, c; the folder "sub" is left out here
  // and appears only in the list of directories.
  archive.EnumerateFiles(files, L"scene/bg");
  ASSERT_EQ(files.GetLength(), 3u);
  EXPECT_EQ(files[0]->Compare(L"A"), 0);
  EXPECT_EQ(files[1]->Compare(L"b"), 0);
  EXPECT_EQ(files[2]->Compare(L"c"), 0);
  SSystem::SStringArray folders;
  archive.EnumerateDirectories(folders, L"scene/bg");
  ASSERT_EQ(folders.GetLength(), 1u);
  EXPECT_EQ(folders[0]->Compare(L"sub"), 0);
  EXPECT_TRUE(archive.IsExisting(L"scene/bg/sub"));
  EXPECT_TRUE(archive.IsExisting(L"SCENE/BG/a"));
  EXPECT_FALSE(archive.IsExisting(L"scene/bg/d"));

  SSystem::FileStatus status{};
  // Folders have a status too; its time is the one that Layout put into each record.
  ASSERT_EQ(archive.GetFileStatus(L"scene/bg", status), 0);
  EXPECT_EQ(status.flags, 0x22u);
  EXPECT_EQ(status.attributes, 0u);
  EXPECT_EQ(status.lastWriteTime.year, 2024);
  EXPECT_EQ(status.lastWriteTime.month, 12);
  EXPECT_EQ(status.lastWriteTime.day, 24);
  EXPECT_EQ(status.lastWriteTime.hour, 10);
  EXPECT_EQ(status.lastWriteTime.second, 30);
  ASSERT_EQ(archive.GetFileStatus(L"scene/bg/c", status), 0);
  EXPECT_EQ(status.size, 1u);
  EXPECT_EQ(archive.GetFileStatus(L"scene/bg/x", status), 1);
}

TEST(ArchiveFile, CipherEntriesGetTheirWordEvenFromAnEmptyExtraBlock) {
  auto shared = WriteArchive({File(L"c", kCrypt, media_test::RandomBytes(64, 8))}, L"k");
  MGLArchiveFile archive;
  ASSERT_EQ(archive.Open(new MemoryFile(shared), true, SSystem::OpenRead, nullptr), 0);
  const OLBIN::MGLArchiveEntry *entry = archive.FindDirectory(nullptr)->FindEntry(L"c");
  EXPECT_EQ(static_cast<uint64_t>(entry->record->extraSize), 8u);
  // The layout gave no extra bytes, so the block started as 8 zero bytes. The writer puts a
  // non-zero word into its second half; an entry without that block cannot be deciphered.
  EXPECT_NE(entry->GetExtraWord(1), 0u);
}

TEST(ArchiveFile, WritingRefusedBytesIsReported) {
  const Bytes data = media_test::RandomBytes(50000, 9);
  {
    auto shared = std::make_shared<MemoryFile::Shared>();
    MGLArchiveFile archive;
    const auto layout = Layout({File(L"a", kPacked, {})});
    ASSERT_EQ(archive.Open(new MemoryFile(shared), true, 0x85, layout.get()), 0);
    ASSERT_EQ(archive.BeginWriteEntry(L"a", nullptr, true), 0);
    // The budget is set only after the entry has begun, so the opening writes go through and the
    // failure falls into the data.
    shared->writeBudget = 2000;
    archive.Write(data.data(), data.size());  // the coder reports at the end
    EXPECT_EQ(archive.EndWriteEntry(), 1);
    // The budget is still used up, so closing fails as well.
    EXPECT_EQ(archive.Close(), 1);
  }
  {
    auto shared = std::make_shared<MemoryFile::Shared>();
    MGLArchiveFile archive;
    const auto layout = Layout({File(L"b", kRaw, {})});
    ASSERT_EQ(archive.Open(new MemoryFile(shared), true, 0x85, layout.get()), 0);
    ASSERT_EQ(archive.BeginWriteEntry(L"b", nullptr, true), 0);
    shared->writeBudget = 100;
    // A raw entry passes its bytes straight on, so Write itself shows the short count, where the
    // packed entry above reports only at its end.
    EXPECT_EQ(archive.Write(data.data(), data.size()), 100u);
    shared->writeBudget = UINT64_MAX;  // even when the rest goes well, the entry is damaged
    // The entry keeps the failure: a later success must not hide the bytes that were lost. Close
    // succeeds all the same, because the file accepts bytes again by then.
    EXPECT_EQ(archive.EndWriteEntry(), 1);
    EXPECT_EQ(archive.Close(), 0);
  }
  // Codes the writer cannot produce are refused.
  auto other = std::make_shared<MemoryFile::Shared>();
  MGLArchiveFile writer;
  const auto shuffled = Layout({File(L"s", kShuffle, {}), File(L"t", kPackedShuffle, {})});
  ASSERT_EQ(writer.Open(new MemoryFile(other), true, 0x85, shuffled.get()), 0);
  EXPECT_EQ(writer.BeginWriteEntry(L"s", nullptr, true), 1);
  EXPECT_EQ(writer.BeginWriteEntry(L"t", nullptr, true), 1);
  // Only names present in the layout given to Open can be written.
  EXPECT_EQ(writer.BeginWriteEntry(L"missing", nullptr, true), 1);
}

TEST(ArchiveFile, HostileSizesAreRefusedWithoutAllocating) {
  RawEntry huge{"huge"};
  huge.code = kPacked;
  // 2^62 bytes is far above the 1 GiB limit for entries held in memory, so the size alone rules
  // this one out.
  huge.nBytes = uint64_t{1} << 62;
  huge.data = Bytes(8, 0);
  huge.extra = Bytes(8, 0);
  RawEntry big{"big"};
  big.code = kPacked;
  // Half of the 1 GiB limit, so the size alone does not refuse it.
  big.nBytes = uint64_t{1} << 29;  // 512 MiB stated, a few bytes of code present
  big.data = media_test::RandomBytes(64, 10);
  big.extra = Bytes(8, 0);
  RawEntry shuffle{"shuffle"};
  shuffle.code = kShuffle;
  // One byte below 1 GiB, against 40 bytes that are really there.
  shuffle.nBytes = 0x3FFFFFFF;
  shuffle.data = Bytes(40, 0);
  RawEntry crypt{"crypt"};
  crypt.code = kCrypt;  // no extra block: cannot be deciphered
  crypt.nBytes = 4;
  crypt.data = Bytes(4, 0);
  RawEntry odd{"odd"};
  // This code is none of the forms listed at the top.
  odd.code = 0x12345678;
  odd.data = Bytes(4, 0);
  MGLArchiveFile archive;
  ASSERT_EQ(archive.Open(new MemoryFile(archive_test::FlatArchive({huge, big, shuffle, crypt, odd})), true,
                         SSystem::OpenRead, nullptr),
            0);
  for (const wchar_t *name : {L"huge", L"big", L"shuffle", L"crypt", L"odd"}) {
    EXPECT_EQ(archive.OpenFile(name, SSystem::OpenRead), nullptr) << name;
  }
  // Over 1 GiB an entry is streamed, never held; it ends short of its size and says so.
  ASSERT_EQ(archive.BeginWriteEntry(L"huge", nullptr, false), 0);
  EXPECT_FALSE(archive.IsOpen());
  // The 8 bytes of code may still decode to some output, so the test sets only a loose upper limit
  // and not an exact count.
  EXPECT_LT(ReadAll(&archive).size(), 100000u);
  EXPECT_EQ(archive.EndWriteEntry(), 1);
}

// The bit shuffle as the key walk defines it, run forwards: stored bit t is plain bit M(t).
Bytes Scramble(const Bytes &plain, const wchar_t *key) {
  const std::vector<uint8_t> keyBytes = OLBIN::BitShuffleKeyBytes(key);
  Bytes padded = plain;
  // The shuffle works on blocks of 32 bytes = 256 bits, so the data is filled up with zeros: 1000
  // bytes become 1024.
  padded.resize((plain.size() + 31) / 32 * 32, 0);
  Bytes stored(padded.size(), 0);
  for (size_t block = 0; block * 32 < padded.size(); ++block) {
    uint8_t taken[32] = {};
    // Each block starts one key byte further on than the block before, so neighbouring blocks
    // start their walks from different key bytes.
    size_t k = block % keyBytes.size();
    unsigned m = 0;
    for (int t = 0; t < 256; ++t) {
      // The key byte moves m on from the last bit taken, modulo 256. If that bit is taken, full
      // bytes are skipped first, then single bits. From the last bit of a byte the step is 9: from
      // 7 to 16, which jumps over byte 1. The search still ends, since it started in a byte with a
      // free bit and steps of two bytes around 32 lead back to it. A step of 1 there would give
      // another permutation.
      m = (m + keyBytes[k]) & 0xFF;
      k = (k + 1) % keyBytes.size();
      while (taken[m / 8] == 0xFF) m = (m + 8) & 0xFF;
      while (taken[m / 8] & (0x80 >> (m % 8))) m = (m % 8 != 7) ? m + 1 : (m + 9) & 0xFF;
      // Marking the bit makes each of the 256 steps take a new position, so no plain bit is lost
      // or stored twice. Bit 0 is the highest bit of a byte.
      taken[m / 8] |= static_cast<uint8_t>(0x80 >> (m % 8));
      if (padded[block * 32 + m / 8] & (0x80 >> (m % 8))) stored[block * 32 + t / 8] |= static_cast<uint8_t>(0x80 >> (t % 8));
    }
  }
  return stored;
}

TEST(ArchiveFile, BitShuffleKeyBytesAndWalkMatchTheGoldenVectors) {
  const std::vector<uint8_t> empty = OLBIN::BitShuffleKeyBytes(L"");
  const uint8_t expectedEmpty[32] = {0xa7, 0x3c, 0xe3, 0x1f, 0xc6, 0x02, 0xa9, 0xe5, 0x8c, 0xc8, 0x6f,
                                     0xab, 0x52, 0x8e, 0x35, 0x71, 0x18, 0x54, 0xfb, 0x37, 0xde, 0x1a,
                                     0xc1, 0xfd, 0xa4, 0xe0, 0x87, 0xc3, 0x6a, 0xa6, 0x4d, 0x89};
  EXPECT_EQ(empty, std::vector<uint8_t>(expectedEmpty, expectedEmpty + 32));
  // A null key counts as an empty one.
  EXPECT_EQ(OLBIN::BitShuffleKeyBytes(nullptr), empty);
  // A key of 31 bytes still gets the filler; one of 32 bytes or more is used whole.
  const std::vector<uint8_t> short31 = OLBIN::BitShuffleKeyBytes(std::wstring(31, L'k').c_str());
  ASSERT_EQ(short31.size(), 32u);
  EXPECT_EQ(short31[30], 'k');
  EXPECT_EQ(short31[31], OLBIN::CipherConstants::kShuffleFillerByte);
  EXPECT_EQ(OLBIN::BitShuffleKeyBytes(std::wstring(32, L'k').c_str()), std::vector<uint8_t>(32, 'k'));
  EXPECT_EQ(OLBIN::BitShuffleKeyBytes(std::wstring(33, L'k').c_str()), std::vector<uint8_t>(33, 'k'));
  uint8_t positions[256];
  OLBIN::BitShufflePermutation(OLBIN::BitShuffleKeyBytes(L"key"), 0, positions);
  // The start can be followed by hand: 'k' is 107, adding 'e' (101) gives 208, and adding 'y'
  // (121) gives 329, which is 73 modulo 256.
  const uint8_t block0[16] = {107, 208, 73, 133, 44, 56, 189, 126, 170, 59, 69, 139, 60, 82, 225, 172};
  EXPECT_TRUE(std::equal(block0, block0 + 16, positions));
  OLBIN::BitShufflePermutation(OLBIN::BitShuffleKeyBytes(L"key"), 1, positions);
  // Block 1 starts at the second key byte: 'e' gives 101, then 'y' gives 222.
  const uint8_t block1[16] = {101, 222, 26, 193, 205, 82, 19, 63, 208, 218, 32, 209, 231, 118, 65, 119};
  EXPECT_TRUE(std::equal(block1, block1 + 16, positions));
}

TEST(ArchiveFile, BitShuffledEntriesReadUnderTheKeyOrARegisteredAlternative) {
  const Bytes plain = media_test::MixedBytes(1000, 11);
  RawEntry shuffled{"shuffled"};
  shuffled.code = kShuffle;
  shuffled.nBytes = plain.size();
  // The data is shuffled first and the XOR word of the plain data follows outside the blocks: 1024
  // + 4 bytes are stored for 1000 bytes of content.
  shuffled.data = Scramble(plain, L"older key");
  archive_test::Put32(shuffled.data, Xor32(plain));
  shuffled.extra.clear();
  archive_test::Put32(shuffled.extra, ZlibCrc(plain));
  archive_test::Put32(shuffled.extra, 0);

  // OLBINN code of the data, shuffled under the archive's own key, then an unused word.
  media_test::CollectingStream code;
  OLBIN::MGLEncodeBitStream bits(16384);
  bits.AttachOutputStream(&code);
  OLBIN::MGLOLBINNEncodeContext encoder(&bits);
  encoder.PrepareToEncode(1);
  encoder.Write(plain.data(), plain.size());
  // Without the flush the last bits would stay in the encoder and the code would be cut short.
  encoder.Flush();
  RawEntry packed{"packed"};
  packed.code = kPackedShuffle;
  packed.nBytes = plain.size();
  // Here the shuffle is applied to the packed code, so a reader has to undo it before unpacking.
  // nBytes and the CRC-32 still describe the plain data.
  packed.data = Scramble(code.bytes, L"game");
  archive_test::Put32(packed.data, 0xFFFFFFFF);
  archive_test::Put32(packed.extra, ZlibCrc(plain));
  archive_test::Put32(packed.extra, 0);

  const Bytes file = archive_test::FlatArchive({shuffled, packed});
  MGLArchiveFile archive;
  ASSERT_EQ(archive.Open(new MemoryFile(file), true, SSystem::OpenRead, nullptr), 0);
  archive.SetKeyString(L"game");
  // This check must come before the registration below, which holds for the whole process and not
  // just for this archive.
  EXPECT_EQ(archive.OpenFile(L"shuffled", SSystem::OpenRead), nullptr);  // no candidate fits
  EXPECT_EQ(OpenAndRead(archive, L"packed"), plain);
  MGLArchiveFile::AddAlternativeKey(L"GAME", L"older key");  // keys match without case
  // The archive is not opened again and gets no new key, so the alternatives are looked up when an
  // entry is opened.
  EXPECT_EQ(OpenAndRead(archive, L"shuffled"), plain);
}

TEST(ArchiveFile, AlternativeKeysAreUniqueAndCappedAt64) {
  // The list is shared by the whole process and other tests may have added to it, so the counts
  // are taken relative to this one.
  const uint32_t before = OLBIN::GetAlternativeKeyCount();
  OLBIN::AddAlternativeKey(L"k", L"a");
  OLBIN::AddAlternativeKey(L"k", L"a");
  EXPECT_EQ(OLBIN::GetAlternativeKeyCount(), before + 1);
  OLBIN::AddAlternativeKey(L"k", L"A");  // case counts when registering
  // A pair without a main key is ignored; only the "A" before it raises the count.
  OLBIN::AddAlternativeKey(nullptr, L"x");
  EXPECT_EQ(OLBIN::GetAlternativeKeyCount(), before + 2);
  for (int i = 0; i < 70; ++i) OLBIN::AddAlternativeKey(L"K", std::to_wstring(i).c_str());
  EXPECT_EQ(OLBIN::GetAlternativeKeyCount(), 64u);
  // After "a" and "A", the keys "0" to "69" are added, 72 in all. The last 64 remain, from "6" to
  // "69", and the key itself goes in front, which makes 65. "K" and "k" count as the same key
  // here.
  const std::vector<std::wstring> candidates = OLBIN::CollectKeyCandidates(L"k");
  ASSERT_EQ(candidates.size(), 65u);
  EXPECT_EQ(candidates[0], L"k");
  EXPECT_EQ(candidates[1], L"6");  // the oldest were dropped first
  EXPECT_EQ(candidates[64], L"69");
}

TEST(ArchiveFile, ServicesOpenEncipheredArchivesForTheFileLayer) {
  // The services have to be installed before they are fetched, as the functions are taken from the
  // returned structure.
  OLBIN::InstallArchiveServices();
  const SSystem::ArchiveServices services = SSystem::GetArchiveServices();
  ASSERT_NE(services.openArchive, nullptr);
  ASSERT_NE(services.openDecrypt32, nullptr);
  const Bytes data = media_test::MixedBytes(3000, 12);
  // Two layers with separate keys: "entry key" enciphers the entry inside the archive, "file key"
  // the archive file around it.
  auto plainArchive = WriteArchive({Folder(L"dir", {File(L"f.txt", kPackedCrypt, data)})}, L"entry key");
  // Encipher the whole archive through the services, as the environment stores such files.
  ASSERT_NE(services.openEncrypt32Writer, nullptr);
  auto enciphered = std::make_shared<MemoryFile::Shared>();
  {
    std::unique_ptr<SSystem::SFileInterface> writer(
        services.openEncrypt32Writer(new MemoryFile(enciphered), L"file key"));
    ASSERT_NE(writer, nullptr);
    ASSERT_EQ(writer->Write(plainArchive->bytes.data(), plainArchive->bytes.size()), plainArchive->bytes.size());
  }  // deleting the writer finishes the file
  SSystem::SFileInterface *view = services.openDecrypt32(new MemoryFile(enciphered), L"file key");
  ASSERT_NE(view, nullptr);
  // The archive is read through the deciphering view, so both layers are undone on the way, and
  // nothing is deciphered into a file in between.
  std::unique_ptr<SSystem::SFileOpener> opener(services.openArchive(view, L"entry key"));
  ASSERT_NE(opener, nullptr);
  std::unique_ptr<SSystem::SFileInterface> file(opener->OpenFile(L"DIR/F.TXT", SSystem::OpenRead));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadAll(file.get()), data);
  // Bytes that form no archive give a null opener, and the 10 bytes below give no view.
  EXPECT_EQ(services.openArchive(new MemoryFile(Bytes(100, 0)), nullptr), nullptr);
  EXPECT_EQ(services.openDecrypt32(new MemoryFile(Bytes(10, 0)), nullptr), nullptr);
  // A destination that refuses the header gives no writer (and is not leaked).
  auto full = std::make_shared<MemoryFile::Shared>();
  full->writeBudget = 10;
  EXPECT_EQ(services.openEncrypt32Writer(new MemoryFile(full), L"file key"), nullptr);
}

TEST(ArchiveFile, ServicesDecodeOlbnaFragments) {
  OLBIN::InstallArchiveServices();
  const SSystem::ArchiveServices services = SSystem::GetArchiveServices();
  ASSERT_NE(services.openOlbnaDecoder, nullptr);
  const Bytes data = media_test::MixedBytes(100000, 14);
  media_test::CollectingStream code;
  OLBIN::MGLEncodeBitStream bits(0x10000);
  bits.AttachOutputStream(&code);
  OLBIN::MGLHuffmanEncodeContext encoder(&bits);
  // The trees must be prepared before the first Write, and Flush must follow the last one, or the
  // end of the code would be missing.
  ASSERT_EQ(encoder.PrepareHuffmanTrees(1), 0);
  ASSERT_EQ(encoder.Write(data.data(), data.size()), data.size());
  ASSERT_EQ(encoder.Flush(), 0);
  media_test::PieceStream source(code.bytes);
  // The decoder reads from source as it goes, so source is declared first and is destroyed after
  // it.
  std::unique_ptr<SSystem::SInputStream> decoder(services.openOlbnaDecoder(&source));
  ASSERT_NE(decoder, nullptr);
  Bytes back(data.size());
  size_t done = 0;
  while (done < back.size()) {
    const uint64_t got = decoder->Read(back.data() + done, std::min<size_t>(16384, back.size() - done));
    // A read may return less than asked, so the loop goes on until the buffer is full. Leaving at
    // 0 keeps a decoder that ends early from looping for ever; the check of done then reports it.
    if (got == 0) break;
    done += got;
  }
  EXPECT_EQ(done, data.size());
  EXPECT_EQ(back, data);
}

TEST(ArchiveFile, HandlesOutliveNothingTheyDoNotOwn) {
  auto shared = WriteArchive({File(L"p", kPacked, media_test::MixedBytes(5000, 13)), File(L"r", kRaw, {1, 2, 3})},
                             nullptr);
  // The three handles are declared outside the block below, so that they are still alive when the
  // archive is destroyed.
  std::unique_ptr<SSystem::SFileInterface> opened;
  std::unique_ptr<SSystem::SFileInterface> raw;
  std::unique_ptr<SSystem::SFileInterface> streamed;
  {
    MGLArchiveFile archive;
    ASSERT_EQ(archive.Open(new MemoryFile(shared), true, SSystem::OpenRead, nullptr), 0);
    opened.reset(archive.OpenFile(L"p", SSystem::OpenRead));
    raw.reset(archive.OpenFile(L"r", SSystem::OpenRead));
    streamed.reset(archive.OpenFile(L"p", MGLArchiveFile::kOpenStream));
    ASSERT_NE(streamed, nullptr);
  }
  EXPECT_EQ(ReadAll(opened.get()).size(), 5000u);  // entries opened for reading stand alone
  // The parentheses are needed because the commas inside the braces would otherwise split the
  // macro's arguments.
  EXPECT_EQ(ReadAll(raw.get()), (Bytes{1, 2, 3}));
  uint8_t b[8];
  // A streamed handle reads through the archive, so it has to learn that the archive was destroyed
  // and then return 0 bytes.
  EXPECT_EQ(streamed->Read(b, 8), 0u);  // the archive is gone: nothing, and no crash
}

}  // namespace
