// Type records sharing one type object: every way a holder replaces, takes, changes or drops
// it leaves the other holder's object in place and unchanged; moves hand the share on.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/types/bvs_type_info.h"

namespace {

std::int64_t SharedValueOf(BVSObject* object) { return static_cast<BVSInteger*>(object)->GetValue(); }
std::int64_t SharedRangeOf(BVSObject* object) { return static_cast<BVSInteger*>(object)->GetMask(); }

TEST(SharedTypeInfo, EveryWayOfLettingGoLeavesTheOtherHolderItsObject) {
  struct Row {
    const char* name;
    std::function<void(BVSTypeInfo&)> act;
    bool endsPrivate;  // the acting record ends with an object of its own
  } rows[] = {
      {"SetTypeObject", [](BVSTypeInfo& r) { r.SetTypeObject(new BVSReal(1.0)); }, true},
      {"TakeTypeObject",
       [](BVSTypeInfo& r) {
         std::unique_ptr<BVSObject> taken(r.TakeTypeObject());
         static_cast<BVSInteger*>(taken.get())->Set(99, BVSInteger::kFull);
       },
       false},
      {"MutableTypeObject", [](BVSTypeInfo& r) { static_cast<BVSInteger*>(r.MutableTypeObject())->Set(98, BVSInteger::kFull); },
       true},
      {"NarrowConstantRange", [](BVSTypeInfo& r) { r.NarrowConstantRange(); }, true},
      {"SetReference", [](BVSTypeInfo& r) { r.SetReference(BVSTypeInfo(r)); }, true},
      {"assignment", [](BVSTypeInfo& r) { r = BVSTypeInfo(0, new BVSReal(2.0)); }, true},
      {"moved away", [](BVSTypeInfo& r) { BVSTypeInfo elsewhere(static_cast<BVSTypeInfo&&>(r)); }, false},
  };
  for (const Row& row : rows) {
    BVSTypeInfo owner(BVSTypeInfo::kConstant, new BVSInteger(300, BVSInteger::kFull));
    BVSObject* object = owner.TypeObject;
    BVSTypeInfo holder(owner, BVSTypeInfo::kShared);
    ASSERT_EQ(holder.TypeObject, object) << row.name;
    ASSERT_TRUE(owner.IsTypeObjectShared() && holder.IsTypeObjectShared()) << row.name;

    row.act(holder);
    EXPECT_EQ(owner.TypeObject, object) << row.name;
    EXPECT_EQ(SharedValueOf(object), 300) << row.name;
    EXPECT_EQ(SharedRangeOf(object), BVSInteger::kFull) << row.name;
    if (row.endsPrivate) {
      EXPECT_NE(holder.TypeObject, object) << row.name;
      EXPECT_FALSE(holder.IsTypeObjectShared()) << row.name;
    } else {
      EXPECT_EQ(holder.TypeObject, nullptr) << row.name;
    }
    // The owner, alone again, changes its object in place without a duplicate.
    EXPECT_EQ(owner.MutableTypeObject(), object) << row.name;
    EXPECT_FALSE(owner.IsTypeObjectShared()) << row.name;
  }
}

TEST(SharedTypeInfo, DroppedHoldersLeaveTheObjectToTheLastOne) {
  auto* object = new BVSInteger(4, BVSInteger::kFull);
  BVSTypeInfo last;
  {
    BVSTypeInfo first(0, object);
    BVSTypeInfo second(first, BVSTypeInfo::kShared);
    last.ShareFrom(second);
    EXPECT_EQ(last.TypeObject, object);
  }
  ASSERT_EQ(last.TypeObject, object);
  EXPECT_EQ(SharedValueOf(object), 4);
  // The last holder takes it without a duplicate; a plain copy never shares.
  const BVSTypeInfo copy(last);
  EXPECT_NE(copy.TypeObject, object);
  EXPECT_FALSE(copy.IsTypeObjectShared());
  std::unique_ptr<BVSObject> taken(last.TakeTypeObject());
  EXPECT_EQ(taken.get(), object);
}

TEST(SharedTypeInfo, ShareTypeObjectOfKeepsFlagsAndLocation) {
  BVSTypeInfo source(BVSTypeInfo::kConst, MakeTypeReference(new BVSInteger(0, BVSInteger::kInt16)));
  source.LocationRegisters[0] = 3;
  BVSTypeInfo record(BVSTypeInfo::kNaked, new BVSReal(0.0));
  record.LocationWord = 12;
  record.ShareTypeObjectOf(source);
  EXPECT_EQ(record.TypeObject, source.TypeObject);
  EXPECT_EQ(record.Flags, BVSTypeInfo::kNaked);
  EXPECT_EQ(record.LocationWord, 12);
  EXPECT_EQ(record.LocationRegisters[0], -1);
  record.ShareFrom(source);
  EXPECT_EQ(record.Flags, BVSTypeInfo::kConst);
  EXPECT_EQ(record.LocationRegisters[0], 3);
  EXPECT_EQ(record.LocationWord, -1);
}

// A plain Integer type of a usual range is one object for the whole process: copies hold it
// by pointer, and every way of changing or taking it gives the holder a private object instead.
TEST(LastingIntegerTypes, CopiesHoldOneObjectThatNoHolderChanges) {
  const std::int64_t ranges[] = {BVSInteger::kFull,  BVSInteger::kBoolean, BVSInteger::kInt8,
                                 BVSInteger::kUInt8, BVSInteger::kInt16,   BVSInteger::kUInt16,
                                 BVSInteger::kInt32, BVSInteger::kUInt32,  BVSInteger::kUInt64};
  for (const std::int64_t range : ranges) {
    const BVSTypeInfo declared(0, new BVSInteger(0, range));
    const BVSTypeInfo first(declared);
    const BVSTypeInfo second(declared);
    ASSERT_NE(first.TypeObject, declared.TypeObject) << range;
    ASSERT_EQ(first.TypeObject, second.TypeObject) << range;
    BVSObject* lasting = first.TypeObject;

    BVSTypeInfo changed(first);
    static_cast<BVSInteger*>(changed.MutableTypeObject())->Set(7, BVSInteger::kFull);
    BVSTypeInfo narrowed(first);
    narrowed.Flags = BVSTypeInfo::kConstant;
    static_cast<BVSInteger*>(narrowed.MutableTypeObject())->Set(300, BVSInteger::kFull);
    narrowed.NarrowConstantRange();
    BVSTypeInfo taken(first);
    std::unique_ptr<BVSObject> own(taken.TakeTypeObject());
    BVSTypeInfo shared;
    shared.ShareFrom(first);
    BVSTypeInfo reference;
    reference.SetReference(first);

    for (BVSObject* other : {changed.TypeObject, narrowed.TypeObject, own.get(), reference.TypeObject}) {
      EXPECT_NE(other, lasting) << range;
    }
    BVSTypeInfo duplicated;
    duplicated.SetDuplicateOf(declared.TypeObject);
    EXPECT_EQ(duplicated.TypeObject, lasting) << range;
    EXPECT_EQ(shared.TypeObject, lasting) << range;
    EXPECT_FALSE(shared.IsTypeObjectShared()) << range;
    EXPECT_EQ(SharedValueOf(lasting), 0) << range;
    EXPECT_EQ(SharedRangeOf(lasting), range) << range;
    EXPECT_EQ(SharedValueOf(changed.TypeObject), 7) << range;
    EXPECT_EQ(SharedRangeOf(narrowed.TypeObject), BVSInteger::kInt16) << range;
  }
}

// Only value-0 plain Integers of the usual ranges are lasting; a constant's object is its
// value and stays its own, as does an Integer of another range or one that is linked to.
TEST(LastingIntegerTypes, OtherTypesAreStillDuplicated) {
  struct Row {
    const char* name;
    std::uint32_t flags;
    std::function<BVSObject*()> make;
  } rows[] = {
      {"constant zero", BVSTypeInfo::kConstant, [] { return new BVSInteger(0, BVSInteger::kFull); }},
      {"non-zero value", 0, [] { return new BVSInteger(5, BVSInteger::kFull); }},
      {"unusual range", 0, [] { return new BVSInteger(0, 0x3F); }},
      {"real", 0, [] { return new BVSReal(0.0); }},
      {"reference to Integer", 0, [] { return MakeTypeReference(new BVSInteger(0, BVSInteger::kFull)); }},
  };
  for (const Row& row : rows) {
    const BVSTypeInfo source(row.flags, row.make());
    const BVSTypeInfo a(source);
    const BVSTypeInfo b(source);
    EXPECT_NE(a.TypeObject, source.TypeObject) << row.name;
    EXPECT_NE(a.TypeObject, b.TypeObject) << row.name;
    if (row.flags == 0) {
      BVSTypeInfo duplicated;
      duplicated.SetDuplicateOf(source.TypeObject);
      EXPECT_NE(duplicated.TypeObject, source.TypeObject) << row.name;
      EXPECT_NE(duplicated.TypeObject, a.TypeObject) << row.name;
    }
  }
  // An Integer a reference holds has a referrer: its copy is its own too.
  BVSTypeInfo held(0, MakeTypeReference(new BVSInteger(0, BVSInteger::kFull)));
  BVSObject* target = static_cast<BVSReference*>(held.TypeObject)->GetTarget();
  BVSTypeInfo view(0, target);
  const BVSTypeInfo copy(view);
  EXPECT_NE(copy.TypeObject, target);
  view.TypeObject = nullptr;  // the reference keeps it
}

// An Integer constant is what a literal always was: the value, narrowed from the full range;
// small values are one lasting object each, which a change never reaches.
TEST(LastingIntegerTypes, IntegerConstantsAreNarrowedLiterals) {
  const std::int64_t values[] = {-1000000, -257, -256, -255, -129, -128, -2, -1, 0, 1, 2, 127, 128,
                                 200, 255, 256, 1000, 1023, 1024, 40000, 70000, 0x7FFFFFFF, 0x80000000ll};
  for (const std::int64_t value : values) {
    BVSTypeInfo literal(BVSTypeInfo::kConstant, new BVSInteger(value, BVSInteger::kFull));
    literal.NarrowConstantRange();
    BVSTypeInfo constant;
    constant.LocationWord = 9;
    constant.SetIntegerConstant(value);
    BVSTypeInfo again;
    again.SetIntegerConstant(value);
    EXPECT_EQ(constant.Flags, BVSTypeInfo::kConstant) << value;
    EXPECT_EQ(constant.LocationWord, 9) << value;
    EXPECT_EQ(SharedValueOf(constant.TypeObject), value) << value;
    EXPECT_EQ(SharedRangeOf(constant.TypeObject), SharedRangeOf(literal.TypeObject)) << value;
    const bool small = value >= -256 && value <= 1023;
    EXPECT_EQ(constant.TypeObject == again.TypeObject, small) << value;
    EXPECT_EQ(BVSTypeInfo(constant).TypeObject == constant.TypeObject, small) << value;

    static_cast<BVSInteger*>(again.MutableTypeObject())->Set(value + 1, BVSInteger::kFull);
    EXPECT_NE(again.TypeObject, constant.TypeObject) << value;
    EXPECT_EQ(SharedValueOf(constant.TypeObject), value) << value;
  }
}

#ifndef NDEBUG
// Builds with assertions check that no holder changes a shared object behind the others.
TEST(SharedTypeInfoDeathTest, AChangeInPlaceBehindAnotherHolderStopsTheProgram) {
  EXPECT_DEATH(
      {
        BVSTypeInfo owner(0, new BVSInteger(1, BVSInteger::kFull));
        {
          BVSTypeInfo holder(owner, BVSTypeInfo::kShared);
          static_cast<BVSInteger*>(holder.TypeObject)->Set(2, BVSInteger::kFull);
        }
      },
      "a shared type object was changed in place");
}
#endif

}  // namespace
