// Save files of the File: the container's records, loading back what was saved (behind a
// thumbnail too), raw and compressed contexts, failures that leave the destination untouched,
// and the older object records.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/files/bmc_file.h"
#include "lindrel/runtime/files/bvs_file.h"
#include "lindrel/runtime/globals/bvs_global.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/files/save_files.h"
#include "lindrel/runtime/files/save_record_coders.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "tests/lindrel/runtime/support/archive_writer.h"
#include "tests/lindrel/runtime/support/file_test_context.h"
#include "tests/lindrel/runtime/support/log_capture.h"
#include "tests/lindrel/runtime/support/save_folder.h"

namespace {

using runtime_test::ReadWholeFile;
using runtime_test::SaveFolder;
using runtime_test::WriteWholeFile;

// Copies the whole memory file whatever the stream position, zero bytes included. It gives an
// empty string when the current stream is missing or is no memory file, as with an archive stacked
// on top.
std::string Contents(BVSFile &file) {
  auto *memory = dynamic_cast<EMemoryFile *>(file.GetCurrentStream());
  if (memory == nullptr || memory->GetData() == nullptr) return {};
  return std::string(reinterpret_cast<const char *>(memory->GetData()), memory->GetLength());
}

// The top-level record tags of a container held in a string.
std::vector<std::string> Tags(const std::string &bytes, size_t skip = 0) {
  // The bytes after `skip` are copied to the start of a fresh memory file, so the container begins
  // at position 0. `skip` must not exceed the size of `bytes`, or the unsigned subtraction wraps.
  EMemoryFile memory;
  memory.SetBufferLength(bytes.size());
  memory.Write(bytes.data() + skip, bytes.size() - skip);
  // Writing left the position at the end, and `Open` reads the header from the current position.
  memory.Seek(0, BSLFileObject::kSeekBegin);
  BMCFile record;
  std::vector<std::string> tags;
  if (record.Open(&memory, nullptr) != 0) return tags;
  // A null tag enters the next record whatever it is called; ascending leaves it without reading
  // its body. The loop ends when no record is left.
  while (record.DescendRecord(nullptr) == 0) {
    // Tags are eight characters padded with spaces, so the length is given instead of relying on a
    // terminator.
    tags.emplace_back(record.GetCurrentRecord()->tag, 8);
    record.AscendRecord();
  }
  return tags;
}

// A minimal BMP file of `size` bytes as its header states it.
std::string Bitmap(uint32_t statedSize, uint32_t realSize) {
  // The stated size can differ from the real one, which is how broken headers are made. `realSize`
  // must be at least 6 to hold the two letters and the size field behind them.
  std::string bmp(realSize, '\0');
  bmp[0] = 'B';
  bmp[1] = 'M';
  std::memcpy(&bmp[2], &statedSize, 4);
  return bmp;
}

std::wstring Text(BVSObject *object) {
  auto *s = dynamic_cast<BVSString *>(object);
  return s != nullptr && s->GetText() != nullptr ? s->GetText() : L"<none>";
}

TEST(SaveFile, AnObjectSavedIntoMemoryLoadsBackEqual) {
  ContextDouble context;
  BVSFile file;
  ASSERT_EQ(file.CreateMemoryFile(16), 0);
  // The object's text takes at least two bytes a character in any Unicode encoding, so uncoded it
  // would need 10000 bytes or more.
  BVSString title(L"第三章 夜明け"), object(std::wstring(5000, L'あ').c_str());
  // The two flags choose a context save and raw storage; both false means the object is saved,
  // compressed. Null is success, and any other result is a failure code or message.
  ASSERT_EQ(SaveFiles::WriteSave(&file, &object, &title, false, false, &context), nullptr);
  EXPECT_EQ(Tags(Contents(file)), (std::vector<std::string>{"title   ", "object  "}));
  EXPECT_LT(Contents(file).size(), 5000u);  // the object record is compressed

  // Loads start at the current position, which the save left behind the container.
  file.SeekStream(0, BSLFileObject::kSeekBegin);
  BVSObject *loaded = nullptr;
  ASSERT_EQ(SaveFiles::ReadSavedTitle(&file, &loaded, &context), nullptr);
  // The caller owns what a load returns. Ownership is taken here before `loaded` is reused for the
  // object.
  std::unique_ptr<BVSObject> loadedTitle(loaded);
  EXPECT_EQ(Text(loaded), Text(&title));
  ASSERT_EQ(SaveFiles::ReadSavedObject(&file, &loaded, &context), nullptr);
  std::unique_ptr<BVSObject> loadedObject(loaded);
  EXPECT_EQ(Text(loaded), Text(&object));
  EXPECT_EQ(file.GetStreamPosition(), 0u);  // loading leaves the stream where it was
}

// Ignores the sprite and the requested size and delivers 58 bytes whose header states 58, so the
// place where the container starts is known exactly.
int32_t FixedThumbnail(BVSObject *, uint32_t, uint32_t, std::vector<uint8_t> &bmp) {
  const std::string bytes = Bitmap(58, 58);
  bmp.assign(bytes.begin(), bytes.end());
  return 0;
}

TEST(SaveFile, ATitleBehindAThumbnailIsFound) {
  ContextDouble context;
  // The hook is shared by the whole process, so it is set back to null once the thumbnail has been
  // written.
  SaveFiles::InstallThumbnailCapture(FixedThumbnail);
  BVSFile file;
  ASSERT_EQ(file.CreateMemoryFile(16), 0);
  BVSString title(L"behind"), sprite(L"stands in for a sprite"), object(L"o");
  ASSERT_EQ(SaveFiles::SaveThumbnail(&file, &sprite, 0, 0), nullptr);
  // The stream is left right behind the bitmap, and the save that follows starts its container
  // there.
  EXPECT_EQ(file.GetStreamPosition(), 58u);
  ASSERT_EQ(SaveFiles::WriteSave(&file, &object, &title, false, false, &context), nullptr);
  SaveFiles::InstallThumbnailCapture(nullptr);
  EXPECT_EQ(Contents(file).substr(0, 2), "BM");
  EXPECT_EQ(Tags(Contents(file), 58), (std::vector<std::string>{"title   ", "object  "}));
  // The load starts at the bitmap, not at the container, and has to get past it by the size in the
  // bitmap's header.
  file.SeekStream(0, BSLFileObject::kSeekBegin);
  BVSObject *loaded = nullptr;
  ASSERT_EQ(SaveFiles::ReadSavedTitle(&file, &loaded, &context), nullptr);
  EXPECT_EQ(Text(loaded), L"behind");
  delete loaded;
}

TEST(SaveFile, ABrokenBitmapHeaderFailsEveryLoad) {
  ContextDouble context;
  // A stated size of 13 is below the 14 bytes of a BMP file header, and 65 points one byte past
  // the 64 that exist.
  for (const std::string &bytes : {Bitmap(13, 64), Bitmap(65, 64)}) {
    BVSFile file;
    ASSERT_EQ(file.CreateMemoryFile(16), 0);
    file.GetCurrentStream()->Write(bytes.data(), bytes.size());
    file.SeekStream(0, BSLFileObject::kSeekBegin);
    BVSObject *loaded = nullptr;
    // `EXPECT_EQ` compares the result as a pointer, not as text; failures that carry a message are
    // checked with `EXPECT_STREQ`.
    EXPECT_EQ(SaveFiles::ReadSavedTitle(&file, &loaded, &context), BVSContext::ResultCode(1));
    EXPECT_EQ(SaveFiles::ReadSavedObject(&file, &loaded, &context), BVSContext::ResultCode(1));
    EXPECT_EQ(loaded, nullptr);
  }
}

TEST(SaveFile, LargeContextsAreStoredRaw) {
  ContextDouble records;
  SaveFolder folder;
  struct Row {
    uint64_t size;
    bool raw;
    const char *tag;
  };
  // The limit is 256 KiB: 262144 bytes are still compressed under `context `, one byte more goes
  // raw under `ccontext`. The last row asks for raw storage, which wins over the small size.
  for (const Row &row : {Row{262144, false, "context "}, Row{262145, false, "ccontext"}, Row{10, true, "ccontext"}}) {
    SCOPED_TRACE(row.size);
    FileTestContext context(records, folder.Path());
    context.contextSize = row.size;
    BVSFile file;
    ASSERT_EQ(file.CreateMemoryFile(16), 0);
    ASSERT_EQ(SaveFiles::WriteSave(&file, nullptr, nullptr, true, row.raw, &context), nullptr);
    // The title record is written even though the title is null.
    EXPECT_EQ(Tags(Contents(file)), (std::vector<std::string>{"title   ", row.tag}));
    file.SeekStream(0, BSLFileObject::kSeekBegin);
    ASSERT_EQ(SaveFiles::RestoreSavedContext(&file, &context, false), nullptr);
    // Both kinds of record give back the full size, so the loader picks the decoding by itself.
    EXPECT_EQ(context.loaded.size(), row.size);
    EXPECT_EQ(file.GetCurrentStream(), nullptr);  // loading a context closes the File
  }
}

// The last argument of the load restricts it to raw records. The default save here is compressed,
// and the load reports it as if there were no context record.
TEST(SaveFile, RawOnlyLoadsRefuseACompressedContext) {
  ContextDouble records;
  SaveFolder folder;
  FileTestContext context(records, folder.Path());
  BVSFile file;
  ASSERT_EQ(file.CreateMemoryFile(16), 0);
  ASSERT_EQ(SaveFiles::WriteSave(&file, nullptr, nullptr, true, false, &context), nullptr);
  file.SeekStream(0, BSLFileObject::kSeekBegin);
  EXPECT_STREQ(SaveFiles::RestoreSavedContext(&file, &context, true),
               "セーブファイルにコンテキストレコードが見つかりませんでした。");
  // The refusal comes before any data is handed to the context.
  EXPECT_EQ(context.loads, 0);
}

// A load that fails leaves the stream where it was too, so that the next load of the same File
// reads the save from its start: an object asked of a context save, then its title and its
// context.
TEST(SaveFile, AFailedLoadLeavesTheStreamWhereItWas) {
  ContextDouble records;
  SaveFolder folder;
  FileTestContext context(records, folder.Path());
  BVSFile file;
  ASSERT_EQ(file.CreateMemoryFile(16), 0);
  BVSString title(L"chapter");
  // A context save holds a title and a context but no object, which makes the object load below
  // fail.
  ASSERT_EQ(SaveFiles::WriteSave(&file, nullptr, &title, true, false, &context), nullptr);
  file.SeekStream(0, BSLFileObject::kSeekBegin);
  BVSObject *loaded = nullptr;
  EXPECT_STREQ(SaveFiles::ReadSavedObject(&file, &loaded, &context),
               "セーブファイルにデータレコードが見つかりませんでした。");
  EXPECT_EQ(file.GetStreamPosition(), 0u);
  // There is no seek before this load; it depends on the failed one having restored the position.
  ASSERT_EQ(SaveFiles::ReadSavedTitle(&file, &loaded, &context), nullptr);
  EXPECT_EQ(Text(loaded), L"chapter");
  delete loaded;
  // The context comes last because loading it closes the File.
  ASSERT_EQ(SaveFiles::RestoreSavedContext(&file, &context, false), nullptr);

  // A container without a title record: the title fails, the object still loads after it.
  BVSFile untitled;
  ASSERT_EQ(untitled.CreateMemoryFile(16), 0);
  BVSString object(L"kept");
  // A null title still produces a title record, so a container without one has to be made by
  // editing the bytes.
  ASSERT_EQ(SaveFiles::WriteSave(&untitled, &object, nullptr, false, false, &context), nullptr);
  std::string bytes = Contents(untitled);
  const size_t tag = bytes.find("title   ");
  ASSERT_NE(tag, std::string::npos);
  // The new tag is eight characters too, so the record sizes and everything behind the tag stay
  // valid.
  bytes.replace(tag, 8, "caption ");
  BVSFile edited;
  ASSERT_EQ(edited.CreateMemoryFile(16), 0);
  edited.GetCurrentStream()->Write(bytes.data(), bytes.size());
  edited.SeekStream(0, BSLFileObject::kSeekBegin);
  EXPECT_STREQ(SaveFiles::ReadSavedTitle(&edited, &loaded, &context),
               "セーブファイルに見出しレコードが見つかりませんでした。");
  EXPECT_EQ(edited.GetStreamPosition(), 0u);
  ASSERT_EQ(SaveFiles::ReadSavedObject(&edited, &loaded, &context), nullptr);
  EXPECT_EQ(Text(loaded), L"kept");
  delete loaded;
}

// An object whose saved form runs past the largest memory file: the write comes up short.
class Oversized : public BVSObject {
 public:
  Oversized() : BVSObject(BVSKind::kByName) {}
  const wchar_t *GetTypeName() const override { return L"Oversized"; }
  // Returns null, meaning success, without looking at what `Write` stored. `WriteSave` therefore
  // has to notice the short write itself.
  const char *Serialize(BSLFileObject *file, BVSContextServices *) override {
    file->Seek(static_cast<int64_t>(EMemoryFile::kMaxSize), BSLFileObject::kSeekBegin);
    file->Write("overflow", 8);
    return nullptr;
  }
};

TEST(SaveFile, AShortPayloadWriteLeavesTheSaveUntouched) {
  ContextDouble records;
  SaveFolder folder;
  FileTestContext context(records, folder.Path());
  WriteWholeFile(folder / "slot.sav", "previous save");
  BVSFile file;
  // Flags 6 have no create bit; they work here because `slot.sav` was written beforehand.
  ASSERT_EQ(file.OpenPath(L"slot.sav", 6, &context), nullptr);
  Oversized object;
  EXPECT_STREQ(SaveFiles::WriteSave(&file, &object, nullptr, false, false, &context),
               "Saved payload write failed before commit");
  // The File is closed before the disk is checked, since closing is where a pending save could
  // still replace the destination. False reports that it did not.
  EXPECT_FALSE(file.CloseAll());
  EXPECT_EQ(ReadWholeFile(folder / "slot.sav"), "previous save");
  // A failed save must also take its temporary file away.
  EXPECT_TRUE(folder.Temporaries().empty());
}

// The File has no stream at all, so the save fails with a result code before anything is written.
TEST(SaveFile, ASaveNeedsAStreamOpenForWriting) {
  ContextDouble context;
  BVSFile file;
  BVSString object(L"o");
  EXPECT_EQ(SaveFiles::WriteSave(&file, &object, nullptr, false, false, &context), BVSContext::ResultCode(1));
}

// A save into an archive stacked on the File's memory file is refused and leaves the bytes.
TEST(SaveFile, ASaveIntoAStackedArchiveIsRefused) {
  ContextDouble context;
  BVSFile file;
  ASSERT_EQ(file.CreateMemoryFile(16), 0);
  const std::string archive = runtime_test::WriteArchive({{L"a.txt", "alpha"}});
  auto *memory = dynamic_cast<EMemoryFile *>(file.GetCurrentStream());
  ASSERT_NE(memory, nullptr);
  ASSERT_EQ(memory->Write(archive.data(), archive.size()), archive.size());
  // `OpenArchive` reads from the current position, which the write left at the end.
  memory->Seek(0, BSLFileObject::kSeekBegin);
  ASSERT_EQ(file.OpenArchive(), 0);
  BVSString object(L"o");
  EXPECT_STREQ(SaveFiles::WriteSave(&file, &object, nullptr, false, false, &context),
               "Atomic save requires a savedata file or owned memory file");
  // Closing the archive makes the memory file the current stream again, without which `Contents`
  // would return nothing to compare.
  ASSERT_EQ(file.CloseArchive(), 0);
  EXPECT_EQ(Contents(file), archive);
}

// A save whose object record holds `payload` coded as saves code it.
std::string ContainerWithObject(const std::string &payload) {
  // Builds the container by hand because `WriteSave` would code the object in the current form,
  // while this payload is in the older one.
  EMemoryFile memory;
  memory.SetBufferLength(256);
  BMC_FILE_HEADER header;
  BMCFile::MakeFileHeader(header, BMCFile::kScriptFileID, "perian context file");
  BMCFile writer;
  writer.Open(&memory, &header);
  writer.DescendRecord("title   ");
  // A title record holding the single byte 255, the marker that also stands for "no object" in the
  // older object records.
  const uint8_t none = 255;
  writer.Write(&none, 1);
  writer.AscendRecord();
  writer.DescendRecord("object  ");
  // The size before coding goes in front of the coded bytes, as a 4-byte number that the decoder
  // checks its output against.
  const uint32_t size = static_cast<uint32_t>(payload.size());
  writer.Write(&size, 4);
  {
    // The encoder has its own block so that it is destroyed before the record is closed behind it.
    SaveRecordEncoder encoder(&writer);
    encoder.EncodeAll(payload.data(), payload.size());
  }
  writer.AscendRecord();
  writer.Close();
  return std::string(reinterpret_cast<const char *>(memory.GetData()), memory.GetLength());
}

// Writes a 4-byte count of UTF-16 units and then the units, without a terminator. `Hash` takes 4 +
// 8 = 12 bytes.
void PutText(std::string &out, const std::u16string &text) {
  const uint32_t n = static_cast<uint32_t>(text.size());
  out.append(reinterpret_cast<const char *>(&n), 4);
  out.append(reinterpret_cast<const char *>(text.data()), text.size() * 2);
}

// The record is built field by field: kind 0, the name `Hash`, a count of one, the key `score`,
// kind 4 with its 32-bit value, and 255 at the end. That makes 1 + 12 + 4 + 14 + 1 + 4 + 1 = 37
// bytes.
TEST(SaveFile, OlderObjectRecordsLoadThroughTheLegacyReader) {
  ContextDouble context;
  std::string legacy(1, '\0');  // a named hash
  PutText(legacy, u"Hash");
  const uint32_t one = 1;
  legacy.append(reinterpret_cast<const char *>(&one), 4);
  PutText(legacy, u"score");
  legacy.push_back(4);
  const int32_t value = -7;
  legacy.append(reinterpret_cast<const char *>(&value), 4);
  legacy.push_back(static_cast<char>(255));  // no additional element

  BVSFile file;
  ASSERT_EQ(file.CreateMemoryFile(16), 0);
  const std::string save = ContainerWithObject(legacy);
  file.GetCurrentStream()->Write(save.data(), save.size());
  file.SeekStream(0, BSLFileObject::kSeekBegin);
  LogCapture log;
  BVSObject *loaded = nullptr;
  // The same call loads current and older records; the caller does not say which form it expects.
  ASSERT_EQ(SaveFiles::ReadSavedObject(&file, &loaded, &context), nullptr);
  std::unique_ptr<BVSObject> owner(loaded);
  auto *hash = dynamic_cast<BVSHash *>(loaded);
  ASSERT_NE(hash, nullptr);
  auto *score = dynamic_cast<BVSInteger *>(hash->Find(L"score"));
  ASSERT_NE(score, nullptr);
  EXPECT_EQ(score->GetValue(), -7);
  bool logged = false;
  // Searches all lines, so other messages logged during the load do not matter.
  for (const std::string &line : log.lines) {
    logged |= line.find("Legacy File LoadObject read a Lindrel 1.x object record") != std::string::npos;
  }
  EXPECT_TRUE(logged);
}

TEST(SaveFile, LegacyNestingStopsAtSixtyFourLevels) {
  ContextDouble context;
  // With 65 levels the innermost object is at depth 64 and still loads; with 66 it is at depth 65
  // and the reader returns 1.
  for (int levels : {65, 66}) {  // the innermost object sits at depth levels - 1
    SCOPED_TRACE(levels);
    std::string legacy;
    const uint32_t one = 1;
    // Each level is a kind byte 2 and a count of one, 5 bytes in all, so 65 levels make 64 * 5 + 1
    // = 321 bytes with the closing 255.
    for (int i = 0; i < levels - 1; ++i) {
      legacy.push_back(2);
      legacy.append(reinterpret_cast<const char *>(&one), 4);
    }
    legacy.push_back(static_cast<char>(255));
    EMemoryFile memory;
    memory.SetBufferLength(legacy.size());
    memory.Write(legacy.data(), legacy.size());
    BVSObject *loaded = nullptr;
    // The file is passed with its position at the end, so the reader has to start from the
    // beginning by itself.
    EXPECT_EQ(SaveFiles::ReadLegacyObjectFile(memory, &context, &loaded), levels == 65 ? 0 : 1);
    delete loaded;
  }
}

// A record body is a 4-byte little-endian size followed by the coded bytes. A stated size that the
// payload does not decode to is an error, but size 0 needs no payload and gives an empty file.
TEST(SaveFile, CompressedRecordSizesAreCheckedAgainstWhatDecodes) {
  struct Row {
    const char *name;
    std::string body;  // of the object record
    const char *result;
  };
  const std::string hugeSize("\xff\xff\xff\x7f", 4);
  // Bodies with zero bytes are built with an explicit length, as a plain literal would stop at the
  // first zero. The fourth row states 0x1000 = 4096 bytes with only 8 zero bytes behind the size.
  const Row rows[] = {
      {"no size field", std::string("\x01\x00", 2), "Compressed save record has no decoded-size field"},
      {"a size and no payload", std::string("\x05\x00\x00\x00", 4), "Compressed save record has no encoded payload"},
      {"a size beyond any entry", hugeSize + std::string(16, '\0'), "OLBINN saved-object decoded-size mismatch"},
      {"more than the code holds", std::string("\x00\x10\x00\x00", 4) + std::string(8, '\0'),
       "OLBINN saved-object decoded-size mismatch"},
      {"size 0", std::string("\x00\x00\x00\x00", 4), nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EMemoryFile memory;
    memory.SetBufferLength(64);
    BMC_FILE_HEADER header;
    BMCFile::MakeFileHeader(header, BMCFile::kScriptFileID, nullptr);
    {
      // The writer is closed and gone before a second `BMCFile` reads the same memory.
      BMCFile writer;
      writer.Open(&memory, &header);
      writer.DescendRecord("object  ");
      writer.Write(row.body.data(), row.body.size());
      writer.AscendRecord();
      writer.Close();
    }
    memory.Seek(0, BSLFileObject::kSeekBegin);
    BMCFile reader;
    ASSERT_EQ(reader.Open(&memory, nullptr), 0);
    // `DecodeSaveRecord` works on the record the reader is in, so the reader must descend first.
    ASSERT_EQ(reader.DescendRecord("object  "), 0);
    EMemoryFile decoded;
    const char *result = SaveFiles::DecodeSaveRecord(reader, decoded, "object");
    if (row.result == nullptr) {
      EXPECT_EQ(result, nullptr);
      EXPECT_EQ(decoded.GetLength(), 0u);
    } else {
      EXPECT_STREQ(result, row.result);
    }
  }
}

}  // namespace

namespace {

// Uses real contexts instead of the test double, so the save runs through the context's own
// writing and loading.
TEST(SaveFile, AWholeContextSavedThroughAFileRestoresIntoAnother) {
  ContextDouble runtime;
  BVSExecutionImage image;
  BVSContext saved;
  ASSERT_EQ(saved.InitializeContext(&image, false), nullptr);
  ASSERT_TRUE(image.GetWorkingGlobals().AddElement(L"score", new BVSInteger(12)));
  saved.ip = 0x12A;
  saved.codeSelector = BVSContext::kLegacyCodeSegment;
  saved.SetExecutionState(BVSContext::kPause);

  BVSFile file;
  ASSERT_EQ(file.CreateMemoryFile(16), 0);
  BVSString title(L"途中");
  const char *result = SaveFiles::WriteSave(&file, nullptr, &title, true, false, &saved);
  ASSERT_EQ(result, nullptr) << BVSContext::ResultText(result);
  // `context ` shows that the context fitted within the compressed limit.
  EXPECT_EQ(Tags(Contents(file)), (std::vector<std::string>{"title   ", "context "}));

  BVSContext loaded;
  // The receiving context is initialized on the same image before the load fills it.
  ASSERT_EQ(loaded.InitializeContext(&image, false), nullptr);
  file.SeekStream(0, BSLFileObject::kSeekBegin);
  result = SaveFiles::RestoreSavedContext(&file, &loaded, false);
  ASSERT_EQ(result, nullptr) << BVSContext::ResultText(result);
  // A newly initialized context was not given this position here, so the value has to come from
  // the save.
  EXPECT_EQ(loaded.ip, 0x12Au);
  EXPECT_EQ(loaded.codeSelector, BVSContext::kLegacyCodeSegment);
  EXPECT_EQ(file.GetCurrentStream(), nullptr);
}

}  // namespace
