// Arrays: bounds and declared sizes, typed element creation, the member functions on hostile
// indexes, element-wise assignment through a template, saving and loading, the dump, the
// plug-in record, and the String members that fill an array.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "base/e_stream_buffer.h"
#include "base/e_string.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/setup/member_names.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "system/memory/script_heap.h"
#include "system/memory/script_limits.h"
#include "tests/lindrel/runtime/support/context_double.h"
#include "tests/lindrel/runtime/support/member_call.h"

namespace {

// Makes a heap integer for places that take ownership, such as an element list or the arguments of
// a member call. Where a call made directly on the array is refused, the test still owns the
// integer and deletes it.
BVSInteger *Int(int64_t v) { return new BVSInteger(v); }

// Adds straight to the element list instead of going through Push, so filling an array does not
// depend on the member functions under test.
void Fill(BVSArray &array, std::initializer_list<int64_t> values) {
  for (int64_t v : values) array.Elements().Add(Int(v));
}

// The elements as integers; empty slots as -999.
std::vector<int64_t> Values(BVSArray &array) {
  // Asking for Elements() turns numbers the array keeps plain into objects, so calling this on
  // such an array changes how it stores them.
  std::vector<int64_t> out;
  for (uint32_t i = 0; i < array.GetCount(); ++i) {
    BVSObject *e = array.Elements().items[i];
    // An element of another kind, such as a String, also comes out as -999, so a test should not
    // use that number as a value.
    out.push_back(e != nullptr && e->GetKind() == BVSKind::kInteger
                      ? static_cast<BVSInteger *>(e)->GetValue()
                      : -999);
  }
  return out;
}

// Without a declared size each index from 0 to INT32_MAX resolves, while a negative one or a name
// is refused. With a declared size and a template, reading a slot creates its element.
TEST(Array, BoundsOfANewAndADeclaredArray) {
  ContextDouble context;
  BVSArray fresh;
  int32_t index = 0;
  EXPECT_EQ(fresh.ResolveElementIndex(&index, 2147483647), nullptr);
  EXPECT_EQ(index, 2147483647);
  EXPECT_STREQ(fresh.ResolveElementIndex(&index, -1), "配列の境界を越えています。");
  EXPECT_STREQ(fresh.ResolveElementName(&index, L"a"), "Array 型の指標は整数型でなければなりません。");

  BVSArray typed;
  const int32_t size = 3;
  typed.SetDimensions(&size, 1, new BVSInteger(0, BVSInteger::kUInt8));
  // Reading slot 1 makes an Integer from the template and stretches the array to two slots. Slot 0
  // was not asked for and stays empty.
  BVSObject *made = typed.GetElementAt(1);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetKind(), BVSKind::kInteger);
  EXPECT_EQ(typed.GetCount(), 2u);
  EXPECT_EQ(typed.Elements().items[0], nullptr);
  // With size 3 the last valid index is 2. Both the read and the write at 3 answer null, and made
  // stays the element of slot 1.
  EXPECT_EQ(typed.GetElementAt(3), nullptr);
  EXPECT_EQ(typed.SetElementAt(3, made), nullptr);

  const int32_t sizes[] = {2, 4};
  BVSArray grid;
  // Two dimensions become an array of arrays: the outer one is sized 2, and a row made on demand
  // is sized 4 and creates its own Integers.
  grid.SetDimensions(sizes, 2, new BVSInteger());
  EXPECT_EQ(grid.GetDeclaredSize(), 2u);
  auto *row = static_cast<BVSArray *>(grid.GetElementAt(1));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->GetDeclaredSize(), 4u);
  EXPECT_NE(row->GetElementAt(3), nullptr);
}

TEST(Array, DeclaredSizeRefusesGrowthAndLeavesTheArgument) {
  ContextDouble context;
  BVSArray array;
  array.SetDeclaredSize(2);
  Fill(array, {1, 2});
  // Kept in a variable because the refused Push must leave this object with the caller, who
  // deletes it below.
  auto *value = Int(3);
  // The call is built by hand here: the list holds the array itself first and the argument second,
  // so the argument can be looked at after the refusal.
  ObjectList list;
  list.Add(&array);
  list.Add(value);
  int32_t push = -1;
  ASSERT_EQ(array.ResolveMemberFunction(&context, &push, L"Push"), nullptr);
  EXPECT_STREQ(array.InvokeMemberFunction(&context, push, list), "配列境界サイズを超えています。");
  EXPECT_EQ(list.items[1], value);  // still the caller's
  delete value;
  EXPECT_STREQ(CallMember(&array, context, L"Insert", {Int(0), Int(9)}), "配列境界サイズを超えています。");
  EXPECT_EQ(Values(array), (std::vector<int64_t>{1, 2}));

  BVSArray one;
  // Merge is refused as soon as the total reaches the declared size: 1 element held plus 1 merged
  // makes 2, and the count stays 1.
  one.SetDeclaredSize(2);
  Fill(one, {1});
  BVSArray other;
  Fill(other, {2});
  auto *ref = new BVSReference(&other);
  EXPECT_STREQ(CallMember(&one, context, L"Merge", {ref}), "配列境界サイズを超えています。");
  EXPECT_EQ(one.GetCount(), 1u);
}

