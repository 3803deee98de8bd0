/*
 * Implements the script values that hold a number or a truth value. Most binary operators go to
 * one of three helpers: Arithmetic and Comparison stay in integers when both sides are integers
 * and otherwise work in doubles, while IntegerOnly turns both sides into integers first. Their
 * results are new objects from the context, whereas Increment, Decrement and Assign change the
 * value in place and return it with an added reference. The Boolean overrides change how others
 * read, assign and save the value, and the operators are inherited.
 */
#include "calmeth/values/number/cm_number.h"

#include <cmath>
#include <cstring>

#include "system/file/s_file_interface.h"

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/number/cm_number_arithmetic.h"
#include "calmeth/values/number/cm_number_text.h"
#include "calmeth/values/string/cm_string.h"
#include "system/xml/s_xml_document.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMNumber, "Calmeth::CMNumber", CMObject)
BSL_IMPLEMENT_RUNTIME_CLASS(CMBoolean, "Calmeth::CMBoolean", CMNumber)

namespace {

// Returns null when the right side is null or has no numeric reading.
CMObject *Arithmetic(CMContext *ctx, CMNumber *self, CMObject *other, CMArithmetic op) {
  if (other == nullptr) return nullptr;
  if (self->IsIntegerForm() && other->IsInteger()) {
    int64_t b = 0;
    if (!other->GetInteger(b)) return nullptr;
    // Made with kind 7, which keeps all 64 bits: 2147483647 + 1 gives 2147483648 and does not wrap
    // at 32 bits.
    return ctx->NewInteger(ApplyInteger(op, self->GetIntegerValue(), b), 7);
  }
  double b = 0;
  if (!other->GetNumber(b)) return nullptr;
  // One side in double form is enough to come here: 3 + 0.5 gives 3.5.
  return ctx->NewNumber(ApplyDouble(op, self->AsDouble(), b));
}

// Both sides through GetInteger: remainders, shifts and masks.
CMObject *IntegerOnly(CMContext *ctx, CMNumber *self, CMObject *other, CMArithmetic op) {
  int64_t a = 0;
  int64_t b = 0;
  if (other == nullptr || !other->GetInteger(b)) return nullptr;
  // The Number's own reading: a Boolean on the left gives its stored word (1 for true), not
  // the -1 that others read from it.
  self->CMNumber::GetInteger(a);
  // Must come before ApplyInteger, whose a % b may not see a zero. A Number of 0.4 on the right
  // also ends here, as its integer reading is 0.
  if (op == CMArithmetic::kModulo && b == 0) {
    ctx->ThrowException(L"零除算エラー", nullptr);
    return nullptr;
  }
  // Fractions are gone by now: 5.5 % 3 is computed as 6 % 3 and gives 0.
  return ctx->NewInteger(ApplyInteger(op, a, b), 7);
}

CMObject *Comparison(CMContext *ctx, CMNumber *self, CMObject *other, CMComparison op) {
  if (other == nullptr) return nullptr;
  // Two Booleans compare their truth: a true read as an integer is -1, its own word 1, so the
  // integer path would find true != true.
  if (BSLCast<CMBoolean>(self) != nullptr && other->Dereference() != nullptr &&
      BSLCast<CMBoolean>(other->Dereference()) != nullptr) {
    // With 1 and 0 the ordering operators work as well: true is greater than false.
    return ctx->NewBoolean(Compare<int64_t>(op, self->GetBoolean() ? 1 : 0, other->GetBoolean() ? 1 : 0));
  }
  if (self->IsIntegerForm() && other->IsInteger()) {
    int64_t b = 0;
    if (!other->GetInteger(b)) return nullptr;
    return ctx->NewBoolean(Compare<int64_t>(op, self->GetIntegerValue(), b));
  }
  double b = 0;
  if (!other->GetNumber(b)) return nullptr;
  // Follows IEEE: with a NaN on either side only kNotEqual gives true.
  return ctx->NewBoolean(Compare<double>(op, self->AsDouble(), b));
}

}  // namespace

const wchar_t *CMNumber::GetScriptClassName() { return L"Number"; }

CMObject *CMNumber::IsInstanceOfName(const wchar_t *className) {
  return className != nullptr && SSystem::CompareWideText(className, L"Number") == 0 ? this : nullptr;
}

// Tells the form, not the value: 2.0 held as a double answers false, and arithmetic with it stays
// in doubles.
bool CMNumber::IsInteger() { return LoadValueWord(integerForm_); }
bool CMNumber::IsNumber() { return true; }
bool CMNumber::IsObject() { return false; }

