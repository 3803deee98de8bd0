// The value-free parts of the image file: the smallest runnable image's bytes, function
// entries and their information items, number lists and the count checks that guard them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lindrel/runtime/files/bmc_file.h"
#include "lindrel/runtime/image/image_format.h"
#include "support/image_writer.h"
#include "support/memory_files.h"

namespace {

using runtime_test::Bytes;
using runtime_test::Fill;
using runtime_test::ImageWriter;

// Opens `bytes` and enters the first record.
struct OpenRecord {
  explicit OpenRecord(const Bytes& bytes) {
    Fill(memory, bytes);
    ok = file.Open(&memory, nullptr) == 0 && file.DescendRecord(nullptr) == 0;
  }
  EMemoryFile memory;
  BMCFile file;
  bool ok = false;
};

std::wstring Name(const EWideString& s) { return std::wstring(s.GetText(), s.GetLength()); }

// Writes the named lists as a function-reference record of a fresh image file and compares the
// file's bytes with the expected ones.
void ExpectWrittenAs(const ImageNamedLists& lists, ImageWriter& expected) {
  EMemoryFile out;
  out.SetBufferLength(64);
  BMC_FILE_HEADER header;
  BMCFile::MakeFileHeader(header, BMCFile::kScriptFileID, ImageFormat::kDescription);
  BMCFile writer;
  ASSERT_EQ(writer.Open(&out, &header), 0);
  ASSERT_EQ(writer.DescendRecord(ImageFormat::kRefFunc), 0);
  ASSERT_TRUE(ImageIO::WriteNamedLists(&writer, lists));
  ASSERT_EQ(writer.Close(), 0);
  EXPECT_EQ(runtime_test::Contents(out), expected.Finish());
}

TEST(ImageFormat, SmallestMainImageBytes) {
  const Bytes bytes = runtime_test::SmallestMainImage();
  ASSERT_EQ(bytes.size(), 130u);
  Bytes expected = {'R', 'u', 'x', 'a', 'l', 0x1A, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  const std::string description = "Lindrel Image file";
  expected.insert(expected.end(), description.begin(), description.end());
  expected.resize(56, 0);
  const Bytes tail = {
      66, 0, 0, 0, 0, 0, 0, 0,                                   // root length
      'f', 'u', 'n', 'c', 'i', 'n', 'f', 'o', 32, 0, 0, 0, 0, 0, 0, 0,  // head, 32 bytes
      1, 0, 0, 0,                                                // one entry
      0x10, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,         // flags, address, size, info
      4, 0, 0, 0, 'm', 0, 'a', 0, 'i', 0, 'n', 0,                // "main"
      'i', 'm', 'a', 'g', 'e', ' ', ' ', ' ', 2, 0, 0, 0, 0, 0, 0, 0, 0x09, 0x01};
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(bytes, expected);

  OpenRecord open(bytes);
  ASSERT_TRUE(open.ok);
  ImageFunctionTable table;
  ASSERT_TRUE(ImageIO::ReadFunctionInfo(&open.file, table));
  const FunctionEntry* main = table.FindValue(L"main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->entry.flags, 0x10u);
  EXPECT_EQ(main->entry.address, 0u);
  EXPECT_EQ(main->entry.size, 2u);
}

TEST(ImageFormat, InformationItemsKeepOnlyTheBytesTheBlockHolds) {
  struct Case {
    const char* name;
    Bytes block;
    std::vector<std::pair<std::uint32_t, std::size_t>> items;  // id, bytes held
    Bytes written;  // the block written back
  } cases[] = {
      {"two whole items", {1, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 7, 0, 0, 0, 0, 0, 0, 0}, {{1, 2}, {7, 0}},
       {1, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 7, 0, 0, 0, 0, 0, 0, 0}},
      {"data cut short", {3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'x'}, {{3, 1}},
       {3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'x'}},
      {"incomplete head dropped", {5, 0, 0, 0, 1, 0, 0, 0, 'q', 9, 9, 9}, {{5, 1}},
       {5, 0, 0, 0, 1, 0, 0, 0, 'q', 0, 0, 0}},
  };
  for (const Case& c : cases) {
    ImageWriter w;
    w.Begin("funcinfo").U32(1).FunctionEntry(0, 8, 4, u"f", c.block).End();
    const Bytes bytes = w.Finish();
    OpenRecord open(bytes);
    ASSERT_TRUE(open.ok) << c.name;
    ImageFunctionTable table;
    ASSERT_TRUE(ImageIO::ReadFunctionInfo(&open.file, table)) << c.name;
    const FunctionEntry* f = table.FindValue(L"f");
    ASSERT_NE(f, nullptr) << c.name;
    ASSERT_EQ(f->items.size(), c.items.size()) << c.name;
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      EXPECT_EQ(f->items[i].id, c.items[i].first) << c.name;
      EXPECT_EQ(f->items[i].data.size(), c.items[i].second) << c.name;
    }
    // Written back: the items, then zeros to the block's size.
    EXPECT_EQ(f->GetInformation(), c.written) << c.name;
  }
}

TEST(ImageFormat, BlockCutByTheRecordKeepsWhatArrived) {
  // infoSize claims 1000 bytes; the record holds 6.
  ImageWriter w;
  w.Begin("funcinfo").U32(1).U32(0).U32(0).U32(2).U32(1000).Text(u"g").Raw({4, 0, 0, 0, 9, 9}).End();
  OpenRecord open(w.Finish());
  ASSERT_TRUE(open.ok);
  ImageFunctionTable table;
  ASSERT_TRUE(ImageIO::ReadFunctionInfo(&open.file, table));
  const FunctionEntry* g = table.FindValue(L"g");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->entry.infoSize, 6u);
  ASSERT_EQ(g->items.size(), 0u);  // 4 0 0 0 9 9: no whole id and length
}

TEST(ImageFormat, RepeatedFunctionNameReplacesTheEntry) {
  ImageWriter w;
  w.Begin("funcinfo").U32(2).FunctionEntry(1, 10, 2, u"f").FunctionEntry(2, 20, 3, u"f").End();
  OpenRecord open(w.Finish());
  ASSERT_TRUE(open.ok);
  ImageFunctionTable table;
  ASSERT_TRUE(ImageIO::ReadFunctionInfo(&open.file, table));
  ASSERT_EQ(table.GetLength(), 1u);
  EXPECT_EQ(table.FindValue(L"f")->entry.address, 20u);
}

TEST(ImageFormat, CountsBeyondTheRecordFailBeforeAllocating) {
  // A count of 0x40000000 in a 20-byte record, for every counted list of the format.
  using Reader = bool (*)(BSLFileObject*);
  struct Case {
    const char* name;
    Reader read;
  } cases[] = {
      {"number list", [](BSLFileObject* f) { ImageNumberList l; return ImageIO::ReadNumberList(f, l); }},
      {"named lists", [](BSLFileObject* f) { ImageNamedLists l; return ImageIO::ReadNamedLists(f, l); }},
      {"funcinfo", [](BSLFileObject* f) { ImageFunctionTable t; return ImageIO::ReadFunctionInfo(f, t); }},
      {"old functions", [](BSLFileObject* f) { ImageFunctionTable t; return ImageIO::ReadOldFunctions(f, t); }},
      {"symblinf", [](BSLFileObject* f) { ImageSymbolTable t; return ImageIO::ReadSymbolInfo(f, t); }},
  };
  for (const Case& c : cases) {
    ImageWriter w;
    w.Begin("record").U32(0x40000000).Raw(Bytes(16, 0)).End();
    OpenRecord open(w.Finish());
    ASSERT_TRUE(open.ok) << c.name;
    EXPECT_FALSE(c.read(&open.file)) << c.name;
  }
}

TEST(ImageFormat, NamedListsAndSymbolsRoundTripInNameOrder) {
  ImageWriter w;
  w.Begin("reffunc").U32(2).Text(u"zeta").Numbers({1, 2}).Text(u"alpha").Numbers({}).End();
  w.Begin("symblinf").U32(1).U64(0x1122334455667788).U64(0x0500000000000010).Text(u"sym").End();
  const Bytes bytes = w.Finish();
  EMemoryFile memory;
  Fill(memory, bytes);
  BMCFile file;
  ASSERT_EQ(file.Open(&memory, nullptr), 0);
  ImageNamedLists lists;
  ImageSymbolTable symbols;
  ASSERT_EQ(file.DescendRecord(nullptr), 0);
  ASSERT_TRUE(ImageIO::ReadNamedLists(&file, lists));
  file.AscendRecord();
  ASSERT_EQ(file.DescendRecord(nullptr), 0);
  ASSERT_TRUE(ImageIO::ReadSymbolInfo(&file, symbols));
  file.AscendRecord();
  ASSERT_EQ(lists.GetLength(), 2u);
  EXPECT_EQ(Name(lists.GetAt(0)->GetTag()), L"alpha");
  EXPECT_EQ(lists.FindValue(L"zeta")->GetAt(1), 2u);
  EXPECT_EQ(symbols.FindValue(L"sym")->words[1], 0x0500000000000010u);

  // Written back in name order.
  ImageWriter expected;
  expected.Begin("reffunc").U32(2).Text(u"alpha").Numbers({}).Text(u"zeta").Numbers({1, 2}).End();
  ExpectWrittenAs(lists, expected);
}

TEST(ImageFormat, NumberListsOfEveryLengthAreTheCountThenTheNumbers) {
  // Around the length that still fits the writer's stack buffer, and far beyond it.
  for (const std::uint32_t n : {0u, 1u, 62u, 63u, 64u, 65u, 300u}) {
    ImageNumberList list;
    Bytes expected = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), 0, 0};
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint32_t v = 0x01020304u * (i + 1) + n;
      ASSERT_TRUE(list.Add(v));
      for (int k = 0; k < 4; ++k) expected.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    }
    EMemoryFile out;
    ASSERT_EQ(out.SetBufferLength(16), 0);
    ASSERT_TRUE(ImageIO::WriteNumberList(&out, list)) << n;
    EXPECT_EQ(runtime_test::Contents(out), expected) << n;
  }
}