// `a += x`: a value is taken over, what a reference reaches is copied, a reference to nothing
// goes in as itself; no other operator applies to an array.
TEST(Array, AddingAppendsTheValueOrACopyOfWhatAReferenceReaches) {
  ContextDouble context;
  BVSArray array;
  BVSInteger *five = Int(5);
  ASSERT_EQ(array.BinaryOperation(&context, BVSOp::kAdd, five), nullptr);
  // On the stack, so the array must copy it; storing the object itself would leave an element the
  // array cannot delete.
  BVSInteger seven(7);
  ASSERT_EQ(array.BinaryOperation(&context, BVSOp::kAdd, new BVSReference(&seven)), nullptr);
  auto *nothing = new BVSReference();
  ASSERT_EQ(array.BinaryOperation(&context, BVSOp::kAdd, nothing), nullptr);
  ASSERT_EQ(array.GetCount(), 3u);
  EXPECT_EQ(array.Elements().items[0], five);
  EXPECT_NE(array.Elements().items[1], &seven);
  EXPECT_EQ(Values(array)[1], 7) << "a copy of the reference's target";
  EXPECT_EQ(array.Elements().items[2], nothing);
  BVSInteger one(1);  // refused: the operand stays the caller's
  EXPECT_STREQ(array.BinaryOperation(&context, BVSOp::kSubtract, &one), "定義されていない Array 型の演算です。");
}

// An array of references keeps references: a value pushed goes in held by a new reference, a
// reference pushed becomes a new reference to the same target. An index at the declared size
// refuses an insertion even where the array still has room.
TEST(Array, PushIntoAnArrayOfReferencesAndInsertPastTheDeclaredSize) {
  ContextDouble context;
  BVSArray refs;
  // The template alone makes this an array of references; Push looks at it to decide how to store
  // what it is given.
  refs.SetTemplate(new BVSReference());
  BVSInteger *five = Int(5);
  ASSERT_EQ(CallInteger(&refs, context, L"Push", {five}), 0);
  BVSInteger seven(7);
  ASSERT_EQ(CallInteger(&refs, context, L"Push", {new BVSReference(&seven)}), 0);
  ASSERT_EQ(refs.GetCount(), 2u);
  auto *held = dynamic_cast<BVSReference *>(refs.Elements().items[0]);
  ASSERT_NE(held, nullptr) << "the value went in held by a reference";
  EXPECT_EQ(held->GetHeld(), five);
  auto *to = dynamic_cast<BVSReference *>(refs.Elements().items[1]);
  ASSERT_NE(to, nullptr);
  EXPECT_EQ(to->GetTarget(), &seven) << "the same target, not a copy";
  // Locals are destroyed in reverse order, so seven would go before refs. Dropping the elements
  // now means no reference in the array outlives its target.
  refs.DeleteElements();

  BVSArray sized;
  sized.SetDeclaredSize(3);
  Fill(sized, {1});
  // Index 3 equals the declared size and is refused although only one slot is used. Index 2 lies
  // past the end but below the size, so the value is appended and lands in slot 1.
  EXPECT_STREQ(CallMember(&sized, context, L"Insert", {Int(3), Int(9)}), "配列境界サイズを超えています。");
  EXPECT_EQ(CallInteger(&sized, context, L"Insert", {Int(2), Int(9)}), 0);
  EXPECT_EQ(Values(sized), (std::vector<int64_t>{1, 9}));
}