// A double is rounded half away from zero and cut to 32 bits: 2.5 reads as 3, and 4294967297.0 as
// 1. A caller that must keep the whole value asks IsInteger first and otherwise uses GetNumber, as
// Assign does.
bool CMNumber::GetInteger(int64_t &out) {
  out = LoadValueWord(integerForm_) ? LoadValueWord(integerValue_) : RoundToInt32Bits(LoadValueWord(doubleValue_));
  return true;
}

bool CMNumber::GetNumber(double &out) {
  out = AsDouble();
  return true;
}

// In double form -0.0 counts as false and NaN as true, since NaN differs from 0.
bool CMNumber::GetBoolean() {
  return LoadValueWord(integerForm_) ? LoadValueWord(integerValue_) != 0 : LoadValueWord(doubleValue_) != 0;
}

bool CMNumber::ToText(SSystem::SString &out) {
  if (LoadValueWord(integerForm_)) {
    FormatIntegerText(LoadValueWord(integerValue_), out);
  } else {
    FormatNumberText(LoadValueWord(doubleValue_), out);
  }
  return true;
}

bool CMNumber::Equals(CMObject *other) {
  if (other == nullptr) return false;
  if (auto *number = BSLCast<CMNumber>(other)) {
    // Between two Numbers the form must match too: 2 as an integer and 2.0 as a double are not
    // equal here, although the Equal operator compares them as doubles and finds them equal.
    if (LoadValueWord(number->integerForm_) != LoadValueWord(integerForm_)) return false;
    return LoadValueWord(integerForm_) ? LoadValueWord(number->integerValue_) == LoadValueWord(integerValue_)
                                       : LoadValueWord(number->doubleValue_) == LoadValueWord(doubleValue_);
  }
  // Any other kind is compared by its numeric reading; one that cannot be read is unequal.
  double b = 0;
  return other->GetNumber(b) && AsDouble() == b;
}

int32_t CMNumber::SetInteger(int64_t value) {
  StoreInteger(value);
  return 0;
}

int32_t CMNumber::SetNumber(double value) {
  StoreDouble(value);
  return 0;
}

// Leaves the Number in double form even for a whole number such as 12. A return of 1 reports a
// null text or a failed reading, and by then the old value is already replaced.
int32_t CMNumber::SetText(const wchar_t *text) {
  if (text == nullptr) {
    StoreDouble(0);
    return 1;
  }
  bool error = false;
  StoreDouble(SSystem::SString(text).AsReal(10, &error));
  return error ? 1 : 0;
}

// The form is carried over, so a whole number held as a double stays a double in the copy.
CMObject *CMNumber::CloneDeep(CMContext *ctx) {
  CMNumber *copy = LoadValueWord(integerForm_)
                       ? static_cast<CMNumber *>(ctx->NewInt32Number(LoadValueWord(integerValue_)))
                       : static_cast<CMNumber *>(ctx->NewNumber(LoadValueWord(doubleValue_)));
  return copy;
}

// Goes through the virtual CloneDeep, so a Boolean is copied as a Boolean.
CMObject *CMNumber::Copy(CMContext *ctx) { return CloneDeep(ctx); }
CMObject *CMNumber::UnaryPlus(CMContext *ctx) { return CloneDeep(ctx); }

CMObject *CMNumber::Negate(CMContext *ctx) {
  // Widened before the subtraction, because the negative of -2147483648 does not fit in 32 bits.
  if (LoadValueWord(integerForm_)) return ctx->NewInteger(0 - static_cast<int64_t>(LoadValueWord(integerValue_)), 7);
  return ctx->NewNumber(-LoadValueWord(doubleValue_));
}

// Flips all 64 bits of the integer reading: 5 gives -6, and 2.5, read as 3, gives -4.
CMObject *CMNumber::BitNot(CMContext *ctx) {
  int64_t value = 0;
  CMNumber::GetInteger(value);
  return ctx->NewInteger(~value, 7);
}

// Works in 32 bits and leaves the Number in integer form: 2.5 is read as 3 and becomes 4, and
// 2147483647 wraps to -2147483648.
CMObject *CMNumber::Increment(CMContext *) {
  int64_t value = 0;
  CMNumber::GetInteger(value);
  StoreInt32(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value) + 1)));
  // The caller gets a reference of its own to release, as AssignMembers does with the one from
  // Assign.
  AddRef();
  return this;
}

// The counterpart of Increment: 2.5 is read as 3 and becomes 2, and -2147483648 wraps to
// 2147483647.
CMObject *CMNumber::Decrement(CMContext *) {
  int64_t value = 0;
  CMNumber::GetInteger(value);
  StoreInt32(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value) - 1)));
  AddRef();
  return this;
}

