// Result types copied into operands: a plain Integer comes from the one kept per value and
// range, other types are duplicated; a holder's change never reaches the kept one.
#include <gtest/gtest.h>

#include "lindrel/compiler/expressions/operands/plain_integer_types.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"

namespace {

std::int64_t RangeIn(const BVSTypeInfo& record) { return static_cast<BVSInteger*>(record.TypeObject)->GetMask(); }

TEST(PlainIntegerTypes, OperandsShareTheKeptIntegerAndCopyEverythingElse) {
  BVSPlainIntegerTypes kept;
  BVSTypeInfo declared(BVSTypeInfo::kConst, new BVSInteger(0, BVSInteger::kInt16));
  declared.LocationRegisters[1] = 5;
  BVSTypeInfo first, second;
  kept.CopyInto(first, declared);
  kept.CopyInto(second, declared);
  EXPECT_EQ(first.Flags, BVSTypeInfo::kConst);
  EXPECT_EQ(first.LocationRegisters[1], 5);
  EXPECT_NE(first.TypeObject, declared.TypeObject);  // never the declaring record's own
  EXPECT_FALSE(declared.IsTypeObjectShared());
  EXPECT_EQ(first.TypeObject, second.TypeObject);
  EXPECT_EQ(RangeIn(first), BVSInteger::kInt16);

  // A holder that changes its type gets a duplicate; the next copy is the kept one as it was.
  static_cast<BVSInteger*>(first.MutableTypeObject())->Set(0, BVSInteger::kInt32);
  BVSTypeInfo third;
  kept.CopyInto(third, declared);
  EXPECT_EQ(third.TypeObject, second.TypeObject);
  EXPECT_EQ(RangeIn(third), BVSInteger::kInt16);

  // Another range is another kept object; other kinds are duplicated.
  BVSTypeInfo wide(0, new BVSInteger(0, BVSInteger::kFull));
  BVSTypeInfo fourth;
  kept.CopyInto(fourth, wide);
  EXPECT_NE(fourth.TypeObject, third.TypeObject);
  EXPECT_EQ(RangeIn(fourth), BVSInteger::kFull);
  BVSTypeInfo real(0, new BVSReal(0.5));
  BVSTypeInfo fifth;
  kept.CopyInto(fifth, real);
  EXPECT_NE(fifth.TypeObject, real.TypeObject);
  EXPECT_FALSE(fifth.IsTypeObjectShared());
  EXPECT_EQ(fifth.TypeObject->GetKind(), BVSKind::kReal);
}

TEST(PlainIntegerTypes, EachValueAndRangeKeepsItsOwnObjectAcrossOtherCopiesAndClears) {
  BVSPlainIntegerTypes kept;
  BVSTypeInfo narrow(0, new BVSInteger(0, BVSInteger::kInt16));
  BVSTypeInfo wide(0, new BVSInteger(0, BVSInteger::kFull));
  BVSTypeInfo one(0, new BVSInteger(1, BVSInteger::kInt16));
  BVSTypeInfo a, b, c, d, e;
  kept.CopyInto(a, narrow);
  kept.CopyInto(b, wide);
  kept.CopyInto(c, one);
  kept.CopyInto(d, narrow);
  EXPECT_EQ(d.TypeObject, a.TypeObject);
  EXPECT_NE(b.TypeObject, a.TypeObject);
  EXPECT_NE(c.TypeObject, a.TypeObject);
  EXPECT_EQ(RangeIn(b), BVSInteger::kFull);
  EXPECT_EQ(static_cast<BVSInteger*>(c.TypeObject)->GetValue(), 1);
  // A copy after a clear is a new kept object of its own value and range.
  kept.CopyInto(e, wide);
  kept.Clear();
  BVSTypeInfo f;
  kept.CopyInto(f, narrow);
  EXPECT_EQ(RangeIn(f), BVSInteger::kInt16);
  EXPECT_NE(f.TypeObject, e.TypeObject);
}

}  // namespace
