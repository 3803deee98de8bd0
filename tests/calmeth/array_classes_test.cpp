// The methods of "Array" and the typed array classes as programs call them: limits, indices,
// conversions of stored values and casts between array types.
#include <gtest/gtest.h>

#include "calmeth/values/array/cm_array.h"
#include "program_fixture.h"

namespace CalmethTest {
namespace {

// Adds nothing to ProgramTest. The table tests run script programs and compare the text of the
// result, where a leading "!" marks the message of the exception a program ends with. The other
// tests drive machine_ directly to look at capacities and object identity.
class ArrayClasses : public ProgramTest {};

TEST_F(ArrayClasses, GrowingAndShrinking) {
  // The index rules differ by method. After add(0, 9) the length is 3, so add(3, 8) appends, while
  // the same call on two elements raises. On two elements remove(2) answers null and remove(3)
  // raises. "251truetrue" is push answering the new length 2, pops of 5 and 1, then null from pop
  // and shift on the empty array.
  const Row rows[] = {
      {"var a = [1, 2]; return \"\" + a.add(3) + a.length() + a;", "true3[1,2,3]"},
      {"var a = [1, 2]; a.add(0, 9); a.add(3, 8); return a;", "[9,1,2,8]"},
      {"var a = [1, 2]; a.add(3, 8); return a;", "!指標が範囲内でないか配列長を拡張できません"},
      {"var a = [1, 2]; a.add(-1, 8); return a;", "!指標が範囲内でないか配列長を拡張できません"},
      {"var a = [1, 2, 3]; var r = a.remove(1); return r + \" \" + a;", "2 [1,3]"},
      {"var a = [1, 2]; var r = a.remove(2); return \"\" + (r == null) + a;", "true[1,2]"},
      {"var a = [1, 2]; a.remove(3); return 0;", "!指標が範囲内ではありません"},
      {"var a = [1, 2]; a.remove(-1); return 0;", "!指標が範囲内ではありません"},
      {"var a = [1]; return \"\" + a.push(5) + a.pop() + a.pop() + (a.pop() == null) + (a.shift() == null);",
       "251truetrue"},
      {"var a = [1, 2, 3]; var s = a.shift(); a.unshift(7); return s + \" \" + a;", "1 [7,2,3]"},
      {"var a = [1, 2, 3]; a.clear(); a.push(4); return \"\" + a.length() + a;", "1[4]"},
  };
  RunRows(rows, std::size(rows));
}

// A fixed-length array: add answers false, push and unshift raise.
TEST_F(ArrayClasses, AFullArrayRefusesToGrow) {
  // Storing a[1] brings the length to 2, the limit set by new int[2], so the growing call that
  // follows finds no room.
  const Row rows[] = {
      {"int[] a = new int[2]; a[1] = 4; return \"\" + a.add(1) + a.length();", "false2"},
      {"int[] a = new int[2]; a[1] = 4; a.push(1); return 0;", "!配列長を拡張できません"},
      {"int[] a = new int[2]; a[1] = 4; a.unshift(1); return 0;", "!配列長を拡張できません"},
      {"int[] a = new int[2]; a[1] = 4; a.add(0, 1); return 0;", "!指標が範囲内でないか配列長を拡張できません"},
  };
  RunRows(rows, std::size(rows));
  // The rows above compare messages, so this extra run checks the exception's class.
  Run("int[] a = new int[1]; a[0] = 4; a.push(1); return 0;");
  EXPECT_EQ(exceptionClass_, "ArrayIndexOutOfBoundsException");
}

TEST_F(ArrayClasses, IndexOfComparesByValue) {
  // "02-1" is three answers in a row: 0, then 2 because the search starts at index 1, then -1 for
  // no match. A start of -4 searches from the beginning.
  const Row rows[] = {
      {"var a = [\"x\", \"y\", \"x\"]; return \"\" + a.indexOf(\"x\") + a.indexOf(\"x\", 1) + a.indexOf(\"z\");",
       "02-1"},
      {"var a = []; return a.indexOf(1);", "-1"},
      {"var a = [1, null, 3]; return a.indexOf(null);", "1"},
      {"var a = [1, 2, 3]; return a.indexOf(1, 2);", "-1"},
      {"var a = [1, 2]; return a.indexOf(1, -4);", "0"},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(ArrayClasses, TypedArraysConvertWhatTheyStore) {
  // new String[] can grow, while new String[0] has a limit of zero and refuses its first push.
  const Row rows[] = {
      {"String[] s = new String[]; s.push(\"a\"); s.add(\"b\"); return s;", "[\"a\",\"b\"]"},
      {"String[] s = new String[0]; return s.push(\"a\");", "!配列長を拡張できません"},
      // A value the element class refuses is stored as null, and the store raises.
      {"String[] s = new String[]; s.push(\"a\"); try { s.push(new HashMap()); } catch (e) { return \"\" + e + \" \" + "
       "s.length(); } return 0;",
       "String へ型変換できません 2"},
  };
  RunRows(rows, std::size(rows));
}

TEST_F(ArrayClasses, ClearKeepsTheRoomItGrew) {
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  auto *array = static_cast<Calmeth::CMArray *>(ctx->NewArray(0x7FFFFFFF, nullptr));
  auto pushTen = [&] {
    for (int i = 0; i < 10; ++i) {
      Calmeth::CMObject *value = ctx->NewInteger(i, 7);
      Calmeth::CMObject *one[1] = {value};
      // The arguments stay the caller's, so value is released after the call, separately from the
      // call's result.
      ctx->ReleaseObject(ctx->CallMethodOnValue(array, L"push", one, 1));
      ctx->ReleaseObject(value);
    }
  };
  pushTen();
  const uint32_t capacity = array->GetCapacity();
  ctx->ReleaseObject(ctx->CallMethodOnValue(array, L"clear", nullptr, 0));
  EXPECT_EQ(array->GetElementCount(), 0u);
  // Has to be checked before the second round: ten pushes into a freed table would grow it to the
  // same capacity again and hide the loss.
  EXPECT_EQ(array->GetCapacity(), capacity);
  pushTen();
  EXPECT_EQ(array->GetCapacity(), capacity);
  EXPECT_EQ(array->GetElementCount(), 10u);
  ctx->ReleaseObject(array);
}

TEST_F(ArrayClasses, CastsBetweenArrayTypes) {
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  Calmeth::CMClass *strings = machine_->GetArrayClass(machine_->FindClass(L"String"), 1);
  Calmeth::CMClass *array = machine_->FindClass(L"Array");
  Calmeth::CMObject *untyped = ctx->NewArray(0x7FFFFFFF, nullptr);
  // SetElement takes over the new value's reference and answers one to release.
  ctx->ReleaseObject(untyped->SetElement(ctx, 0, ctx->NewString(L"a")));
  ctx->ReleaseObject(untyped->SetElement(ctx, 1, ctx->NewInteger(5, 7)));
  EXPECT_TRUE(array->AcceptsValue(untyped, false));
  EXPECT_FALSE(strings->AcceptsValue(untyped, false));
  EXPECT_EQ(strings->CastObject(ctx, untyped, false), nullptr);
  // Explicitly, each element is converted into a new typed array.
  Calmeth::CMObject *cast = strings->CastObject(ctx, untyped, true);
  ASSERT_NE(cast, nullptr);
  EXPECT_NE(cast, untyped);
  EXPECT_EQ(cast->GetClassField(), strings);
  SSystem::SString text;
  ASSERT_TRUE(cast->ToText(text));
  EXPECT_EQ(Utf8(text), "[\"a\",\"5\"]");
  ctx->ReleaseObject(cast);
  // One element that cannot be converted fails the whole cast.
  Calmeth::CMClass *maps = machine_->GetArrayClass(machine_->FindClass(L"HashMap"), 1);
  // Neither "a" nor 5 converts to a HashMap. The failure shows only as a null result, with no
  // exception pending.
  EXPECT_EQ(maps->CastObject(ctx, untyped, true), nullptr);
  EXPECT_EQ(ctx->GetPendingException(), nullptr);
  // An array that already fits is answered as itself with one more reference, so both same and
  // untyped are released.
  Calmeth::CMObject *same = array->CastObject(ctx, untyped, false);
  EXPECT_EQ(same, untyped);
  ctx->ReleaseObject(same);
  ctx->ReleaseObject(untyped);
  Calmeth::CMObject *none = strings->CastObject(ctx, nullptr, false);
  // Casting null succeeds: the result is an object that dereferences to null, which sets it apart
  // from the nullptr of a failed cast.
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->Dereference(), nullptr);
  ctx->ReleaseObject(none);
}

}  // namespace
}  // namespace CalmethTest