CMObject *CMNumber::Multiply(CMContext *ctx, CMObject *other) { return Arithmetic(ctx, this, other, CMArithmetic::kMultiply); }
CMObject *CMNumber::Add(CMContext *ctx, CMObject *other) {
  // Two integers are summed even if the right side also calls itself a string.
  if (other != nullptr && !(IsIntegerForm() && other->IsInteger()) && other->IsString()) {
    // Joined as texts, as the String on the left would.
    CMObject *text = ctx->NewString(nullptr);
    // The virtual ToText writes straight into the temporary String, so a Boolean on the left joins
    // as true or false.
    ToText(static_cast<CMString *>(text)->GetText());
    CMObject *joined = text->Add(ctx, other);
    ctx->ReleaseObject(text);
    return joined;
  }
  return Arithmetic(ctx, this, other, CMArithmetic::kAdd);
}
CMObject *CMNumber::Subtract(CMContext *ctx, CMObject *other) { return Arithmetic(ctx, this, other, CMArithmetic::kSubtract); }

// Works in doubles even for two integers: 7 / 2 gives 3.5. A zero divisor gives an infinity or
// NaN, not the exception Modulo throws.
CMObject *CMNumber::Divide(CMContext *ctx, CMObject *other) {
  double b = 0;
  if (other == nullptr || !other->GetNumber(b)) return nullptr;
  return ctx->NewNumber(AsDouble() / b);
}

CMObject *CMNumber::Modulo(CMContext *ctx, CMObject *other) { return IntegerOnly(ctx, this, other, CMArithmetic::kModulo); }
CMObject *CMNumber::ShiftLeft(CMContext *ctx, CMObject *other) { return IntegerOnly(ctx, this, other, CMArithmetic::kShiftLeft); }
CMObject *CMNumber::ShiftRight(CMContext *ctx, CMObject *other) { return IntegerOnly(ctx, this, other, CMArithmetic::kShiftRight); }
CMObject *CMNumber::ShiftRightUnsigned(CMContext *ctx, CMObject *other) { return IntegerOnly(ctx, this, other, CMArithmetic::kShiftRightUnsigned); }
CMObject *CMNumber::BitAnd(CMContext *ctx, CMObject *other) { return IntegerOnly(ctx, this, other, CMArithmetic::kAnd); }
CMObject *CMNumber::BitOr(CMContext *ctx, CMObject *other) { return IntegerOnly(ctx, this, other, CMArithmetic::kOr); }
CMObject *CMNumber::BitXor(CMContext *ctx, CMObject *other) { return IntegerOnly(ctx, this, other, CMArithmetic::kXor); }
CMObject *CMNumber::Equal(CMContext *ctx, CMObject *other) { return Comparison(ctx, this, other, CMComparison::kEqual); }
CMObject *CMNumber::NotEqual(CMContext *ctx, CMObject *other) { return Comparison(ctx, this, other, CMComparison::kNotEqual); }
CMObject *CMNumber::GreaterOrEqual(CMContext *ctx, CMObject *other) { return Comparison(ctx, this, other, CMComparison::kGreaterOrEqual); }
CMObject *CMNumber::Greater(CMContext *ctx, CMObject *other) { return Comparison(ctx, this, other, CMComparison::kGreater); }
CMObject *CMNumber::LessOrEqual(CMContext *ctx, CMObject *other) { return Comparison(ctx, this, other, CMComparison::kLessOrEqual); }
CMObject *CMNumber::Less(CMContext *ctx, CMObject *other) { return Comparison(ctx, this, other, CMComparison::kLess); }

CMObject *CMNumber::Assign(CMContext *ctx, CMObject *other) {
  int64_t integer = 0;
  double number = 0;
  if (other != nullptr && other->IsInteger() && other->GetInteger(integer)) {
    // The whole value: one outside 32 bits takes the double form, as every other store does.
    StoreInteger(integer);
  } else if (other != nullptr && other->GetNumber(number)) {
    StoreDouble(number);
  } else {
    // Nothing has been stored at this point, so a failed assignment leaves the old value and form
    // in place.
    Raise(ctx, L"数値へ変換できません");
    return nullptr;
  }
  AddRef();
  return this;
}

int32_t CMNumber::AssignMembers(CMContext *ctx, CMObject *source) {
  // Assign returns an added reference to this object; without the release each call would leave
  // the count one too high.
  ctx->ReleaseObject(Assign(ctx, source));
  return 0;
}