TEST(Array, InsertRemoveSwapOnHostileIndexes) {
  ContextDouble context;
  struct RemoveRow {
    const char *name;
    std::vector<int64_t> args;  // start, count
    std::vector<int64_t> left;
  };
  // With no arguments everything goes. A start alone, or a negative count, removes from the start
  // to the end; a count of 0 removes nothing. A start of -3 on three elements begins at element 0,
  // and a start past the end is no error.
  const RemoveRow rows[] = {
      {"no arguments", {}, {}},
      {"start 1", {1}, {0}},
      {"start 1 count -5", {1, -5}, {0}},
      {"start 1 count 0", {1, 0}, {0, 1, 2}},
      {"start -3 count 1", {-3, 1}, {1, 2}},
      {"start 7", {7}, {0, 1, 2}},
  };
  for (const RemoveRow &row : rows) {
    BVSArray array;
    Fill(array, {0, 1, 2});
    // Taken before the call, so the growth of the pool can be compared with the number of elements
    // removed. Start 1 removes two, so the pool may end at most one short of pooled + 2, the one
    // being the result Integer.
    const size_t pooled = context.PoolSize(BVSKind::kInteger);
    // The number of arguments chooses what Remove does, so each row has to be called with exactly
    // as many as it lists.
    if (row.args.empty()) {
      EXPECT_EQ(CallInteger(&array, context, L"Remove", {}), 0) << row.name;
    } else if (row.args.size() == 1) {
      EXPECT_EQ(CallInteger(&array, context, L"Remove", {Int(row.args[0])}), 0) << row.name;
    } else {
      EXPECT_EQ(CallInteger(&array, context, L"Remove", {Int(row.args[0]), Int(row.args[1])}), 0)
          << row.name;
    }
    EXPECT_EQ(Values(array), row.left) << row.name;
    // Removed elements went back to the context (the result Integer came from the pool too).
    EXPECT_GE(context.PoolSize(BVSKind::kInteger) + 1, pooled + (3 - row.left.size())) << row.name;
  }

  BVSArray array;
  Fill(array, {0, 1, 2});
  // Insert accepts indexes outside the array: -5 puts the value in front and 100 puts it at the
  // end. Swap below refuses such indexes and leaves the order as it was.
  EXPECT_EQ(CallInteger(&array, context, L"Insert", {Int(-5), Int(7)}), 0);
  EXPECT_EQ(CallInteger(&array, context, L"Insert", {Int(100), Int(8)}), 0);
  EXPECT_EQ(Values(array), (std::vector<int64_t>{7, 0, 1, 2, 8}));
  // Five elements make 4 the last index, so 5 is the nearest one that has to be refused.
  EXPECT_STREQ(CallMember(&array, context, L"Swap", {Int(0), Int(5)}), "配列の境界を越えています。");
  EXPECT_STREQ(CallMember(&array, context, L"Swap", {Int(-1), Int(0)}), "配列の境界を越えています。");
  EXPECT_EQ(Values(array), (std::vector<int64_t>{7, 0, 1, 2, 8}));
  EXPECT_EQ(CallInteger(&array, context, L"Swap", {Int(0), Int(4)}), 0);
  EXPECT_EQ(Values(array), (std::vector<int64_t>{8, 0, 1, 2, 7}));

  // The second argument is where the search starts. From 10 there is nothing left to search, so
  // the answer is -1; from -4 the value 1 is still found in slot 2.
  EXPECT_EQ(CallInteger(&array, context, L"Find", {Int(1), Int(10)}), -1);
  EXPECT_EQ(CallInteger(&array, context, L"Find", {Int(1), Int(-4)}), 2);
  // A slot outside the array counts as empty, which is answered with -1; a filled slot answers 0.
  EXPECT_EQ(CallInteger(&array, context, L"IsEmpty", {Int(-1)}), -1);
  EXPECT_EQ(CallInteger(&array, context, L"IsEmpty", {Int(0)}), 0);
  EXPECT_EQ(CallInteger(&array, context, L"GetLength", {}), 5);
  EXPECT_STREQ(CallMember(&array, context, L"GetLength", {Int(0)}), "関数の引数の数が一致しません。");
}

