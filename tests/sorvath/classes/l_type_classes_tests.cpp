/*
 * Checks pointer, data-array and container classes: which conversions they allow and under which
 * code, how array shapes nest, and how a typed array converts what is put in it. SetUp installs
 * the class model hooks first and then adds two callbacks, one answering requests for the standard
 * Object and Array classes and one making data-array classes. Those callbacks can't capture the
 * fixture, so the shared classes and the owning list are static, filled anew for each test. The
 * tests then compare IsInstanceOf and CanImplicitCastTo codes with tables.
 */
#include "sorvath/classes/l_type_classes.h"

#include <gtest/gtest.h>

#include "sorvath/classes/class_maker_hooks.h"
#include "sorvath/classes/l_value_classes.h"
#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/types/type_class_hooks.h"

namespace {

using Sorvath::LClass;
using Sorvath::LObjPtr;
using Sorvath::LType;

// Differs from a plain class just by its family, which is enough to have the conversions treat its
// values as structures.
class StructureClass : public LClass {
 public:
  using LClass::LClass;
  int GetFamily() const override { return LType::typeStructure; }
};

class SorvathTypeClasses : public ::testing::Test {
 protected:
  static inline LClass *s_object = nullptr;
  static inline LClass *s_plainArray = nullptr;
  static inline std::vector<LObjPtr> s_made;

