/*
 * Checks how length-prefixed strings are read and written through streams, how one memory file
 * answers class queries from its different base views, and which source serves a path when a file
 * is opened. The string tests feed raw bytes through a memory file and compare the result code and
 * the string left behind. The opening tests install a recording opener, and in some cases a fake
 * environment, in process-wide pointers; they then read the recorded calls to see how far a
 * request travelled.
 */
#include "system/file/s_file_interface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "file_test_support.h"
#include "system/file/s_file.h"
#include "system/file/s_memory_reference_file.h"
#include "system/string/s_string.h"
#include "system/string/s_string_array.h"

namespace {

using ruxal_test::FakeEnvironment;
using ruxal_test::Narrow;

// An opener that records what it was asked and answers from its settings.
class RecordingOpener : public SSystem::SFileOpener {
 public:
  std::vector<std::string> calls;
  // Handed out by the first OpenFile call and then forgotten, so the caller owns the result and a
  // second call returns null. Left null, as in the tests here, the opener records the request but
  // declines it.
  SSystem::SFileInterface *file = nullptr;

  SSystem::SFileInterface *OpenFile(const wchar_t *, uint64_t) override {
    calls.push_back("OpenFile");
    SSystem::SFileInterface *out = file;
    file = nullptr;
    return out;
  }
  bool IsExisting(const wchar_t *) override {
    calls.push_back("IsExisting");
    return true;
  }
  int32_t GetFileStatus(const wchar_t *, SSystem::FileStatus &) override {
    calls.push_back("GetFileStatus");
    return 0;
  }
  void EnumerateFiles(SSystem::SStringArray &files, const wchar_t *) override {
    calls.push_back("EnumerateFiles");
    // Appends without clearing first, so a test that finds exactly one name also proves that the
    // caller emptied the list before asking.
    files.AddCopy(SSystem::SString(L"f"));
  }
  void EnumerateDirectories(SSystem::SStringArray &directories, const wchar_t *) override {
    calls.push_back("EnumerateDirectories");
    directories.AddCopy(SSystem::SString(L"d"));
  }
};

// An output stream that records every Write call.
class RecordingStream : public SSystem::SOutputStream {
 public:
  std::vector<std::string> writes;
  uint64_t Write(const void *buffer, uint64_t count) override {
    writes.emplace_back(static_cast<const char *>(buffer), count);
    return count;
  }
};

// One input and the expected outcome: result is 0 for success and 1 for failure, and isNull
// separates a null string from an empty one, since both have length zero.
struct ReadStringRow {
  const char *name;
  std::vector<uint8_t> bytes;
  int32_t result;
  bool isNull;
  std::u16string text;
};

// The prefix is a four-byte little-endian count of UTF-16 units, not bytes: {2, 0, 0, 0} announces
// two units, so four payload bytes must follow. All bits set means a null string, while a zero
// count gives an empty, non-null one.
TEST(ReadString, LengthPrefixedTable) {
  const ReadStringRow rows[] = {
      {"null marker", {0xFF, 0xFF, 0xFF, 0xFF}, 0, true, u""},
      {"zero count", {0, 0, 0, 0}, 0, false, u""},
      {"two units", {2, 0, 0, 0, 0x41, 0, 0x42, 0}, 0, false, u"AB"},
      {"truncated payload", {2, 0, 0, 0, 0x41, 0}, 1, false, u""},
      {"unpaired surrogate kept", {1, 0, 0, 0, 0x00, 0xD8}, 0, false, u"\xD800"},
  };
  for (const ReadStringRow &row : rows) {
    std::vector<uint8_t> bytes = row.bytes;
    SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
    // Starts with content so that each row shows the old text being replaced, even by the
    // truncated payload, which fails and leaves an empty string.
    SSystem::SString text(L"previous");
    EXPECT_EQ(SSystem::SInputStream::ReadString(&file, text), row.result) << row.name;
    EXPECT_EQ(text.IsNull(), row.isNull) << row.name;
    EXPECT_EQ(std::u16string(text.IsNull() ? u"" : text.GetText(), text.GetLength()), row.text)
        << row.name;
  }
}

// With only three of the four count bytes present, the read fails before it touches the target.
// This differs from a payload that ends early, which empties the string.
TEST(ReadString, ShortPrefixLeavesTheStringAlone) {
  uint8_t bytes[] = {2, 0, 0};
  SSystem::SMemoryReferenceFile file(bytes, sizeof bytes);
  SSystem::SString text(L"keep");
  EXPECT_EQ(SSystem::SInputStream::ReadString(&file, text), 1);
  EXPECT_EQ(Narrow(text), "keep");
}

TEST(ReadString, HugeCountWithLittleDataFailsWithoutTrustingTheCount) {
  // A count of four billion units followed by eight bytes: the read fails on the data that
  // is actually there instead of first reserving eight gigabytes.
  uint8_t bytes[] = {0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 2, 0, 3, 0, 4, 0};
  SSystem::SMemoryReferenceFile file(bytes, sizeof bytes);
  SSystem::SString text(L"x");
  EXPECT_EQ(SSystem::SInputStream::ReadString(&file, text), 1);
  EXPECT_FALSE(text.IsNull());
  EXPECT_EQ(text.GetLength(), 0u);
}

TEST(ReadString, LongStringArrivesWhole) {
  const uint32_t n = 100000;  // more than one growth step
  // 100000 is 0x186A0, so the prefix bytes are A0 86 01 00. The fourth can be a literal zero
  // because the count fits in 24 bits.
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                                static_cast<uint8_t>(n >> 16), 0};
  for (uint32_t i = 0; i < n; ++i) {
    bytes.push_back(static_cast<uint8_t>('a' + i % 26));
    bytes.push_back(0);
  }
  SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
  SSystem::SString text;
  ASSERT_EQ(SSystem::SInputStream::ReadString(&file, text), 0);
  ASSERT_EQ(text.GetLength(), n);
  // The last index is 99999, and 99999 % 26 is 3, so the final unit must be 'd'. A lost or
  // repeated chunk would shift the pattern or the length.
  EXPECT_EQ(text.GetText()[n - 1], u'a' + (n - 1) % 26);
  // A terminating zero sits just past the counted units.
  EXPECT_EQ(text.GetText()[n], 0);
}

