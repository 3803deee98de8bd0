// The naked-call String natives, through a machine whose object heap holds the Strings.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "lindrel/runtime/buffers/bvs_buffer.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/strings/string_natives.h"
#include "vm/machine/standard_vm.h"
#include "tests/lindrel/runtime/support/context_double.h"

namespace {

// Calls the String natives directly as function pointers, with no object code around them. SetUp
// starts a machine and links it to the processor context, so it has to run before Add or Run. Add
// puts a String into the machine's heap and yields the handle that Run passes as the first of
// three argument words. A native answers null for success or an error text, and leaves its result
// in register 0. The tests keep the raw String pointer as well, to look at the text behind the
// handle.
class StringNatives : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = std::make_unique<BVSMovena2::StandardVM>();
    machine_->Startup();
    context_.processor.vm = machine_.get();
  }
  // The context still holds the plain pointer to the machine after this, so no native may run once
  // the machine is gone.
  void TearDown() override { machine_.reset(); }
  // A String in the machine's object heap; its handle.
  uint64_t Add(const wchar_t *text, BVSString **string = nullptr) {
    // The machine receives the raw pointer and no test deletes it; the copy handed back through
    // string is usable while the machine keeps the object.
    auto *s = new BVSString(text);
    if (string != nullptr) *string = s;
    return machine_->AddObject(s, 7);
  }
  const wchar_t *Run(BVSMovena2::SystemCallFunction native, uint64_t a, uint64_t b = 0,
                     uint64_t c = 0) {
    uint64_t arguments[3] = {a, b, c};
    return native(&context_.processor, arguments);
  }
  ContextDouble context_;
  std::unique_ptr<BVSMovena2::StandardVM> machine_;
};

TEST_F(StringNatives, AppendersWriteNumbersAsText) {
  BVSString *s = nullptr;
  const uint64_t handle = Add(L"", &s);
  double eighth = 0.125;
  uint64_t bits = 0;
  // Arguments are 64-bit words, so the double travels as its bit pattern; a plain cast would turn
  // 0.125 into 0.
  std::memcpy(&bits, &eighth, 8);
  struct Row {
    BVSMovena2::SystemCallFunction native;
    uint64_t value;
    int32_t width;
    const wchar_t *text;
  };
  // Width 0 writes all digits. A larger width pads with zeros and counts the sign, so -5 in 3
  // gives -05; a smaller one keeps the last digits, so 1234 in 2 gives 34. For the real, the
  // number is the count of decimals, and the exact half 0.125 rounds up to 0.13, not to the even
  // 0.12.
  const Row rows[] = {
      {BVSRuntime::StringAppendInteger, static_cast<uint64_t>(-5), 3, L"-05"},
      {BVSRuntime::StringAppendInteger, 1234, 2, L"34"},
      {BVSRuntime::StringAppendInteger, 0, 0, L"0"},
      {BVSRuntime::StringAppendInteger, 0x8000000000000000ULL, 0, L"-9223372036854775808"},
      {BVSRuntime::StringAppendHexInteger, ~uint64_t{0}, 0, L"FFFFFFFFFFFFFFFF"},
      {BVSRuntime::StringAppendHexInteger, 255, 4, L"00FF"},
      {BVSRuntime::StringAppendReal, bits, 2, L"0.13"},
  };
  for (const Row &row : rows) {
    // The natives append, so each row needs an empty text to start from.
    s->Stream() = L"";
    ASSERT_EQ(Run(row.native, handle, row.value, static_cast<uint32_t>(row.width)), nullptr);
    EXPECT_STREQ(s->GetText(), row.text);
  }
  // A width beyond any storage appends nothing and fails nothing.
  s->Stream() = L"x";
  EXPECT_EQ(Run(BVSRuntime::StringAppendInteger, handle, 7, 0x7FFFFFFF), nullptr);
  EXPECT_STREQ(s->GetText(), L"x");
}