// A table of many names goes to the file in blocks: the bytes are each name's text and list in
// turn, across the blocks' edges, and a name without a list writes an empty one.
TEST(ImageFormat, ManyNamedListsAreEachTextThenItsList) {
  ImageNamedLists lists;
  std::vector<std::u16string> names;
  for (std::uint32_t i = 0; i < 600; ++i) {
    const std::string digits = "name" + std::to_string(100000 + i);
    names.emplace_back(digits.begin(), digits.end());
    auto* list = new ImageNumberList;
    for (std::uint32_t k = 0; k < i % 5; ++k) ASSERT_TRUE(list->Add(i * 16 + k));
    const std::wstring wide(digits.begin(), digits.end());
    ASSERT_NE(lists.InsertElement(wide.c_str(), i == 7 ? nullptr : list), nullptr);
    if (i == 7) delete list;
  }
  ImageWriter expected;
  expected.Begin("reffunc").U32(600);
  for (std::uint32_t i = 0; i < 600; ++i) {
    std::vector<std::uint32_t> numbers;
    for (std::uint32_t k = 0; i != 7 && k < i % 5; ++k) numbers.push_back(i * 16 + k);
    expected.Text(names[i]).Numbers(numbers);
  }
  expected.End();
  ExpectWrittenAs(lists, expected);
}

