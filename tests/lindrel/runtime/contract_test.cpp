// The object contract and the runtime set-up: interface ids, type names, undefined members,
// plug-in blocks, result texts, platform objects, the checked state file and the stop.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "lindrel/runtime/buffers/bvs_buffer.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/control/legacy_run_control.h"
#include "lindrel/runtime/files/checked_state_file.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/objects/plugin_interface.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/setup/member_names.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "system/memory/script_heap.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "tests/lindrel/runtime/support/context_double.h"
#include "tests/lindrel/runtime/support/log_capture.h"

namespace {

// Small independent cases build runtime objects directly and check the values, texts and pointers
// they hand back. A ContextDouble sets the runtime up for its own lifetime, so the cases that need
// member names, pools or a script stack declare one before the objects that use it. Calls such as
// ResolveMemberFunction and ToBoolean answer null for success and an error text for failure, with
// the real result in an out parameter. The heap counter, the set-up count and the installed
// describer belong to the process, so cases measure against a baseline or put them back.
TEST(ObjectContract, InterfaceIdsFoldCaseTypeNamesDoNot) {
  ContextDouble context;
  BVSInteger integer(1);
  void *first = integer.QueryInterface(L"bvs_object");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(integer.QueryInterface(L"BVS_OBJECT"), first);
  // Without the underscore the id names the C++ object itself; with it, the plug-in block. The two
  // pointers are not interchangeable.
  EXPECT_EQ(integer.QueryInterface(L"BVSOBJECT"), &integer);
  auto *table = static_cast<BVS_OBJECT *>(first);
  // The block is a table of functions that take the table as their first argument, and a query
  // through it leads back to the owner.
  EXPECT_EQ(table->QueryInterface(table, L"BVSObject"), &integer);
  EXPECT_EQ(integer.IsTypeOf(L"integer"), nullptr);
  EXPECT_EQ(integer.IsTypeOf(L"Integer"), &integer);
  EXPECT_NE(integer.QueryInterface(L"bvs_integer_interface"), nullptr);
  // The integer's own interface answers to the id with the _interface suffix; the shorter form
  // gives null.
  EXPECT_EQ(integer.QueryInterface(L"BVS_INTEGER"), nullptr);
  BVSReal real(1);
  EXPECT_NE(real.QueryInterface(L"bvs_real_interface"), nullptr);
}

TEST(ObjectContract, UndefinedMemberPushesIntegerZero) {
  ContextDouble context;
  TestContainer plain;  // an object that answers no member
  int32_t index = 0;
  EXPECT_STREQ(plain.ResolveMemberFunction(&context, &index, L"Anything"),
               "定義されていないメンバ関数の呼び出しです。");
  ObjectList arguments;
  arguments.Add(&plain);
  EXPECT_STREQ(plain.InvokeMemberFunction(&context, 0, arguments),
               "定義されていないメンバ関数の呼び出しです。");
  // Clear drops the pointer without deleting it: plain lives on the stack and is used again below.
  arguments.Clear();
  // The failed call still leaves one result, an integer 0, on the script stack. Pop hands it over,
  // so the unique_ptr has to delete it.
  ASSERT_EQ(context.stack.elements.count, 1u);
  std::unique_ptr<BVSObject> top(context.Pop());
  EXPECT_EQ(static_cast<BVSInteger *>(top.get())->GetValue(), 0);
  // The 7 is a marker: a refused conversion must leave the out parameter as it was.
  int32_t truth = 7;
  EXPECT_STREQ(plain.ToBoolean(&truth), "定義されていない boolean への変換です。");
  EXPECT_EQ(truth, 7);
}

// Each value class words a member name it lacks in its own way; the script sees that text.
TEST(ObjectContract, MissingMemberNamesGiveTheTextOfTheirClass) {
  ContextDouble context;
  BVSInteger integer(1);
  BVSReal real(1);
  BVSString string(L"s");
  BVSBuffer buffer;
  BVSArray array;
  BVSHash hash;
  const char *const kMember = "定義されていないメンバ関数を呼び出しています。";
  const char *const kFunction = "定義されていない関数を呼び出しています。";
  struct Row {
    const char *name;
    BVSObject *object;
    const char *missing;
  };
  const Row rows[] = {{"Integer", &integer, kMember}, {"Real", &real, kMember},
                      {"String", &string, kMember},   {"Buffer", &buffer, kMember},
                      {"Array", &array, kFunction},   {"Hash", &hash, kFunction}};
  for (const Row &row : rows) {
    // Set afresh for each row, so that an index written by a failed lookup shows up.
    int32_t index = -7;
    EXPECT_STREQ(row.object->ResolveMemberFunction(&context, &index, L"NoSuchMember"), row.missing)
        << row.name;
    EXPECT_EQ(index, -7) << row.name;
  }
  // A name that is found gives null and its index in the member table, the same 9 and 8 that
  // FindMember returns in the set-up case below.
  int32_t index = -1;
  EXPECT_EQ(array.ResolveMemberFunction(&context, &index, L"Merge"), nullptr);
  EXPECT_EQ(index, 9);
  EXPECT_EQ(hash.ResolveMemberFunction(&context, &index, L"SetDefaultElement"), nullptr);
  EXPECT_EQ(index, 8);
}

TEST(ObjectContract, DestroyedObjectsReleaseTheirPluginBlock) {
  ContextDouble context;
  auto *integer = new BVSInteger(1);
  auto *table = static_cast<BVS_OBJECT *>(integer->QueryInterface(L"BVS_OBJECT"));
  ASSERT_NE(table, nullptr);
  // Releasing through the table deletes the owner once; the block goes with it.
  table->Release(table);
}

TEST(ObjectContract, ObjectListsGrowByHalfInWholeEights) {
  ObjectList list;
  // capacity after the n-th Add: 8 from empty, then +half rounded down to eights
  const struct {
    uint32_t adds;
    // The rows work out as half added, then brought up to a multiple of eight: 8+4=12 gives 16,
    // 16+8=24 stays 24, 24+12=36 gives 40, and 40+20=60 gives 64.
    uint32_t capacity;
  } rows[] = {{1, 8}, {8, 8}, {9, 16}, {17, 24}, {25, 40}, {41, 64}};
  uint32_t added = 0;
  // The list is filled on from row to row, so the rows must stay in ascending order of adds. Add
  // returns the index of the new element, which is the count before it.
  for (const auto &row : rows) {
    while (added < row.adds) EXPECT_EQ(list.Add(nullptr), static_cast<int32_t>(added++));
    EXPECT_EQ(list.capacity, row.capacity) << row.adds;
  }
  // Setting past the end grows by the needed length when half is not enough.
  ObjectList sparse;
  // Index 20 needs 21 slots. Half of an empty list is nothing, so the needed 21 decides and
  // becomes 24; the skipped slots read as null.
  ASSERT_TRUE(sparse.SetAt(20, new BVSInteger(1)));
  EXPECT_EQ(sparse.count, 21u);
  EXPECT_EQ(sparse.capacity, 24u);
  EXPECT_EQ(sparse.items[19], nullptr);
  ASSERT_TRUE(sparse.SetAt(20, new BVSInteger(2)));  // the first integer is deleted
  EXPECT_EQ(static_cast<BVSInteger *>(sparse.items[20])->GetValue(), 2);
  // Deletes the elements, here the second integer, and gives up the buffer too, so the capacity
  // falls to 0 with the count.
  sparse.DeleteAll();
  EXPECT_EQ(sparse.count, 0u);
  EXPECT_EQ(sparse.capacity, 0u);
}

// A list's buffer counts against the script heap until the list is destroyed.
TEST(ObjectContract, ADestroyedListGivesBackItsHeapCharge) {
  // Other live objects may already be charged to the heap, so the checks compare with this
  // starting value and not with zero.
  const int64_t before = SSystem::ScriptHeapBytes();
  {
    ObjectList list;
    // The ninth Add outgrows the first 8 slots. The charge is then 16 pointers and not 8+16, so
    // the old buffer's share was given back when the list grew.
    for (int i = 0; i < 9; ++i) ASSERT_GE(list.Add(nullptr), 0);
    EXPECT_EQ(SSystem::ScriptHeapBytes(), before + 16 * static_cast<int64_t>(sizeof(BVSObject *)));
  }
  EXPECT_EQ(SSystem::ScriptHeapBytes(), before);
}

TEST(ObjectContract, PoolsReuseTheLastTemporary) {
  ContextDouble context;
  auto *integer = new BVSInteger(9);
  // The context keeps the object in the pool of its kind instead of deleting it, so Create can
  // hand out the same address with a new value and mask. Once taken out again it belongs to the
  // test, hence the delete at the end.
  context.ReleaseTemporary(integer);
  EXPECT_EQ(context.PoolSize(BVSKind::kInteger), 1u);
  BVSInteger *again = BVSInteger::Create(&context, 3, BVSInteger::kUInt8);
  EXPECT_EQ(again, integer);
  EXPECT_EQ(again->GetValue(), 3);
  EXPECT_EQ(again->GetMask(), BVSInteger::kUInt8);
  delete again;
}

TEST(RuntimeSetUp, CountedSetUpAndASecondGame) {
  {
    ContextDouble context;  // sets the runtime up
    BVSStrTagArray *strings = BVSRuntime::MemberNames(BVSRuntime::MemberTable::kString);
    ASSERT_NE(strings, nullptr);
    // The context already counts as one set-up, so this makes two. The Finalize below brings it
    // back to one and the tables must survive it.
    BVSRuntime::InitializeScriptRuntime(nullptr, nullptr);
    EXPECT_EQ(BVSRuntime::ScriptRuntimeSetUpCount(), 2);
    EXPECT_EQ(BVSRuntime::MemberNames(BVSRuntime::MemberTable::kString), strings);
    BVSRuntime::FinalizeScriptRuntime();
    EXPECT_EQ(BVSRuntime::MemberNames(BVSRuntime::MemberTable::kString), strings);
    EXPECT_EQ(BVSRuntime::FindMember(BVSRuntime::MemberTable::kArray, L"Merge"), 9);
    EXPECT_EQ(BVSRuntime::FindMember(BVSRuntime::MemberTable::kHash, L"SetDefaultElement"), 8);
  }
  // The context went with the scope above and took the last set-up with it; only then are the
  // tables gone.
  EXPECT_EQ(BVSRuntime::MemberNames(BVSRuntime::MemberTable::kString), nullptr);
  ContextDouble second;  // a second game in the same process
  EXPECT_EQ(BVSRuntime::FindMember(BVSRuntime::MemberTable::kString, L"Call"), 41);
  BVSInteger value(1);
  BVSReference reference;
  reference.SetReference(&value, &second);  // takes the new global object mutex
  EXPECT_EQ(reference.GetTarget(), &value);
  // A plain integer as the second argument is refused by exception, even though the runtime is
  // already set up here.
  EXPECT_THROW(BVSRuntime::InitializeScriptRuntime(nullptr, &value), std::invalid_argument);
}

TEST(RuntimeSetUp, ResultTexts) {
  using BVSRuntime::LegacyResult;
  struct Row {
    int32_t code;
    const char *text;
  };
  // Codes without a text of their own, here -2, 1, 7 and 4096, fall back to the general one.
  for (const Row &row : {Row{0, "success"}, Row{-1, "unsupported operation"},
                         Row{-2, "legacy runtime error"}, Row{7, "legacy runtime error"},
                         Row{4096, "legacy runtime error"}, Row{1, "legacy runtime error"},
                         Row{2, "aborted"}, Row{3, "invalid parameter"}, Row{4, "timeout"},
                         Row{5, "pending"}, Row{6, "continue"}}) {
    EXPECT_STREQ(BVSRuntime::GetLegacyErrorMessage(LegacyResult::Code(row.code)), row.text)
        << row.code;
  }
  const char *own = "some message";
  // Compares addresses, not characters: the caller's own text comes back, not a copy.
  EXPECT_EQ(BVSRuntime::GetLegacyErrorMessage(LegacyResult::Message(own)), own);
}

TEST(RuntimeSetUp, UnknownPlatformObjectsAreLogged) {
  ContextDouble context;
  LogCapture capture;
  EXPECT_EQ(BVSRuntime::CreatePlatformObject(&context, L"window"), nullptr);
  ASSERT_FALSE(capture.lines.empty());
  EXPECT_NE(capture.lines.back().find("Unimplemented platform object: window"), std::string::npos);
}

TEST(RuntimeSetUp, ExceptionsBeforeCatchLogTheDetailAndRecentOperations) {
  ContextDouble context;
  struct Row {
    const char *message, *detail;
    bool operations;
    const char *line;
  };
  // A null message prints as "unknown", a null or empty detail drops the err part, and the
  // instruction pointer is padded to eight hex digits.
  const Row rows[] = {
      {"boom", "why", true, "Lindrel script exception before catch: boom (ip=0x0000abcd status=2 err=why ops=[op1;op2])"},
      {"boom", "why", false, "Lindrel script exception before catch: boom (ip=0x0000abcd status=2 err=why)"},
      {nullptr, "", true, "Lindrel script exception before catch: unknown (ip=0x0000abcd status=2 ops=[op1;op2])"},
      {"boom", nullptr, false, "Lindrel script exception before catch: boom (ip=0x0000abcd status=2)"},
  };
  for (const Row &row : rows) {
    const BVSRuntime::RecentOperationsDescriber describer = [](char *buffer, size_t size) {
      std::snprintf(buffer, size, "op1;op2");
    };
    // Passing null removes the describer, and the ops part disappears with it.
    BVSRuntime::InstallRecentOperationsDescriber(row.operations ? describer : nullptr);
    LogCapture capture;
    BVSRuntime::ReportExceptionBeforeCatch(row.message, 0xABCD, 2, row.detail);
    ASSERT_FALSE(capture.lines.empty());
    EXPECT_NE(capture.lines.back().find(row.line), std::string::npos) << capture.lines.back();
  }
  // A describer that fills its whole buffer still gives a terminated text.
  BVSRuntime::InstallRecentOperationsDescriber([](char *buffer, size_t size) { std::memset(buffer, 'x', size); });
  LogCapture capture;
  BVSRuntime::ReportExceptionBeforeCatch("boom", 1, 0, nullptr);
  ASSERT_FALSE(capture.lines.empty());
  // 511 characters survive of a completely filled buffer; the place after them goes to the
  // terminator.
  EXPECT_NE(capture.lines.back().find("ops=[" + std::string(511, 'x') + "])"), std::string::npos);
  // The describer is process-wide and would otherwise show up in the reports of later cases.
  BVSRuntime::InstallRecentOperationsDescriber(nullptr);
}

TEST(CheckedStateFile, ShortReadsZeroFillAndStick) {
  EMemoryFile inner;
  inner.SetBufferLength(16);
  inner.Write("abcd", 4);
  inner.Seek(0, 0);
  KestrinVantleLegacy::CheckedStateFile file(&inner);
  uint8_t buffer[10];
  std::memset(buffer, 0xEE, sizeof buffer);
  // Four of ten bytes exist: the other six are zeroed, not left at 0xEE, and the file is marked
  // failed from here on.
  EXPECT_EQ(file.Read(buffer, 10), 4u);
  EXPECT_TRUE(file.Failed());
  EXPECT_EQ(std::vector<uint8_t>(buffer + 4, buffer + 10), std::vector<uint8_t>(6, 0));
  std::memset(buffer, 0xEE, sizeof buffer);
  // After a failure a read delivers nothing but still zeroes the bytes asked for, here 0 to 2;
  // byte 3 lies outside the request and keeps its 0xEE.
  EXPECT_EQ(file.Read(buffer, 3), 0u);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[3], 0xEE);
  EXPECT_EQ(file.Write("xy", 2), 0u);
  EXPECT_EQ(inner.GetLength(), 4u);
  EXPECT_EQ(file.GetLength(), 4u);  // queries keep working
}