// The return value counts bytes, not characters: "AB" gives 2 in encoding 1, but 6 in encoding 4,
// two for the mark and two for each unit.
TEST(WriteString, OneWriteInTheRequestedEncoding) {
  RecordingStream stream;
  EXPECT_EQ(SSystem::SOutputStream::WriteString(&stream, SSystem::SString(), 1), 0u);
  EXPECT_EQ(SSystem::SOutputStream::WriteString(&stream, SSystem::SString(L""), 1), 0u);
  EXPECT_EQ(SSystem::SOutputStream::WriteString(&stream, SSystem::SString(L"AB"), 1), 2u);
  EXPECT_EQ(SSystem::SOutputStream::WriteString(&stream, SSystem::SString(L"AB"), 4), 6u);
  ASSERT_EQ(stream.writes.size(), 4u);  // an empty text still makes one Write of 0 bytes
  EXPECT_EQ(stream.writes[0], "");
  EXPECT_EQ(stream.writes[1], "");
  EXPECT_EQ(stream.writes[2], "AB");
  // The literal is split because "\xFEA" would be taken as one hex escape, and the length is
  // explicit because the text contains zero bytes.
  EXPECT_EQ(stream.writes[3], std::string("\xFF\xFE" "A\0B\0", 6));  // UTF-16 starts with its mark
}

