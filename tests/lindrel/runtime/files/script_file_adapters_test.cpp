// The adapters between script files and the media library: archives stacked on a File's
// stream (an archive inside an archive's entry included), the checked save memory, and the
// OLBINN record coders over a record file.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "media/mgl_archive_directory.h"
#include "media/mgl_archive_file.h"
#include "lindrel/runtime/files/bmc_file.h"
#include "lindrel/runtime/files/checked_save_memory.h"
#include "lindrel/runtime/files/legacy_script_archive.h"
#include "lindrel/runtime/files/save_record_coders.h"
#include "system/file/s_bsl_file_interface.h"
#include "system/file/s_file_opener.h"
#include "tests/lindrel/runtime/support/archive_writer.h"
#include "tests/lindrel/runtime/support/memory_files.h"

namespace {

using runtime_test::Bytes;

using runtime_test::WriteArchive;

// Appends by the count Read returns, so zero bytes survive, and leaves the file at its end. A
// second call returns an empty string unless the caller seeks back.
std::string ReadRest(BSLFileObject &file) {
  std::string out;
  char buffer[256];
  while (std::uint64_t got = file.Read(buffer, sizeof buffer)) out.append(buffer, got);
  return out;
}

TEST(ScriptArchive, EntriesReadThroughStackedArchives) {
  const std::string inner = WriteArchive({{L"note.txt", "stacked"}});
  const std::string outer = WriteArchive({{L"a.txt", "alpha"}, {L"inner.kva", inner}});
  EMemoryFile file;
  runtime_test::Fill(file, Bytes(outer.begin(), outer.end()));

  LegacyScriptArchive archive(&file);
  EXPECT_EQ(archive.GetOpenFlags(), file.GetOpenFlags());
  ASSERT_EQ(archive.Open(), 0);
  // A nonzero result means the entry was not found. The failed lookup must leave the archive ready
  // to select another entry, which the next call relies on.
  EXPECT_NE(archive.GetArchive().BeginWriteEntry(L"missing.txt", nullptr, false), 0);
  // From here until EndWriteEntry, length, position and reads of the archive are those of the
  // selected entry, not of the whole file.
  ASSERT_EQ(archive.GetArchive().BeginWriteEntry(L"a.txt", nullptr, false), 0);
  EXPECT_EQ(archive.GetLength(), 5u);
  EXPECT_EQ(ReadRest(archive), "alpha");
  EXPECT_EQ(archive.SetEndOfFile(), 0);
  EXPECT_EQ(archive.Seek(1, BSLFileObject::kSeekBegin), 1u);
  // The copy keeps its own position: it is moved to 0 and read to its end while the original stays
  // at 1, which is why the original then yields "lpha".
  std::unique_ptr<BSLFileObject> copy(archive.Duplicate());
  ASSERT_NE(copy, nullptr);
  copy->Seek(0, BSLFileObject::kSeekBegin);
  EXPECT_EQ(ReadRest(*copy), "alpha");
  EXPECT_EQ(ReadRest(archive), "lpha");
  EXPECT_EQ(archive.GetArchive().EndWriteEntry(), 0);

  ASSERT_EQ(archive.GetArchive().BeginWriteEntry(L"inner.kva", nullptr, false), 0);
  // The nested archive reads its bytes through the entry selected in the outer one, so inner.kva
  // has to stay selected as long as nested is in use.
  LegacyScriptArchive nested(&archive);
  ASSERT_EQ(nested.Open(), 0);
  ASSERT_EQ(nested.GetArchive().BeginWriteEntry(L"note.txt", nullptr, false), 0);
  EXPECT_EQ(ReadRest(nested), "stacked");
}

TEST(ScriptArchive, AFileThatIsNoArchiveDoesNotOpen) {
  EMemoryFile file;
  runtime_test::Fill(file, Bytes(200, 'x'));
  LegacyScriptArchive archive(&file);
  EXPECT_NE(archive.Open(), 0);
  EXPECT_EQ(file.GetLength(), 200u);  // the parent is untouched and still usable
}

TEST(CheckedSaveMemory, AShortWriteIsRememberedForGood) {
  CheckedSaveMemory memory;
  memory.SetBufferLength(16);
  EXPECT_EQ(memory.Write("abc", 3), 3u);
  EXPECT_FALSE(memory.HasFailed());
  // At kMaxSize there is no room for even one more byte, so the 7-byte write must come back short.
  memory.Seek(static_cast<std::int64_t>(EMemoryFile::kMaxSize), BSLFileObject::kSeekBegin);
  EXPECT_LT(memory.Write("toolong", 7), 7u);  // past the largest size a memory file has
  EXPECT_TRUE(memory.HasFailed());
  memory.Seek(0, BSLFileObject::kSeekBegin);
  // This write fits and succeeds, yet the mark stays, so a caller can make many writes and ask
  // HasFailed once at the end.
  EXPECT_EQ(memory.Write("x", 1), 1u);
  EXPECT_TRUE(memory.HasFailed());

  CheckedSaveMemory cut;  // a length the memory file cannot take marks it as well
  cut.SetBufferLength(16);
  EXPECT_EQ(cut.SetEndOfFile(), 0);
  EXPECT_FALSE(cut.HasFailed());
  cut.Seek(static_cast<std::int64_t>(EMemoryFile::kMaxSize) + 1, BSLFileObject::kSeekBegin);
  EXPECT_NE(cut.SetEndOfFile(), 0);
  EXPECT_TRUE(cut.HasFailed());
}

TEST(SaveRecordCoders, APayloadCodedIntoARecordDecodesBack) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> payload(200000);
  for (std::size_t i = 0; i < payload.size(); ++i) {
    // Every third byte is random and the rest hold i / 100 cut to 8 bits, which changes every 100
    // bytes and wraps to 0 at i = 25600. The payload can thus shrink without being trivial.
    payload[i] = i % 3 == 0 ? static_cast<std::uint8_t>(random()) : static_cast<std::uint8_t>(i / 100);
  }
  EMemoryFile memory;
  memory.SetBufferLength(1024);
  BMC_FILE_HEADER header;
  BMCFile::MakeFileHeader(header, BMCFile::kScriptFileID, "perian context file");
  {
    BMCFile writer;
    ASSERT_EQ(writer.Open(&memory, &header), 0);
    ASSERT_EQ(writer.DescendRecord("object  "), 0);
    // The encoder writes into the record that is open at the time, so EncodeAll has to run between
    // DescendRecord and AscendRecord.
    SaveRecordEncoder encoder(&writer);
    EXPECT_TRUE(encoder.EncodeAll(payload.data(), payload.size()));
    EXPECT_EQ(writer.AscendRecord(), 0);
    EXPECT_EQ(writer.Close(), 0);
  }
  EXPECT_LT(memory.GetLength(), payload.size());

  memory.Seek(0, BSLFileObject::kSeekBegin);
  BMCFile reader;
  ASSERT_EQ(reader.Open(&memory, nullptr), 0);
  ASSERT_EQ(reader.DescendRecord("object  "), 0);
  SaveRecordDecoder decoder(&reader);
  ASSERT_EQ(decoder.Prepare(), 0);
  std::vector<std::uint8_t> decoded(payload.size());
  std::size_t done = 0;
  while (done < decoded.size()) {
    // Decode may return less than was asked for. With at most 65536 bytes a call, 200000 bytes
    // take at least four calls, the fourth for 3392 bytes if the others are full.
    const std::uint64_t got = decoder.Decode(decoded.data() + done, std::min<std::size_t>(65536, decoded.size() - done));
    // Without this exit a decoder that stops early would loop forever; the check of done below
    // reports the shortfall.
    if (got == 0) break;
    done += got;
  }
  EXPECT_EQ(done, payload.size());
  EXPECT_EQ(decoded, payload);
}

}  // namespace