// Both members give the caller an object even when there is no element to give: a reference
// without a target. Whatever they return belongs to the caller, hence the deletes.
TEST(Array, PopAndDetachHandOutElementsOrAReferenceToNothing) {
  ContextDouble context;
  BVSArray array;
  BVSObject *result = nullptr;
  ASSERT_EQ(CallMember(&array, context, L"Pop", {}, &result), nullptr);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->GetKind(), BVSKind::kReference);
  EXPECT_EQ(static_cast<BVSReference *>(result)->GetTarget(), nullptr);
  delete result;

  // Detach of a holding reference hands out the held object.
  auto *held = Int(42);
  auto *holder = new BVSReference();
  // The holder owns the Integer, so Detach has to release it from the holder before handing it
  // out. Otherwise the delete of result would free it a second time.
  holder->SetOwnedTarget(held, nullptr, 0, -1, 0);
  array.Elements().Add(Int(1));
  array.Elements().Add(holder);
  ASSERT_EQ(CallMember(&array, context, L"Detach", {Int(1)}, &result), nullptr);
  EXPECT_EQ(result, held);
  delete result;
  // Index 9 is past the end, so the result is a reference and the array keeps its one element.
  ASSERT_EQ(CallMember(&array, context, L"Detach", {Int(9)}, &result), nullptr);
  EXPECT_EQ(result->GetKind(), BVSKind::kReference);
  delete result;
  EXPECT_EQ(Values(array), (std::vector<int64_t>{1}));
}

TEST(Array, SelfAssignmentAndSelfMergeCopyOnce) {
  ContextDouble context;
  BVSArray array;
  Fill(array, {1, 2});
  auto *self = new BVSReference(&array);
  // The source is the destination here, so clearing the array before copying would lose both
  // elements.
  EXPECT_EQ(array.Assign(&context, self), nullptr);
  EXPECT_EQ(Values(array), (std::vector<int64_t>{1, 2}));
  // Merging with itself must go by the count before the merge. Reading the count while appending
  // would keep finding new elements.
  EXPECT_EQ(CallInteger(&array, context, L"Merge", {new BVSReference(&array)}), 0);
  EXPECT_EQ(Values(array), (std::vector<int64_t>{1, 2, 1, 2}));

  BVSArray source;
  Fill(source, {5});
  EXPECT_EQ(array.Assign(&context, new BVSReference(&source)), nullptr);
  EXPECT_EQ(Values(array), (std::vector<int64_t>{5}));
  // A missing operand and one of the wrong kind each have their own message. The Integer is on the
  // stack, so the refusal must not delete it.
  EXPECT_STREQ(array.Assign(&context, nullptr), "代入元オブジェクトが存在しません。");
  BVSInteger notArray(3);
  EXPECT_STREQ(array.Assign(&context, &notArray), "定義されていない Array 型への変換です。");
}

TEST(Array, TypedAssignmentKeepsTheTemplatesType) {
  ContextDouble context;
  BVSArray typed;
  typed.SetTemplate(new BVSInteger(0, BVSInteger::kUInt8));
  // Remembered by pointer, to show that an existing element is assigned to in place and not
  // replaced.
  BVSInteger *old = new BVSInteger(5, BVSInteger::kUInt8);
  typed.Elements().Add(old);
  BVSArray source;
  // 300 does not fit in 8 bits: 300 - 256 = 44 is what the unsigned 8-bit element keeps. The
  // second and third elements do not exist yet and are made from the template.
  Fill(source, {1, 2, 300});
  ASSERT_EQ(typed.Assign(&context, new BVSReference(&source)), nullptr);
  ASSERT_EQ(typed.GetCount(), 3u);
  EXPECT_EQ(typed.Elements().items[0], old);
  EXPECT_EQ(Values(typed), (std::vector<int64_t>{1, 2, 44}));
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(static_cast<BVSInteger *>(typed.Elements().items[i])->GetMask(), BVSInteger::kUInt8);
  }

  // An empty source slot empties the destination's slot.
  BVSArray holes;
  holes.Elements().Add(Int(4));
  holes.Elements().Add(nullptr);
  ASSERT_EQ(typed.Assign(&context, new BVSReference(&holes)), nullptr);
  EXPECT_EQ(typed.GetCount(), 2u);
  EXPECT_EQ(typed.Elements().items[1], nullptr);

  // A String element assigned from an Integer goes through the String's own Assign.
  BVSArray strings;
  strings.SetTemplate(new BVSString(L""));
  BVSArray numbers;
  Fill(numbers, {12});
  ASSERT_EQ(strings.Assign(&context, new BVSReference(&numbers)), nullptr);
  ASSERT_EQ(strings.GetCount(), 1u);
  ASSERT_EQ(strings.Elements().items[0]->GetKind(), BVSKind::kString);
  EXPECT_STREQ(static_cast<BVSString *>(strings.Elements().items[0])->GetText(), L"12");

  // A self-assignment of a typed array changes nothing.
  ASSERT_EQ(typed.Assign(&context, new BVSReference(&typed)), nullptr);
  EXPECT_EQ(typed.GetCount(), 2u);
}