TEST(FileInterface, ClassQueriesAnswerForEveryView) {
  SSystem::SMemoryReferenceFile file;
  SSystem::SFileOpener *primary = &file;
  SSystem::SInputStream *input = &file;
  SSystem::SOutputStream *output = &file;
  EXPECT_STREQ(primary->GetClassName(), "SSystem::SMemoryReferenceFile");
  for (const BSLClassRecord *record :
       {&SSystem::SMemoryReferenceFile::kClassRecord, &SSystem::SFileInterface::kClassRecord,
        &SSystem::SFileOpener::kClassRecord, &SSystem::SObject::kClassRecord,
        &SSystem::SInputStream::kClassRecord, &SSystem::SOutputStream::kClassRecord,
        &BSLObject::kClassRecord}) {
    EXPECT_TRUE(primary->IsKindOf(record)) << record->name;
    EXPECT_TRUE(input->IsKindOf(record)) << record->name;
  }
  EXPECT_FALSE(primary->IsKindOf(&SSystem::SFile::kClassRecord));
  // Asked from any view: the primary object for the primary chain, the stream views for
  // the stream classes.
  for (BSLObject *view : {static_cast<BSLObject *>(primary), static_cast<BSLObject *>(input),
                          static_cast<BSLObject *>(output)}) {
    // Both sides become void pointers, so the exact address is compared. A cast has to land on the
    // requested base subobject, whichever view it started from.
    EXPECT_EQ(view->DynamicCast(&SSystem::SFileInterface::kClassRecord),
              static_cast<void *>(static_cast<SSystem::SFileInterface *>(&file)));
    EXPECT_EQ(view->DynamicCast(&SSystem::SInputStream::kClassRecord), static_cast<void *>(input));
    EXPECT_EQ(view->DynamicCast(&SSystem::SOutputStream::kClassRecord), static_cast<void *>(output));
    EXPECT_EQ(view->DynamicCast(&SSystem::SFile::kClassRecord), nullptr);
  }
  // The stream views read and write through the file's own functions.
  uint8_t memory[4] = {1, 2, 3, 4};
  file.AttachMemory(memory, 4);
  uint8_t two[2];
  EXPECT_EQ(input->Read(two, 2), 2u);
  EXPECT_EQ(file.GetPosition(), 2u);
  EXPECT_EQ(output->Write(two, 2), 2u);
  // Both views share one position: the read moved it from 0 to 2, so the write puts the bytes 1
  // and 2 at indexes 2 and 3.
  EXPECT_EQ(memory[2], 1);
}

// Without an opener to ask, queries and changes report failure (false or 1), yet both listings
// must still drop the stale entry instead of leaving old names that look like results.
TEST(FileInterface, DefaultPathBodiesWithoutDefaultOpener) {
  SSystem::DefaultFileOpener.store(nullptr);
  SSystem::SMemoryReferenceFile file;
  SSystem::SStringArray names;
  names.AddCopy(SSystem::SString(L"stale"));
  file.EnumerateFiles(names, L"x");
  EXPECT_EQ(names.GetLength(), 0u);
  names.AddCopy(SSystem::SString(L"stale"));
  file.EnumerateDirectories(names, L"x");
  EXPECT_EQ(names.GetLength(), 0u);
  SSystem::FileStatus status{};
  SSystem::SString full;
  EXPECT_FALSE(file.IsExisting(L"x"));
  EXPECT_EQ(file.GetFileStatus(L"x", status), 1);
  EXPECT_EQ(file.DeleteFile(L"x"), 1);
  EXPECT_EQ(file.RenameFile(L"x", L"y"), 1);
  EXPECT_EQ(file.CreateDirectory(L"x", 0), 1);
  EXPECT_EQ(file.RemoveDirectory(L"x"), 1);
  EXPECT_EQ(file.GetFullPath(full, L"x"), 1);
  EXPECT_EQ(file.GetFileInterface(), &file);
}