TEST_F(StringNatives, LockAndUnlockTheBuffer) {
  BVSString *s = nullptr;
  const uint64_t handle = Add(L"ab", &s);
  // Ten units plus a closing zero make 11 units of two bytes, hence the image size of 22. A second
  // lock is refused while the first one holds. Unlocking with 11, more than was locked, fails and
  // keeps the lock, which is why the later unlock can still succeed.
  ASSERT_EQ(Run(BVSRuntime::StringLockBuffer, handle, 10), nullptr);
  EXPECT_EQ(context_.processor.registers[0], handle);
  EXPECT_EQ(s->ImageSize(), 22u);
  EXPECT_STREQ(Run(BVSRuntime::StringLockBuffer, handle, 10), L"Invalid String.LockBuffer");
  EXPECT_STREQ(Run(BVSRuntime::StringUnlockBuffer, handle, 11), L"Invalid String.UnlockBuffer");
  uint8_t *image = s->ImageData();
  const uint8_t written[] = {'x', 0, 'y', 0, 'z', 0, 0, 0};
  std::memcpy(image, written, sizeof written);
  // Length -1 takes the text up to the first zero unit, so the four units written give the three
  // characters xyz.
  ASSERT_EQ(Run(BVSRuntime::StringUnlockBuffer, handle, static_cast<uint32_t>(-1)), nullptr);
  EXPECT_STREQ(s->GetText(), L"xyz");
  EXPECT_FALSE(s->IsBufferLocked());
  EXPECT_STREQ(Run(BVSRuntime::StringUnlockBuffer, handle, 0), L"Invalid String.UnlockBuffer");
}

// The lookup lambda captures nothing, so it reaches the fixture's context through this global.
ContextDouble *g_reader = nullptr;

TEST_F(StringNatives, SetAndAppendReadUTF16FromMachineObjects) {
  // The natives read the source through the calling context's services.
  g_reader = &context_;
  InstallContextServicesLookup([](BVSMovena2::ProcessorContext *) -> BVSContextServices * { return g_reader; });
  // A failed ASSERT returns from the test at once; the destructor still removes the lookup, which
  // would otherwise hand later tests a context that has been destroyed.
  struct Uninstall {
    ~Uninstall() { InstallContextServicesLookup(nullptr); }
  } uninstall;
  BVSString *s = nullptr;
  const uint64_t handle = Add(L"start", &s);
  // 'a', zero, 'b', 'c', zero at offset 2 of a buffer in the machine's heap
  auto *units = new BVSBuffer;
  const uint8_t bytes[] = {0xEE, 0xEE, 'a', 0, 0, 0, 'b', 0, 'c', 0, 0, 0};
  ASSERT_EQ(units->AppendBytes(bytes, sizeof bytes), 0);
  // An address is the handle plus a byte offset: 2 skips the two 0xEE bytes, and source + 4 then
  // lands on 'b'.
  const uint64_t source = machine_->AddObject(units, 7) + 2;
  // Going through uint32_t leaves the upper half of the word zero, so -1 arrives as 0xFFFFFFFF and
  // not as 64 set bits.
  const auto minus = [](int32_t n) { return static_cast<uint64_t>(static_cast<uint32_t>(n)); };
  struct Row {
    BVSMovena2::SystemCallFunction native;
    uint64_t address, length;
    std::wstring text;
    uint32_t position;
  };
  // Setting stops at a zero even inside the given length and moves the position to 0. Appending
  // with a length keeps zeros and leaves the position at 1. With -1 both read up to the first
  // zero.
  const Row rows[] = {
      {BVSRuntime::StringSetString, source, 3, L"a", 0},           // the zero ends the text
      {BVSRuntime::StringAppendString, source, 3, std::wstring(L"sta\0b", 5), 1},  // kept whole
      {BVSRuntime::StringSetString, source + 4, minus(-1), L"bc", 0},
      {BVSRuntime::StringAppendString, source + 4, minus(-1), L"stbc", 1},
      {BVSRuntime::StringSetString, source, 0, L"", 0},
  };
  for (const Row &row : rows) {
    s->Stream() = L"st";
    s->Stream().SetPosition(1);
    ASSERT_EQ(Run(row.native, handle, row.address, row.length), nullptr) << row.length;
    const std::wstring text(s->GetText(), s->Stream().GetLength());
    EXPECT_EQ(text, row.text);
    EXPECT_EQ(s->Stream().GetPosition(), row.position);
  }
  // Ranges outside the object, and addresses that name nothing, leave the text alone.
  for (const uint64_t length : {uint64_t{20}, uint64_t{1} << 30}) {
    s->Stream() = L"st";
    EXPECT_STREQ(Run(BVSRuntime::StringAppendString, handle, source, length),
                 L"Invalid UTF-16 memory range");
    EXPECT_STREQ(s->GetText(), L"st");
  }
  EXPECT_STREQ(Run(BVSRuntime::StringSetString, handle, 0, 1), L"Invalid UTF-16 memory range");
}

