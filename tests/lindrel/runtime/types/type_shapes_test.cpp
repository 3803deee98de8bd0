// Arrays, hashes and pointers as type objects: naked layout of arrays, element counts,
// decoration texts, the pointer derivations of the compiler's operands and the element
// queries.
#include <gtest/gtest.h>

#include <string>

#include "base/e_wide_string.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/types/bvs_function.h"
#include "lindrel/runtime/types/bvs_type_info.h"
#include "support/layout_check.h"

namespace {

// Takes a range alone; the value is 0, which does not matter for a type. Scores that depend on a
// value build their own BVSInteger.
BVSObject* Int(std::int64_t range) { return new BVSInteger(0, range); }
BVSObject* Str() { return new BVSString(L"x"); }
BVSObject* Real(std::int32_t kind) { return new BVSReal(0.0, kind); }

// An array type of `dimension` elements (-1: size not given) of `element` (taken; may be null).
BVSObject* Arr(std::int32_t dimension, BVSObject* element) {
  // Nesting runs from the outermost dimension inwards, so Arr(3, Arr(4, int32)) is int32[3][4].
  // With a null element no template is set, which leaves an untyped array. The test for a negative
  // dimension must come before the cast, or -1 would become a huge unsigned size.
  auto* array = new BVSArray();
  array->SetDeclaredSize(dimension < 0 ? BVSArray::kUnbounded : static_cast<std::uint32_t>(dimension));
  if (element != nullptr) array->SetTemplate(element);
  return array;
}

BVSObject* HashOf(BVSObject* element) {
  auto* hash = new BVSHash();
  // Without an element the hash stays untyped and prints as plain "Hash".
  if (element != nullptr) hash->SetTemplate(element);
  return hash;
}

std::wstring Text(const EWideString& s) { return std::wstring(s.GetText(), s.GetLength()); }

// Reads a record it does not own, so the caller can go on using it afterwards.
std::wstring TypeText(const BVSTypeInfo& type) {
  EWideString out;
  type.GetTypeText(out);
  return Text(out);
}

// The element count multiplies all dimensions, and the layout multiplies that by the element's
// size: int32[3][4] has 3 * 4 = 12 elements and 12 * 4 = 48 bytes. The count does not depend on
// the layout succeeding, as String[2] has two elements but no naked layout.
TEST(TypeShapes, ArrayLayoutsAndElementCounts) {
  struct Case {
    BVSObject* object;
    runtime_test::LayoutExpectation expected;
    // Types that are not arrays count as 1. An array with a missing size or no element type counts
    // as 0, and so does the huge one: 0x40000000 * 16 is 2^34, which would wrap to 0 in 32 bits,
    // so its refusal is checked by the layout's message as well.
    std::uint32_t count;
  } cases[] = {
      {Arr(3, Arr(4, Int(BVSInteger::kInt32))), {"int32[3][4]", 48, 0, 4, 0, nullptr}, 12},
      {Arr(2, Real(BVSReal::kFloat)), {"float[2]", 8, 0, 4, 0, nullptr}, 2},
      {Arr(2, Str()), {"String[2]", 0, 0, 8, 0, "naked メモリ上に配置できないデータです"}, 2},
      {Arr(-1, Int(BVSInteger::kInt8)), {"int8[]", 0, 0, 1, 0, "配列サイズが指定されていません"}, 0},
      {Arr(3, Arr(2, nullptr)), {"no element", 0, 0, 8, 0, "配列要素型が指定されていません"}, 0},
      {HashOf(Str()), {"Hash<String>", 8, 1, 8, 0, "naked メモリ上に配置できないデータです"}, 1},
      {MakeTypePointer(Int(BVSInteger::kInt16), false), {"int16*", 8, 0, 8, 4, nullptr}, 1},
      // A size that cannot be placed is refused, not wrapped.
      {Arr(0x40000000, Arr(16, Int(BVSInteger::kFull))), {"huge", 0, 0, 8, 0, "配列サイズが指定されていません"}, 0},
  };
  for (const Case& c : cases) {
    // The record drops its type object at the end of the pass, so it works on a duplicate and the
    // original is left for the layout check.
    BVSTypeInfo type(0, DuplicateTypeObject(c.object));
    EXPECT_EQ(type.GetArrayElementCount(), c.count) << c.expected.name;
    runtime_test::ExpectLayout(c.object, c.expected);
  }
}

TEST(TypeShapes, DecorationTexts) {
  // Gives each row its own function, since the pointer built around it goes away with that row's
  // record.
  auto naked_function = [] {
    auto* f = new BVSFunction;
    BVSPrototypeInfo& p = f->GetPrototype();
    p.ResultType.SetTypeObject(Int(BVSInteger::kFull));
    p.AddArgument(new BVSTypeInfo(0, Int(BVSInteger::kFull)), L"a");
    p.AddArgument(new BVSTypeInfo(0, new BVSReal(0.0, BVSReal::kPlain)), L"b");
    p.Flags = BVSPrototypeInfo::kNakedCall;
    return f;
  };
  struct Case {
    // Where the record's const appears depends on the type: it is omitted for a pointer to
    // Integer, printed inside the parentheses for a pointer to a function, "(*const)", and placed
    // in front for an array of pointers.
    std::uint32_t flags;
    BVSObject* object;
    // Dimensions are printed outermost first, so an unsized array of three int32 reads int32[][3].
    // An array inside a hash keeps its brackets within the angle brackets.
    const wchar_t* text;
  } cases[] = {
      {0, HashOf(Str()), L"Hash<String>"},
      {0, HashOf(nullptr), L"Hash"},
      {0, MakeTypeReference(Arr(16, Int(BVSInteger::kUInt8))), L"uint8[16]&"},
      {0, Arr(-1, Arr(3, Int(BVSInteger::kInt32))), L"int32[][3]"},
      {0, HashOf(Arr(2, Str())), L"Hash<String[2]>"},
      // The const of a pointer variable is not printed; that of its pointee is.
      {BVSTypeInfo::kConst, MakeTypePointer(Int(BVSInteger::kFull), true), L"Integer const*"},
      {BVSTypeInfo::kConst, Arr(2, MakeTypePointer(Int(BVSInteger::kInt8), false)), L"const int8*[2]"},
      {0, MakeTypePointer(naked_function(), false), L"Integer (*)(Integer,Real) naked"},
      {BVSTypeInfo::kConst, MakeTypePointer(naked_function(), false), L"Integer (*const)(Integer,Real) naked"},
  };
  for (const Case& c : cases) EXPECT_EQ(TypeText(BVSTypeInfo(c.flags, c.object)), c.text);
}

TEST(TypeShapes, PointerDerivationsAndElementQueries) {
  // const int32& → pointer: the const moves into the pointer's marker.
  BVSTypeInfo source(BVSTypeInfo::kConst | BVSTypeInfo::kNaked, MakeTypeReference(Int(BVSInteger::kInt32)));
  BVSTypeInfo pointer;
  pointer.LocationWord = 7;
  // The source is a reference, but the result points at the int32 behind it and not at the
  // reference. The const leaves the flags and reappears after the type name, while kNaked stays in
  // the flags.
  pointer.SetPointer(source);
  EXPECT_EQ(pointer.Flags, BVSTypeInfo::kNaked);
  EXPECT_EQ(pointer.LocationWord, -1);
  EXPECT_EQ(TypeText(pointer), L"int32 const*");
  EXPECT_FALSE(pointer.HasNoElementType());
  EXPECT_TRUE(pointer.IsNakedPointerOrIntegerClass());

  // Copies duplicate the pointer and keep its marker.
  BVSTypeInfo copy(pointer);
  // Separate objects are needed because each record drops its own. The const marker lives in the
  // pointer object, so the duplicate has to carry it.
  ASSERT_NE(copy.TypeObject, pointer.TypeObject);
  EXPECT_EQ(TypeText(copy), L"int32 const*");

  // And back: the pointee is const by the marker, whatever the pointer's own flag.
  BVSTypeInfo pointee(BVSTypeInfo::kConst, Str());
  // The temporary record would drop the pointer it refers to, so it gets a duplicate. The record
  // starts out as a const String to show that both its type and its flags are replaced.
  pointee.SetPointee(BVSTypeInfo(0, MakeTypeReference(DuplicateTypeObject(pointer.TypeObject))));
  EXPECT_EQ(pointee.Flags, BVSTypeInfo::kConst);
  EXPECT_EQ(TypeText(pointee), L"const int32");
  BVSTypeInfo plain;
  // The opposite case: the pointer variable is const but its marker is not set, so the pointee
  // comes out without const.
  plain.SetPointee(BVSTypeInfo(BVSTypeInfo::kConst, MakeTypePointer(Str(), false)));
  EXPECT_EQ(plain.Flags, 0u);
  EXPECT_EQ(TypeText(plain), L"String");

  // Element and innermost types walk through arrays and hashes.
  BVSTypeInfo grid(0, MakeTypeReference(Arr(3, Arr(4, Int(BVSInteger::kInt16)))));
  ASSERT_NE(grid.GetElementType(), nullptr);
  // The query looks through the reference and past both array levels, so int16[3][4] gives
  // Integer, not the inner array.
  EXPECT_EQ(grid.GetElementType()->GetKind(), BVSKind::kInteger);
  EXPECT_EQ(grid.GetInnermostType(), grid.GetElementType());
  EXPECT_FALSE(grid.HasNoElementType());
  BVSTypeInfo names(0, HashOf(Arr(2, Str())));
  // A hash ends the element query one level in: its element is the String[2] array as a whole.
  // Only the innermost query goes on through that array to String.
  EXPECT_EQ(names.GetElementType()->GetKind(), BVSKind::kArray);
  EXPECT_EQ(names.GetInnermostType()->GetKind(), BVSKind::kString);
  EXPECT_TRUE(BVSTypeInfo(0, HashOf(nullptr)).HasNoElementType());
  EXPECT_TRUE(BVSTypeInfo(0, Arr(2, nullptr)).HasNoElementType());
  // With no element at the inner level there is nothing to return, so the result is null and
  // callers have to check it.
  EXPECT_EQ(BVSTypeInfo(0, Arr(2, Arr(3, nullptr))).GetElementType(), nullptr);

  // A function seen through a pointer is a function type; a pointer to an integer is not.
  EXPECT_NE(BVSTypeInfo(0, MakeTypePointer(new BVSFunction, false)).GetFunctionType(), nullptr);
  EXPECT_EQ(BVSTypeInfo(0, MakeTypePointer(Int(BVSInteger::kFull), false)).GetFunctionType(), nullptr);
  // The record lacks kNaked, so a pointer type alone is not enough. The pointer record above,
  // which has the flag, answers true.
  EXPECT_FALSE(BVSTypeInfo(0, MakeTypePointer(Int(BVSInteger::kFull), false)).IsNakedPointerOrIntegerClass());
}

TEST(TypeShapes, ArrayHashAndPointerScores) {
  constexpr std::uint32_t kConstant = BVSTypeInfo::kConstant;
  constexpr std::uint32_t kConst = BVSTypeInfo::kConst;
  constexpr std::uint32_t kNaked = BVSTypeInfo::kNaked;
  // The second argument marks the target as const, which is separate from a const flag on the
  // record holding the pointer.
  auto ptr = [](BVSObject* target, bool toConst = false) { return MakeTypePointer(target, toConst); };
  auto i32 = [] { return Int(BVSInteger::kInt32); };
  // Used together with kConstant, because the value decides: a literal 0 fits a naked pointer with
  // score 0, a literal 1 scores 3.
  auto literal = [](std::int64_t v) { return new BVSInteger(v, BVSInteger::kFull); };
  struct Case {
    const char* name;
    // kNaked on the parameter relaxes the match: a literal 1 scores 3 against a naked pointer but
    // 4 against an object pointer.
    std::uint32_t pFlags;
    // Adding const to the target is free and dropping it is a misfit, also one level further in,
    // where a pointer to const sits behind another pointer.
    BVSObject* p;
    std::uint32_t aFlags;
    // A naked array of arrays passes as a pointer to its innermost element, so int32[2][3] fits
    // int32* with 0. An object array does not, nor does a const naked array when the pointer's
    // target is not const.
    BVSObject* a;
    // Missing element types are not symmetric: a typed argument fits an untyped array parameter
    // with 0, while an untyped argument reaches a typed parameter with 3, even when the dimensions
    // differ.
    std::int32_t score;
  } cases[] = {
      {"literal 0 to naked pointer", kNaked, ptr(i32()), kConstant, literal(0), 0},
      {"literal 1 to naked pointer", kNaked, ptr(i32()), kConstant, literal(1), 3},
      {"literal 1 to object pointer", 0, ptr(i32()), kConstant, literal(1), 4},
      {"integer variable to naked pointer", kNaked, ptr(i32()), 0, Int(BVSInteger::kFull), 3},
      {"pointer to const to pointer", 0, ptr(i32()), 0, ptr(i32(), true), 4},
      {"pointer to pointer to const", 0, ptr(i32(), true), 0, ptr(i32()), 0},
      {"object pointer to naked pointer", kNaked, ptr(i32()), 0, ptr(i32()), 1},
      {"pointer of another target", 0, ptr(i32()), 0, ptr(Str()), 4},
      {"pointer to pointers dropping a const", 0, ptr(ptr(i32())), 0, ptr(ptr(i32(), true)), 4},
      {"naked array of arrays to naked pointer", kNaked, ptr(i32()), kNaked, Arr(2, Arr(3, i32())), 0},
      {"naked array of another element", kNaked, ptr(i32()), kNaked, Arr(2, Str()), 4},
      {"const naked array to pointer", kNaked, ptr(i32()), kNaked | kConst, Arr(2, i32()), 4},
      {"object array to pointer", 0, ptr(i32()), 0, Arr(2, i32()), 4},
      {"string to uint16 pointer", 0, ptr(Int(BVSInteger::kUInt16)), 0, Str(), 1},
      {"string to int16 pointer", 0, ptr(Int(BVSInteger::kInt16)), 0, Str(), 4},
      {"same array", 0, Arr(3, Arr(4, i32())), 0, Arr(3, Arr(4, i32())), 0},
      {"array of other dimensions", 0, Arr(3, Arr(4, i32())), 0, Arr(4, Arr(3, i32())), 4},
      {"untyped array of other dimensions", 0, Arr(3, i32()), 0, Arr(2, nullptr), 3},
      {"array without element to array", 0, Arr(3, nullptr), 0, Arr(3, Str()), 0},
      {"array of other element", 0, Arr(3, i32()), 0, Arr(3, Str()), 4},
      {"string to array", 0, Arr(3, i32()), 0, Str(), 4},
      {"same hash", 0, HashOf(Str()), 0, HashOf(Str()), 0},
      {"untyped hash to typed", 0, HashOf(Str()), 0, HashOf(nullptr), 3},
      {"hash of other element", 0, HashOf(Str()), 0, HashOf(i32()), 4},
  };
  for (const Case& c : cases) {
    BVSTypeInfo p(c.pFlags, c.p);
    BVSTypeInfo a(c.aFlags, c.a);
    EXPECT_EQ(BVSTypeInfo::MatchArgument(p, a, 4), c.score) << c.name;
  }
  // Identity looks at every level: dimensions, elements, const markers.
  BVSTypeInfo grid(0, Arr(3, Arr(4, i32())));
  // A copy has its own type objects, so equality here has to come from comparing structure and not
  // addresses.
  BVSTypeInfo same(grid);
  EXPECT_TRUE(BVSTypeInfo::IsSameType(grid.TypeObject, same.TypeObject));
  // Has the same 12 elements as the 3 by 4 grid, which shows that the dimensions are compared one
  // by one and not by their product.
  BVSTypeInfo flat(0, Arr(12, i32()));
  EXPECT_FALSE(BVSTypeInfo::IsSameType(grid.TypeObject, flat.TypeObject));
  BVSTypeInfo toConst(0, ptr(i32(), true));
  BVSTypeInfo plain(0, ptr(i32()));
  EXPECT_FALSE(BVSTypeInfo::IsSameType(toConst.TypeObject, plain.TypeObject));
  // A reference matches only a reference to the same type.
  BVSTypeInfo toInt(0, MakeTypeReference(i32()));
  // Built separately from toInt, so the two references have different targets. They are the same
  // type because the types of the targets agree.
  BVSTypeInfo toOtherInt(0, MakeTypeReference(i32()));
  BVSTypeInfo toText(0, MakeTypeReference(Str()));
  BVSTypeInfo value(0, i32());
  EXPECT_TRUE(BVSTypeInfo::IsSameType(toInt.TypeObject, toOtherInt.TypeObject));
  EXPECT_FALSE(BVSTypeInfo::IsSameType(toInt.TypeObject, toText.TypeObject));
  EXPECT_FALSE(BVSTypeInfo::IsSameType(toInt.TypeObject, value.TypeObject));
  // Checked in both orders, since a reference and the plain type behind it must differ whichever
  // comes first. Argument matching is looser and lets a reference reach its own type.
  EXPECT_FALSE(BVSTypeInfo::IsSameType(value.TypeObject, toInt.TypeObject));
}

}  // namespace