// A file that takes only part of each write and cannot be cut.
class ShortWritingFile : public EMemoryFile {
 public:
  ShortWritingFile() { SetBufferLength(16); }
  std::uint64_t Write(const void *data, std::uint64_t count) override {
    // The test for 0 keeps the unsigned count from wrapping round to a huge length.
    return EMemoryFile::Write(data, count > 0 ? count - 1 : 0);
  }
  int SetEndOfFile() override { return 1; }
};

TEST(CheckedStateFile, ShortWritesAndFailedTruncationStick) {
  {
    ShortWritingFile inner;
    KestrinVantleLegacy::CheckedStateFile file(&inner);
    EXPECT_EQ(file.Write("abc", 3), 2u);
    EXPECT_TRUE(file.Failed());
    // Refused before it reaches the inner file, which would have taken one more byte and grown to
    // 3.
    EXPECT_EQ(file.Write("de", 2), 0u);
    EXPECT_EQ(inner.GetLength(), 2u);
  }
  ShortWritingFile inner;
  KestrinVantleLegacy::CheckedStateFile file(&inner);
  // The inner file's error code is passed on and also marks the wrapper failed, so the read below
  // gets zeroes.
  EXPECT_EQ(file.SetEndOfFile(), 1);
  EXPECT_TRUE(file.Failed());
  uint8_t byte = 0xEE;
  EXPECT_EQ(file.Read(&byte, 1), 0u);
  EXPECT_EQ(byte, 0);
}

TEST(LegacyRunControl, StopSetsAbortStateStatusAndEvents) {
  ContextDouble context;
  context.processor.runState = 1;
  context.processor.ip = 0x1234;
  BVSRuntime::StopLegacyContext(&context);
  EXPECT_EQ(context.abortFlag.load(), 1u);
  EXPECT_EQ(context.processor.runState.load(), 4);
  // Tested as a single bit, since the status word may carry others.
  EXPECT_NE(context.processor.GetStatus() & 0x20000000u, 0u);
  EXPECT_EQ(context.waitAbortEvent.signalled, 1);
  EXPECT_EQ(context.stateEvent.signalled, 1);
  // The stop leaves the instruction pointer where the script was, so the run end still reports
  // 0x1234 together with the new state 4.
  const BVSRuntime::LegacyRunEnd end = BVSRuntime::ReadLegacyRunEnd(&context);
  EXPECT_EQ(end.instructionPointer, 0x1234u);
  EXPECT_EQ(end.executionState, 4u);
}

}  // namespace