TEST_F(StringNatives, HandlesThatNameNoString) {
  // Both parts land in the upper half and give 0x07FFFFFF00000000, which names none of the test's
  // objects.
  const uint64_t beyond = 0x07000000ULL << 32 | 0x00FFFFFFULL << 32;
  // The 99 shows that the native really writes 0 and does not just leave the register as it was.
  context_.processor.registers[0] = 99;
  EXPECT_EQ(Run(BVSRuntime::StringGetLength, beyond), nullptr);
  EXPECT_EQ(context_.processor.registers[0], 0u);
  EXPECT_STREQ(Run(BVSRuntime::StringGetBuffer, beyond), L"Invalid String buffer");
  // The source address 0 is bad too, but the handle is judged first, so the object error is the
  // one reported.
  EXPECT_STREQ(Run(BVSRuntime::StringSetString, beyond, 0, 1), L"Invalid String object");
  // Locking differs from its neighbours: an unknown handle is no error and comes back in register
  // 0.
  EXPECT_EQ(Run(BVSRuntime::StringLockBuffer, beyond, 4), nullptr);
  EXPECT_EQ(context_.processor.registers[0], beyond);
  // Length counts UTF-16 units: one for 'a' and two for the surrogate pair make 3.
  const uint64_t handle = Add(L"a\U0001F600");
  EXPECT_EQ(Run(BVSRuntime::StringGetLength, handle), nullptr);
  EXPECT_EQ(context_.processor.registers[0], 3u);
  EXPECT_EQ(BVSRuntime::NakedCallAddress(0), nullptr);
  EXPECT_EQ(BVSRuntime::NakedCallAddress(24),
            reinterpret_cast<void *>(&BVSRuntime::StringLockBuffer));
  EXPECT_EQ(BVSRuntime::NakedCallAddress(26), nullptr);
}

// Object code hands naked code its String variables as references to them: a handle of a
// reference (or of a chain of them) names the String it leads to, and nothing else.
TEST_F(StringNatives, AReferenceNamesTheStringItLeadsTo) {
  BVSString *s = nullptr;
  // The String's own handle is dropped on purpose, so the natives can reach it only through the
  // references below.
  Add(L"abc", &s);
  auto *number = new BVSInteger(7);
  machine_->AddObject(number, 7);
  auto *direct = new BVSReference(s);
  const uint64_t toString = machine_->AddObject(direct, 7);
  const uint64_t chained = machine_->AddObject(new BVSReference(direct), 7);
  const uint64_t toNumber = machine_->AddObject(new BVSReference(number), 7);
  const uint64_t empty = machine_->AddObject(new BVSReference, 7);
  for (const uint64_t handle : {toString, chained}) {
    s->Stream() = L"abc";
    ASSERT_EQ(Run(BVSRuntime::StringGetLength, handle), nullptr);
    EXPECT_EQ(context_.processor.registers[0], 3u);
    ASSERT_EQ(Run(BVSRuntime::StringAppendInteger, handle, 42, 0), nullptr);
    EXPECT_STREQ(s->GetText(), L"abc42");
  }
  // A reference to an integer and an empty reference behave like an unknown handle: length 0
  // without an error, but an error from the natives that need a String.
  for (const uint64_t handle : {toNumber, empty}) {
    context_.processor.registers[0] = 99;
    EXPECT_EQ(Run(BVSRuntime::StringGetLength, handle), nullptr);
    EXPECT_EQ(context_.processor.registers[0], 0u);
    EXPECT_STREQ(Run(BVSRuntime::StringSetString, handle, 0, 1), L"Invalid String object");
    EXPECT_STREQ(Run(BVSRuntime::StringGetBuffer, handle), L"Invalid String buffer");
  }
}

}  // namespace