// Past the script heap limit no element can be made from the template: the assignment says
// so, and the slot it could not fill is not passed off as assigned.
TEST(Array, TypedAssignmentPastTheHeapLimitFails) {
  ContextDouble context;
  BVSArray typed;
  typed.SetTemplate(new BVSInteger(0, BVSInteger::kUInt8));
  BVSArray holes;  // three empty slots: the room is there, only the elements are missing
  for (int i = 0; i < 3; ++i) holes.Elements().Add(nullptr);
  // Gives typed its three slots up front, so the later failure comes from making the elements and
  // not from growing the list.
  ASSERT_EQ(typed.Assign(&context, new BVSReference(&holes)), nullptr);
  BVSArray source;
  Fill(source, {1, 2, 3});
  // Created before the limit is set, because afterwards this allocation would itself go past it.
  auto *reference = new BVSReference(&source);
  SSystem::ScriptLimits limits;
  // The limit equals what is in use now, so the next allocation that adds to the script heap
  // fails.
  limits.maxHeapBytes = static_cast<uint64_t>(SSystem::ScriptHeapBytes());
  SSystem::SetScriptLimits(limits);
  const char *message = typed.Assign(&context, reference);
  // The limit is lifted before anything is checked, so a failing check cannot leave it in force
  // for later tests.
  SSystem::SetScriptLimits(SSystem::ScriptLimits{});
  EXPECT_STREQ(message, "メモリが不足しています。");
  // The slots stay empty; an element that could not be made must not look like a value that was
  // assigned.
  EXPECT_EQ(Values(typed), (std::vector<int64_t>{-999, -999, -999}));
  if (message != nullptr) delete reference;  // a refused assignment leaves its operand with us
}