// Little-endian, as the machine stores them.
int32_t CMNumber::WriteBinary(CMContext *, SSystem::SFileInterface *file) {
  // The form byte goes first because it tells ReadBinary how many bytes follow: an integer takes 5
  // bytes in all, a double 9.
  const uint8_t form = LoadValueWord(integerForm_) ? 1 : 0;
  file->Write(&form, 1);
  if (LoadValueWord(integerForm_)) {
    const int32_t value = LoadValueWord(integerValue_);
    file->Write(&value, 4);
  } else {
    const double value = LoadValueWord(doubleValue_);
    file->Write(&value, 8);
  }
  return 0;
}

// Each part is read into a local and stored only when complete, so a short read returns 1 with the
// old value and form intact. Any nonzero form byte means an integer.
int32_t CMNumber::ReadBinary(CMContext *, SSystem::SFileInterface *file) {
  uint8_t form = 0;
  if (file->Read(&form, 1) != 1) return 1;
  if (form != 0) {
    int32_t value = 0;
    if (file->Read(&value, 4) != 4) return 1;
    StoreInt32(value);
  } else {
    double value = 0;
    if (file->Read(&value, 8) != 8) return 1;
    StoreDouble(value);
  }
  return 0;
}

// The class text is "Boolean"; the class object is "boolean".
const wchar_t *CMBoolean::GetScriptClassName() { return L"Boolean"; }

// Answers to its own name and to the Number's, as a Boolean can stand wherever a Number is asked
// for.
CMObject *CMBoolean::IsInstanceOfName(const wchar_t *className) {
  if (className == nullptr) return nullptr;
  return SSystem::CompareWideText(className, L"Boolean") == 0 ||
                 SSystem::CompareWideText(className, L"Number") == 0
             ? this
             : nullptr;
}

// True reads as -1, all 64 bits set, while the stored word stays 1. Code that needs the stored
// word has to call CMNumber::GetInteger by its qualified name.
bool CMBoolean::GetInteger(int64_t &out) {
  out = GetBoolean() ? -1 : 0;
  return true;
}

bool CMBoolean::GetNumber(double &out) {
  out = GetBoolean() ? -1.0 : 0.0;
  return true;
}

bool CMBoolean::ToText(SSystem::SString &out) {
  out = SSystem::SString(GetBoolean() ? L"true" : L"false");
  return true;
}

// Only another Boolean can be equal, whatever number the other side would read as.
bool CMBoolean::Equals(CMObject *other) {
  if (other == nullptr || other->Dereference() == nullptr) return false;
  auto *boolean = BSLCast<CMBoolean>(other->Dereference());
  return boolean != nullptr && boolean->GetBoolean() == GetBoolean();
}

CMObject *CMBoolean::CloneDeep(CMContext *ctx) { return ctx->NewBoolean(GetBoolean()); }

// Stores the truth of the other value, not its number: 5 becomes 1 and null becomes 0. This keeps
// the stored word at 0 or 1, which the inherited operators read directly.
CMObject *CMBoolean::Assign(CMContext *, CMObject *other) {
  StoreInt32(other != nullptr && other->GetBoolean() ? 1 : 0);
  AddRef();
  return this;
}

// The type attribute names the form, and ReadXML picks the attribute to read by it, so the names
// in both methods must stay the same.
int32_t CMNumber::WriteXML(CMContext *, SSystem::SXMLDocument *element) {
  if (LoadValueWord(integerForm_)) {
    element->SetAttrString(L"type", L"int32");
    element->SetAttrInteger(L"int32", LoadValueWord(integerValue_));
  } else {
    element->SetAttrString(L"type", L"double");
    SSystem::SString text;
    FormatNumberText(LoadValueWord(doubleValue_), text);
    element->SetAttrString(L"double", text.GetWideCharArray());
  }
  return 0;
}

int32_t CMNumber::ReadXML(CMContext *, SSystem::SXMLDocument *element) {
  // Every type text other than int32 is taken as the double form.
  if (element->GetAttrString(L"type").Compare(L"int32") == 0) {
    StoreInt32(static_cast<int32_t>(static_cast<uint32_t>(element->GetAttrInteger(L"int32", 0))));
  } else {
    StoreDouble(element->GetAttrReal(L"double", 0.0));
  }
  return 0;
}

// Writes no type attribute, so the element has to be read back by the Boolean's own ReadXML.
int32_t CMBoolean::WriteXML(CMContext *, SSystem::SXMLDocument *element) {
  element->SetAttrString(L"boolean", GetBoolean() ? L"true" : L"false");
  return 0;
}

int32_t CMBoolean::ReadXML(CMContext *, SSystem::SXMLDocument *element) {
  const SSystem::SString *text = element->FindAttrText(L"boolean");
  // Only the text true gives 1; a null result or any other text gives false.
  StoreInt32(text != nullptr && text->Compare(L"true") == 0 ? 1 : 0);
  return 0;
}

}  // namespace Calmeth
