/*
 * Runs a script's method calls on string values: the name is looked up in a fixed table, the
 * argument count is checked against its row, and a switch does the work on the target's UTF-16
 * units. Most of the text work happens here on a view of the target's record, while replace is
 * handed to the pattern object and split to a new array object. Text results made here go through
 * SetText or a detached string record. The view points into the target's own record, so the target
 * must keep its text until the result is written; CallStringMethodOfRegister sees to that where
 * both are one register.
 */
#include "rxs2/vm/rxs_string_methods.h"

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_hash_table.h"
#include "rxs2/core/rxs_hooks.h"
#include "rxs2/core/rxs_limits.h"
#include "rxs2/core/rxs_message.h"
#include "rxs2/core/rxs_text_format.h"

namespace RXS {

namespace {

// The order must match the rows of kMethods, since FindMethod casts a row index to this type and
// CallStringMethod indexes the table with it. kNone comes last, so it serves both as the row count
// and as the answer for an unknown name.
enum tMethod { kCharAt, kIndexOf, kToUpper, kToLower, kSubstring, kSubstr, kSprintf, kReplace, kEscape, kSplit,
               kTrim, kReverse, kRepeat, kNone };

struct tMethodRow {
  std::u16string_view name;
  // Must equal the sum of the name's units or the row is never found: trim is 116 + 114 + 105 +
  // 109 = 444.
  uint32_t sum;
  int32_t least, most;  // -1: no bound
};

// Found by the sum of the name's units first, the name compared only on a match.
constexpr tMethodRow kMethods[] = {
    {u"charAt", 595, 1, 1},     {u"indexOf", 717, 1, 2}, {u"toUpperCase", 1131, 0, 0}, {u"toLowerCase", 1128, 0, 0},
    {u"substring", 993, 1, 2},  {u"substr", 675, 1, 2},  {u"sprintf", 774, 0, -1},     {u"replace", 732, 2, -1},
    {u"escape", 625, 0, -1},    {u"split", 556, 1, -1},  {u"trim", 444, 0, 0},         {u"reverse", 764, 0, 0},
    {u"repeat", 641, 1, 1},
};

tMethod FindMethod(const char16_t *name) {
  // The name's length comes with its sum, so that a match compares units alone.
  uint32_t sum = 0;
  const char16_t *p = name;
  for (; *p; ++p) sum += *p;
  const std::u16string_view text(name, size_t(p - name));
  // Equal sums do not prove equal names: "mirt" also adds up to 444 and is turned away by the text
  // comparison.
  for (int i = 0; i < kNone; ++i)
    if (kMethods[i].sum == sum && kMethods[i].name == text) return tMethod(i);
  return kNone;
}

// The one-unit texts of the units 1 to 127 (most of charAt's results): one record each for the
// process, made on first use, its hint set then, and held for the process's life; each result
// takes a holder more. A holder that changes its text copies it first, as for any shared text.
tRXSVariantString *OneUnitRecord(char16_t unit) {
  // Indexed by the unit itself with no check here, so callers must pass a value below 128; SetText
  // also keeps zero out.
  static std::atomic<tRXSVariantString *> records[128];
  std::atomic<tRXSVariantString *> &slot = records[unit];
  tRXSVariantString *record = slot.load(std::memory_order_acquire);
  if (!record) {
    tRXSVariantString *made = AllocVariantStringCount(&unit, 1);
    made->HashHint = HashText(&unit, 1);
    made->ZeroFree.store(1, std::memory_order_relaxed);
    made->MakeProcessWide();
    // The record is complete before it is published, as other threads may read it from then on. If
    // another thread filled the slot first, the failed exchange loads that thread's record into
    // `record`, and the one made here is released.
    if (slot.compare_exchange_strong(record, made, std::memory_order_acq_rel)) record = made;
    else made->Release();
  }
  // This count belongs to the result; the slot keeps the one the record was made with.
  record->AddHolder();
  return record;
}

// Empty text is stored as a null record, which is why readers of a record in this code test it for
// null first. A single unit from 1 to 127 shares a process-wide record, and anything else gets a
// new one.
void SetText(tRXSVariant *result, std::u16string_view text) {
  if (!result) return;
  if (text.empty()) {
    result->SetStringRecord(nullptr);
    return;
  }
  if (text.size() == 1 && text[0] != 0 && text[0] < 128) {
    result->SetStringRecord(OneUnitRecord(text[0]));
    return;
  }
  tRXSString s;
  s.Append(text.data(), text.size());
  result->SetStringRecord(s.Detach());
}

int32_t Index(const tRXSVariant &v) {
  // An integer, nearly always: read without the conversion's call.
  const int64_t n = v.Type() == tRXSVariant::kInteger ? v.Integer() : v.AsInteger();
  // Keeps the low 32 bits instead of clamping: 4294967297 becomes 1, and 2147483648 becomes
  // negative, which callers then treat as any negative index.
  return int32_t(uint32_t(uint64_t(n)));
}

// The second argument is a count, not an end position: on "abcdef", 2 and 3 give "cde". A count
// past the end is cut to what is left, and a start at or beyond the length gives empty text before
// the count is even read.
void Substring(std::u16string_view t, tRXSVariant **args, int32_t numargs, tRXSVariant *result) {
  const int64_t n = int64_t(t.size());
  const int32_t start = Index(*args[0]);
  if (start < 0 || start >= n) return SetText(result, u"");
  if (numargs < 2) return SetText(result, t.substr(size_t(start)));
  const int32_t count = Index(*args[1]);
  if (count < 0) return SetText(result, u"");
  SetText(result, t.substr(size_t(start), size_t(count)));
}

// Returns the position in units, or -1 for no match, an empty search text or a start at or past
// the end. On "abcabc", "c" from 3 gives 5, counted from the beginning of the target and not from
// the start.
int64_t IndexOf(const tRXSVariantString *record, tRXSVariant **args, int32_t numargs) {
  const tRXSVariant &what = *args[0];
  if (what.Type() == tRXSVariant::kOctet) ThrowVariantConvertError(what, tRXSVariant::kString);
  // Nothing to look for answers before the start is read.
  if (what.Type() == tRXSVariant::kVoid) return -1;
  tRXSString text = what.AsStringValue();
  if (text.Length() == 0) return -1;
  int32_t start = numargs > 1 ? Index(*args[1]) : 0;
  // The target ends at its first zero unit; a negative start searches from the beginning.
  const std::u16string_view t = record ? std::u16string_view(record->Text(), record->UnitsBeforeZero())
                                       : std::u16string_view();
  if (start < 0) start = 0;
  if (int64_t(start) >= int64_t(t.size())) return -1;
  size_t at = t.find(std::u16string_view(text.c_str(), text.Length()), size_t(start));
  return at == std::u16string_view::npos ? -1 : int64_t(at);
}

// A failing answer is raised, not passed off as a result.
void CallMember(iRXSDispatch2 *o, const char16_t *name, tRXSVariant *result, int32_t n, tRXSVariant **args,
                iRXSDispatch2 *objthis) {
  ThrowFromErrorCode(o->FuncCall(0, name, nullptr, result, n, args, objthis), name);
}

}  // namespace

void CallStringMethod(const char16_t *membername, const tRXSVariant &target, tRXSVariant **args, int32_t numargs,
                      tRXSVariant *result) {
  // Every method does its work and its checks whether or not its result is kept.
  tRXSVariant unused;
  if (!result) result = &unused;
  if (!membername) ThrowFromErrorCode(MemberNotFound, u"");
  const tMethod m = FindMethod(membername);
  if (m == kNone) ThrowFromErrorCode(MemberNotFound, membername);
  const tMethodRow &row = kMethods[m];
  // The cases below read args without checking again, so this must come first: replace can use
  // args[1] only because its row asks for at least 2.
  if (numargs < row.least || (row.most >= 0 && numargs > row.most)) ThrowFromErrorCode(BadParamCount);
  const tRXSVariantString *record = target.StringRecord();
  const std::u16string_view t = record ? std::u16string_view(record->Text(), record->Length) : std::u16string_view();
  switch (m) {
    case kCharAt: {
      if (t.empty()) return SetText(result, u"");
      const int32_t i = Index(*args[0]);
      // A zero unit inside the text answers as empty text, like an index out of range.
      if (i < 0 || i >= int64_t(t.size()) || t[size_t(i)] == 0) return SetText(result, u"");
      return SetText(result, t.substr(size_t(i), 1));
    }
    case kIndexOf: {
      const int64_t at = IndexOf(record, args, numargs);
      if (result) result->SetInteger(at);
      return;
    }
    case kToUpper:
    case kToLower: {
      if (!result) return;
      std::u16string s(t);
      for (char16_t &c : s) {
        // Only the letters a to z and A to Z change, 32 apart in either direction; other units,
        // accented letters included, stay as they are.
        if (m == kToUpper && c >= 97 && c <= 122) c = char16_t(c - 32);
        if (m == kToLower && c >= 65 && c <= 90) c = char16_t(c | 0x20);
      }
      return SetText(result, s);
    }
    case kSubstring:
    case kSubstr: return Substring(t, args, numargs, result);
    case kSprintf: {
      if (!result) return;
      std::vector<tRXSVariant> values;
      values.reserve(size_t(numargs));
      // The formatter takes its values as one contiguous array, while args holds pointers to
      // separate variants.
      for (int32_t i = 0; i < numargs; ++i) values.push_back(*args[i]);
      tRXSString format;
      format.Append(t.data(), t.size());
      tRXSString out = SprintfString(format.c_str(), values.size(), values.data());
      result->SetStringRecord(out.Detach());
      return;
    }
    case kReplace: {
      const tRXSVariant &pattern = *args[0];
      if (pattern.Type() != tRXSVariant::kObject) ThrowVariantConvertError(pattern, tRXSVariant::kObject);
      if (!pattern.Object()) ThrowError(RXSNullAccess().GetText());
      // The roles turn round here: the pattern object's own replace is called with the target as
      // its first argument. The three copies keep the callee from working directly on the caller's
      // variants. Arguments after the second are accepted but not passed on.
      tRXSVariant self(target), replacement(*args[1]), held(pattern);
      tRXSVariant *pass[2] = {&self, &replacement};
      CallMember(held.Object(), u"replace", result, 2, pass, held.Context() ? held.Context() : held.Object());
      return;
    }
    case kEscape: {
      if (!result) return;
      tRXSString s;
      s.Append(t.data(), t.size());
      result->SetStringRecord(EscapeString(s).Detach());
      return;
    }
    case kSplit: {
      if (!Hooks().CreateArrayObject) ThrowError(RXSInternalError().GetText());
      iRXSDispatch2 *array = Hooks().CreateArrayObject();
      // Gives up this function's reference on the way out, also when the split call throws; the
      // result is set before that happens.
      struct Hold {
        iRXSDispatch2 *o;
        ~Hold() { o->Release(); }
      } hold{array};
      tRXSVariant self(target);
      // The target goes in as the second argument, after the pattern, and the caller's later
      // arguments move up by one. One argument therefore passes 2 and two pass 3, while three or
      // more pass 4 and the rest are dropped.
      tRXSVariant *pass[4] = {args[0], &self, numargs > 1 ? args[1] : nullptr, numargs > 2 ? args[2] : nullptr};
      CallMember(array, u"split", nullptr, numargs > 3 ? 4 : numargs + 1, pass, array);
      if (result) result->SetObject(array, array);
      return;
    }
    case kTrim: {
      if (!result) return;
      // The end moves first, so text made up wholly of units 1 to 32 brings e down to 0 and the
      // second loop does not run. A zero unit is not trimmed and stops either loop.
      size_t b = 0, e = t.size();
      while (e > b && t[e - 1] >= 1 && t[e - 1] <= 32) --e;
      while (b < e && t[b] >= 1 && t[b] <= 32) ++b;
      return SetText(result, t.substr(b, e - b));
    }
    case kReverse: {
      if (!result) return;
      // Works unit by unit over the full length, zero units included.
      return SetText(result, std::u16string(t.rbegin(), t.rend()));
    }
    case kRepeat: {
      const int32_t count = Index(*args[0]);
      if (!result) return;
      // A count of zero or less gives empty text, not an error, and leaves only positive counts
      // for the unsigned product below.
      if (t.empty() || count < 1) return SetText(result, u"");
      // Refused before anything is allocated.
      if (uint64_t(t.size()) * uint64_t(count) > MaxStringUnits()) ThrowError(RXSStringAllocError().GetText());
      std::u16string s;
      s.reserve(t.size() * size_t(count));
      for (int64_t i = 0; i < count; ++i) s.append(t);
      return SetText(result, s);
    }
    case kNone: break;
  }
}

// For a call whose result goes to the register that holds the target, as in s = s.trim(). Writing
// the result could otherwise let go of the text the method is still reading, so the method then
// runs on a copy. With different registers, or no result, the copy is left out.
__attribute__((noinline)) void CallStringMethodOfRegister(const tRXSVariant &target, const tRXSVariantString &name,
                                                          tRXSVariant **args, int32_t numargs, tRXSVariant *result) {
  if (result != &target) return CallStringMethod(name.Text(), target, args, numargs, result);
  tRXSVariant held(target);
  CallStringMethod(name.Text(), held, args, numargs, result);
}

}  // namespace RXS
