/*
 * Implements the integer script value: a 64-bit word and a kind, through which Narrow passes the
 * word when a number, text, assignment or step sets it. Binary operators, apart from joining with
 * a string, go through three local helpers that read the other operand and answer a value made by
 * the context, or null when the operand cannot be read. Increment, Decrement and Assign change
 * this value itself and answer it with a reference added. The binary and XML forms save both word
 * and kind.
 */
#include "calmeth/values/number/cm_integer.h"

#include "calmeth/interpreter/cm_context.h"
#include "system/file/s_file_interface.h"
#include "calmeth/values/number/cm_number_arithmetic.h"
#include "calmeth/values/number/cm_number_text.h"
#include "calmeth/values/string/cm_string.h"
#include "system/xml/s_xml_document.h"

namespace Calmeth {

// An Integer is the element of every int array: its size is what such an array costs.
static_assert(sizeof(CMInteger) <= sizeof(CMObject) + sizeof(int64_t), "an Integer fills the padding of the value head");

BSL_IMPLEMENT_RUNTIME_CLASS(CMInteger, "Calmeth::CMInteger", CMObject)

namespace {

// The other operand picks the path: an integer keeps the work in 64 bits, anything else is read as
// a double and the result is a Number. So 7 * 2 stays an integer, while 7 * 0.5 gives 3.5.
CMObject *Arithmetic(CMContext *ctx, CMInteger *self, CMObject *other, CMArithmetic op) {
  if (other == nullptr) return nullptr;
  if (other->IsInteger()) {
    int64_t b = 0;
    if (!other->GetInteger(b)) return nullptr;
    // Tested before ApplyInteger, since integer division by zero is undefined in C++. The double
    // path below has no such test and raises nothing itself.
    if ((op == CMArithmetic::kDivide || op == CMArithmetic::kModulo) && b == 0) {
      ctx->ThrowException(L"零除算エラー", nullptr);
      return nullptr;
    }
    // The result takes kind 7, the 64-bit one, whatever the kind of the left operand, so a sum of
    // narrow integers is not cut to their width.
    return ctx->NewInteger(ApplyInteger(op, self->GetValue(), b), 7);
  }
  double b = 0;
  if (!other->GetNumber(b)) return nullptr;
  return ctx->NewNumber(ApplyDouble(op, static_cast<double>(self->GetValue()), b));
}

// For shifts and bit operations, which have no double path: the operand is taken through
// GetInteger whatever its type, and the result is an integer of kind 7.
CMObject *IntegerOnly(CMContext *ctx, CMInteger *self, CMObject *other, CMArithmetic op) {
  int64_t b = 0;
  if (other == nullptr || !other->GetInteger(b)) return nullptr;
  return ctx->NewInteger(ApplyInteger(op, self->GetValue(), b), 7);
}

CMObject *Comparison(CMContext *ctx, CMInteger *self, CMObject *other, CMComparison op) {
  if (other == nullptr) return nullptr;
  if (other->IsInteger()) {
    int64_t b = 0;
    if (!other->GetInteger(b)) return nullptr;
    // Compared as int64_t, because a double cannot tell all large integers apart: 9007199254740993
    // and 9007199254740992 differ here but become equal once converted, as happens below against a
    // Number.
    return ctx->NewBoolean(Compare<int64_t>(op, self->GetValue(), b));
  }
  double b = 0;
  if (!other->GetNumber(b)) return nullptr;
  return ctx->NewBoolean(Compare<double>(op, static_cast<double>(self->GetValue()), b));
}

}  // namespace

const wchar_t *CMInteger::GetScriptClassName() { return L"Integer"; }

// Answers this value without adding a reference, unlike the operators that return it.
CMObject *CMInteger::IsInstanceOfName(const wchar_t *className) {
  return className != nullptr && SSystem::CompareWideText(className, L"Integer") == 0 ? this : nullptr;
}

bool CMInteger::IsInteger() { return true; }
// False although GetNumber succeeds, so this tells the type and not whether a double can be read.
bool CMInteger::IsNumber() { return false; }
bool CMInteger::IsObject() { return false; }

bool CMInteger::GetInteger(int64_t &out) {
  out = LoadValueWord(value_);
  return true;
}

bool CMInteger::GetNumber(double &out) {
  out = static_cast<double>(LoadValueWord(value_));
  return true;
}

bool CMInteger::GetBoolean() { return LoadValueWord(value_) != 0; }

bool CMInteger::ToText(SSystem::SString &out) {
  FormatIntegerText(LoadValueWord(value_), out);
  return true;
}

bool CMInteger::Equals(CMObject *other) {
  if (other == nullptr) return false;
  if (other->IsInteger()) {
    int64_t b = 0;
    return other->GetInteger(b) && b == LoadValueWord(value_);
  }
  double b = 0;
  return other->GetNumber(b) && static_cast<double>(LoadValueWord(value_)) == b;
}

// Returns 0 even when narrowing changes the value.
int32_t CMInteger::SetInteger(int64_t value) {
  StoreValueWord(value_, Narrow(value, integerKind_));
  return 0;
}

int32_t CMInteger::SetNumber(double value) {
  bool exact = false;
  const int64_t rounded = RoundToInt64(value, &exact);
  StoreValueWord(value_, Narrow(rounded, integerKind_));
  // The rounded value is stored in either case; 1 reports that RoundToInt64 did not find it exact,
  // and says nothing of narrowing.
  return exact ? 0 : 1;
}

int32_t CMInteger::SetText(const wchar_t *text) {
  if (text == nullptr) {
    StoreValueWord(value_, Narrow(INT64_MIN, integerKind_));
    return 1;
  }
  // The seed marks text without digits, which leaves INT64_MIN. The first digit pushes it out,
  // since 2^63 * 10 is 0 modulo 2^64: "42" goes from the seed to 4, then 42. Unsigned arithmetic
  // lets overlong input wrap without undefined behaviour.
  uint64_t accumulator = uint64_t{1} << 63;
  bool negative = false;
  bool signSeen = false;
  bool digitSeen = false;
  bool bad = false;
  const SSystem::SString units(text);
  const char16_t *p = units.GetText();
  for (uint32_t i = 0; i < units.GetLength(); ++i) {
    const char16_t c = p[i];
    if (c >= u'0' && c <= u'9') {
      accumulator = accumulator * 10 + static_cast<uint64_t>(c - u'0');
      // One sign is taken, and before the first digit; a later one falls through to the bad
      // branch.
      digitSeen = true;
    } else if ((c == u'-' || c == u'+') && !digitSeen && !signSeen) {
      negative = c == u'-';
      signSeen = true;
    } else if (c <= 0x20) {
      // Blanks and control characters are skipped wherever they stand, so "1 2" reads as 12.
      continue;
    } else {
      // Reading stops but the digits so far are kept: "12x" stores 12 and returns 1.
      bad = true;
      break;
    }
  }
  // Negated while unsigned, so that 2^63 becomes INT64_MIN without signed overflow; the bare seed
  // also maps to itself.
  if (negative) accumulator = 0 - accumulator;
  StoreValueWord(value_, Narrow(static_cast<int64_t>(accumulator), integerKind_));
  return units.GetLength() != 0 && digitSeen && !bad ? 0 : 1;
}

CMObject *CMInteger::CloneDeep(CMContext *ctx) {
  CMObject *copy = ctx->NewInteger(LoadValueWord(value_), integerKind_);
  // The copy keeps the script class of this value, set once the kind shows that NewInteger gave an
  // Integer.
  if (copy->GetKind() == kKindInteger) copy->SetClassField(GetClassField());
  return copy;
}

CMObject *CMInteger::Copy(CMContext *ctx) { return CloneDeep(ctx); }
CMObject *CMInteger::UnaryPlus(CMContext *ctx) { return CloneDeep(ctx); }

CMObject *CMInteger::Negate(CMContext *ctx) {
  // Subtracting as unsigned makes INT64_MIN its own negation instead of overflowing. The kind is
  // kept here, unlike in Arithmetic.
  return ctx->NewInteger(static_cast<int64_t>(0 - static_cast<uint64_t>(LoadValueWord(value_))), integerKind_);
}

CMObject *CMInteger::BitNot(CMContext *ctx) { return ctx->NewInteger(~LoadValueWord(value_), integerKind_); }

CMObject *CMInteger::Increment(CMContext *) {
  // Changes the value in place, so every holder of this object sees the step. The unsigned sum
  // lets INT64_MAX wrap to INT64_MIN before Narrow applies the kind.
  StoreValueWord(value_, Narrow(static_cast<int64_t>(static_cast<uint64_t>(LoadValueWord(value_)) + 1),
                                integerKind_));
  AddRef();
  return this;
}

CMObject *CMInteger::Decrement(CMContext *) {
  StoreValueWord(value_, Narrow(static_cast<int64_t>(static_cast<uint64_t>(LoadValueWord(value_)) - 1),
                                integerKind_));
  AddRef();
  return this;
}

CMObject *CMInteger::Multiply(CMContext *ctx, CMObject *other) { return Arithmetic(ctx, this, other, CMArithmetic::kMultiply); }
CMObject *CMInteger::Add(CMContext *ctx, CMObject *other) {
  // Must come before Arithmetic, which would treat the string as a number operand: 5 + "3" gives
  // "53" here.
  if (other != nullptr && !(other->IsInteger()) && other->IsString()) {
    // Joined as texts, as the String on the left would.
    CMObject *text = ctx->NewString(nullptr);
    ToText(static_cast<CMString *>(text)->ReuseText());
    CMObject *joined = text->Add(ctx, other);
    // The temporary goes once the joined text is made; the caller gets the latter.
    ctx->ReleaseObject(text);
    return joined;
  }
  return Arithmetic(ctx, this, other, CMArithmetic::kAdd);
}
CMObject *CMInteger::Subtract(CMContext *ctx, CMObject *other) { return Arithmetic(ctx, this, other, CMArithmetic::kSubtract); }
CMObject *CMInteger::Divide(CMContext *ctx, CMObject *other) { return Arithmetic(ctx, this, other, CMArithmetic::kDivide); }
// A remainder by a Number takes the double path (fmod): the sign of the dividend as for
// integers.
CMObject *CMInteger::Modulo(CMContext *ctx, CMObject *other) { return Arithmetic(ctx, this, other, CMArithmetic::kModulo); }
CMObject *CMInteger::ShiftLeft(CMContext *ctx, CMObject *other) { return IntegerOnly(ctx, this, other, CMArithmetic::kShiftLeft); }
CMObject *CMInteger::ShiftRight(CMContext *ctx, CMObject *other) { return IntegerOnly(ctx, this, other, CMArithmetic::kShiftRight); }
CMObject *CMInteger::ShiftRightUnsigned(CMContext *ctx, CMObject *other) { return IntegerOnly(ctx, this, other, CMArithmetic::kShiftRightUnsigned); }
CMObject *CMInteger::BitAnd(CMContext *ctx, CMObject *other) { return IntegerOnly(ctx, this, other, CMArithmetic::kAnd); }
CMObject *CMInteger::BitOr(CMContext *ctx, CMObject *other) { return IntegerOnly(ctx, this, other, CMArithmetic::kOr); }
CMObject *CMInteger::BitXor(CMContext *ctx, CMObject *other) { return IntegerOnly(ctx, this, other, CMArithmetic::kXor); }
CMObject *CMInteger::Equal(CMContext *ctx, CMObject *other) { return Comparison(ctx, this, other, CMComparison::kEqual); }
CMObject *CMInteger::NotEqual(CMContext *ctx, CMObject *other) { return Comparison(ctx, this, other, CMComparison::kNotEqual); }
CMObject *CMInteger::GreaterOrEqual(CMContext *ctx, CMObject *other) { return Comparison(ctx, this, other, CMComparison::kGreaterOrEqual); }
CMObject *CMInteger::Greater(CMContext *ctx, CMObject *other) { return Comparison(ctx, this, other, CMComparison::kGreater); }
CMObject *CMInteger::LessOrEqual(CMContext *ctx, CMObject *other) { return Comparison(ctx, this, other, CMComparison::kLessOrEqual); }
CMObject *CMInteger::Less(CMContext *ctx, CMObject *other) { return Comparison(ctx, this, other, CMComparison::kLess); }

CMObject *CMInteger::Assign(CMContext *ctx, CMObject *other) {
  int64_t value = 0;
  // Read before anything is stored, so a failed assignment leaves the old value. On success the
  // value is narrowed to the kind of this target, not that of the source.
  if (other == nullptr || !other->GetInteger(value)) {
    Raise(ctx, L"整数へ変換できません");
    return nullptr;
  }
  StoreValueWord(value_, Narrow(value, integerKind_));
  AddRef();
  return this;
}

int32_t CMInteger::AssignMembers(CMContext *ctx, CMObject *source) {
  // Releases the reference Assign added to its answer. A failed conversion is told by what Assign
  // raised, not by the return code.
  ctx->ReleaseObject(Assign(ctx, source));
  return 0;
}

int32_t CMInteger::WriteBinary(CMContext *, SSystem::SFileInterface *file) {
  const int64_t value = LoadValueWord(value_);
  // The record is 12 bytes, the word and then the kind, in the machine's own byte order;
  // ReadBinary must take them in the same order and sizes.
  if (file->Write(&value, 8) != 8) return 1;
  return file->Write(&integerKind_, 4) == 4 ? 0 : 1;
}

// The kind comes from the data: one outside 0..7 is taken as 7, so no narrowing step reads
// past its table.
int32_t CMInteger::ReadBinary(CMContext *, SSystem::SFileInterface *file) {
  int64_t value = 0;
  int32_t kind = 0;
  // Both parts go to locals first, so a short read leaves this value unchanged.
  if (file->Read(&value, 8) != 8 || file->Read(&kind, 4) != 4) return 1;
  StoreValueWord(value_, value);
  integerKind_ = CheckedKind(kind);
  return 0;
}

int32_t CMInteger::WriteXML(CMContext *, SSystem::SXMLDocument *element) {
  // The cast carries the bit pattern: -1 is passed as 2^64 - 1, and the cast in ReadXML turns it
  // back.
  element->SetAttrHexInteger(L"int64", static_cast<uint64_t>(LoadValueWord(value_)));
  element->SetAttrInteger(L"type", integerKind_);
  return 0;
}

int32_t CMInteger::ReadXML(CMContext *, SSystem::SXMLDocument *element) {
  // A missing attribute reads as 0, for the word and for the kind below, and is not reported as a
  // failure.
  StoreValueWord(value_, static_cast<int64_t>(element->GetAttrHexInteger(L"int64", 0)));
  // Saved kinds outside the table are taken as the 64-bit kind, as the binary form does.
  integerKind_ = CheckedKind(static_cast<int32_t>(element->GetAttrInteger(L"type", 0)));
  return 0;
}

}  // namespace Calmeth
