// The execution image without script values: the smallest runnable image, the reader's
// tolerance (any order, repeats, unknown tags, cut files), the writer checked against the test
// writer and by a byte-identical round trip, symbols, functions and hostile counts.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <utility>

#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "support/image_writer.h"
#include "support/memory_files.h"

namespace {

using runtime_test::Bytes;
using runtime_test::Contents;
using runtime_test::Fill;
using runtime_test::ImageWriter;

int Read(BVSExecutionImage& image, const Bytes& bytes) {
  EMemoryFile memory;
  Fill(memory, bytes);
  return image.ReadExecution(&memory);
}

Bytes Write(BVSExecutionImage& image) {
  EMemoryFile memory;
  memory.SetBufferLength(256);
  EXPECT_EQ(image.WriteExecution(&memory), 0);
  return Contents(memory);
}

TEST(ExecutionImage, SmallestImageFindsMain) {
  BVSExecutionImage image;
  ASSERT_EQ(Read(image, runtime_test::SmallestMainImage()), 0);
  EXPECT_EQ(image.GetCodeLength(), 2u);
  const std::uint32_t expected[9] = {0, 0, 0, 0, 4096, 4096, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  for (int w = 0; w < 9; ++w) EXPECT_EQ(image.GetHeader().words[w], expected[w]) << "word " << w;
  const FunctionEntry* main = image.FindFunction(L"main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->entry.address, 0u);
  EXPECT_EQ(main->entry.size, 2u);
  EXPECT_EQ(image.GetCodeStart()[0], 0x09);
}

TEST(ExecutionImage, ReaderTolerance) {
  struct Case {
    const char* name;
    Bytes file;
    void (*check)(const BVSExecutionImage&);
  };
  auto twoImages = [] {
    ImageWriter w;
    w.Begin("image").Raw({1, 2, 3}).End().Begin("image").Raw({4, 5}).End();
    return w.Finish();
  }();
  auto lateHeader = [] {
    ImageWriter w;
    w.Begin("image").Raw({7}).End();
    w.Header({1, 64, 0x101, 0, 8192, 4096, 0, 5, 0xFFFFFFFF});
    return w.Finish();
  }();
  auto shortHeader = [] {
    ImageWriter w;
    w.Begin("header").U32(3).U32(64).End();
    return w.Finish();
  }();
  auto headerCutInAWord = [] {
    ImageWriter w;
    w.Begin("header").U32(1).Raw({64, 0}).End();
    return w.Finish();
  }();
  auto repeatedFunction = [] {
    ImageWriter w;
    w.Begin("funcinfo").U32(1).FunctionEntry(0, 10, 1, u"f").End();
    w.Begin("funcinfo").U32(1).FunctionEntry(0, 20, 1, u"f").End();
    return w.Finish();
  }();
  auto unknownTags = [] {
    ImageWriter w;
    w.Begin("mystery").Raw({1, 2, 3, 4}).End();
    w.Begin("nativfnc").U32(0x7FFFFFFF).End();  // only meaningful inside "impnativ"
    w.Begin("impnativ");
    w.Begin("odd").Raw({9}).End();
    w.Begin("nativfnc").U32(1).Text(u"bvs_Sleep").Numbers({3}).End();
    w.Begin("nakedfnc").U32(1).Text(u"Naked\U0001F600").Numbers({}).End();
    w.End();
    return w.Finish();
  }();
  auto cutInHead = [] {
    ImageWriter w;
    w.Begin("image").Raw({1, 2}).End().Begin("refcode").Numbers({4, 5}).End();
    Bytes b = w.Finish();
    b.resize(b.size() - 28 + 9);  // the second head (16 bytes, body 12) cut after 9 bytes
    return b;
  }();
  const Case cases[] = {
      {"two image records: both appended, the second's length", twoImages,
       [](const BVSExecutionImage& i) {
         EXPECT_EQ(i.GetCode().GetLength(), 5);
         EXPECT_EQ(i.GetCodeLength(), 2u);
       }},
      {"a later header changes the words", lateHeader,
       [](const BVSExecutionImage& i) {
         EXPECT_EQ(i.GetHeader().words[4], 8192u);
         EXPECT_EQ(i.GetHeader().words[7], 5u);
         EXPECT_EQ(i.GetCodeLength(), 1u);
       }},
      {"a short header keeps the defaults behind it", shortHeader,
       [](const BVSExecutionImage& i) {
         EXPECT_EQ(i.GetHeader().words[0], 3u);
         EXPECT_EQ(i.GetHeader().words[1], 64u);
         EXPECT_EQ(i.GetHeader().words[4], 4096u);
       }},
      {"a header that ends inside a word sets that word's first bytes", headerCutInAWord,
       [](const BVSExecutionImage& i) {
         EXPECT_EQ(i.GetHeader().words[0], 1u);
         EXPECT_EQ(i.GetHeader().words[1], 64u);
         EXPECT_EQ(i.GetHeader().words[4], 4096u);
       }},
      {"a repeated function name replaces the entry", repeatedFunction,
       [](const BVSExecutionImage& i) {
         EXPECT_EQ(i.GetFunctions().GetLength(), 1u);
         EXPECT_EQ(i.FindFunction(L"f")->entry.address, 20u);
       }},
      {"unknown tags skipped, also inside impnativ", unknownTags,
       [](const BVSExecutionImage& i) {
         ASSERT_EQ(i.GetImportedNatives().GetLength(), 1u);
         EXPECT_TRUE(*i.GetImportedNatives().GetAt(0) == L"bvs_Sleep");
       }},
      {"a cut record head ends the records", cutInHead,
       [](const BVSExecutionImage& i) { EXPECT_EQ(i.GetCodeLength(), 2u); }},
  };
  for (const Case& c : cases) {
    BVSExecutionImage image;
    ASSERT_EQ(Read(image, c.file), 0) << c.name;
    SCOPED_TRACE(c.name);
    c.check(image);
  }
}

TEST(ExecutionImage, WriterMatchesTheTestWriterAndRoundTripsByteForByte) {
  ImageWriter w;
  w.Header({1, 64, 0x101, 0, 4096, 4096, 0, 0xFFFFFFFF, 0xFFFFFFFF});
  w.Begin("image").Raw({0x09, 0x01}).End();
  w.Begin("imgconst").Raw({1, 2, 3}).End();
  w.Begin("classinf").U32(0).End();
  w.Begin("function").Numbers({16}).Numbers({}).U32(0).End();
  w.Begin("initnfnc").Numbers({}).Numbers({32, 48}).End();
  w.Begin("funcinfo").U32(1).FunctionEntry(0x11, 0, 2, u"main", {1, 0, 0, 0, 1, 0, 0, 0, 'x'}).End();
  w.Begin("symblinf").U32(1).U64(1).U64(0x0400000000000000).Text(u"sym").End();
  w.Begin("global").U32(0).End();
  w.Begin("data").U32(0).End();
  w.Begin("conststr").U32(1).Text(u"hello").Numbers({8}).End();
  w.Begin("linkinf ").Numbers({1}).Numbers({}).U32(0).U32(1).Text(u"n").Numbers({2}).End();
  w.Begin("linkex64").U32(0x000F000F).Numbers({}).Numbers({4}).Numbers({}).Numbers({}).U32(0)
      .U32(0).U32(0).U32(1).Text(u"S").Numbers({12}).End();
  w.Begin("reffunc").U32(1).Text(u"main").Numbers({0}).End();
  w.Begin("refcode").Numbers({6}).End();
  w.Begin("refclass").Numbers({}).End();
  w.Begin("impnativ");
  w.Begin("nativfnc").U32(1).Text(u"bvs_Sleep").Numbers({0}).End();
  w.Begin("nakedfnc").U32(1).Text(u"Naked\U0001F600").Numbers({}).End();
  w.End();
  const Bytes golden = w.Finish();

  BVSExecutionImage image;
  ASSERT_EQ(Read(image, golden), 0);
  const Bytes written = Write(image);
  EXPECT_EQ(written, golden);
  BVSExecutionImage again;
  ASSERT_EQ(Read(again, written), 0);
  EXPECT_EQ(Write(again), written);
}

TEST(ExecutionImage, HostileInputFails) {
  struct Case {
    const char* name;
    Bytes file;
  };
  auto countInSmallRecord = [](const char* tag) {
    ImageWriter w;
    w.Begin(tag).U32(0x40000000).Raw(Bytes(16, 0)).End();
    return w.Finish();
  };
  auto nativeNames = [] {
    ImageWriter w;
    w.Begin("impnativ").Begin("nativfnc").U32(0x40000000).Raw(Bytes(16, 0)).End().End();
    return w.Finish();
  }();
  auto cutText = [] {
    ImageWriter w;
    w.Begin("funcinfo").U32(1).U32(0).U32(0).U32(0).U32(0).TextClaiming(10, u"ma").End();
    return w.Finish();
  }();
  auto overlongRecord = [] {
    // A head that claims 2^48 bytes, a count of 2^24 numbers and 7 bytes behind it.
    ImageWriter w;
    Bytes b = w.Finish();
    const Bytes record = {'r', 'e', 'f', 'c', 'o', 'd', 'e', ' ', 0, 0, 0, 0, 0, 0, 1, 0,
                          0, 0, 0, 1, 1, 2, 3, 4, 5, 6, 7};
    b.insert(b.end(), record.begin(), record.end());
    return b;
  }();
  const Case cases[] = {
      {"record longer than the file", overlongRecord},
      {"funcinfo count", countInSmallRecord("funcinfo")},
      {"refcode count", countInSmallRecord("refcode")},
      {"conststr count", countInSmallRecord("conststr")},
      {"impnativ names", nativeNames},
      {"text cut by its record", cutText},
      {"not a record file", Bytes(80, 'x')},
  };
  for (const Case& c : cases) {
    BVSExecutionImage image;
    EXPECT_EQ(Read(image, c.file), 1) << c.name;
  }
}

TEST(ExecutionImage, SymbolsAndFunctions) {
  BVSExecutionImage image;
  image.RegisterSymbol(L"Sprite");
  image.RegisterSymbol(L"\U0001F600face");
  image.RegisterSymbol(L"\U0001F600face");  // found again: no second entry
  EXPECT_EQ(image.FindSymbol(L"Sprite"), 0u);
  EXPECT_EQ(image.FindSymbol(L"\U0001F600face"), 1u);
  EXPECT_EQ(image.GetClassImports().GetCount(), 2u);
  EXPECT_EQ(image.FindSymbol(L"Spri"), 0xFFFFFFFFu);

  // A class under a name already registered goes to that symbol's index; the slots before it
  // stay empty, so a symbol that names no class finds none.
  image.RegisterSymbol(L"bvs_Print");
  image.RegisterSymbol(L"Window");
  auto* window = new BVSClassInfo;
  window->FullName = L"Window";
  EXPECT_EQ(image.AddClassInfo(window), 3u);
  EXPECT_EQ(image.FindClassInfo(L"Window"), window);
  EXPECT_EQ(image.FindClassInfo(L"bvs_Print"), nullptr);
  EXPECT_EQ(image.FindClassInfo(L"Sprite"), nullptr);
  EXPECT_EQ(image.FindClassInfo(nullptr), nullptr);

  EXPECT_EQ(image.AddFunction(L"f", 16, 0x10), nullptr);
  EXPECT_STREQ(image.AddFunction(L"f", 32, 0), BVSExecutionImage::kFunctionExists);
  EXPECT_EQ(image.FindFunction(L"f")->entry.address, 16u);
  EXPECT_EQ(image.FindFunction(L"f")->entry.size, 0xFFFFFFFFu);

  // Emptying keeps the naked symbols and nothing else.
  ImageWriter w;
  w.Begin("symblinf").U32(1).U64(1).U64(2).Text(u"kept").End();
  ASSERT_EQ(Read(image, w.Finish()), 0);
  image.ClearImage();
  EXPECT_EQ(image.GetClassImports().GetCount(), 0u);
  EXPECT_EQ(image.FindFunction(L"f"), nullptr);
  EXPECT_NE(image.GetNakedSymbols().FindValue(L"kept"), nullptr);
  EXPECT_EQ(image.GetHeader().words[0], 1u);
  EXPECT_EQ(image.GetHeader().words[1], 64u);
  EXPECT_EQ(image.GetHeader().words[2], 0x101u);
}

// A lookup by name holds while both change counts stay: a new symbol, a class stored (at a
// symbol of its own or one registered before) and emptying the image each move one.
TEST(ExecutionImage, ChangeCountsMoveWithEveryChangeOfNamesOrClasses) {
  BVSExecutionImage image;
  const auto counts = [&image] {
    return std::pair{image.GetClassImports().GetChangeCount(), image.GetClassChangeCount()};
  };
  auto before = counts();
  image.RegisterSymbol(L"Later");
  EXPECT_NE(counts().first, before.first);
  before = counts();
  image.RegisterSymbol(L"Later");  // found: nothing changes
  EXPECT_EQ(counts(), before);
  auto* later = new BVSClassInfo;
  later->FullName = L"Later";
  image.AddClassInfo(later);  // at the registered symbol: only the classes change
  EXPECT_EQ(counts().first, before.first);
  EXPECT_NE(counts().second, before.second);
  before = counts();
  auto* fresh = new BVSClassInfo;
  fresh->FullName = L"Fresh";
  image.AddClassInfo(fresh);
  EXPECT_NE(counts().first, before.first);
  EXPECT_NE(counts().second, before.second);
  before = counts();
  image.ClearImage();
  EXPECT_NE(counts().first, before.first);
  EXPECT_NE(counts().second, before.second);
}

// The image is built apart and handed over in one write: into a file that already holds bytes
// it lands after them with the same bytes as into an empty one, and the file ends after it.
TEST(ExecutionImage, WriteAfterExistingBytesGivesTheSameImage) {
  BVSExecutionImage image;
  ASSERT_EQ(Read(image, runtime_test::SmallestMainImage()), 0);
  EMemoryFile fresh;
  fresh.SetBufferLength(64);
  ASSERT_EQ(image.WriteExecution(&fresh), 0);
  const Bytes alone = runtime_test::Contents(fresh);
  EMemoryFile after;
  after.SetBufferLength(64);
  const std::uint8_t lead[5] = {1, 2, 3, 4, 5};
  after.Write(lead, sizeof lead);
  ASSERT_EQ(image.WriteExecution(&after), 0);
  const Bytes both = runtime_test::Contents(after);
  ASSERT_EQ(both.size(), sizeof lead + alone.size());
  EXPECT_TRUE(std::equal(alone.begin(), alone.end(), both.begin() + sizeof lead));
  EXPECT_EQ(after.GetPosition(), both.size());
  BVSExecutionImage again;
  EXPECT_EQ(Read(again, alone), 0);
}

TEST(ExecutionImage, WriteFailsOnAShortWrite) {
  BVSExecutionImage image;
  ASSERT_EQ(Read(image, runtime_test::SmallestMainImage()), 0);
  for (std::uint64_t budget : {10u, 64u + 20u, 200u, 300u}) {
    runtime_test::BudgetFile file(budget);
    EXPECT_EQ(image.WriteExecution(&file), 1) << budget;
  }
  EMemoryFile readOnly;  // never opened for writing
  EXPECT_EQ(image.WriteExecution(&readOnly), 1);
}

std::wstring NameAt(BVSGlobal& table, std::uint32_t i) {
  const wchar_t* name = table.GetElementName(i);
  return name != nullptr ? name : L"<null>";
}

TEST(ExecutionImage, GlobalAndDataRecordsHoldNamedValues) {
  auto build = [](bool header) {
    ImageWriter w;
    if (header) w.Header({1, 64, 0x101, 0, 0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF});
    w.Begin("global").U32(2).Text(u"count").U32(4).U64(7).Text(u"title").StringValue(u"t").End();
    w.Begin("data").U32(2).Text(u"one").U32(0x80000000).U32(4).U64(9);
    w.Text(u"group").U32(2).Text(u"a").U32(4).U64(1).Text(u"b").NullValue().End();
    return w.Finish();
  };
  BVSExecutionImage image;
  const Bytes golden = build(true);
  ASSERT_EQ(Read(image, golden), 0);
  BVSGlobal& globals = image.GetGlobalPrototypes();
  ASSERT_EQ(globals.GetCount(), 2u);
  EXPECT_EQ(NameAt(globals, 1), L"title");
  EXPECT_EQ(static_cast<BVSInteger*>(globals.Elements().items[0])->GetValue(), 7);
  BVSGlobal& data = image.GetDataTable();
  ASSERT_EQ(data.GetCount(), 2u);
  EXPECT_EQ(data.Elements().items[0]->GetKind(), BVSKind::kInteger);
  auto* group = BSLCast<BVSGlobal>(data.Elements().items[1]);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->GetCount(), 2u);
  EXPECT_EQ(NameAt(*group, 1), L"b");
  EXPECT_EQ(group->Elements().items[1], nullptr);

  // Written back byte for byte, and a new read starts from empty tables.
  BVSExecutionImage again;
  ASSERT_EQ(Read(again, Write(image)), 0);
  EXPECT_EQ(Write(again), Write(image));
  ASSERT_EQ(Read(again, Write(image)), 0);
  EXPECT_EQ(again.GetGlobalPrototypes().GetCount(), 2u);

  // Without a header the values are in the 32-bit form: the 8-byte integers do not parse.
  BVSExecutionImage old;
  EXPECT_EQ(Read(old, build(false)), 1);
  ImageWriter w32;
  w32.Begin("global").U32(1).Text(u"n").Integer32Value(-3).End();
  ASSERT_EQ(Read(old, w32.Finish()), 0);
  ASSERT_EQ(old.GetGlobalPrototypes().GetCount(), 1u);
  EXPECT_EQ(static_cast<BVSInteger*>(old.GetGlobalPrototypes().Elements().items[0])->GetValue(), -3);

  // Entries beyond what the record holds fail before anything is made.
  ImageWriter hostile;
  hostile.Header({1, 64}).Begin("data").U32(1).Text(u"g").U32(0x7FFFFFFF).End();
  EXPECT_EQ(Read(old, hostile.Finish()), 1);
}

TEST(ExecutionImage, GlobalPointerInTheLegacyLayoutLoadsOnTheRetry) {
  // A pointer global stored as its bare kind word: the current layout expects a body and
  // fails; the retry with the legacy layout reads it, and the image says which layout read it.
  ImageWriter w;
  w.Header({1, 64, 0x101, 0, 0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF});
  w.Begin("global").U32(2).Text(u"p").U32(8).Text(u"n").IntegerValue(4, 7).End();
  EMemoryFile memory;
  Fill(memory, w.Finish());
  BVSExecutionImage image;
  ASSERT_EQ(LoadExecutionImage(image, &memory), 0);
  EXPECT_TRUE(image.UsesLegacyPointerLayout());
  ASSERT_EQ(image.GetGlobalPrototypes().GetCount(), 2u);
  BVSObject* pointer = image.GetGlobalPrototypes().Elements().items[0];
  ASSERT_NE(pointer, nullptr);
  EXPECT_EQ(pointer->GetKind(), BVSKind::kPointer);
  EXPECT_EQ(static_cast<BVSPointer*>(pointer)->GetTarget(), nullptr);

  // The layout was that read's alone: the image written now (its pointer with a body) reads
  // back in the current layout, directly and through the loader, in this same process.
  const Bytes written = Write(image);
  BVSExecutionImage again;
  ASSERT_EQ(Read(again, written), 0);
  EXPECT_FALSE(again.UsesLegacyPointerLayout());
  ASSERT_EQ(again.GetGlobalPrototypes().GetCount(), 2u);
  EXPECT_EQ(static_cast<BVSInteger*>(again.GetGlobalPrototypes().Elements().items[1])->GetValue(), 7);
  EXPECT_EQ(Write(again), written);
  EMemoryFile writtenFile;
  Fill(writtenFile, written);
  BVSExecutionImage loaded;
  ASSERT_EQ(LoadExecutionImage(loaded, &writtenFile), 0);
  EXPECT_FALSE(loaded.UsesLegacyPointerLayout());
  EXPECT_EQ(Write(loaded), written);
}

// The writer stores every value in the form of the image's final header. A "header  " record
// after the values that keeps their form is read (the values stay as read); one that switches
// the form is refused, since the image read would be one the writer cannot give back (a null
// value of the 64-bit form has no 32-bit form, a 32-bit value would be written in the other).
TEST(ExecutionImage, ALaterHeaderMustKeepTheValueForm) {
  const std::vector<std::uint32_t> wide = {1, 64, 0x101, 0, 4096, 4096, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  std::vector<std::uint32_t> narrow = wide;
  narrow[1] = 32;
  std::vector<std::uint32_t> wideVersion2 = wide;
  wideVersion2[2] = 0x102;
  struct Case {
    const char* name;
    std::vector<std::uint32_t> later;
    int result;
  } cases[] = {
      {"same form", wideVersion2, 0},
      {"64-bit values, then the 32-bit form", narrow, 1},
  };
  for (const Case& c : cases) {
    ImageWriter w;
    w.Header(wide);
    w.Begin("global").U32(1).Text(u"g").NullValue().End();
    w.Begin("data").U32(1).Text(u"d").U32(0x80000000).IntegerValue(4, -5).End();
    w.Header(c.later);
    BVSExecutionImage image;
    ASSERT_EQ(Read(image, w.Finish()), c.result) << c.name;
    if (c.result != 0) continue;
    EXPECT_EQ(image.GetHeader().words[2], 0x102u) << c.name;
    BVSExecutionImage again;
    ASSERT_EQ(Read(again, Write(image)), 0) << c.name;
    EXPECT_EQ(again.GetGlobalPrototypes().GetCount(), 1u) << c.name;
  }
  // 32-bit values, then the 64-bit form.
  ImageWriter w;
  w.Begin("global").U32(1).Text(u"n").Integer32Value(-3).End();
  w.Header(wide);
  BVSExecutionImage image;
  EXPECT_EQ(Read(image, w.Finish()), 1);
  // A header before any value may set the form freely.
  ImageWriter first;
  first.Header(narrow).Header(wide);
  first.Begin("global").U32(1).Text(u"g").NullValue().End();
  ASSERT_EQ(Read(image, first.Finish()), 0);
  EXPECT_EQ(Read(image, Write(image)), 0);
}

}  // namespace

// A class replaced under its name (a block that declares the name again) stays alive until
// the image is cleared: type records and classes declared with it still point at it.
TEST(ExecutionImage, AClassReplacedUnderItsNameLivesUntilTheImageIsCleared) {
  struct WatchedClass : BVSClassInfo {
    explicit WatchedClass(bool* gone) : gone_(gone) { FullName = L"E::G"; }
    ~WatchedClass() override { *gone_ = true; }
    bool* gone_;
  };
  bool gone = false;
  BVSExecutionImage image;
  auto* first = new WatchedClass(&gone);
  const std::uint32_t index = image.AddClassInfo(first);
  auto* second = new BVSClassInfo;
  second->FullName = L"E::G";
  EXPECT_EQ(image.AddClassInfo(second), index);
  EXPECT_EQ(image.FindClassInfo(L"E::G"), second);
  ASSERT_FALSE(gone) << "the replaced class was freed while still referred to";
  EXPECT_EQ(first->FullName, L"E::G");
  image.ClearImage();
  EXPECT_TRUE(gone);
}