// Saves a declared size, a template and three unlike slots, then reads them into a fresh array.
// Damaged records must be refused with the target's own contents intact.
TEST(Array, SavedFormRoundTripsAndRefusesHostileCounts) {
  ContextDouble context;
  BVSArray array;
  const int32_t size = 5;
  array.SetDimensions(&size, 1, new BVSInteger(0, BVSInteger::kInt16));
  // The slots hold an Integer, nothing and a String although the template is an Int16, so the
  // record has to keep the kind of each slot.
  Fill(array, {7});
  array.Elements().Add(nullptr);
  array.Elements().Add(new BVSString(L"x"));
  EMemoryFile file;
  file.SetBufferLength(256);
  const char *saved = array.Serialize(&file, &context);
  ASSERT_EQ(saved, nullptr) << saved;
  file.Seek(0, 0);
  BVSArray loaded;
  ASSERT_EQ(loaded.Deserialize(&file, &context), nullptr);
  ASSERT_EQ(loaded.GetCount(), 3u);
  EXPECT_EQ(Values(loaded)[0], 7);
  EXPECT_EQ(loaded.Elements().items[1], nullptr);
  EXPECT_EQ(loaded.Elements().items[2]->GetKind(), BVSKind::kString);
  EXPECT_EQ(loaded.GetDeclaredSize(), 5u);
  ASSERT_NE(loaded.GetTemplate(), nullptr);
  EXPECT_EQ(static_cast<BVSInteger *>(loaded.GetTemplate())->GetMask(), BVSInteger::kInt16);

  struct Row {
    const char *name;
    std::vector<uint8_t> bytes;
  };
  // The count is a little-endian 32-bit value. E8 03 00 00 makes 0x3E8, or 1000, far more elements
  // than the 10 bytes after it can hold.
  const Row rows[] = {
      {"short count", {1, 0}},
      {"count 0x40000000", {0, 0, 0, 0x40}},
      {"1000 with 10 bytes left", {0xE8, 3, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
  };
  for (const Row &row : rows) {
    BVSArray target;
    Fill(target, {1});
    EMemoryFile bad;
    bad.SetBufferLength(64);
    bad.Write(row.bytes.data(), row.bytes.size());
    bad.Seek(0, 0);
    EXPECT_STREQ(target.Deserialize(&bad, &context), "配列オブジェクトの読み込みに失敗しました。")
        << row.name;
    // The target held one element beforehand, and a refused load must not clear or extend it.
    EXPECT_EQ(Values(target), (std::vector<int64_t>{1})) << row.name;
  }
}

// A typed number array's elements kept as plain numbers (as the number steps write them) save
// byte for byte as the same elements made objects and set, and become those objects when one
// is handed out, copied, or the element list is asked for.
TEST(Array, PlainNumbersSaveAndHandOutAsTheirObjects) {
  struct Row {
    const char *name;
    // A function and not an object, because each array takes over the template passed to
    // SetDimensions and so needs its own.
    BVSObject *(*model)();
    // Raw 64 bits: -7 as a converted integer, -2.25 through ArrayNumbers::Bits. The template's
    // kind decides how they are read back.
    uint64_t bits;  // the value written into slot 1 and slot 4
  };
  const Row rows[] = {
      {"Integer", [] { return static_cast<BVSObject *>(new BVSInteger(5)); }, uint64_t(-7)},
      {"Int16", [] { return static_cast<BVSObject *>(new BVSInteger(0, BVSInteger::kInt16)); }, 1234},
      {"Real", [] { return static_cast<BVSObject *>(new BVSReal(0.5)); }, ArrayNumbers::Bits(-2.25)},
  };
  // Returns the bytes up to the write position. Saving turns the kept numbers of the array passed
  // in into objects, so the order of the calls below matters.
  auto saved = [](BVSArray &array) {
    ContextDouble context;
    EMemoryFile file;
    file.SetBufferLength(512);
    EXPECT_EQ(array.Serialize(&file, &context), nullptr);
    const uint8_t *data = file.GetData();
    return std::vector<uint8_t>(data, data + file.GetPosition());
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const int32_t size = 6;
    BVSArray plain, objects;
    plain.SetDimensions(&size, 1, row.model());
    objects.SetDimensions(&size, 1, row.model());
    ArrayNumbers *block = nullptr;
    ASSERT_NE(plain.PlainElementAt(3, block), nullptr);  // touched, left at the template's value
    *plain.PlainElementAt(1, block) = row.bits;
    *plain.PlainElementAt(4, block) = row.bits;
    // Slot 4 is the highest one touched, so the count is 5; the declared size 6 does not show in
    // it.
    EXPECT_EQ(plain.GetCount(), 5u);
    const bool real = plain.GetTemplate()->GetKind() == BVSKind::kReal;
    // Touches the same slots in the same order as the plain array. Slot 3 is only created and
    // keeps the template's value, while 0 and 2 stay empty in both arrays.
    for (int32_t i : {3, 1, 4}) {
      BVSObject *element = objects.GetElementAt(i);
      if (i == 3) continue;
      if (real) {
        static_cast<BVSReal *>(element)->SetValue(ArrayNumbers::RealOf(row.bits));
      } else {
        static_cast<BVSInteger *>(element)->SetValue(static_cast<int64_t>(row.bits));
      }
    }
    // The copy is saved and not plain itself, so plain still holds bare numbers when the next
    // steps hand one out.
    BVSArray *copy = static_cast<BVSArray *>(plain.Duplicate());
    EXPECT_EQ(saved(*copy), saved(objects));
    delete copy;
    // One handed out: the object stands for the number from now on.
    BVSObject *one = plain.GetElementAt(1);
    ASSERT_NE(one, nullptr);
    // Once slot 1 has an object there is no plain number to point at, so null tells the caller to
    // go through the object.
    EXPECT_EQ(plain.PlainElementAt(1, block), nullptr);
    EXPECT_EQ(plain.GetElementAt(1), one);
    // At this point plain holds slot 1 as an object and 3 and 4 as numbers; the record must not
    // show the difference.
    EXPECT_EQ(saved(plain), saved(objects));
    EXPECT_EQ(plain.PlainElementAt(4, block), nullptr) << "a save makes every element an object";
    EXPECT_NE(plain.Elements().items[4], nullptr);
    EXPECT_EQ(plain.Elements().items[0], nullptr);
    // The element list handed out holds every kept number as its object.
    BVSArray listed;
    listed.SetDimensions(&size, 1, row.model());
    *listed.PlainElementAt(2, block) = row.bits;
    BVSObject *listedElement = listed.Elements().items[2];
    ASSERT_NE(listedElement, nullptr);
    // ToReal works for both kinds, so one check serves the Integer and the Real rows.
    double value = 0;
    ASSERT_EQ(listedElement->ToReal(&value), nullptr);
    // The bits go through int64_t before becoming a double; converting the unsigned value directly
    // would turn -7 into a huge positive number.
    EXPECT_EQ(value, real ? ArrayNumbers::RealOf(row.bits) : static_cast<double>(static_cast<int64_t>(row.bits)));
  }
}

// A kept number counts against the script heap as its element's object would, and the count
// goes back whole whichever way the numbers leave (handed out, listed, the array deleted).
TEST(Array, PlainNumbersCountAsTheirObjects) {
  // Measured before either array exists, so the last check covers their templates and blocks as
  // well as the elements.
  const int64_t before = SSystem::ScriptHeapBytes();
  {
    const int32_t size = 1000;
    BVSArray array;
    array.SetDimensions(&size, 1, new BVSInteger(0));
    // The baseline after the declaration, so the difference below is due to the 100 numbers alone.
    const int64_t declared = SSystem::ScriptHeapBytes();
    ArrayNumbers *block = nullptr;
    for (uint32_t i = 0; i < 100; ++i) *array.PlainElementAt(i, block) = i;
    EXPECT_GE(SSystem::ScriptHeapBytes() - declared, int64_t{100} * static_cast<int64_t>(sizeof(BVSInteger)));
    // Handing out slot 7 makes one object; listing the elements below converts the remaining 99.
    // The total after listing may not exceed the total before it, or numbers would be counted
    // twice.
    ASSERT_NE(array.GetElementAt(7), nullptr);
    const int64_t kept = SSystem::ScriptHeapBytes();
    ASSERT_NE(array.Elements().items[50], nullptr);
    // Made objects: the count moved from the block to them.
    EXPECT_LE(SSystem::ScriptHeapBytes(), kept);
  }
  {
    // These numbers are not handed out or listed, so the array is destroyed while they are still
    // plain and has to give back their count itself.
    const int32_t size = 10;
    BVSArray array;
    array.SetDimensions(&size, 1, new BVSReal(1.0));
    ArrayNumbers *block = nullptr;
    for (uint32_t i = 0; i < 10; ++i) *array.PlainElementAt(i, block) = ArrayNumbers::Bits(i);
  }
  EXPECT_EQ(SSystem::ScriptHeapBytes(), before);
}

// The count includes empty slots, but only filled ones get a line: three slots with the middle one
// empty list [0] and [2]. A nested array's elements are indented one tab further.
TEST(Array, DumpListsFilledSlots) {
  ContextDouble context;
  BVSArray empty;
  EXPECT_EQ(DumpText(empty, context), "要素数 = 0\r\n");
  BVSArray two;
  Fill(two, {1});
  two.Elements().Add(nullptr);
  two.Elements().Add(Int(2));
  EXPECT_EQ(DumpText(two, context), "要素数 = 3\r\n\t[0] = Integer : 1\r\n\t[2] = Integer : 2");
  BVSArray outer;
  auto *inner = new BVSArray();
  Fill(*inner, {5});
  outer.Elements().Add(inner);
  EXPECT_EQ(DumpText(outer, context), "要素数 = 1\r\n\t[0] = Array : 要素数 = 1\r\n\t\t[0] = Integer : 5");
}

TEST(Array, PluginRecordIgnoresBadIndexes) {
  BVSArray array;
  Fill(array, {1, 2, 3});
  array.Elements().Add(nullptr);
  // The record is a table of function pointers, and its address is also the first argument of each
  // call. The positions and signatures used below are part of the plug-in interface.
  void **functions = static_cast<void **>(array.QueryInterface(L"BVS_ARRAY_INTERFACE"));
  ASSERT_NE(functions, nullptr);
  // The name is matched by case, so the lower-case one falls through to the answer of the base
  // class.
  EXPECT_EQ(array.QueryInterface(L"bvs_array_interface"), array.BVSObject::QueryInterface(L"bvs_array_interface"));
  auto length = reinterpret_cast<int32_t (*)(void *)>(functions[0]);
  auto swap = reinterpret_cast<void (*)(void *, int32_t, int32_t)>(functions[2]);
  auto remove = reinterpret_cast<int32_t (*)(void *, int32_t, int32_t)>(functions[4]);
  auto detach = reinterpret_cast<void *(*)(void *, int32_t)>(functions[5]);
  EXPECT_EQ(length(functions), 4);
  swap(functions, 0, 9);
  EXPECT_EQ(detach(functions, 9), nullptr);
  // Slot 3 exists but is empty. Detaching it gives null and does not shorten the array, which
  // still has four slots afterwards.
  EXPECT_EQ(detach(functions, 3), nullptr);
  EXPECT_EQ(Values(array), (std::vector<int64_t>{1, 2, 3, -999}));
  EXPECT_EQ(remove(functions, 1, -1), 1);
  EXPECT_EQ(remove(functions, 5, 1), 1);
}

TEST(Array, StringMembersFillAnArray) {
  ContextDouble context;
  struct Row {
    const wchar_t *text;
    const wchar_t *separator;  // null: none given
    std::vector<std::wstring> pieces;
  };
  // A separator at the very end still closes off a last piece, so "a,,b," gives four. Matching
  // runs from the left: in ":a:::b::" the first two of the three colons separate and the third
  // starts ":b". Without a separator the text is cut into tokens, and "1;" becomes two.
  const Row rows[] = {
      {L"a,,b,", L",", {L"a", L"", L"b", L""}},
      {L"", L",", {L""}},
      {L"ab::cd", L"::", {L"ab", L"cd"}},
      {L":a:::b::", L"::", {L":a", L":b", L""}},
      {L"x = 1;", nullptr, {L"x", L"=", L"1", L";"}},
  };
  for (const Row &row : rows) {
    BVSString text(row.text);
    BVSArray array;
    // A null separator stands for leaving the argument out, which is a different call from passing
    // a separator.
    if (row.separator != nullptr) {
      EXPECT_EQ(CallInteger(&text, context, L"Separate",
                            {new BVSReference(&array), new BVSString(row.separator)}),
                0);
    } else {
      EXPECT_EQ(CallInteger(&text, context, L"Separate", {new BVSReference(&array)}), 0);
    }
    std::vector<std::wstring> pieces;
    for (uint32_t i = 0; i < array.GetCount(); ++i) {
      pieces.emplace_back(static_cast<BVSString *>(array.Elements().items[i])->GetText());
    }
    EXPECT_EQ(pieces, row.pieces);
  }
  BVSString text(L"a");
  // An Integer in place of the array reference is refused with a message, not treated as a
  // separator.
  EXPECT_STREQ(CallMember(&text, context, L"Separate", {Int(1)}),
               "引数に Array オブジェクトが指定されていません");
}

TEST(Array, MatchMembersPutTheCapturedPartsInTheArray) {
  ContextDouble context;
  const wchar_t *templ = L" (%x) [(&!then&) (%x)] [(&!else&) (%x)]\\";
  BVSString text(L"x == 1 then y else z");
  BVSArray parts;
  Fill(parts, {1, 2});  // replaced on a match
  // Receives the String that each match member answers with. It belongs to the test, so it is
  // deleted after each call.
  BVSObject *message = nullptr;
  ASSERT_EQ(CallMember(&text, context, L"IsMatchUsage",
                       {new BVSString(templ), new BVSReference(&parts)}, &message),
            nullptr);
  ASSERT_NE(message, nullptr);
  EXPECT_STREQ(static_cast<BVSString *>(message)->GetText(), L"");
  delete message;
  std::vector<std::wstring> captured;
  for (uint32_t i = 0; i < parts.GetCount(); ++i) {
    captured.emplace_back(static_cast<BVSString *>(parts.Elements().items[i])->GetText());
  }
  // The words matched by the template's alternatives are captured along with the expressions,
  // giving five parts. The blank after "x == 1" stays in its part.
  EXPECT_EQ(captured, (std::vector<std::wstring>{L"x == 1 ", L"then", L"y ", L"else", L"z"}));

  // No match: the array keeps what it held.
  BVSString other(L"");
  ASSERT_EQ(CallMember(&other, context, L"NextMatchUsage",
                       {new BVSString(L"(&!then&)"), new BVSReference(&parts)}, &message),
            nullptr);
  EXPECT_STRNE(static_cast<BVSString *>(message)->GetText(), L"");
  delete message;
  EXPECT_EQ(parts.GetCount(), 5u);
}

TEST(EStringRepeat, CopiesAndReversedCopies) {
  struct Row {
    const char *text;
    int n;
    const char *expected;
  };
  // A negative n gives that many reversed copies. The bytes \x82\xA0 form one character and keep
  // their order when reversed. The expected literal is split before "a" because the hex escape
  // would otherwise take that letter in as a digit.
  const Row rows[] = {
      {"ab", 3, "ababab"},
      {"ab", 0, ""},
      {"ab", -2, "baba"},
      {"a\x82\xA0z", -1, "z\x82\xA0" "a"},
      {"\t", 2, "\t\t"},
  };
  for (const Row &row : rows) {
    // GetText may give null when there is no text, and std::string must not be built from a null
    // pointer.
    EXPECT_EQ(std::string(EString::Repeat(EString(row.text), row.n).GetText() ?: ""), row.expected)
        << row.text << " " << row.n;
  }
  // INT32_MIN has no positive counterpart in int32_t, so it cannot simply be negated to get a
  // count of copies; the result has length 0.
  EXPECT_EQ(EString::Repeat(EString("ab"), INT32_MIN).GetLength(), 0u);
}

}  // namespace
