// The naked-call object natives: values pushed onto the object stack, results popped into r0,
// stack elements and heap objects addressed by machine address.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "lindrel/runtime/buffers/bvs_buffer.h"
#include "lindrel/runtime/context/context_segment_table.h"
#include "lindrel/runtime/context/naked/naked_call_natives.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/objects/plugin_interface.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/strings/string_natives.h"
#include "vm/environment/environment_vm.h"
#include "tests/lindrel/runtime/context/natives/natives_fixture.h"

namespace {

using natives_test::NativesFixture;

enum Call {
  kPushInt, kPushDouble, kPushString, kPushReference, kPushPointer, kPushType, kPushNew,
  kPopInt, kPopDouble, kPopNew, kStackFree, kGetStackAt, kGetStackLast, kGetBoolean, kGetInt,
  kGetDouble, kSizeOf,
};

const wchar_t kNullRead[] = L"null object からの読み込みです";

class NakedCalls : public ::testing::Test, protected NativesFixture {
 protected:
  void SetUp() override {
    Bind({});
    ASSERT_EQ(context.InitializeContext(&image, false), nullptr);
    ASSERT_NE(context.stackSegmentTag, 0u);
  }
  void TearDown() override { context.ReleaseContext(false); }

  const wchar_t *Run(Call call, uint64_t argument = 0) {
    uint64_t words[1] = {argument};
    return BVSNaked::ObjectNakedCall(call)(&context, words);
  }
  uint64_t R0() const { return context.registers[0]; }
  // An object in the image's default heap; its address.
  uint64_t InHeap(BVSObject *object) { return image.AddObject(object, 0); }
};

TEST_F(NakedCalls, PushedValuesComeBackThroughThePops) {
  ASSERT_EQ(Run(kPushInt, static_cast<uint64_t>(-42)), nullptr);
  ASSERT_EQ(Run(kPopInt), nullptr);
  EXPECT_EQ(static_cast<int64_t>(R0()), -42);

  double half = 0.5;
  uint64_t bits;
  std::memcpy(&bits, &half, 8);
  ASSERT_EQ(Run(kPushDouble, bits), nullptr);
  ASSERT_EQ(Run(kPopDouble), nullptr);
  EXPECT_EQ(R0(), bits);

  // A pop converts whatever it finds; a failed conversion still takes the element.
  context.PushObject(new BVSBuffer());
  EXPECT_STREQ(Run(kPopInt), L"object を整数に変換出来ませんでした");
  EXPECT_EQ(context.objectStack.GetCount(), 0u);
  EXPECT_STREQ(Run(kPopInt), L"object スタックからヌルを取得しました");
}

TEST_F(NakedCalls, NothingIsPoppedAtOrBelowTheInnermostFrame) {
  ASSERT_EQ(Run(kPushInt, 7), nullptr);
  context.objectStack.PushBlock(L"frame");
  context.registers[0] = 99;
  EXPECT_STREQ(Run(kPopInt), L"object スタックからヌルを取得しました");
  EXPECT_EQ(R0(), 99u);
  ASSERT_EQ(Run(kPopNew), nullptr);
  EXPECT_EQ(R0(), 0u);
  ASSERT_EQ(Run(kStackFree, 5), nullptr);
  EXPECT_EQ(context.objectStack.GetCount(), 1u);
  context.objectStack.PopBlock(nullptr, &context);
  ASSERT_EQ(Run(kPopNew), nullptr);
  ASSERT_NE(R0(), 0u);  // moved into the default heap
  EXPECT_EQ(context.FindObjectAtAddress(R0())->GetKind(), BVSKind::kInteger);
}

// Null handed to naked code (a reference or pointer to nothing, or one that leads to such a
// pointer) is the address 0 and takes no heap slot; one that leads to an object is made.
TEST_F(NakedCalls, APoppedNullIsTheAddressZero) {
  const uint32_t live = image.GetHeap(0).GetLiveCount();
  BVSPointer *nowhere = new BVSPointer;
  auto *toNowhere = new BVSReference;
  toNowhere->SetReference(nowhere, &context);
  BVSObject *nulls[] = {new BVSReference, new BVSPointer, toNowhere};
  for (BVSObject *null : nulls) {
    context.PushObject(null);
    context.registers[0] = 99;
    ASSERT_EQ(Run(kPopNew), nullptr);
    EXPECT_EQ(R0(), 0u);
    EXPECT_EQ(context.objectStack.GetCount(), 0u);
  }
  delete nowhere;
  EXPECT_EQ(image.GetHeap(0).GetLiveCount(), live);

  auto *toNumber = new BVSReference;
  BVSInteger number(4, BVSInteger::kFull);
  toNumber->SetReference(&number, &context);
  context.PushObject(toNumber);
  ASSERT_EQ(Run(kPopNew), nullptr);
  ASSERT_NE(R0(), 0u);
  EXPECT_EQ(context.FindObjectAtAddress(R0()), toNumber);
  toNumber->SetReference(nullptr, &context);
}

TEST_F(NakedCalls, StackAddressesReachTheElementsThroughTheSegmentTable) {
  for (uint64_t v : {10, 20, 30}) ASSERT_EQ(Run(kPushInt, v), nullptr);
  struct Row {
    Call call;
    int32_t index;
    int64_t value;
  };
  const Row rows[] = {{kGetStackAt, -1, 30}, {kGetStackAt, 0, 10}, {kGetStackAt, 1, 20},
                      {kGetStackLast, 0, 30}, {kGetStackLast, 2, 10}};
  for (const Row &row : rows) {
    ASSERT_EQ(Run(row.call, static_cast<uint32_t>(row.index)), nullptr);
    const uint64_t address = R0();
    EXPECT_EQ(address >> 56, context.stackSegmentTag >> 56);
    ASSERT_EQ(Run(kGetInt, address), nullptr);
    EXPECT_EQ(static_cast<int64_t>(R0()), row.value) << row.index;
  }
  // Index 0 counts from the current function frame.
  context.objectStack.PushBlock(L"function");
  ASSERT_EQ(Run(kPushInt, 40), nullptr);
  ASSERT_EQ(Run(kGetStackAt, 0), nullptr);
  ASSERT_EQ(Run(kGetInt, R0()), nullptr);
  EXPECT_EQ(R0(), 40u);
  // A slot past the elements, and a segment nobody holds, find nothing.
  EXPECT_STREQ(Run(kGetInt, context.stackSegmentTag | uint64_t{9} << 32), kNullRead);
  EXPECT_STREQ(Run(kGetBoolean, uint64_t{0xFF} << 56), kNullRead);
  EXPECT_STREQ(Run(kSizeOf, 0), kNullRead);
}

TEST_F(NakedCalls, HeapObjectsAreReadAndReferenced) {
  const uint64_t number = InHeap(new BVSInteger(-1, BVSInteger::kBoolean));
  ASSERT_EQ(Run(kGetBoolean, number), nullptr);
  EXPECT_EQ(R0(), ~uint64_t{0});
  ASSERT_EQ(Run(kGetDouble, number), nullptr);
  ASSERT_EQ(Run(kSizeOf, InHeap(new BVSInteger(5, BVSInteger::kUInt16))), nullptr);
  EXPECT_EQ(R0(), 2u);

  ASSERT_EQ(Run(kPushReference, number), nullptr);
  ASSERT_EQ(Run(kPushPointer, 0x0700FFFF00000000ull), nullptr);  // finds nothing
  std::unique_ptr<BVSObject> pointer(Pop());
  std::unique_ptr<BVSObject> reference(Pop());
  ASSERT_EQ(reference->GetKind(), BVSKind::kReference);
  EXPECT_EQ(static_cast<BVSReference *>(reference.get())->GetTarget(),
            context.FindObjectAtAddress(number));
  ASSERT_EQ(pointer->GetKind(), BVSKind::kPointer);
  EXPECT_EQ(static_cast<BVSReference *>(pointer.get())->GetTarget(), nullptr);
}

// A pointer from the pool comes pushed with its address word 0, whatever it pointed at before.
TEST_F(NakedCalls, APushedPointerStartsAtTheObjectsFirstByte) {
  const uint64_t number = InHeap(new BVSInteger(3));
  auto *used = new BVSPointer();
  used->SetByteOffset(8);
  context.ReleaseTemporary(used);  // into the pointer pool
  ASSERT_EQ(Run(kPushPointer, number), nullptr);
  std::unique_ptr<BVSObject> pointer(Pop());
  ASSERT_EQ(pointer->GetKind(), BVSKind::kPointer);
  EXPECT_EQ(pointer.get(), used) << "taken from the pool";
  EXPECT_EQ(static_cast<BVSPointer *>(pointer.get())->GetByteOffset(), 0);
  EXPECT_EQ(static_cast<BVSReference *>(pointer.get())->GetTarget(), context.FindObjectAtAddress(number));
}

// An address inside a reference, pointer or view (what object code hands naked code for an
// argument) names the bytes it shows: the pushed pointer and reference name the object behind
// it at the summed offset, not the stand-in, which is given back after the call.
TEST_F(NakedCalls, PushesSeeThroughTheObjectsThatShowAnothersBytes) {
  BVSObject *number = context.FindObjectAtAddress(InHeap(new BVSInteger(3)));
  auto *view = new BVSPointerReference();
  view->SetReference(number, &context, 0, -1, 0, nullptr, 0);
  view->SetByteOffset(8);
  const uint64_t viewAddress = InHeap(view);
  auto *reference = new BVSReference();
  reference->SetReference(view, &context, 0, -1, 0, nullptr, 0);
  const uint64_t referenceAddress = InHeap(reference);
  const uint64_t empty = InHeap(new BVSReference());
  const struct {
    const char *name;
    Call call;
    uint64_t address;
    int32_t kind;
    BVSObject *target;
    int32_t offset;
  } rows[] = {
      {"pointer into a view", kPushPointer, viewAddress + 4, BVSKind::kPointer, number, 12},
      {"reference into a view", kPushReference, viewAddress + 4, BVSKind::kPointerReference, number, 12},
      {"pointer through a reference to a view", kPushPointer, referenceAddress + 2, BVSKind::kPointer, number, 10},
      {"a reference without a target stays", kPushPointer, empty, BVSKind::kPointer, context.FindObjectAtAddress(empty), 0},
  };
  for (const auto &row : rows) {
    ASSERT_EQ(Run(row.call, row.address), nullptr) << row.name;
    std::unique_ptr<BVSObject> pushed(Pop());
    ASSERT_EQ(pushed->GetKind(), row.kind) << row.name;
    EXPECT_EQ(static_cast<BVSReference *>(pushed.get())->GetTarget(), row.target) << row.name;
    EXPECT_EQ(static_cast<BVSPointerReference *>(pushed.get())->GetByteOffset(), row.offset) << row.name;
  }
}

TEST_F(NakedCalls, StringsAreReadFromNakedMemory) {
  auto *memory = new BVSBuffer();
  ASSERT_EQ(memory->Resize(8, 0), 0);
  const char16_t units[] = {u'h', u'i', 0};
  std::memcpy(memory->GetData(), units, sizeof units);
  const uint64_t address = InHeap(memory);
  ASSERT_EQ(Run(kPushString, address), nullptr);
  ASSERT_EQ(Run(kPushString, address + 6), nullptr);  // no zero unit before the end
  ASSERT_EQ(Run(kPushString, 0), nullptr);
  for (const wchar_t *expected : {L"", L"", L"hi"}) {
    std::unique_ptr<BVSObject> text(Pop());
    ASSERT_EQ(text->GetKind(), BVSKind::kString);
    EXPECT_STREQ(static_cast<BVSString *>(text.get())->GetText(), expected);
  }
}

TEST_F(NakedCalls, ClassInstancesNeedAClass) {
  EXPECT_STREQ(Run(kPushNew, 3), L"クラス情報が見つかりません");
  EXPECT_EQ(context.objectStack.GetCount(), 0u);
}

TEST_F(NakedCalls, MachineFindsEveryNakedCallByName) {
  for (int i = 0; i < 26; ++i) {
    const std::wstring full = BVSNaked::NakedCallName(i);
    const std::wstring key = full.substr(std::wcslen(L"bvs_nakedcall_"));
    EXPECT_EQ(reinterpret_cast<void *>(image.FindSystemCall(key.c_str())),
              BVSNaked::NakedCallAddress(i))
        << i;
    EXPECT_NE(BVSNaked::NakedCallAddress(i), nullptr) << i;
  }
}

// The natives the machine may run inside its counted run: the number pushes, and the pops
// only of a number nobody refers to; every other element, call and number takes the whole way
// with the object stack as it was.
TEST_F(NakedCalls, OnlyNumberCrossingsRunInsideTheRun) {
  auto number = [this](const char16_t *name) {
    return image.GetSystemCallImports().FindOrAdd(name, static_cast<uint32_t>(std::char_traits<char16_t>::length(name)));
  };
  const uint32_t pushInt = number(u"object_push_int");
  const uint32_t popInt = number(u"object_pop_int");
  const uint32_t popDouble = number(u"object_pop_double");
  const uint32_t popNew = number(u"object_pop_new");
  auto inPlace = [this](uint32_t call) {
    context.systemCallNumber = call;
    return context.RunPlainCall();
  };

  const uint64_t word = 77;
  ASSERT_EQ(context.PushArguments(&word, 1), nullptr);
  EXPECT_TRUE(inPlace(pushInt));
  context.ReleaseStackWords(1);
  EXPECT_TRUE(inPlace(popInt));
  EXPECT_EQ(R0(), 77u);
  EXPECT_EQ(context.objectStack.GetCount(), 0u);

  context.PushObject(BVSReal::Create(&context, 2.5));
  EXPECT_TRUE(inPlace(popDouble));
  double half = 0;
  std::memcpy(&half, &context.registers[0], 8);
  EXPECT_EQ(half, 2.5);

  struct Row {
    const char *what;
    BVSObject *top;  // pushed, or null for an empty stack
    uint32_t call;
  };
  BVSInteger *referred = BVSInteger::Create(&context, 5, BVSInteger::kFull);
  BVSReference holder;
  holder.SetReference(referred, &context, 0, -1, 0, nullptr, 0);
  ASSERT_NE(referred->GetReferrers(), nullptr);
  // Operand references that object code could hand over but the in-place pop leaves alone: one
  // declared (its release is not an operand's), one at a String, one at nothing.
  // The references only point at their numbers and texts: the test owns them.
  std::unique_ptr<BVSObject> six(BVSInteger::Create(&context, 6, BVSInteger::kFull));
  auto *declared = static_cast<BVSReference *>(context.NewTemporary(BVSKind::kReference));
  ASSERT_TRUE(declared->PointFreshAt(six.get()));
  declared->SetDeclared(true);
  std::unique_ptr<BVSObject> text(CreateString(&context, L"34"));
  auto *atText = static_cast<BVSReference *>(context.NewTemporary(BVSKind::kReference));
  ASSERT_TRUE(atText->PointFreshAt(text.get()));
  const Row rows[] = {
      {"a declared reference to a number", declared, popInt},
      {"a reference to a String", atText, popDouble},
      {"a reference to nothing", context.NewTemporary(BVSKind::kReference), popInt},
      {"a String", CreateString(&context, L"12"), popInt},
      {"a number referred to", referred, popInt},
      {"nothing to pop", nullptr, popInt},
      {"another native", BVSInteger::Create(&context, 1, BVSInteger::kFull), popNew},
      {"a number no call names", BVSInteger::Create(&context, 1, BVSInteger::kFull), 0xFFFFFF00u},
  };
  for (const Row &row : rows) {
    if (row.top != nullptr) context.PushObject(row.top);
    const uint32_t count = context.objectStack.GetCount();
    context.registers[0] = 99;
    EXPECT_FALSE(inPlace(row.call)) << row.what;
    EXPECT_EQ(context.objectStack.GetCount(), count) << row.what;
    EXPECT_EQ(R0(), 99u) << row.what;
    ASSERT_EQ(Run(kStackFree, count), nullptr);
  }
  // A wild number is not remembered.
  EXPECT_LT(context.plainCalls.size(), 4096u);
  holder.SetReference(nullptr, &context, 0, -1, 0, nullptr, 0);
}

// Run in place, the number crossings leave the object stack, r0 and the number pools as the
// natives leave them: a push takes the word on top of the machine stack (0 when it holds none),
// a pop converts what it finds, and what it let go is the next number made.
TEST_F(NakedCalls, InPlaceNumberCrossingsGiveWhatTheNativesGive) {
  auto number = [this](const char16_t *name) {
    return image.GetSystemCallImports().FindOrAdd(name, static_cast<uint32_t>(std::char_traits<char16_t>::length(name)));
  };
  auto bitsOf = [](double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    return bits;
  };
  struct Outcome {
    bool failed;
    uint64_t r0;
    int32_t kind;  // of the element left on top, or 0 for none
    uint64_t bits;  // its value's bits
  };
  // What one call leaves, in place or through the native, from a fresh stack each time.
  struct Row {
    const char *what;
    Call call;
    const char16_t *name;
    bool word;           // a word on the machine stack
    uint64_t argument;   // that word
    BVSObject *(*top)(BVSContext &);  // the element to pop, or null
  };
  const Row rows[] = {
      {"an Integer pushed", kPushInt, u"object_push_int", true, static_cast<uint64_t>(-5), nullptr},
      {"a Real pushed", kPushDouble, u"object_push_double", true, bitsOf(2.75), nullptr},
      {"a push with no word", kPushInt, u"object_push_int", false, 0, nullptr},
      {"an Integer popped", kPopInt, u"object_pop_int", false, 0,
       [](BVSContext &c) -> BVSObject * { return BVSInteger::Create(&c, INT64_MIN, BVSInteger::kFull); }},
      {"a Real popped", kPopDouble, u"object_pop_double", false, 0,
       [](BVSContext &c) -> BVSObject * { return BVSReal::Create(&c, -0.1); }},
      {"a Real popped as an Integer", kPopInt, u"object_pop_int", false, 0,
       [](BVSContext &c) -> BVSObject * { return BVSReal::Create(&c, -2.75); }},
      {"an Integer popped as a Real", kPopDouble, u"object_pop_double", false, 0,
       [](BVSContext &c) -> BVSObject * { return BVSInteger::Create(&c, 7, BVSInteger::kFull); }},
      {"a narrow Integer popped", kPopInt, u"object_pop_int", false, 0,
       [](BVSContext &c) -> BVSObject * { return BVSInteger::Create(&c, 300, BVSInteger::kUInt8); }},
  };
  auto run = [&](const Row &row, bool inPlace) {
    if (row.top != nullptr) context.PushObject(row.top(context));
    if (row.word) {
      EXPECT_EQ(context.PushArguments(&row.argument, 1), nullptr);
    }
    context.registers[0] = 99;
    bool failed;
    if (inPlace) {
      context.systemCallNumber = number(row.name);
      EXPECT_TRUE(context.RunPlainCall()) << row.what;
      failed = (context.GetStatus() & 0x10000) != 0;
    } else {
      uint64_t word = row.argument;
      failed = BVSNaked::ObjectNakedCall(row.call)(&context, row.word ? &word : nullptr) != nullptr;
    }
    if (row.word) context.ReleaseStackWords(1);
    Outcome outcome{failed, R0(), 0, 0};
    if (context.objectStack.GetCount() != 0) {
      std::unique_ptr<BVSObject> left(Pop());
      outcome.kind = left->GetKind();
      if (outcome.kind == BVSKind::kInteger) outcome.bits = static_cast<uint64_t>(static_cast<BVSInteger *>(left.get())->GetValue());
      if (outcome.kind == BVSKind::kReal) outcome.bits = bitsOf(static_cast<BVSReal *>(left.get())->GetValue());
    }
    return outcome;
  };
  for (const Row &row : rows) {
    const Outcome native = run(row, false);
    const Outcome inPlace = run(row, true);
    EXPECT_FALSE(inPlace.failed || native.failed) << row.what;
    EXPECT_EQ(inPlace.r0, native.r0) << row.what;
    EXPECT_EQ(inPlace.kind, native.kind) << row.what;
    EXPECT_EQ(inPlace.bits, native.bits) << row.what;
  }
  const Outcome none = run(rows[2], true);
  EXPECT_EQ(none.kind, BVSKind::kInteger);
  EXPECT_EQ(none.bits, 0u);

  // The popped number goes back to its pool: the next one made is the same object.
  BVSObject *popped = BVSInteger::Create(&context, 11, BVSInteger::kFull);
  context.PushObject(popped);
  context.systemCallNumber = number(u"object_pop_int");
  ASSERT_TRUE(context.RunPlainCall());
  EXPECT_EQ(R0(), 11u);
  std::unique_ptr<BVSObject> again(BVSInteger::Create(&context, 1, BVSInteger::kFull));
  EXPECT_EQ(again.get(), popped);
}

// A number variable, member or element comes from object code as an operand reference to it:
// popped in place, r0 is what the native gives, the number keeps no referrer and the reference
// goes back to its pool (the next one made is the same object).
TEST_F(NakedCalls, InPlacePopsReadANumberThroughItsOperandReference) {
  auto number = [this](const char16_t *name) {
    return image.GetSystemCallImports().FindOrAdd(name, static_cast<uint32_t>(std::char_traits<char16_t>::length(name)));
  };
  const struct {
    const char *what;
    Call call;
    const char16_t *name;
    bool real;  // the variable's kind
    double value;
  } rows[] = {
      {"an Integer as an Integer", kPopInt, u"object_pop_int", false, -7},
      {"a Real as a Real", kPopDouble, u"object_pop_double", true, -2.75},
      {"a Real as an Integer", kPopInt, u"object_pop_int", true, 3.5},
      {"an Integer as a Real", kPopDouble, u"object_pop_double", false, 9},
  };
  for (const auto &row : rows) {
    std::unique_ptr<BVSObject> variable(row.real ? static_cast<BVSObject *>(BVSReal::Create(&context, row.value))
                                                 : BVSInteger::Create(&context, static_cast<int64_t>(row.value), BVSInteger::kFull));
    uint64_t r0[2] = {};
    for (int inPlace = 0; inPlace < 2; ++inPlace) {
      auto *reference = static_cast<BVSReference *>(context.NewTemporary(BVSKind::kReference));
      ASSERT_TRUE(reference->PointFreshAt(variable.get())) << row.what;
      context.PushObject(reference);
      context.registers[0] = 99;
      if (inPlace != 0) {
        context.systemCallNumber = number(row.name);
        EXPECT_TRUE(context.RunPlainCall()) << row.what;
        EXPECT_EQ(context.GetStatus() & 0x10000, 0u) << row.what;
      } else {
        EXPECT_EQ(BVSNaked::ObjectNakedCall(row.call)(&context, nullptr), nullptr) << row.what;
      }
      r0[inPlace] = R0();
      EXPECT_EQ(context.objectStack.GetCount(), 0u) << row.what;
      EXPECT_EQ(variable->GetReferrers(), nullptr) << row.what;
      BVSObject *next = context.NewTemporary(BVSKind::kReference);
      EXPECT_EQ(next, reference) << row.what;
      context.ReleaseTemporary(next);
    }
    EXPECT_EQ(r0[1], r0[0]) << row.what;
  }
}

}  // namespace

