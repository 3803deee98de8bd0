// Saved script contexts: the six records and the fixed processor block, a save loaded into a
// new context on the same image (registers, positions, stack, arguments, globals, references
// to globals found again), the refusals of damaged saves, the stack entry claimed again, the
// depth cap of object records and the restore traces.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lindrel/runtime/buffers/bvs_buffer.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/context/context_segment_table.h"
#include "lindrel/runtime/files/bmc_file.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "support/context_double.h"
#include "support/image_writer.h"
#include "support/log_capture.h"
#include "support/memory_files.h"

namespace {

using runtime_test::Bytes;
using runtime_test::Contents;
using runtime_test::Fill;
using runtime_test::ImageWriter;

struct Record {
  std::string tag;
  uint64_t length;
  uint64_t offset;  // of the body in the file
};

// The records of the root, in file order.
std::vector<Record> Records(const Bytes& bytes) {
  EMemoryFile memory;
  Fill(memory, bytes);
  BMCFile file;
  std::vector<Record> records;
  if (file.Open(&memory, nullptr) != 0) return records;
  while (file.DescendRecord(nullptr) == 0) {
    records.push_back({std::string(file.GetCurrentRecord()->tag, 8), file.GetLength(),
                       file.GetCurrentRecord()->base});
    file.AscendRecord();
  }
  return records;
}

uint64_t BodyOffset(const Bytes& bytes, const char* tag) {
  for (const Record& r : Records(bytes)) {
    if (r.tag == tag) return r.offset;
  }
  ADD_FAILURE() << "no record " << tag;
  return 0;
}

void PutU32(Bytes& bytes, uint64_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); }

class SavedContext : public ::testing::Test {
 protected:
  static Bytes Save(BVSContext& context) {
    EMemoryFile memory;
    memory.SetBufferLength(256);
    const char* result = context.Save(&memory);
    EXPECT_EQ(result, nullptr) << (result != nullptr && !BVSContext::IsResultCode(result) ? result : "code");
    return Contents(memory);
  }
  static std::string Load(BVSContext& context, const Bytes& bytes) {
    EMemoryFile memory;
    Fill(memory, bytes);
    const char* result = context.Load(&memory);
    return result == nullptr ? "" : BVSContext::ResultText(result);
  }

  ContextDouble runtime;  // sets the script runtime up for the test's span
  BVSExecutionImage image;
};