  void SetUp() override {
    Sorvath::InstallClassModelHooks();
    s_object = Keep(new LClass(nullptr, LObjPtr(), nullptr, U"Object"));
    s_plainArray = Keep(new Sorvath::LArrayClass(nullptr, LObjPtr(), nullptr, U"Array"));
    // Starts from the hooks already installed and replaces a single one, so the rest of the class
    // model stays in place.
    Sorvath::TypeClassHooks hooks = Sorvath::GetTypeClassHooks();
    hooks.pfnStandardClass = [](int kind) -> LClass * {
      if (kind == LType::typeObject) return s_object;
      if (kind == LType::typeArray) return s_plainArray;
      return nullptr;
    };
    Sorvath::SetTypeClassHooks(hooks);
    Sorvath::ClassMakerHooks makers;
    makers.pfnDataArrayClassAs = [](const LType &element, const std::vector<uint64_t> &dims) -> LClass * {
      // Makes a new class for each request, with no lookup of an earlier one for the same shape.
      // Keep owns it, so classes made during a conversion or a shape query are disposed with the
      // rest.
      return Keep(new Sorvath::LDataArrayClass(nullptr, LObjPtr(), nullptr, U"", element, dims));
    };
    Sorvath::SetClassMakerHooks(makers);
  }
  void TearDown() override {
    // Disposal runs over the whole list before clear() drops the references, since these classes
    // point at one another as bases, elements and pointed types.
    for (LObjPtr &cls : s_made) static_cast<LClass *>(cls.Get())->DisposeAllMembers();
    s_made.clear();
    Sorvath::SetTypeClassHooks({});
    Sorvath::SetClassMakerHooks({});
    Sorvath::g_pfnOnReleaseObject = nullptr;
  }
  template <typename T>
  static T *Keep(T *cls) {
    s_made.push_back(LObjPtr::Adopt(cls));
    return cls;
  }
  // Two calls with the same type give two classes, so a conversion between them has to follow the
  // pointed type and not the identity of the pointer class.
  static Sorvath::LPointerClass *PointerTo(const LType &type) {
    return Keep(new Sorvath::LPointerClass(nullptr, LObjPtr(), nullptr, U"", type));
  }
};

TEST_F(SorvathTypeClasses, ConversionsFollowThePointedTypesAndTheClasses) {
  const LType intType(LType::typeInt32);
  const LType constInt(LType::typeInt32, LType::modConst);
  auto *structA = Keep(new StructureClass(nullptr, LObjPtr(), nullptr, U"A"));
  structA->CompleteClass();
  auto *structB = Keep(new StructureClass(nullptr, LObjPtr(), nullptr, U"B"));
  structB->AddSuperClass(structA);
  struct Row {
    const char *name;
    LType from, to;
    int expected;
  };
  // 0 means no conversion, 1 a free one, 2 one that drops const from the pointed type. A
  // typeObject without a class is the void target: const int* to void* still loses const and gives
  // 2.
  const Row rows[] = {
      {"const int* to int*", constInt, intType, 2},
      {"int* to const int*", intType, constInt, 1},
      {"int* to double*", intType, LType(LType::typeDouble), 0},
      {"const int* to void*", constInt, LType(LType::typeObject), 2},
      {"B* to A*", LType(LType::typeObject, 0, structB), LType(LType::typeObject, 0, structA), 1},
      {"A* to B*", LType(LType::typeObject, 0, structA), LType(LType::typeObject, 0, structB), 0},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(PointerTo(row.from)->IsInstanceOf(PointerTo(row.to)), row.expected) << row.name;
  }
  // Pointers at data arrays convert only to pointers at the same data-array class.
  auto *grid = Keep(new Sorvath::LDataArrayClass(nullptr, LObjPtr(), nullptr, U"", intType, {2, 3}));
  auto *twin = Keep(new Sorvath::LDataArrayClass(nullptr, LObjPtr(), nullptr, U"", intType, {2, 3}));
  Sorvath::LPointerClass *toGrid = PointerTo(LType(LType::typeObject, 0, grid));
  EXPECT_EQ(toGrid->IsInstanceOf(PointerTo(LType(LType::typeObject, 0, grid))), 1);
  // The pointed type may name the array class under either kind, typeObject or typeDataArray; the
  // class decides.
  EXPECT_EQ(toGrid->IsInstanceOf(PointerTo(LType(LType::typeDataArray, 0, grid))), 1);
  EXPECT_EQ(toGrid->IsInstanceOf(PointerTo(LType(LType::typeObject, 0, twin))), 0) << "the same shape, another class";
  EXPECT_EQ(toGrid->IsInstanceOf(PointerTo(intType)), 0);
  // Only the elements' const may differ: const is added freely and dropped with code 2.
  auto *constGrid = Keep(new Sorvath::LDataArrayClass(nullptr, LObjPtr(), nullptr, U"", constInt, {2, 3}));
  auto *longGrid = Keep(new Sorvath::LDataArrayClass(nullptr, LObjPtr(), nullptr, U"", LType(LType::typeInt64), {2, 3}));
  auto *wideGrid = Keep(new Sorvath::LDataArrayClass(nullptr, LObjPtr(), nullptr, U"", constInt, {2, 4}));
  Sorvath::LPointerClass *toConstGrid = PointerTo(LType(LType::typeObject, 0, constGrid));
  EXPECT_EQ(toGrid->IsInstanceOf(toConstGrid), 1);
  EXPECT_EQ(toConstGrid->IsInstanceOf(toGrid), 2);
  EXPECT_EQ(PointerTo(LType(LType::typeObject, 0, longGrid))->IsInstanceOf(toConstGrid), 0);
  EXPECT_EQ(toGrid->IsInstanceOf(PointerTo(LType(LType::typeObject, 0, wideGrid))), 0);

  // A structure value converts to a pointer at its own structure (or a base) as a value in
  // memory, const dropped or not; to an untyped pointer as any object reference does.
  const LType a(LType::typeObject, 0, structA), b(LType::typeObject, 0, structB);
  const LType constB(LType::typeObject, LType::modConst, structB);
  // Code 5 keeps const, 14 drops it. For the untyped pointer const B gives 6 just as B does. A
  // base value gives 0 for a pointer at the derived structure, unlike the downcast of object
  // references below, which has code 17.
  const struct {
    const char *name;
    LType from, to;
    int code;
  } casts[] = {
      {"B to A*", b, LType(LType::typeObject, 0, PointerTo(a)), 5},
      {"const B to A*", constB, LType(LType::typeObject, 0, PointerTo(a)), 14},
      {"B to void*", b, LType(LType::typeObject, 0, PointerTo(LType())), 6},
      {"const B to void*", constB, LType(LType::typeObject, 0, PointerTo(LType())), 6},
      {"A to B*", a, LType(LType::typeObject, 0, PointerTo(b)), 0},
  };
  for (const auto &row : casts) EXPECT_EQ(row.from.CanImplicitCastTo(row.to), row.code) << row.name;

  // Objects up and down their classes; a conversion that drops const is told apart.
  auto *base = Keep(new LClass(nullptr, LObjPtr(), nullptr, U"Base"));
  base->CompleteClass();
  auto *derived = Keep(new LClass(nullptr, LObjPtr(), nullptr, U"Derived"));
  derived->AddSuperClass(base);
  auto *other = Keep(new LClass(nullptr, LObjPtr(), nullptr, U"Other"));
  other->CompleteClass();
  auto object = [](LClass *cls, uint32_t flags = 0) { return LType(LType::typeObject, flags, cls); };
  // 2 goes up to a base, 17 down to a derived class, 19 is unrelated. 15 wins over both directions
  // once const is lost: const Base to Derived gives 15, not 17. For pointers, 16 is const dropped
  // from the pointed type, while const on the reference itself doesn't count, so int*const to int*
  // gives 3.
  const struct {
    const char *name;
    LType from, to;
    int code;
  } objects[] = {
      {"Derived to Base", object(derived), object(base), 2},
      {"const Derived to Base", object(derived, LType::modConst), object(base), 15},
      {"const Derived to const Base", object(derived, LType::modConst), object(base, LType::modConst), 2},
      {"Base to Derived", object(base), object(derived), 17},
      {"const Base to Derived", object(base, LType::modConst), object(derived), 15},
      {"const Base to const Derived", object(base, LType::modConst), object(derived, LType::modConst), 17},
      {"unrelated", object(other), object(base), 19},
      {"const int* to int*", object(PointerTo(constInt)), object(PointerTo(intType)), 16},
      {"int*const to int*", object(PointerTo(intType), LType::modConst), object(PointerTo(intType)), 3},
      {"const int*const to const int*", object(PointerTo(constInt), LType::modConst), object(PointerTo(constInt)),
       3},
      {"const int*const to int*", object(PointerTo(constInt), LType::modConst), object(PointerTo(intType)), 16},
  };
  for (const auto &row : objects) EXPECT_EQ(row.from.CanImplicitCastTo(row.to), row.code) << row.name;
  Sorvath::LPointerClass *p = PointerTo(intType);
  EXPECT_EQ(p->IsInstanceOf(p), 1);
  // An instance of a pointer class is a real object whose data pointer is null, not a null
  // reference.
  LObjPtr null = LObjPtr::Adopt(p->CreateInstance());
  auto *pointer = dynamic_cast<Sorvath::LPointerObj *>(null.Get());
  ASSERT_NE(pointer, nullptr);
  EXPECT_EQ(pointer->GetClass(), p);
  EXPECT_EQ(pointer->m_pData, nullptr);
}

TEST_F(SorvathTypeClasses, DataArraysKnowTheirShape) {
  const LType intType(LType::typeInt32);
  auto *grid = Keep(new Sorvath::LDataArrayClass(nullptr, LObjPtr(), nullptr, U"", intType, {2, 3}));
  // Taking one element off int[2][3] leaves the row int[3], itself a data-array class; taking one
  // more leaves int.
  const LType row = grid->GetElementType();
  auto *rowClass = dynamic_cast<Sorvath::LDataArrayClass *>(row.m_pClass);
  ASSERT_NE(rowClass, nullptr);
  EXPECT_EQ(rowClass->m_vecDims, std::vector<uint64_t>{3});
  EXPECT_EQ(rowClass->GetElementType(), intType);
  EXPECT_EQ(grid->GetDataSize(), 24u);
  EXPECT_EQ(grid->GetFirstDimension(), 2u);
  // A reference through the array, or through a pointer to it, reaches its int elements.
  EXPECT_EQ(LType(LType::typeObject, 0, grid).GetRefElementType(), intType);
  EXPECT_EQ(LType(LType::typeObject, 0, PointerTo(LType(LType::typeObject, 0, grid))).GetRefElementType(), intType);

  // An array of 2 whose element is the class int[3] takes over that class's dimensions behind its
  // own: {2} and {3} become {2, 3}, with the base element int and 2 * 12 = 24 bytes.
  auto *nested = Keep(new Sorvath::LDataArrayClass(nullptr, LObjPtr(), nullptr, U"",
                                                   LType(LType::typeObject, 0, rowClass), {2}));
  EXPECT_EQ(nested->m_vecDims, (std::vector<uint64_t>{2, 3}));
  EXPECT_EQ(nested->GetDataSize(), 24u);
  EXPECT_EQ(Sorvath::LDataArrayClass::GetBaseElementType(*nested), intType);
  EXPECT_EQ(nested->IsInstanceOf(grid), 0);  // the same shape, another class
  // Its rows are the rows of the shape, not the nested element given their dimensions again.
  auto *nestedRow = dynamic_cast<Sorvath::LDataArrayClass *>(nested->GetElementType().m_pClass);
  ASSERT_NE(nestedRow, nullptr);
  EXPECT_EQ(nestedRow->m_vecDims, std::vector<uint64_t>{3});
  EXPECT_EQ(nestedRow->GetElementType(), intType);
  auto *deeper = Keep(new Sorvath::LDataArrayClass(nullptr, LObjPtr(), nullptr, U"",
                                                   LType(LType::typeObject, 0, nested), {4}));
  EXPECT_EQ(deeper->m_vecDims, (std::vector<uint64_t>{4, 2, 3}));
  EXPECT_EQ(deeper->GetDataSize(), 96u);
  EXPECT_EQ(Sorvath::LDataArrayClass::GetBaseElementType(*deeper), intType);
  auto *huge = Keep(new Sorvath::LDataArrayClass(nullptr, LObjPtr(), nullptr, U"", intType,
                                                 {uint64_t{1} << 40, uint64_t{1} << 40}));
  // 2^40 * 2^40 * 4 is 2^82; the size stops at the 64-bit maximum where a plain product would wrap
  // to 0.
  EXPECT_EQ(huge->GetDataSize(), UINT64_MAX);
}

TEST_F(SorvathTypeClasses, ContainerClassesPassForContainersOfTheirElementsBases) {
  auto *base = Keep(new LClass(nullptr, LObjPtr(), nullptr, U"Base"));
  base->CompleteClass();
  auto *derived = Keep(new LClass(nullptr, LObjPtr(), nullptr, U"Derived"));
  derived->AddSuperClass(base);
  auto *ofBase = Keep(new Sorvath::LArrayClass(nullptr, LObjPtr(), nullptr, U"", base));
  auto *ofDerived = Keep(new Sorvath::LArrayClass(nullptr, LObjPtr(), nullptr, U"", derived));
  auto *mapOfBase = Keep(new Sorvath::LMapClass(nullptr, LObjPtr(), nullptr, U"", base));
  // The element classes decide: an array of Derived passes for an array of Base, not the reverse.
  EXPECT_EQ(ofDerived->IsInstanceOf(ofBase), 1);
  EXPECT_EQ(ofBase->IsInstanceOf(ofDerived), 0);
  // The plain array has no element class of its own, so a typed array passes for it, while it
  // can't pass for one that promises its elements' class.
  EXPECT_EQ(ofDerived->IsInstanceOf(s_plainArray), 1);
  EXPECT_EQ(s_plainArray->IsInstanceOf(ofBase), 0);
  // Sharing the element class isn't enough: an array is no map.
  EXPECT_EQ(ofBase->IsInstanceOf(mapOfBase), 0);

  s_plainArray->ImportNativeClass();
  // With no element class given, @Type falls back to the standard Object class that SetUp's
  // callback returns.
  EXPECT_EQ(s_plainArray->GetTypeDefAs(U"@Type")->m_pClass, s_object);
  EXPECT_EQ(s_plainArray->GetTypeDefAs(U"@ArrayType")->m_pClass, s_plainArray);
  EXPECT_EQ(s_plainArray->m_pComment->Text(), U"配列を保持するクラスです");
  auto *strings = Keep(new Sorvath::LStringClass(nullptr, LObjPtr(), nullptr, U"String"));
  strings->ImportNativeClass();
  EXPECT_EQ(strings->m_pComment->Text(), U"静的な文字列を保持するクラスです");
  LObjPtr copy = LObjPtr::Adopt(strings->Clone());
  EXPECT_NE(dynamic_cast<Sorvath::LStringClass *>(copy.Get()), nullptr);
  // The copy never went through Keep, so its members are disposed here, before its last reference
  // goes.
  static_cast<LClass *>(copy.Get())->DisposeAllMembers();
}

TEST_F(SorvathTypeClasses, RuntimeObjectsConvertThroughRealClasses) {
  auto *strings = Keep(new Sorvath::LStringClass(nullptr, LObjPtr(), nullptr, U"String"));
  auto *integers = Keep(new Sorvath::LIntegerClass(nullptr, LObjPtr(), nullptr, U"Integer"));
  auto *ofStrings = Keep(new Sorvath::LArrayClass(nullptr, LObjPtr(), nullptr, U"", strings));
  Sorvath::LArrayObj array(ofStrings);
  LObjPtr number = LObjPtr::Adopt(new Sorvath::LIntegerObj(integers, 12));
  // Adding to an array of String converts the Integer on the way in: what is stored is a String
  // object reading "12", not the number passed.
  ASSERT_TRUE(array.Add(number.Get(), nullptr));
  LObjPtr stored = LObjPtr::Adopt(array.GetElementAt(0));
  auto *text = dynamic_cast<Sorvath::LStringObj *>(stored.Get());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetClass(), strings);
  EXPECT_EQ(text->GetString().Text(), U"12");
}

}  // namespace