TEST(ImageFormat, HeaderDefaults) {
  const ImageHeader fresh = ImageHeader::NewImage();
  const ImageHeader read = ImageHeader::ReaderDefaults();
  EXPECT_TRUE(fresh.Uses64BitValues());
  EXPECT_FALSE(read.Uses64BitValues());
  EXPECT_EQ(read.words[4], 4096u);
  EXPECT_EQ(read.words[8], 0xFFFFFFFFu);
  EXPECT_EQ(fresh.words[2], 0x101u);
}

}  // namespace

namespace {

// A reader that answers by the layout flag and records the position it started from.
struct FakeImage {
  int resultOff;
  int resultOn;
  std::vector<std::uint64_t> starts;
};

int FakeRead(void* image, BSLFileObject* file, bool legacyPointerLayout) {
  auto* fake = static_cast<FakeImage*>(image);
  fake->starts.push_back(file->GetPosition());
  file->Seek(3, BSLFileObject::kSeekCurrent);
  return legacyPointerLayout ? fake->resultOn : fake->resultOff;
}

// A file whose seek back to the start fails: it stays where the first read left it.
class StuckMemoryFile : public EMemoryFile {
 public:
  std::uint64_t Seek(std::int64_t offset, int origin) override {
    if (origin == kSeekBegin && offset == 0 && GetPosition() != 0) return GetPosition();
    return EMemoryFile::Seek(offset, origin);
  }
};

TEST(ImageFormat, LegacyPointerRetry) {
  struct Case {
    const char* name;
    int off, on;
    int result;
    bool flagAfter;
    std::size_t reads;
  } cases[] = {
      {"first read succeeds", 0, 7, 0, false, 1},
      {"second read succeeds in the legacy layout", 1, 0, 0, true, 2},
      {"both fail: the first failure", 5, 9, 5, false, 2},
  };
  for (const Case& c : cases) {
    EMemoryFile memory;
    Fill(memory, Bytes(16, 0));
    FakeImage image{c.off, c.on, {}};
    bool legacy = !c.flagAfter;
    EXPECT_EQ(ReadWithLegacyPointerRetry(&image, FakeRead, &memory, &legacy), c.result) << c.name;
    EXPECT_EQ(legacy, c.flagAfter) << c.name;
    ASSERT_EQ(image.starts.size(), c.reads) << c.name;
    for (std::uint64_t start : image.starts) EXPECT_EQ(start, 0u) << c.name;
  }

  // The seek back fails: no second read, and the first read's failure is the answer.
  StuckMemoryFile stuck;
  Fill(stuck, Bytes(16, 0));
  FakeImage image{1, 0, {}};
  bool legacy = true;
  EXPECT_EQ(ReadWithLegacyPointerRetry(&image, FakeRead, &stuck, &legacy), 1);
  EXPECT_FALSE(legacy);
  EXPECT_EQ(image.starts.size(), 1u);
}

}  // namespace