namespace {

class ContextStartUp : public ::testing::Test, protected NativesFixture {};

TEST_F(ContextStartUp, AllSegmentEntriesTakenStillInitialises) {
  Bind({});
  ObjectList others[240];
  ContextSegmentTable &table = ContextSegmentTable::Of(&image);
  for (ObjectList &list : others) ASSERT_NE(table.Take(&list), 0u);
  EXPECT_EQ(context.InitializeContext(&image, false), nullptr);
  EXPECT_EQ(context.stackSegmentTag, 0u);
  EXPECT_NE(context.nakedStackAddress, 0u);
  context.ReleaseContext(false);
  for (uint32_t i = ContextSegmentTable::kFirstContextEntry; i < ContextSegmentTable::kEntryCount; ++i) {
    table.Release(i, &others[i - ContextSegmentTable::kFirstContextEntry]);
  }
}

int g_initializations = 0;
void **g_functions = nullptr;
void CountInitialization(void **functions) {
  ++g_initializations;
  g_functions = functions;
}
int g_finalizations = 0;
void CountFinalization(void **) { ++g_finalizations; }

TEST_F(ContextStartUp, PluginModuleStartsOnceForTwoContexts) {
  Bind({});
  AttachEnvironment();
  static const BVSMovena2::PluginModuleDescription kModule = {nullptr, CountInitialization,
                                                              CountFinalization, nullptr};
  environment.GetPluginModules().resize(1);
  environment.GetPluginModules()[0].description = &kModule;
  g_initializations = 0;
  BVSContext second;
  ASSERT_EQ(context.InitializeContext(&image, true), nullptr);
  ASSERT_EQ(second.InitializeContext(&image, true), nullptr);
  EXPECT_EQ(g_initializations, 1);
  // The module was handed the first context's callback table.
  EXPECT_EQ(g_functions, reinterpret_cast<void **>(context.GetPluginContextHandle()));
  EXPECT_EQ(BVSPlugin::ContextOf(g_functions), static_cast<BVSContextServices *>(&context));
  // The first full release ends the module, once; a later start begins it again.
  g_finalizations = 0;
  second.ReleaseContext(true);
  EXPECT_EQ(g_finalizations, 1);
  context.ReleaseContext(true);
  EXPECT_EQ(g_finalizations, 1);
  ASSERT_EQ(context.InitializeContext(&image, true), nullptr);
  EXPECT_EQ(g_initializations, 2);
  context.ReleaseContext(true);
  EXPECT_EQ(g_finalizations, 2);
}

}  // namespace
