// The reference every use of a local names: built once per declared type object, and built
// again when a record's type is replaced or changed in place.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "lindrel/compiler/expressions/names/local_references.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/references/bvs_reference.h"

namespace {

BVSObject* TargetOf(const BVSTypeInfo& reference) {
  EXPECT_EQ(reference.TypeObject->GetKind(), BVSKind::kReference);
  return static_cast<BVSReference*>(reference.TypeObject)->GetTarget();
}

TEST(LocalReferences, UsesShareOneReferenceWhileTheDeclaredTypeStays) {
  BVSLocalReferences references;
  BVSTypeInfo declared(BVSTypeInfo::kConst, new BVSInteger(0, BVSInteger::kInt16));
  BVSObject* first = references.ReferenceTo(declared).TypeObject;
  EXPECT_EQ(references.ReferenceTo(declared).TypeObject, first);
  BVSObject* target = TargetOf(references.ReferenceTo(declared));
  ASSERT_EQ(target->GetKind(), BVSKind::kInteger);
  EXPECT_NE(target, declared.TypeObject);  // the reference holds a type of its own
  EXPECT_EQ(static_cast<BVSInteger*>(target)->GetMask(), BVSInteger::kInt16);

  // Changed in place: the declared record's change goes to a private duplicate, so the
  // reference is built again from what the record now holds.
  static_cast<BVSInteger*>(declared.MutableTypeObject())->Set(0, BVSInteger::kInt32);
  target = TargetOf(references.ReferenceTo(declared));
  EXPECT_EQ(static_cast<BVSInteger*>(target)->GetMask(), BVSInteger::kInt32);

  declared.SetTypeObject(new BVSReal(0.0));
  EXPECT_EQ(TargetOf(references.ReferenceTo(declared))->GetKind(), BVSKind::kReal);

  // A void declaration names the untyped reference.
  BVSTypeInfo untyped;
  EXPECT_EQ(TargetOf(references.ReferenceTo(untyped)), nullptr);
}

// Locals that hold one type object name one reference; a local whose type is changed in place
// gets a private object, and with it a reference of its own, while the others keep theirs.
TEST(LocalReferences, LocalsOfOneTypeObjectShareItsReference) {
  BVSLocalReferences references;
  BVSTypeInfo first(0, new BVSReal(0.0));
  BVSTypeInfo second;
  second.ShareTypeObjectOf(first);
  BVSTypeInfo other(0, new BVSReal(0.0));
  const BVSObject* shared = references.ReferenceTo(first).TypeObject;
  EXPECT_EQ(references.ReferenceTo(second).TypeObject, shared);
  EXPECT_NE(references.ReferenceTo(other).TypeObject, shared);  // equal, but another object

  static_cast<BVSReal*>(second.MutableTypeObject())->SetValue(1.0);
  EXPECT_NE(second.TypeObject, first.TypeObject);
  const BVSObject* own = references.ReferenceTo(second).TypeObject;
  EXPECT_NE(own, shared);
  EXPECT_EQ(references.ReferenceTo(first).TypeObject, shared);
  EXPECT_EQ(TargetOf(references.ReferenceTo(first))->GetKind(), BVSKind::kReal);

  // Untyped locals share the untyped reference.
  BVSTypeInfo untypedA;
  BVSTypeInfo untypedB;
  EXPECT_EQ(references.ReferenceTo(untypedA).TypeObject, references.ReferenceTo(untypedB).TypeObject);
  EXPECT_EQ(TargetOf(references.ReferenceTo(untypedB)), nullptr);
}

// At a function's start the types of the last function's records are let go of, and their
// references with them; a lasting type (and the untyped reference) keeps its reference, found
// again among however many types the later functions add.
TEST(LocalReferences, LastingTypesKeepTheirReferenceIntoTheNextFunction) {
  BVSLocalReferences references;
  const BVSTypeInfo made(0, new BVSInteger(0, BVSInteger::kInt32));
  const BVSTypeInfo plain(made);  // a copy takes the lasting plain type
  ASSERT_NE(plain.TypeObject, made.TypeObject);
  ASSERT_FALSE(plain.IsTypeObjectShared());
  const BVSTypeInfo untyped;
  const BVSObject* lasting = references.ReferenceTo(plain).TypeObject;
  const BVSObject* none = references.ReferenceTo(untyped).TypeObject;

  for (int function = 0; function < 5; ++function) {
    std::vector<std::unique_ptr<BVSTypeInfo>> locals;
    for (int i = 0; i < 100; ++i) {
      locals.push_back(std::make_unique<BVSTypeInfo>(0, new BVSInteger(0, i % 2 ? BVSInteger::kInt8 : BVSInteger::kInt16)));
      const BVSTypeInfo& reference = references.ReferenceTo(*locals.back());
      EXPECT_EQ(static_cast<BVSInteger*>(TargetOf(reference))->GetMask(), i % 2 ? BVSInteger::kInt8 : BVSInteger::kInt16);
    }
    EXPECT_EQ(references.ReferenceTo(plain).TypeObject, lasting) << function;
    EXPECT_EQ(references.ReferenceTo(untyped).TypeObject, none) << function;
    references.ForgetFunctionTypes();
    // Let go of: each record changes its own object in place again.
    for (const auto& local : locals) {
      BVSObject* own = local->TypeObject;
      EXPECT_EQ(local->MutableTypeObject(), own) << function;
    }
    EXPECT_EQ(references.ReferenceTo(plain).TypeObject, lasting) << function;
  }
  EXPECT_EQ(static_cast<BVSInteger*>(TargetOf(references.ReferenceTo(plain)))->GetMask(), BVSInteger::kInt32);
  references.Clear();
}

// Many records used in turn (more than the recently used ones kept), then again after Clear:
// each use names its own record's reference, one per record until the table is emptied.
TEST(LocalReferences, EveryRecordKeepsItsOwnReferenceAcrossClears) {
  BVSLocalReferences references;
  const int64_t masks[] = {BVSInteger::kInt8, BVSInteger::kInt16, BVSInteger::kInt32, BVSInteger::kFull};
  std::vector<std::unique_ptr<BVSTypeInfo>> records;
  for (int i = 0; i < 300; ++i) {
    records.push_back(std::make_unique<BVSTypeInfo>(0, new BVSInteger(0, masks[i % 4])));
  }
  for (int pass = 0; pass < 3; ++pass) {
    std::vector<const BVSObject*> first(records.size());
    for (int round = 0; round < 2; ++round) {
      for (std::size_t i = 0; i < records.size(); i += (round == 0 ? 1 : 7)) {
        const BVSTypeInfo& reference = references.ReferenceTo(*records[i]);
        if (round == 0) first[i] = reference.TypeObject;
        EXPECT_EQ(reference.TypeObject, first[i]) << pass << " " << i;
        EXPECT_EQ(static_cast<BVSInteger*>(TargetOf(reference))->GetMask(), masks[i % 4]) << pass << " " << i;
      }
    }
    references.Clear();
  }
}

// Clear lets go of every declared type (a record changed in place afterwards keeps its own
// object), and records of later functions, at new addresses each time, are all found again
// however many functions came before.
TEST(LocalReferences, ClearReleasesTheDeclaredTypesAndLaterFunctionsStartAfresh) {
  BVSLocalReferences references;
  BVSTypeInfo declared(0, new BVSInteger(0, BVSInteger::kInt16));
  references.ReferenceTo(declared);
  references.Clear();
  BVSObject* own = declared.TypeObject;
  EXPECT_EQ(declared.MutableTypeObject(), own);

  for (int function = 0; function < 12; ++function) {
    std::vector<std::unique_ptr<BVSTypeInfo>> locals;
    for (int i = 0; i < 200 + function; ++i) {
      locals.push_back(std::make_unique<BVSTypeInfo>(0, new BVSInteger(0, i % 2 ? BVSInteger::kInt8 : BVSInteger::kInt32)));
    }
    std::vector<const BVSObject*> first;
    for (const auto& local : locals) first.push_back(references.ReferenceTo(*local).TypeObject);
    for (std::size_t i = locals.size(); i-- > 0;) {
      const BVSTypeInfo& reference = references.ReferenceTo(*locals[i]);
      EXPECT_EQ(reference.TypeObject, first[i]) << function << " " << i;
      EXPECT_EQ(static_cast<BVSInteger*>(TargetOf(reference))->GetMask(),
                i % 2 ? BVSInteger::kInt8 : BVSInteger::kInt32) << function << " " << i;
    }
    references.Clear();
  }
}

}  // namespace
