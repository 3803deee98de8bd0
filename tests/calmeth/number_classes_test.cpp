// The scalar classes: construction, default values, overload acceptance and casts.
#include <vector>

#include "calmeth/values/number/cm_integer.h"
#include "calmeth/values/number/cm_number.h"
#include "calmeth_fixture.h"

namespace {

using Calmeth::CMClass;
using Calmeth::CMObject;

// Shared helpers for checking a made value as one short string, so that a table row can state
// kind, text, number form and error together.
class NumberClasses : public CalmethTest::CalmethTestBase {
 protected:
  CMClass *Named(const wchar_t *name) { return machine_->FindClass(name); }
  // An argument array of the given values, consumed.
  CMObject *Arguments(std::vector<CMObject *> values) {
    CMObject *array = ctx_->NewArray(0x7FFFFFFF, nullptr);
    int32_t i = 0;
    // SetElement hands back a reference as well; releasing it leaves the array as the only holder
    // of the value.
    for (CMObject *value : values) ctx_->ReleaseObject(array->SetElement(ctx_, i++, value));
    return array;
  }
  // "<kind>:<text>" of a made value, or the pending message, or "null".
  std::string Describe(CMObject *value) {
    std::string out;
    if (value == nullptr) {
      out = "null";
    } else {
      out = std::to_string(value->GetKind()) + ":" + TextOf(value);
      // The kind has to be tested before the static_cast, which does no check of its own. An int 0
      // reads "1:0/5": kind 1, text 0, integer kind 5.
      if (value->GetKind() == Calmeth::kKindInteger) {
        out += "/" + std::to_string(static_cast<Calmeth::CMInteger *>(value)->GetIntegerKind());
      }
      if (value->GetKind() == Calmeth::kKindNumber) {
        // Tells apart numbers held as an integer from those held as a double, as in "0:3i" and
        // "0:2.5d".
        out += static_cast<Calmeth::CMNumber *>(value)->IsIntegerForm() ? "i" : "d";
      }
    }
    if (!PendingMessage().empty()) out += " !" + PendingMessage();
    // The message is read before it is cleared, and clearing lets the next row start without an
    // old error. The value is consumed too, so callers must finish with it before calling
    // Describe.
    ctx_->ClearPendingException();
    ctx_->ReleaseObject(value);
    return out;
  }
};

TEST_F(NumberClasses, ConstructionNarrowsToTheKindAndRefusesBadArguments) {
  struct Row {
    const wchar_t *cls;
    std::vector<CMObject *> arguments;
    const char *expected;
  };
  // Integers are cut to the width of the class: 300 as a byte is 300 - 256 = 44, and -1 as a char
  // is 65535. A string that is no number still makes an int of 0, whereas an array or null is
  // refused with a message. Number keeps the integer form of the 3 it is given.
  std::vector<Row> rows = {
      {L"int", {}, "1:0/5"},
      {L"double", {}, "0:0.d"},
      {L"boolean", {}, "2:false"},
      {L"byte", {ctx_->NewInteger(300, 7)}, "1:44/1"},
      {L"char", {ctx_->NewInteger(-1, 7)}, "1:65535/4"},
      {L"Number", {ctx_->NewInteger(3, 7)}, "0:3i"},
      {L"float", {ctx_->NewNumber(2.5)}, "0:2.5d"},
      {L"boolean", {ctx_->NewString(L"x")}, "2:true"},
      {L"Integer", {ctx_->NewInteger(1, 7), ctx_->NewInteger(2, 7)}, "null !Integer の構築引数が多すぎます"},
      {L"int", {ctx_->NewString(L"x")}, "1:0/5"},
      {L"int", {ctx_->NewArray(1, nullptr)}, "null !int の初期値が不正です"},
      {L"int", {nullptr}, "null !int の初期値が不正です"},
      {L"boolean", {ctx_->NewPointer(nullptr, nullptr)}, "null !boolean の初期値が不正です"},
      {L"double", {nullptr}, "null !double の初期値が不正です"},
  };
  for (Row &row : rows) {
    CMObject *arguments = Arguments(row.arguments);
    CMClass *cls = Named(row.cls);
    CMObject *made = cls->NewInstance(ctx_, arguments);
    // Booleans are left out of the class check; the other made values must carry the very class
    // that was asked for.
    if (made != nullptr && made->GetKind() != Calmeth::kKindBoolean) {
      EXPECT_EQ(made->GetClassField(), cls) << row.expected;
    }
    EXPECT_EQ(Describe(made), row.expected) << Utf8(cls->GetName());
    // The constructor let go of what it read: the array holds the only references.
    for (uint32_t i = 0; i < arguments->GetElementCount(); ++i) {
      CMObject *each = arguments->GetElement(ctx_, static_cast<int32_t>(i));
      if (each != nullptr && each->GetKind() < Calmeth::kKindReference) {
        // Two references are expected: the array's and the one GetElement has just returned. A
        // higher count would mean that the constructor kept one.
        EXPECT_EQ(each->GetReferenceCount(), 2) << row.expected;
      }
      ctx_->ReleaseObject(each);
    }
    ctx_->ReleaseObject(arguments);
  }
}

TEST_F(NumberClasses, ImplicitConversionsRefuseWhatDoesNotFitAndExplicitCastsRound) {
  struct Row {
    const wchar_t *cls;
    CMObject *value;
    bool explicitCast;
    const char *expected;
  };
  // A refused cast gives plain "null" with no message, unlike a refused construction. Explicit
  // casts to int round halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3. The explicit
  // cast of 2147483648 to double wraps in 32 bits to -2147483648, while the implicit one keeps the
  // value in double form.
  std::vector<Row> rows = {
      {L"byte", ctx_->NewInteger(300, 7), false, "null"},
      {L"byte", ctx_->NewInteger(300, 7), true, "1:44/1"},
      {L"int", ctx_->NewNumber(2.5), false, "null"},
      {L"int", ctx_->NewNumber(2.5), true, "1:3/5"},
      {L"int", ctx_->NewNumber(-2.5), true, "1:-3/5"},
      {L"int", ctx_->NewInteger(7, 1), false, "1:7/5"},
      {L"double", ctx_->NewInteger(2147483648LL, 7), false, "0:2147483648.d"},
      {L"double", ctx_->NewInteger(2147483648LL, 7), true, "0:-2147483648i"},
      {L"Number", ctx_->NewArray(1, nullptr), false, "null"},
      {L"boolean", ctx_->NewString(L"x"), true, "2:true"},
      {L"boolean", ctx_->NewString(L"x"), false, "null"},
      {L"boolean", ctx_->NewInteger(0, 7), false, "2:false"},
      {L"boolean", ctx_->NewBoolean(true), false, "2:true"},
      {L"boolean", nullptr, false, "2:false"},
      {L"int", nullptr, false, "null"},
  };
  for (Row &row : rows) {
    CMObject *cast = Named(row.cls)->CastObject(ctx_, row.value, row.explicitCast);
    EXPECT_EQ(Describe(cast), row.expected) << Utf8(Named(row.cls)->GetName()) << " " << row.explicitCast;
    // CastObject does not consume its argument, so the source value is released here, after
    // Describe has released the result.
    ctx_->ReleaseObject(row.value);
  }
}

TEST_F(NumberClasses, OverloadsAcceptIntegersEverywhereAndNumbersOnlyWhereTheyFit) {
  CMObject *integer = ctx_->NewInteger(1, 7);
  CMObject *number = ctx_->NewNumber(1.5);
  CMObject *text = ctx_->NewString(L"1");
  struct Row {
    const wchar_t *cls;
    CMObject *value;
    bool explicitCast;
    // Acceptance does not promise that an implicit cast succeeds: boolean accepts a string here,
    // yet the implicit cast of the string "x" to boolean in the test above gives null. A null
    // value is accepted by boolean but not by int or Number.
    bool accepted;
  } rows[] = {
      {L"int", integer, false, true},     {L"int", number, false, false}, {L"int", number, true, true},
      {L"int", nullptr, false, false},    {L"Number", number, false, true}, {L"Number", nullptr, false, false},
      {L"double", integer, false, true},  {L"boolean", text, false, true},  {L"boolean", nullptr, false, true},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(Named(row.cls)->AcceptsValue(row.value, row.explicitCast), row.accepted)
        << Utf8(Named(row.cls)->GetName()) << " " << TextOf(row.value);
  }
  // Default values carry the class that made them.
  CMObject *zero = Named(L"short")->NewDefaultValue(ctx_);
  // The class is compared first because Describe releases zero.
  EXPECT_EQ(zero->GetClassField(), Named(L"short"));
  EXPECT_EQ(Describe(zero), "1:0/3");
  // The rows share these three values without owning them, so they are released once, after the
  // loop.
  for (CMObject *each : {integer, number, text}) ctx_->ReleaseObject(each);
}

}  // namespace