TEST(FileInterface, DefaultPathBodiesAskTheDefaultOpener) {
  RecordingOpener opener;
  SSystem::DefaultFileOpener.store(&opener);
  SSystem::SMemoryReferenceFile file;
  SSystem::SStringArray names;
  names.AddCopy(SSystem::SString(L"stale"));
  file.EnumerateFiles(names, L"x");
  ASSERT_EQ(names.GetLength(), 1u);
  EXPECT_EQ(Narrow(*names[0]), "f");
  file.EnumerateDirectories(names, L"x");
  ASSERT_EQ(names.GetLength(), 1u);
  EXPECT_EQ(Narrow(*names[0]), "d");
  EXPECT_TRUE(file.IsExisting(L"x"));
  SSystem::FileStatus status{};
  EXPECT_EQ(file.GetFileStatus(L"x", status), 0);
  // The order matters here: each call on the file must reach the opener exactly once, and nothing
  // else may be asked.
  EXPECT_EQ(opener.calls, (std::vector<std::string>{"EnumerateFiles", "EnumerateDirectories",
                                                    "IsExisting", "GetFileStatus"}));
  // The opener is local to this test, so a pointer left in the global would dangle for later
  // tests.
  SSystem::DefaultFileOpener.store(nullptr);
}

class OpenChainTest : public ruxal_test::TempFolderTest {};

TEST_F(OpenChainTest, PlainFileIsTheLastResort) {
  ruxal_test::WriteFileBytes(Path("a.txt"), "hello");
  SSystem::SMemoryReferenceFile anchor;
  SSystem::SFileInterface *file = anchor.OpenFile(WPath("a.txt").c_str(), SSystem::OpenRead);
  ASSERT_NE(file, nullptr);
  EXPECT_STREQ(static_cast<SSystem::SFileOpener *>(file)->GetClassName(), "SSystem::SFile");
  EXPECT_EQ(ruxal_test::ReadAll(file), "hello");
  delete file;
  // A missing file is reported as null, so callers have to check before use. A file that was
  // opened belongs to the caller, who deletes it.
  EXPECT_EQ(SSystem::OpenFile(WPath("missing.txt").c_str(), SSystem::OpenRead), nullptr);
}

TEST_F(OpenChainTest, EnvironmentAnswersFirst) {
  FakeEnvironment environment;
  uint8_t memory[3] = {'e', 'n', 'v'};
  // Ignores the path, so the name opened below need not exist. The returned file refers to the
  // local array, which has to outlive it.
  environment.open = [&](const wchar_t *, uint64_t) -> SSystem::SFileInterface * {
    return new SSystem::SMemoryReferenceFile(memory, 3);
  };
  RecordingOpener opener;
  SSystem::CurrentEnvironment.store(&environment);
  SSystem::DefaultFileOpener.store(&opener);
  SSystem::SFileInterface *file = SSystem::OpenFile(L"whatever", SSystem::OpenRead);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ruxal_test::ReadAll(file), "env");
  delete file;
  // The environment supplied a file, so the chain ended there and the default opener was not
  // consulted.
  EXPECT_TRUE(opener.calls.empty());
}

TEST_F(OpenChainTest, RefusedWriteReachesNeitherOpenerNorDisk) {
  FakeEnvironment environment;
  RecordingOpener opener;
  SSystem::CurrentEnvironment.store(&environment);
  SSystem::DefaultFileOpener.store(&opener);
  const std::wstring target = WPath("new.txt");
  // The environment is asked once and supplies nothing. Because it does not accept the write, the
  // request ends with null instead of falling through to the next source.
  EXPECT_EQ(SSystem::OpenFile(target.c_str(), SSystem::OpenCreate | SSystem::OpenWrite), nullptr);
  EXPECT_EQ(environment.openCalls, 1);
  EXPECT_TRUE(opener.calls.empty());
  EXPECT_FALSE(std::filesystem::exists(Path("new.txt")));
  // With writing allowed everywhere the default opener is asked, then the plain file.
  environment.acceptAll = true;
  SSystem::SFileInterface *file =
      SSystem::OpenFile(target.c_str(), SSystem::OpenCreate | SSystem::OpenWrite);
  ASSERT_NE(file, nullptr);
  delete file;
  // Exactly one entry: the refused attempt added none, and this one was recorded before the
  // opener's null answer passed the request on to the plain file, which created it on disk.
  EXPECT_EQ(opener.calls, std::vector<std::string>{"OpenFile"});
  EXPECT_TRUE(std::filesystem::exists(Path("new.txt")));
}

}  // namespace
