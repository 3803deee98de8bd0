// Class instances as type objects: naked layout and alignment by class information, value
// codes of enumerations, and the scores that user conversions give (conversion to a cast
// target, an assignment operator, an enumeration constant).
#include <gtest/gtest.h>

#include <string>

#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "support/layout_check.h"

namespace {

// A class instance standing as a type object (the structure value class is still to come).
class Instance : public BVSObject {
 public:
  // The class is held by pointer, and null is accepted: the "no class information" layout case is
  // built that way.
  explicit Instance(BVSClassInfo* info) : BVSObject(BVSKind::kByName) { SetClassInfo(info); }
  // Without a class the name is empty text rather than null, so a caller can read the result
  // unchecked.
  const wchar_t* GetTypeName() const override {
    return GetClassInfo() != nullptr ? GetClassInfo()->FullName.GetText() : L"";
  }
  const wchar_t* GetValueTypeName() override { return GetTypeName(); }
  // The duplicate points at the same class information, so a copied type still names the same
  // class.
  BVSObject* Duplicate() override { return new Instance(GetClassInfo()); }
};

// Name, full name and flags go in before BuildInheritance. A class with parents can't use this
// helper, because they have to be added before that last call.
void Define(BVSClassInfo& c, const wchar_t* name, std::uint32_t flags) {
  c.SetName(name);
  c.SetFullName(name);
  c.Flags = flags;
  c.BuildInheritance();
}

BVSTypeInfo* Int(std::int64_t range) { return new BVSTypeInfo(0, new BVSInteger(0, range)); }

// An enumeration of integers (its one parent the class "Integer").
void DefineEnumeration(BVSClassInfo& enumeration, BVSClassInfo& integer) {
  Define(integer, L"Integer", BVSClassInfo::kNative);
  enumeration.SetName(L"Color");
  enumeration.SetFullName(L"Color");
  // Written out instead of calling Define, which would run BuildInheritance before the parent
  // class is there.
  enumeration.Flags = 0x90000000;
  enumeration.AddParentClass(new BVSClassInfo::ParentClass{0, &integer});
  enumeration.BuildInheritance();
}

// A member function of `owner` without arguments.
BVSPrototypeInfo Function(const wchar_t* owner, const wchar_t* name, std::uint32_t flags) {
  BVSPrototypeInfo p;
  p.Flags = flags;
  p.SetName(name);
  // The full name carries the owner: `V` and `Draw` give `V::Draw`.
  p.SetFullName((std::wstring(owner) + L"::" + name).c_str());
  return p;
}

TEST(ClassTypes, LayoutAlignmentAndCodes) {
  BVSClassInfo naked, plain, integer, numbers, enumeration, virtuals;
  Define(naked, L"Pair", BVSClassInfo::kNakedClass);
  // a fills bytes 0 and 1, b fills byte 2, and the size stays 3: it isn't rounded up to the
  // alignment of 2.
  naked.AddMemberVariable(L"a", Int(BVSInteger::kInt16));
  naked.AddMemberVariable(L"b", Int(BVSInteger::kInt8));
  Define(plain, L"Plain", 0);
  DefineEnumeration(enumeration, integer);
  Define(virtuals, L"V", BVSClassInfo::kNakedClass);
  // A null result means the function was accepted. The class has no member variables, so its
  // layout row shows what a virtual function alone brings about.
  ASSERT_EQ(virtuals.DefineMemberFunction(Function(L"V", L"Draw", BVSPrototypeInfo::kVirtual)), nullptr);

  struct Case {
    BVSClassInfo* info;
    runtime_test::LayoutExpectation expected;
  } cases[] = {
      {&naked, {"naked class (no padding at the end)", 3, 0, 2, 0, nullptr}},
      {&enumeration, {"integer enumeration", 8, 0, 1, 4, nullptr}},
      {&plain, {"object class", 8, 1, 1, 0, "naked メモリ上に配置する構造体が naked ではありません"}},
      {nullptr, {"no class information", 0, 0, 8, 0, "naked メモリ上に配置する構造体情報がありません"}},
      {&virtuals, {"virtual functions", 0, 0, 8, 0, nullptr}},
  };
  for (const Case& c : cases) runtime_test::ExpectLayout(new Instance(c.info), c.expected);
  // A class whose member is of its own class: the alignment walk ends.
  BVSClassInfo self;
  Define(self, L"Self", BVSClassInfo::kNakedClass);
  // Added straight to MemberTypes, because AddMemberVariable would also give the member an offset,
  // and here only the alignment walk is wanted.
  self.MemberTypes.Add(new BVSTypeInfo(0, new Instance(&self)));
  // The walk starts at an instance of Self, finds a member that is again Self, and must stop there
  // with 8 instead of descending for ever.
  EXPECT_EQ(BVSTypeInfo::GetNakedAlignment(self.MemberTypes.GetAt(0)->TypeObject), 8);
  // Three members of its own class: each class is walked once, not three times per level
  // (3^64 walks otherwise).
  self.MemberTypes.Add(new BVSTypeInfo(0, new Instance(&self)));
  self.MemberTypes.Add(new BVSTypeInfo(0, new Instance(&self)));
  EXPECT_EQ(BVSTypeInfo::GetNakedAlignment(self.MemberTypes.GetAt(0)->TypeObject), 8);
  // A member of a naked class type takes its size and alignment.
  BVSClassInfo outer;
  Define(outer, L"Outer", BVSClassInfo::kNakedClass);
  outer.AddMemberVariable(L"c", Int(BVSInteger::kUInt8));
  outer.AddMemberVariable(L"p", new BVSTypeInfo(0, new Instance(&naked)));
  // c takes byte 0. Pair is aligned to 2, so byte 1 is skipped and p starts at 2; its 3 bytes
  // bring the instance size to 5.
  EXPECT_EQ(outer.MemberOffsets.GetAt(1), 2);
  EXPECT_EQ(outer.InstanceSize, 5);
}

// The compiler's classes by name, as the element queries look them up.
class Names : public BVSClassNames {
 public:
  // The classes live inside the lookup, so the pointers it hands out are valid only as long as it
  // is. The tests compare these addresses.
  BVSClassInfo array, hash, string;
  Names() {
    Define(array, L"Array", BVSClassInfo::kNative);
    Define(hash, L"Hash", BVSClassInfo::kNative);
    Define(string, L"String", BVSClassInfo::kNative);
  }
  BVSClassInfo* FindClassByName(const wchar_t* name) override {
    // Building the string makes this a comparison of text, not of pointers, and requires a name
    // that isn't null. Names other than the three give null.
    const std::wstring n(name);
    return n == L"Array" ? &array : n == L"Hash" ? &hash : n == L"String" ? &string : nullptr;
  }
};

// Calls nest from the outside in: ArrayOf(2, ArrayOf(3, x)) is x[2][3]. A null element leaves the
// array without an element type.
BVSObject* ArrayOf(std::uint32_t dimension, BVSObject* element) {
  auto* array = new BVSArray();
  array->SetDeclaredSize(dimension);
  array->SetTemplate(element);
  return array;
}

TEST(ClassTypes, ElementClasses) {
  Names names;
  BVSClassInfo naked, plain, integer, enumeration;
  Define(naked, L"Pair", BVSClassInfo::kNakedClass);
  Define(plain, L"Plain", 0);
  DefineEnumeration(enumeration, integer);
  // At most one of the two expected classes is set in a row: a naked element answers only the
  // first query, another class only the second. An enumeration gives neither, just like a plain
  // int32.
  struct Case {
    const char* name;
    BVSObject* object;
    BVSClassInfo* nakedElement;
    BVSClassInfo* element;
  } cases[] = {
      {"Pair[2][3]", ArrayOf(2, ArrayOf(3, new Instance(&naked))), &naked, nullptr},
      {"Plain[2]", ArrayOf(2, new Instance(&plain)), nullptr, &plain},
      {"Color[4]", ArrayOf(4, new Instance(&enumeration)), nullptr, nullptr},
      {"int32[4]", ArrayOf(4, new BVSInteger(0, BVSInteger::kInt32)), nullptr, nullptr},
      {"String", new BVSString(L"s"), nullptr, &names.string},
      {"Hash[2]", ArrayOf(2, new BVSHash()), nullptr, &names.hash},
      {"Array[2] without element", ArrayOf(2, nullptr), nullptr, &names.array},
  };
  for (const Case& c : cases) {
    // The record owns the object from here and ends it with the iteration, so each row needs an
    // object of its own.
    BVSTypeInfo type(0, c.object);
    EXPECT_EQ(type.GetNakedElementClass(), c.nakedElement) << c.name;
    EXPECT_EQ(type.GetElementClass(&names), c.element) << c.name;
  }
  BVSTypeInfo hash(0, new BVSHash());
  // A Hash gets its class through the lookup by name, so without a lookup the answer is null.
  EXPECT_EQ(BVSTypeInfo::GetObjectClass(hash.TypeObject, nullptr), nullptr);
}

TEST(ClassTypes, UserConversionScores) {
  BVSClassInfo integer, enumeration, target, source, assignable;
  DefineEnumeration(enumeration, integer);
  // The constant's value sits in its type record. An argument of constant 3 therefore matches Red
  // and scores 1, while 4 matches nothing and scores 4.
  enumeration.AddMemberVariable(L"Red", new BVSTypeInfo(BVSTypeInfo::kConstant, new BVSInteger(3)));
  Define(target, L"Target", 0);
  Define(source, L"Source", 0);
  // The cast is recorded on the class converted from: Source is the argument and Target the
  // parameter.
  source.AddCastInfo(L"Target", new BVSClassInfo::CastInfo{0, 0, -1, 0, 0, &target, 0});
  Define(assignable, L"Box", 0);
  // Unlike casts and conversion operators, which belong to the argument's class, an assignment
  // operator is looked for in the parameter's class, here Box.
  BVSPrototypeInfo assign = Function(L"Box", L"operator :=", 0);
  assign.AddArgument(new BVSTypeInfo(0, new BVSReal()), nullptr);  // exact for a Real only
  ASSERT_EQ(assignable.DefineMemberFunction(assign), nullptr);
  BVSClassInfo converter;
  Define(converter, L"Converter", 0);
  // The function's name alone tells which type the operator converts to.
  ASSERT_EQ(converter.DefineMemberFunction(Function(L"Converter", L"operator Integer", 0)), nullptr);
  // A conversion operator in naked code, or one that gives a reference, converts as well.
  BVSClassInfo nakedConverter, referenceConverter;
  Define(nakedConverter, L"NakedConverter", 0);
  ASSERT_EQ(nakedConverter.DefineMemberFunction(
                Function(L"NakedConverter", L"operator Integer", BVSPrototypeInfo::kNakedCall)),
            nullptr);
  Define(referenceConverter, L"ReferenceConverter", 0);
  ASSERT_EQ(referenceConverter.DefineMemberFunction(Function(L"ReferenceConverter", L"operator Integer&", 0)),
            nullptr);
  // A class seen as an Array or a Hash fits those as they are, but an element type asks for
  // more than the cast gives: only a conversion operator would do.
  BVSClassInfo list;
  Define(list, L"List", 0);
  // No class pointer is given here, so the name is what ties the cast to an Array or a Hash.
  list.AddCastInfo(L"Array", new BVSClassInfo::CastInfo{0, 0, -1, 0, 0, nullptr, 0});
  list.AddCastInfo(L"Hash", new BVSClassInfo::CastInfo{0, 0, -1, 0, 0, nullptr, 0});
  // Gives the container an Integer element type and returns the same object, so that it can be
  // used inside the table.
  const auto typed = [](BVSObject* container) {
    if (auto* array = dynamic_cast<BVSArray*>(container)) array->SetTemplate(new BVSInteger());
    if (auto* hash = dynamic_cast<BVSHash*>(container)) hash->SetTemplate(new BVSInteger());
    return container;
  };

  struct Case {
    const char* name;
    // p is the parameter's type and a the argument's.
    BVSObject* p;
    std::uint32_t aFlags;
    BVSObject* a;
    // Lower scores are better: 0 is the same class and 4 is no match. Mode 4 admits user
    // conversions and mode 1 doesn't, so Source to Target scores 2 in the first and 4 in the
    // second.
    std::int32_t mode, score;
  } cases[] = {
      {"enumeration constant", new Instance(&enumeration), BVSTypeInfo::kConstant, new BVSInteger(3), 4, 1},
      {"not one of its constants", new Instance(&enumeration), BVSTypeInfo::kConstant, new BVSInteger(4), 4, 4},
      {"same class", new Instance(&target), 0, new Instance(&target), 4, 0},
      {"to a cast target", new Instance(&target), 0, new Instance(&source), 4, 2},
      {"cast target without user conversions", new Instance(&target), 0, new Instance(&source), 1, 4},
      {"through operator :=", new Instance(&assignable), 0, new BVSReal(1.5), 4, 1},
      {"operator := needs an exact argument", new Instance(&assignable), 0, new BVSInteger(1), 4, 4},
      {"operator := not allowed", new Instance(&assignable), 0, new BVSReal(1.5), 1, 4},
      {"through a conversion operator", new BVSInteger(0), 0, new Instance(&converter), 4, 2},
      {"no conversion", new BVSReal(), 0, new Instance(&converter), 4, 4},
      {"through a naked conversion operator", new BVSInteger(0), 0, new Instance(&nakedConverter), 4, 2},
      {"through a conversion operator to a reference", new BVSInteger(0), 0, new Instance(&referenceConverter), 4,
       2},
      {"to an Array it is seen as", new BVSArray(), 0, new Instance(&list), 4, 2},
      {"to a typed Array", typed(new BVSArray()), 0, new Instance(&list), 4, 4},
      {"to a Hash it is seen as", new BVSHash(), 0, new Instance(&list), 4, 2},
      {"to a typed Hash", typed(new BVSHash()), 0, new Instance(&list), 4, 4},
  };
  for (const Case& c : cases) {
    BVSTypeInfo p(0, c.p);
    // Only the argument takes flags from the row, since its being a constant is what lets its
    // value be compared with the enumeration's.
    BVSTypeInfo a(c.aFlags, c.a);
    EXPECT_EQ(BVSTypeInfo::MatchArgument(p, a, c.mode), c.score) << c.name;
  }
}

}  // namespace
