/*
 * Calls runtime natives by name, the way machine code reaches them, and checks their effects on
 * the main thread's context. Arguments go in as 64-bit slots, results come back in register 0, and
 * a returned text means failure while null means success. Strings, records and blocks live in
 * machine memory and are passed as addresses with the selector in the upper 32 bits and the offset
 * in the lower. Several cases pass unmapped addresses or ranges that end one byte too far, to fix
 * what each native answers then.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

#include "vm/processor/context_shell.h"
#include "system/thread/system_locks.h"
#include "tests/vm/support/machine_fixture.h"
#include "tests/vm/support/machine_memory.h"

namespace {

using vmtest::Bytes;
using vmtest::GetText;
using vmtest::PutText;

class RuntimeNativesTest : public vmtest::MachineTest {
 protected:
  // The context must count as running before a native is called, because LockSystem gives up
  // without waiting when it is not.
  void SetUp() override {
    MachineTest::SetUp();
    context_ = machine_->GetMainThread();
    context_->runState.store(BVSMovena2Processor::kRunning);
  }
  // Four zero slots are appended, so a native that reads a little past the given arguments finds
  // zeros instead of foreign memory. A missing native gives an empty text, not null: checks for
  // null then fail too, and building a wstring from the result stays valid.
  const wchar_t *Call(const wchar_t *name, std::vector<uint64_t> slots) {
    BVSMovena2::SystemCallNative native = machine_->FindSystemCall(name);
    EXPECT_NE(native, nullptr) << "no native";
    slots.resize(slots.size() + 4, 0);
    return native != nullptr ? native(context_, slots.data()) : L"";
  }
  uint64_t Acc() const { return context_->registers[0]; }
  // Copies the bit pattern, since a slot carries a double unconverted; a plain cast would turn 2.5
  // into 2.
  static uint64_t Bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, 8);
    return b;
  }
  BVSMovena2::ThreadObject *context_ = nullptr;
};

TEST_F(RuntimeNativesTest, SprintfCopiesAtMostTheCapacity) {
  const uint64_t format = PutText(context_, u"%s%d");
  const uint64_t word = PutText(context_, u"abcdefgh");
  const uint64_t out = machine_->AllocateMemory(32, 0);
  // The filler shows which bytes were left alone: four units take 8 bytes, so byte 8 is the first
  // one past the copy.
  std::memset(Bytes(context_, out, 32), 0x77, 32);

  EXPECT_EQ(Call(L"sprintf_s", {out, 4, format, word, 42}), nullptr);
  EXPECT_EQ(Acc(), 4u);
  EXPECT_EQ(GetText(context_, out, 4), u"abcd");
  EXPECT_EQ(Bytes(context_, out, 10)[8], 0x77);  // no terminator after the four units

  EXPECT_EQ(Call(L"sprintf_s", {out, 16, format, word, 42}), nullptr);
  EXPECT_EQ(Acc(), 10u);
  // The explicit length of 11 makes the terminator part of the comparison: ten units of text plus
  // the zero.
  EXPECT_EQ(GetText(context_, out, 11), std::u16string(u"abcdefgh42\0", 11));

  EXPECT_EQ(Call(L"sprintf_s", {out, 16, 0x07FFFFF000000000ull}), nullptr);
  EXPECT_EQ(Acc(), ~uint64_t{0});  // unmapped format
  EXPECT_EQ(Call(L"sprintf_s", {0x07FFFFF000000000ull, 16, format, word, 42}), nullptr);
  EXPECT_EQ(Acc(), 10u);  // unmapped destination: the result's length

  // vsprintf_s takes the arguments from a block.
  const uint64_t block = machine_->AllocateMemory(16, 0);
  // The block holds one 8-byte entry per argument, here the string's address at 0 and the number
  // at 8.
  vmtest::PutQuad(context_, block, word);
  vmtest::PutQuad(context_, block + 8, 7);
  EXPECT_EQ(Call(L"vsprintf_s", {out, 16, format, block}), nullptr);
  EXPECT_EQ(GetText(context_, out, Acc() + 1), std::u16string(u"abcdefgh7\0", 10));
}

TEST_F(RuntimeNativesTest, FormatArgumentsTakeOneSlotEach) {
  const uint64_t out = machine_->AllocateMemory(64, 0);
  // An unmapped string address prints as (null). For %c the bits above the low 32 are dropped, so
  // 0x100000041 gives 0x41, the letter A. The last row shows an integer and a double each using up
  // one slot.
  struct Row {
    const char16_t *format;
    std::vector<uint64_t> arguments;
    std::u16string expected;
  } rows[] = {
      {u"%s", {0x0700EEEE00000000ull}, u"(null)"},
      {u"%c", {0x100000041ull}, u"A"},
      {u"%d %.1f", {7, Bits(2.5)}, u"7 2.5"},
  };
  for (const Row &row : rows) {
    std::vector<uint64_t> slots = {out, 32, PutText(context_, row.format)};
    slots.insert(slots.end(), row.arguments.begin(), row.arguments.end());
    // Stops on failure, because Acc() is used next as the length to read.
    ASSERT_EQ(Call(L"sprintf_s", slots), nullptr);
    EXPECT_EQ(GetText(context_, out, Acc()), row.expected);
  }
}

TEST_F(RuntimeNativesTest, MemoryNativesCheckTheWholeBlock) {
  const uint64_t block = machine_->AllocateMemory(2000, 0);  // a block object of its own
  const uint64_t source = machine_->AllocateMemory(2000, 0);
  std::memset(Bytes(context_, block, 2000), 1, 2000);
  // 1999 + 2 is 2001, one byte past the block, so nothing is copied, not even the byte that would
  // fit. The memset below ends at exactly 2000 and goes through, answering with its destination.
  EXPECT_EQ(Call(L"memmove", {block + 1999, source, 2}), nullptr);
  EXPECT_EQ(Acc(), 0u);
  EXPECT_EQ(Bytes(context_, block, 2000)[1999], 1);
  EXPECT_EQ(Call(L"memset", {block + 1998, 9, 2}), nullptr);
  EXPECT_EQ(Acc(), block + 1998);
  EXPECT_EQ(Bytes(context_, block, 2000)[1999], 9);
  EXPECT_EQ(Call(L"SSystem::AtomicAdd", {0x07ABCDEF00000000ull, 5}), nullptr);
  EXPECT_EQ(Acc(), 0u);
  vmtest::PutQuad(context_, block, 40);
  // AtomicAdd answers with the new value, 40 + 2 = 42, while AtomicXchg answers with the old one,
  // 42, and leaves 7 in memory.
  EXPECT_EQ(Call(L"SSystem::AtomicAdd", {block, 2}), nullptr);
  EXPECT_EQ(Acc(), 42u);
  EXPECT_EQ(Call(L"SSystem::AtomicXchg", {block, 7}), nullptr);
  EXPECT_EQ(Acc(), 42u);
  EXPECT_EQ(vmtest::Quad(context_, block), 7u);
}

TEST_F(RuntimeNativesTest, RoundingAndMathematics) {
  // Halves round away from zero, giving -3 where rounding to even would give -2. round and floor
  // leave a signed integer in the register, whereas atan2 leaves the bits of a double.
  EXPECT_EQ(Call(L"round", {Bits(-2.5)}), nullptr);
  EXPECT_EQ(static_cast<int64_t>(Acc()), -3);
  EXPECT_EQ(Call(L"floor", {Bits(-2.5)}), nullptr);
  EXPECT_EQ(static_cast<int64_t>(Acc()), -3);
  // The first slot is y and the second x: (1, -1) lies at three quarters of pi, while swapped
  // arguments would give minus one quarter.
  EXPECT_EQ(Call(L"atan2", {Bits(1.0), Bits(-1.0)}), nullptr);
  double angle;
  const uint64_t bits = Acc();
  std::memcpy(&angle, &bits, 8);
  EXPECT_DOUBLE_EQ(angle, 3 * std::atan(1.0));
  EXPECT_EQ(Call(L"SSystem::GetCPUFamily", {}), nullptr);
  EXPECT_EQ(Acc(), 3u);
  EXPECT_EQ(Call(L"SSystem::GetPerformanceFrequency", {}), nullptr);
  EXPECT_EQ(Acc(), 1000000u);
}

TEST_F(RuntimeNativesTest, RecordNativesNeedTheWholeRecordMapped) {
  const uint64_t record = machine_->AllocateMemory(2000, 0);  // an object of exactly 2000 bytes
  EXPECT_EQ(Call(L"SSystem::GetMemoryStatus", {record}), nullptr);
  uint64_t total = 0;
  std::memcpy(&total, Bytes(context_, record, 8), 8);
  EXPECT_GT(total, 0u);
  // Only 31 bytes remain from this address to the end of the object, too few for the record, so
  // the native refuses it and names itself in the message.
  EXPECT_EQ(std::wstring(Call(L"SSystem::GetMemoryStatus", {record + 2000 - 31})),
            L"invalid pointer (SSystem::GetMemoryStatus)");
  EXPECT_EQ(std::wstring(Call(L"SSystem::CurrentLocalDate", {0})),
            L"invalid pointer (SSystem::CurrentLocalDate)");
}

TEST_F(RuntimeNativesTest, ThrowWithoutHandler) {
  context_->registers[13] = 0;  // no handler record
  EXPECT_EQ(std::wstring(Call(L"throw_exception", {5, 0, 0, 0})),
            L"処理されない例外がスローされました");
  const uint64_t text = PutText(context_, u"bad thing");
  EXPECT_EQ(std::wstring(Call(L"throw_exception", {0x80000000u, text, 0, 0})), L"bad thing");
  // The 32-bit code is sign-extended into the register: 0x80000000 becomes 0xFFFFFFFF80000000.
  EXPECT_EQ(context_->registers[144], 0xFFFFFFFF80000000ull);
}

// A handler record at xp takes the throw: the instruction pointer and, when it names other
// code, the selector with a far transfer. Without one, an empty text clears the message and
// an unmapped text is reported as unhandled.
TEST_F(RuntimeNativesTest, ThrowGoesToTheHandlerRecordOrReportsItsText) {
  namespace Status = BVSMovena2Processor::Status;
  const uint64_t record = machine_->AllocateMemory(8, 0);
  const struct {
    // The far-transfer bit expected afterwards: clear when the record names the selector already
    // in use, set when it names another.
    uint32_t selector;
    uint32_t farBit;
  } rows[] = {{context_->codeSelector, 0}, {0x01000005u, Status::kFarTransfer}};
  for (const auto &row : rows) {
    const uint32_t selectorBefore = context_->codeSelector;
    // The 8-byte record keeps the selector in its upper half and the new instruction pointer in
    // its lower half.
    vmtest::PutQuad(context_, record, (uint64_t{row.selector} << 32) | 0x1234);
    context_->registers[13] = record;
    // Cleared for each row, so that a bit left by an earlier throw cannot pass for this one's.
    context_->status.store(0);
    EXPECT_EQ(Call(L"throw_exception", {5, 0, 6, 7}), nullptr);
    EXPECT_EQ(context_->ip, 0x1234u);
    EXPECT_EQ(context_->codeSelector, row.selector);
    EXPECT_EQ(context_->status.load() & Status::kFarTransfer, row.farBit);
    // The first and fourth arguments end up in registers 144 and 147.
    EXPECT_EQ(context_->registers[144], 5u);
    EXPECT_EQ(context_->registers[147], 7u);
    context_->codeSelector = selectorBefore;
  }
  // Without this the throws below would go to the handler record again instead of reporting their
  // text.
  context_->registers[13] = 0;
  context_->status.store(0);
  const uint64_t text = PutText(context_, u"first");
  // This throw sets the message bit first, so that the empty text after it has something to clear.
  EXPECT_EQ(std::wstring(Call(L"throw_exception", {0x80000000u, text, 0, 0})), L"first");
  EXPECT_NE(context_->status.load() & Status::kMessage, 0u);
  EXPECT_EQ(Call(L"throw_exception", {0x80000000u, PutText(context_, u""), 0, 0}), nullptr);
  EXPECT_EQ(context_->status.load() & Status::kMessage, 0u);
  EXPECT_EQ(context_->exceptionText, nullptr);
  EXPECT_EQ(std::wstring(Call(L"throw_exception", {0x80000000u, 0x07FFFFF000000000ull, 0, 0})),
            L"処理されない例外がスローされました");
}

TEST_F(RuntimeNativesTest, ObjectsAreMadeAndDeletedButNotTheCaller) {
  machine_->AddClassImport(L"SSystem_Buffer");
  const uint32_t buffer = machine_->FindClassImport(L"SSystem_Buffer");
  EXPECT_EQ(Call(L"object_new", {buffer}), nullptr);
  const uint64_t object = Acc();
  EXPECT_EQ(object >> 56, 0x07u);
  // No class import has this number, so creation fails with a text.
  EXPECT_EQ(std::wstring(Call(L"object_new", {buffer + 10})), L"object の生成に失敗しました");
  EXPECT_EQ(Call(L"object_delete", {object}), nullptr);
  // Held to the end of the test, so the object_delete and free calls below run under it as well.
  BVSMovena2::MachineLock hold(machine_.get());
  EXPECT_EQ(machine_->GetObject(object >> 32), nullptr);

  // The address of the calling thread's own object: both natives report success yet must leave it
  // in place, since the call is still using it.
  const uint64_t self = BVSMovena2::MakeAddress(context_->GetSelector(), 0);
  EXPECT_EQ(Call(L"object_delete", {self}), nullptr);
  EXPECT_EQ(Call(L"free", {self}), nullptr);
  // The cast by way of BufferObject settles which Object base the pointer is compared with.
  EXPECT_EQ(machine_->GetObject(self >> 32), static_cast<BVSMovena2::Object *>(
                                                  static_cast<BVSMovena2::BufferObject *>(context_)));
}

// An export is asked for by module and name: modules carry no name, so it is the machine's
// function of that name from the lowest-numbered module that has one; a null name is the
// empty one; an unreadable module or function name gives 0.
TEST_F(RuntimeNativesTest, ModuleExportsAreTheMachinesFunctionsByName) {
  vmtest::ModuleSpec spec;
  spec.code.assign(0x40, 0);
  spec.functions = {{u"start", 0x10, 4}};
  ASSERT_EQ(machine_->AddModule(Module(spec), -1), nullptr);
  // The second module repeats start at another offset, so the result tells which module answered.
  // Its unnamed function is the one a null function name finds.
  spec.functions = {{u"", 0x08, 4}, {u"start", 0x30, 4}, {u"tail", 0x38, 4}};
  ASSERT_EQ(machine_->AddModule(Module(spec), -1), nullptr);

  const uint64_t anyModule = PutText(context_, u"whatever.dll");
  const uint64_t unmapped = 0x07FFFFF000000000ull;
  const struct {
    const char *name;
    uint64_t module;
    uint64_t function;
    uint64_t expected;
  } rows[] = {
      {"first module wins", anyModule, PutText(context_, u"start"), BVSMovena2::MakeAddress(0x01000000, 0x10)},
      {"any module name", PutText(context_, u""), PutText(context_, u"tail"),
       BVSMovena2::MakeAddress(0x01000001, 0x38)},
      {"null name is the empty name", anyModule, 0, BVSMovena2::MakeAddress(0x01000001, 0x08)},
      {"no such export", anyModule, PutText(context_, u"star"), 0},
      {"unmapped module name", unmapped, PutText(context_, u"start"), 0},
      {"null module name", 0, PutText(context_, u"start"), 0},
      {"unmapped function name", anyModule, unmapped, 0},
  };
  for (const auto &row : rows) {
    // A leftover value that no row expects: a row expecting 0 passes only if the native really
    // writes 0.
    context_->registers[0] = 0x5555;
    EXPECT_EQ(Call(L"SSystem::GetModuleExportFunction", {row.module, row.function}), nullptr) << row.name;
    EXPECT_EQ(Acc(), row.expected) << row.name;
  }
}

TEST_F(RuntimeNativesTest, LockSystemTimesOutWhileAnotherThreadHoldsIt) {
  SSystem::SSignalEvent held;
  SSystem::SSignalEvent release;
  // The lock is taken and released on the same thread, with two events fixing the order: held
  // tells the test that the lock is taken, and release tells the holder to let go.
  std::thread holder([&] {
    SSystem::SystemLock->Wait(-1);
    held.SetSignal();
    release.Wait(-1);
    SSystem::SystemLock->Unlock();
  });
  held.Wait(-1);
  // Waits out its 25 and answers 4 for a time-out.
  EXPECT_EQ(Call(L"SSystem::LockSystem", {25}), nullptr);
  EXPECT_EQ(Acc(), 4u);
  context_->runState.store(BVSMovena2Processor::kFinished);
  EXPECT_EQ(Call(L"SSystem::LockSystem", {25}), nullptr);
  EXPECT_EQ(Acc(), 2u);  // not running: no wait
  // Must come before the join, because the holder waits on this event without limit. The checks
  // above are EXPECTs for a similar reason: an early return would destroy a thread not yet joined
  // and end the process.
  release.SetSignal();
  holder.join();
}

}  // namespace