TEST_F(SavedContext, RoundTripRestoresStateStackArgumentsAndGlobals) {
  BVSContext saved;
  ASSERT_EQ(saved.InitializeContext(&image, false), nullptr);
  BVSGlobal& globals = image.GetWorkingGlobals();
  auto* score = new BVSInteger(12);
  ASSERT_TRUE(globals.AddElement(L"score", score));
  ASSERT_TRUE(globals.AddElement(L"name", new BVSString(L"Ari")));
  saved.objectStack.PushBlock(L"main");
  ASSERT_EQ(saved.objectStack.AddNamedElement(L"scoreRef", new BVSReference(score)), nullptr);
  ASSERT_EQ(saved.objectStack.AddNamedElement(L"local", new BVSString(L"here")), nullptr);
  ASSERT_GE(saved.arguments.Elements().Add(new BVSInteger(3)), 0);
  saved.ip = 0x12A;
  saved.codeSelector = BVSContext::kLegacyCodeSegment;
  saved.registers[5] = 0x0123456789ABCDEFull;
  saved.registers[255] = 7;
  saved.elapsedTime = 98765;
  saved.SetExecutionState(BVSContext::kPause);
  saved.resultObject = new BVSString(L"done");

  const Bytes bytes = Save(saved);
  ASSERT_TRUE(globals.AddElement(L"later", new BVSInteger(1)));  // not in the file
  const std::vector<Record> records = Records(bytes);
  const char* tags[] = {"classvec", "context ", "global  ", "stack   ", "argument", "heap    "};
  ASSERT_EQ(records.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(records[i].tag, tags[i]);
  // The fixed block, the result String record (kind byte and its body), the extension word.
  EMemoryFile resultRecord;
  resultRecord.SetBufferLength(64);
  ASSERT_EQ(saved.WriteObject(&resultRecord, saved.resultObject), nullptr);
  EXPECT_EQ(records[1].length, BVSContext::kProcessorStateSize + resultRecord.GetLength() + 4);

  BVSContext loaded;
  ASSERT_EQ(loaded.InitializeContext(&image, false), nullptr);
  ASSERT_EQ(Load(loaded, bytes), "");
  EXPECT_EQ(loaded.ip, 0x12Au);
  EXPECT_EQ(loaded.codeSelector, BVSContext::kLegacyCodeSegment);
  EXPECT_EQ(loaded.registers[5], 0x0123456789ABCDEFull);
  EXPECT_EQ(loaded.registers[255], 7u);
  EXPECT_EQ(loaded.elapsedTime, 98765u);
  EXPECT_EQ(loaded.GetExecutionState(), BVSContext::kPause);
  ASSERT_NE(loaded.resultObject, nullptr);
  EXPECT_STREQ(static_cast<BVSString*>(loaded.resultObject)->GetText(), L"done");

  ASSERT_EQ(globals.GetCount(), 2u);
  EXPECT_STREQ(globals.GetElementName(1), L"name");
  BVSObject* reloadedScore = globals.Elements().items[0];
  ASSERT_NE(reloadedScore, nullptr);
  int64_t value = 0;
  ASSERT_EQ(reloadedScore->ToInteger(&value), nullptr);
  EXPECT_EQ(value, 12);

  ASSERT_EQ(loaded.objectStack.GetCount(), 2u);
  auto* reference = BSLCast<BVSReference>(loaded.objectStack.Elements().items[0]);
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(reference->GetTarget(), reloadedScore) << "a stack reference finds the reloaded global";
  ASSERT_EQ(loaded.arguments.GetCount(), 1u);
  ASSERT_EQ(loaded.arguments.Elements().items[0]->ToInteger(&value), nullptr);
  EXPECT_EQ(value, 3);
}

TEST_F(SavedContext, HeapObjectsComeBackAndStackReferencesFindThemByHeapSlot) {
  BVSContext saved;
  ASSERT_EQ(saved.InitializeContext(&image, false), nullptr);
  image.AllocateMemory(8, 1);  // slot 0 stays a plain buffer
  const uint64_t address = image.AllocateMemory(4, 1);
  auto* buffer = BSLCast<BVSBuffer>(image.GetObject(BVSMovena2::SelectorOf(address)));
  ASSERT_NE(buffer, nullptr);
  std::memcpy(buffer->GetData(), "abcd", 4);
  saved.objectStack.PushBlock(L"main");
  ASSERT_EQ(saved.objectStack.AddNamedElement(L"block", new BVSReference(buffer)), nullptr);
  const Bytes bytes = Save(saved);

  BVSContext loaded;
  ASSERT_EQ(loaded.InitializeContext(&image, false), nullptr);
  ASSERT_EQ(Load(loaded, bytes), "");
  auto* reloaded = BSLCast<BVSBuffer>(image.GetObject(BVSMovena2::SelectorOf(address)));
  ASSERT_NE(reloaded, nullptr);
  ASSERT_EQ(reloaded->GetLength(), 4);
  EXPECT_EQ(std::memcmp(reloaded->GetData(), "abcd", 4), 0);
  auto* reference = BSLCast<BVSReference>(loaded.objectStack.Elements().GetAt(0));
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(reference->GetTarget(), reloaded);
}

// The host's stop reaches a game that is saving: the save records a running game, and a stop
// that reaches the loading context is not undone by the load.
TEST_F(SavedContext, AStopDuringASaveIsNotSavedAndAStopDuringALoadStays) {
  auto stateOf = [](const Bytes& bytes) {
    uint32_t state = 0;
    std::memcpy(&state, &bytes[BodyOffset(bytes, "context ") + 8], 4);
    return state;
  };
  for (const int32_t stop : {BVSContext::kInterrupt, BVSContext::kHalt}) {
    SCOPED_TRACE(stop);
    BVSContext saving;
    ASSERT_EQ(saving.InitializeContext(&image, false), nullptr);
    saving.SetExecutionState(stop);
    const Bytes bytes = Save(saving);
    EXPECT_EQ(stateOf(bytes), static_cast<uint32_t>(BVSContext::kRun));

    BVSContext stopped;
    ASSERT_EQ(stopped.InitializeContext(&image, false), nullptr);
    stopped.SetExecutionState(BVSContext::kInterrupt);
    ASSERT_EQ(Load(stopped, bytes), "");
    EXPECT_EQ(stopped.GetExecutionState(), BVSContext::kInterrupt);
  }
}

// A load goes on in the state its block records, whatever wrote it: a halt or a stop in a
// save from elsewhere loads halted or stopped, not running.
TEST_F(SavedContext, ALoadTakesTheExecutionStateOfItsBlock) {
  BVSContext saving;
  ASSERT_EQ(saving.InitializeContext(&image, false), nullptr);
  saving.SetExecutionState(BVSContext::kRun);
  const Bytes bytes = Save(saving);
  for (const int32_t state : {BVSContext::kHalt, BVSContext::kRun, BVSContext::kPause, BVSContext::kStepping,
                              BVSContext::kInterrupt}) {
    SCOPED_TRACE(state);
    Bytes recorded = bytes;
    PutU32(recorded, BodyOffset(recorded, "context ") + 8, static_cast<uint32_t>(state));
    BVSContext loading;
    ASSERT_EQ(loading.InitializeContext(&image, false), nullptr);
    loading.SetExecutionState(BVSContext::kRun);
    ASSERT_EQ(Load(loading, recorded), "");
    EXPECT_EQ(loading.GetExecutionState(), state);
  }
}

TEST_F(SavedContext, DamagedSavesAreRefusedAndLeaveTheContextHalted) {
  BVSContext source;
  ASSERT_EQ(source.InitializeContext(&image, false), nullptr);
  const Bytes good = Save(source);
  const uint64_t context = BodyOffset(good, "context ");

  Bytes badState = good;
  PutU32(badState, context + 8, 5);
  Bytes badExtension = good;
  PutU32(badExtension, context + BVSContext::kProcessorStateSize + 1, 1);  // after the null result
  ImageWriter cut("Lindrel Script Context");
  cut.Begin("classvec").U32(0).End().Begin("context ").Raw(Bytes(2000, 0)).End();
  ImageWriter noContext("Lindrel Script Context");
  noContext.Begin("classvec").U32(0).End();
  Bytes noGlobals = good;
  noGlobals.resize(BodyOffset(good, "global  ") - 16);  // the file ends before "global  "

  struct Case {
    const char* name;
    Bytes file;
    std::string message;
  };
  const Case cases[] = {
      {"state 5", badState, "Invalid saved execution status"},
      {"extension length 1", badExtension, "Invalid or truncated processor extension"},
      {"context cut at 2000 bytes", cut.Finish(), "Truncated processor state"},
      {"no context record", noContext.Finish(), "コンテキストの読み込みに失敗しました。"},
      {"no globals record", noGlobals, "大域変数の読み込みに失敗しました。"},
  };
  for (const Case& c : cases) {
    BVSContext target;
    ASSERT_EQ(target.InitializeContext(&image, false), nullptr);
    target.SetExecutionState(BVSContext::kRun);
    EXPECT_EQ(Load(target, c.file), c.message) << c.name;
    EXPECT_EQ(target.GetExecutionState(), BVSContext::kHalt) << c.name;
  }

  BVSContext untouched;
  ASSERT_EQ(untouched.InitializeContext(&image, false), nullptr);
  untouched.SetExecutionState(BVSContext::kRun);
  EXPECT_EQ(Load(untouched, Bytes(80, 'x')), "ファイルヘッダを読み込めませんでした。");
  EXPECT_EQ(untouched.GetExecutionState(), BVSContext::kRun) << "a bad header changes nothing";
}

BVSClassInfo* NewSavedClass(const wchar_t* name) {
  auto* c = new BVSClassInfo;
  c->SetName(name);
  c->SetFullName(name);
  return c;
}

// The image's classes are found by their numbers in its symbol table, so a save's table is
// taken only when it names the same symbol at every number the image has: a save of the same
// program with more symbols adds them, an older one with fewer changes nothing, and one with
// two classes swapped is refused with the context and the table as they were.
TEST_F(SavedContext, SavedClassTableMustAgreeWithTheImages) {
  BVSClassInfo* base = NewSavedClass(L"Base");
  BVSClassInfo* derived = NewSavedClass(L"Derived");
  ASSERT_EQ(image.AddClassInfo(base), 0u);
  ASSERT_EQ(image.AddClassInfo(derived), 1u);
  BVSContext saved;
  ASSERT_EQ(saved.InitializeContext(&image, false), nullptr);
  ASSERT_TRUE(image.GetWorkingGlobals().AddElement(L"score", new BVSInteger(12)));
  const Bytes twoClasses = Save(saved);

  // The table begins with the two class names (the save adds the names of the machine's own
  // objects after them): swap the two in place, which takes the same bytes.
  const uint32_t symbols = image.GetClassImports().GetCount();
  const uint64_t table = BodyOffset(twoClasses, "classvec");
  uint32_t count = 0;
  std::memcpy(&count, &twoClasses[table], 4);
  ASSERT_EQ(count, symbols);
  ASSERT_GE(count, 2u);
  Bytes swapped = twoClasses;
  uint64_t at = table + 4;
  for (const std::u16string name : {u"Derived", u"Base"}) {
    PutU32(swapped, at, static_cast<uint32_t>(name.size()));
    std::memcpy(&swapped[at + 4], name.data(), name.size() * 2);
    at += 4 + name.size() * 2;
  }

  BVSContext target;
  ASSERT_EQ(target.InitializeContext(&image, false), nullptr);
  target.SetExecutionState(BVSContext::kRun);
  target.ip = 0x44;
  target.objectStack.PushBlock(L"main");
  ASSERT_EQ(target.objectStack.AddNamedElement(L"here", new BVSInteger(5)), nullptr);
  EXPECT_NE(Load(target, swapped), "");
  EXPECT_EQ(target.GetExecutionState(), BVSContext::kRun);
  EXPECT_EQ(target.ip, 0x44u);
  EXPECT_EQ(target.objectStack.GetCount(), 1u);
  EXPECT_EQ(image.FindClassInfo(L"Base"), base);
  EXPECT_EQ(image.FindClassInfo(L"Derived"), derived);
  EXPECT_EQ(image.GetClassImports().GetCount(), symbols);

  // A later save of the program knows one symbol more; an image fresh from the same program
  // (its two classes only) takes the names it lacks, and this one, grown meanwhile, loads the
  // older save unchanged.
  image.RegisterSymbol(L"Extra");
  const Bytes threeSymbols = Save(saved);
  BVSExecutionImage fresh;
  ASSERT_EQ(fresh.AddClassInfo(NewSavedClass(L"Base")), 0u);
  ASSERT_EQ(fresh.AddClassInfo(NewSavedClass(L"Derived")), 1u);
  BVSContext freshContext;
  ASSERT_EQ(freshContext.InitializeContext(&fresh, false), nullptr);
  ASSERT_EQ(Load(freshContext, threeSymbols), "");
  EXPECT_EQ(fresh.FindSymbol(L"Extra"), symbols);
  EXPECT_EQ(fresh.FindClassInfo(L"Base"), fresh.GetClasses().GetAt(0));
  ASSERT_EQ(Load(target, twoClasses), "");
  EXPECT_EQ(image.FindSymbol(L"Extra"), symbols);
  EXPECT_EQ(image.FindClassInfo(L"Derived"), derived);
}

TEST_F(SavedContext, ShortWritesFailTheSave) {
  BVSContext context;
  ASSERT_EQ(context.InitializeContext(&image, false), nullptr);
  struct Case {
    uint64_t budget;
    std::string message;
  };
  // Header 64, "classvec" head 16 and count 4, "context " head 16, then the fixed block.
  const Case cases[] = {
      {10, "ファイルヘッダを書き込めませんでした。"},
      {64 + 16 + 4 + 16 + 100, "Processor state write failed"},
  };
  for (const Case& c : cases) {
    runtime_test::BudgetFile file(c.budget);
    const char* result = context.Save(&file);
    ASSERT_NE(result, nullptr) << c.budget;
    EXPECT_EQ(BVSContext::ResultText(result), c.message) << c.budget;
  }
}

TEST_F(SavedContext, ALoadClaimsTheSavedStackEntryOrTheFirstFreeOne) {
  ContextSegmentTable& table = ContextSegmentTable::Of(&image);
  BVSContext saved;
  ASSERT_EQ(saved.InitializeContext(&image, false), nullptr);
  ASSERT_EQ(table.Claim(20, &saved.objectStack.Elements()), 20u);
  saved.stackSegmentTag = uint64_t{20} << 56;
  const Bytes bytes = Save(saved);
  table.Release(20, &saved.objectStack.Elements());

  BVSContext first;
  ASSERT_EQ(first.InitializeContext(&image, false), nullptr);
  ASSERT_EQ(Load(first, bytes), "");
  EXPECT_EQ(first.stackSegmentTag, uint64_t{20} << 56) << "the saved entry was free";
  EXPECT_EQ(table.EntryAt(20), &first.objectStack.Elements());

  BVSContext second;
  ASSERT_EQ(second.InitializeContext(&image, false), nullptr);
  ASSERT_EQ(Load(second, bytes), "");
  const auto entry = static_cast<uint32_t>(second.stackSegmentTag >> 56);
  EXPECT_NE(entry, 20u) << "entry 20 is another context's";
  EXPECT_EQ(second.stackSegmentTag & ((uint64_t{1} << 56) - 1), 0u);
  EXPECT_EQ(table.EntryAt(entry), &second.objectStack.Elements());
  for (uint32_t e = ContextSegmentTable::kFirstContextEntry; e < entry; ++e) {
    EXPECT_NE(table.EntryAt(e), nullptr) << "entry " << e << " was free: not the first free one";
  }
  table.Release(20, &first.objectStack.Elements());
}

TEST_F(SavedContext, ObjectRecordsNestAtMost256Deep) {
  BVSContext context;
  ASSERT_EQ(context.InitializeContext(&image, false), nullptr);
  // 300 arrays, each holding the next: kind 2, count 1, ..., then template none, size.
  Bytes nested;
  for (int i = 0; i < 300; ++i) nested.insert(nested.end(), {2, 1, 0, 0, 0});
  nested.push_back(255);
  for (int i = 0; i < 300; ++i) nested.insert(nested.end(), {255, 0, 0, 0, 0x80});
  EMemoryFile file;
  Fill(file, nested);
  BVSObject* object = reinterpret_cast<BVSObject*>(1);
  const char* message = context.ReadObject(&file, &object);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(object, nullptr);

  // Writing stops at the same depth.
  auto* outer = new BVSArray;
  BVSArray* inner = outer;
  for (int i = 0; i < 300; ++i) {
    auto* next = new BVSArray;
    ASSERT_GE(inner->Elements().Add(next), 0);
    inner = next;
  }
  EMemoryFile out;
  out.SetBufferLength(64);
  EXPECT_NE(context.WriteObject(&out, outer), nullptr);
  delete outer;

  Bytes unknownKind = {7};
  Fill(file, unknownKind);
  EXPECT_STREQ(context.ReadObject(&file, &object), "オブジェクトの型が不正です。");
}

TEST_F(SavedContext, RestoreTracesFollowTheSaveMenuFrame) {
  BVSContext plain;
  ASSERT_EQ(plain.InitializeContext(&image, false), nullptr);
  const Bytes plainBytes = Save(plain);
  {
    LogCapture log;
    BVSContext target;
    ASSERT_EQ(target.InitializeContext(&image, false), nullptr);
    ASSERT_EQ(Load(target, plainBytes), "");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "KestrinVantle: Legacy context load complete");
  }

  BVSContext menu;
  ASSERT_EQ(menu.InitializeContext(&image, false), nullptr);
  menu.ip = 0x12A;
  menu.objectStack.PushBlock(L"UISave::Open");
  ASSERT_EQ(menu.objectStack.AddNamedElement(L"page", new BVSInteger(1)), nullptr);
  const Bytes menuBytes = Save(menu);
  LogCapture log;
  BVSContext target;
  ASSERT_EQ(target.InitializeContext(&image, false), nullptr);
  ASSERT_EQ(Load(target, menuBytes), "");
  bool stageLine = false, frameLine = false;
  for (const std::string& line : log.lines) {
    stageLine |= line.rfind("KestrinVantle: Primary restore before-stack-commit ip=0000012a stack=1 blocks=", 0) == 0;
    frameLine |= line.find("name=UISave::Open") != std::string::npos &&
                 line.find("first=page") != std::string::npos;
  }
  EXPECT_TRUE(stageLine);
  EXPECT_TRUE(frameLine);
}

}  // namespace
