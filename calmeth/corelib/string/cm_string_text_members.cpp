// The String members that read, search, cut and convert texts.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/string/cm_string_members.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/memory/cm_array_buffer.h"
#include "calmeth/values/memory/cm_typed_array_pointer.h"
#include "calmeth/values/objects/cm_dynamic_object.h"
#include "calmeth/values/object/cm_value_lock.h"
#include "calmeth/values/string/cm_string.h"

namespace Calmeth {

namespace {

// The exception class charAt, substring and the char[] constructor raise for a bad position.
// charCodeAt and charLastCodeAt don't use it: they answer 0 instead.
constexpr const wchar_t *kIndexClass = L"IndexOutOfBoundsException";

// A borrowed view: it owns nothing, so the text it was taken from must stay alive and unchanged
// for as long as data is read. That is why callers declare their SString copy beside the Units
// that may point into it.
struct Units {
  const char16_t *data;
  uint32_t n;
};

Units UnitsOf(CMString *text) { return {text->GetText().GetText(), text->GetText().GetLength()}; }
Units UnitsOf(const SSystem::SString &text) { return {text.GetText(), text.GetLength()}; }

// The first position from `first` where needle matches, or -1; an empty needle matches at first.
int64_t Find(Units hay, Units needle, uint64_t first) {
  // Tested before the empty needle, so a start at or past the end finds nothing at all: in "abc"
  // an empty needle is found at 1 when first is 1, but gives -1 when first is 3.
  if (first >= hay.n) return -1;
  if (needle.n == 0) return static_cast<int64_t>(first);
  // The sum is 64 bits wide and can't wrap, and a needle longer than the rest never enters the
  // loop. For "ab" in "abcab" from 1, positions 1 and 2 fail and 3 matches, with 3 + 2 = 5 still
  // within the length.
  for (uint64_t i = first; i + needle.n <= hay.n; ++i) {
    if (std::equal(needle.data, needle.data + needle.n, hay.data + i)) return static_cast<int64_t>(i);
  }
  return -1;
}

// The low 32 bits, signed, as every integer argument of these members is used.
int32_t Int32Argument(const CMNativeArguments &args, uint32_t i, int64_t fallback) {
  // The upper half is dropped, not clamped: 4294967297 becomes 1 and 4294967295 becomes -1.
  // Callers do their range checks on the result of this cast.
  return static_cast<int32_t>(args.GetInteger(i, fallback));
}

// this's text through its own text form, for the members that take any value with one.
bool TextOfThis(CMContext *ctx, CMObject *thisValue, const wchar_t *method, SSystem::SString &out) {
  // On false the exception has already been raised, so callers just return null and must not raise
  // another.
  if (thisValue != nullptr && thisValue->ToText(out)) return true;
  RaiseWrongThis(ctx, L"String", method);
  return false;
}

// this's units: where they stand when it is a String no other thread can change meanwhile
// (the rule native arguments read Strings by), else through its own text form into copy.
bool UnitsOfThis(CMContext *ctx, CMObject *thisValue, const wchar_t *method, SSystem::SString &copy, Units &units) {
  // The in-place path leaves copy untouched and units pointing into this String. On the other path
  // units points into copy, so the caller must keep copy alive until it has finished with units.
  if (auto *self = !CMValueLock::Sharing() ? BSLCast<CMString>(thisValue) : nullptr) {
    units = UnitsOf(self);
    return true;
  }
  if (!TextOfThis(ctx, thisValue, method, copy)) return false;
  units = UnitsOf(copy);
  return true;
}

// The units of a String argument, in place by the same rule, else copied into copy.
Units UnitsOfArgument(const CMNativeArguments &args, uint32_t i, SSystem::SString &copy) {
  // The returned units may point into copy, which therefore has to outlive them in the caller.
  if (CMString *inPlace = args.GetStringInPlace(i)) return UnitsOf(inPlace);
  copy = args.GetTextOrEmpty(i);
  return UnitsOf(copy);
}

CMObject *StringConstructText(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  auto *self = BSLCast<CMString>(thisValue);
  if (self == nullptr) return RaiseOnce(ctx, L"String 構築関数の this が String ではありません");
  SSystem::SString text;
  // When no text can be had from the argument the String gets the null text, which is kept apart
  // from a text that was given.
  if (CMNativeArguments(arguments, count).GetText(0, text)) {
    self->GetText() = text;
  } else {
    self->GetText().SetNull();
  }
  return nullptr;
}

CMObject *StringSetString(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  CMString *self = StringThis(ctx, thisValue, L"setString");
  if (self == nullptr) return nullptr;
  SSystem::SString text;
  // An argument without a text also replaces what was there: the old text is dropped for the null
  // text, not kept.
  if (CMNativeArguments(arguments, count).GetText(0, text)) {
    self->GetText() = text;
  } else {
    self->GetText().SetNull();
  }
  return nullptr;
}

// Serves both Uint16Pointer constructors. Without a count the units are taken up to the first 0
// unit or the end of the bytes, whichever comes first.
CMObject *StringConstructUnits(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  auto *self = BSLCast<CMString>(thisValue);
  if (self == nullptr) return RaiseOnce(ctx, L"String 構築関数の this が String ではありません");
  CMNativeArguments args(arguments, count);
  // Set first, so that each early return below leaves this with the null text.
  self->GetText().SetNull();
  auto *pointer = BSLCast<CMTypedArrayPointer>(args.GetObject(0));
  CMArrayBuffer *buffer = pointer != nullptr ? pointer->GetBuffer() : nullptr;
  if (buffer == nullptr || buffer->GetViewAddress() == nullptr) return nullptr;
  // Only the bytes the buffer really has, whatever the pointer claims.
  const uint64_t view = buffer->GetViewLength();
  // Must come before the subtraction below, which is unsigned and would wrap to a huge length if
  // the offset lay past the view.
  if (pointer->GetOffset() > view) return nullptr;
  const uint64_t available = std::min<uint64_t>(pointer->GetByteLength(), view - pointer->GetOffset());
  const uint8_t *address = buffer->GetViewAddress() + pointer->GetOffset();
  // Whole units only: an odd last byte is left out, so 11 bytes give at most 5 units.
  const uint64_t most = available / 2;
  int64_t read = -1;
  // A count is used by its low 32 bits, as every integer argument of these members.
  const int32_t wanted = args.TryGetInteger(1, read) ? static_cast<int32_t>(read) : -1;
  uint64_t n = 0;
  // A count is taken exactly only if that many units are there. A negative or too large one falls
  // back to the search for a 0 unit: with 5 units available, 3 takes 3, while 8 takes at most 5.
  if (wanted >= 0 && static_cast<uint64_t>(wanted) <= most) {
    n = static_cast<uint64_t>(wanted);
  } else {
    while (n < most && (address[2 * n] | address[2 * n + 1]) != 0) ++n;
  }
  // Asked before the vector is allocated; a refusal leaves the null text set above.
  if (!CMString::FitsLimit(ctx, n)) return nullptr;
  std::vector<char16_t> units(n);
  for (uint64_t i = 0; i < n; ++i) {
    // Put together from bytes, low byte first, so the address needs no alignment: the bytes 0x41
    // 0x30 become the unit 0x3041.
    units[i] = static_cast<char16_t>(address[2 * i] | (address[2 * i + 1] << 8));
  }
  self->GetText() = SSystem::SString(L"");
  self->GetText().AppendUTF16(units.data(), static_cast<uint32_t>(n));
  return nullptr;
}

CMObject *StringConstructChars(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  auto *self = BSLCast<CMString>(thisValue);
  if (self == nullptr) return RaiseOnce(ctx, L"String 構築関数の this が String ではありません");
  CMNativeArguments args(arguments, count);
  CMObject *source = args.GetObject(0);
  if (source == nullptr) return nullptr;
  const int64_t n = source->GetElementCount();
  const int64_t offset = Int32Argument(args, 1, 0);
  const int64_t count32 = Int32Argument(args, 2, -1);
  // A count of -1, also the fallback when none is given, means up to the end: with 5 elements and
  // offset 2 the length is 3. Other negative counts are refused by the check below.
  const int64_t length = count32 == -1 ? n - offset : count32;
  // The order matters: once offset is known to lie in 0 to n, n - offset can't be negative and
  // bounds the length. An offset equal to n is allowed and takes no elements.
  if (offset < 0 || offset > n || length < 0 || length > n - offset) {
    return RaiseOnce(ctx, L"指標が範囲を超えています", kIndexClass);
  }
  std::vector<char16_t> units(static_cast<size_t>(length));
  for (int64_t i = 0; i < length; ++i) {
    CMObject *element = source->GetElement(ctx, static_cast<int32_t>(offset + i));
    int64_t code = 0;
    // A null element counts as code 0, and of any other code only the low 16 bits are kept in the
    // unit.
    if (element != nullptr) element->GetInteger(code);
    ctx->ReleaseObject(element);
    units[static_cast<size_t>(i)] = static_cast<char16_t>(code);
  }
  self->GetText() = SSystem::SString(L"");
  self->GetText().AppendUTF16(units.data(), static_cast<uint32_t>(length));
  return nullptr;
}

CMObject *StringLength(CMContext *ctx, void *, CMObject *thisValue, CMObject **, uint32_t) {
  CMString *self = StringThis(ctx, thisValue, L"length");
  // Counted in UTF-16 units, so a character written as a surrogate pair counts as two.
  return self != nullptr ? ctx->NewInteger(self->GetText().GetLength(), 7) : nullptr;
}

CMObject *StringIndexOf(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  CMString *self = StringThis(ctx, thisValue, L"indexOf");
  if (self == nullptr) return nullptr;
  CMNativeArguments args(arguments, count);
  // Taken without sign: a negative start is never below the length.
  const uint64_t first = static_cast<uint32_t>(Int32Argument(args, 1, 0));
  SSystem::SString copy;
  return ctx->NewInteger(Find(UnitsOf(self), UnitsOfArgument(args, 0, copy), first), 7);
}

CMObject *StringCharAt(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  CMString *self = StringThis(ctx, thisValue, L"charAt");
  if (self == nullptr) return nullptr;
  const int32_t index = Int32Argument(CMNativeArguments(arguments, count), 0, 0);
  Units units = UnitsOf(self);
  // The sign is tested before the cast to unsigned. An empty String has no valid index, so even 0
  // raises.
  if (index < 0 || static_cast<uint32_t>(index) >= units.n) {
    return RaiseOnce(ctx, L"指標が範囲を超えています", kIndexClass);
  }
  return NewStringOfUnits(ctx, units.data + index, 1);
}

CMObject *StringCharCodeAt(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  CMString *self = StringThis(ctx, thisValue, L"charCodeAt");
  if (self == nullptr) return nullptr;
  const int32_t index = Int32Argument(CMNativeArguments(arguments, count), 0, 0);
  Units units = UnitsOf(self);
  const bool inside = index >= 0 && static_cast<uint32_t>(index) < units.n;
  return ctx->NewInteger(inside ? units.data[index] : 0, 7);
}

CMObject *StringCharLastCodeAt(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  CMString *self = StringThis(ctx, thisValue, L"charLastCodeAt");
  if (self == nullptr) return nullptr;
  const int32_t index = Int32Argument(CMNativeArguments(arguments, count), 0, 0);
  Units units = UnitsOf(self);
  const bool inside = index >= 0 && static_cast<uint32_t>(index) < units.n;
  // Counts back from the end: in "abc" index 0 reads data[2], 'c', and index 2 reads data[0], 'a'.
  return ctx->NewInteger(inside ? units.data[units.n - 1 - index] : 0, 7);
}

// The result is a difference, not just -1, 0 or 1, so callers should rely on its sign. The first
// differing unit decides, and if there is none the lengths do: "ab" against "abcd" gives -2.
int64_t Compare(Units a, Units b, bool foldCase) {
  // Only a to z are folded, and upwards: "abc" against "abD" gives 99 - 68 = 31 plain, but 67 - 68
  // = -1 folded. The direction shows against the signs between the two cases: '_' sorts before 'a'
  // plain and after it folded.
  auto fold = [foldCase](char16_t c) -> int64_t { return foldCase && c >= u'a' && c <= u'z' ? c - 0x20 : c; };
  const uint32_t common = std::min(a.n, b.n);
  for (uint32_t i = 0; i < common; ++i) {
    if (fold(a.data[i]) != fold(b.data[i])) return fold(a.data[i]) - fold(b.data[i]);
  }
  return static_cast<int64_t>(a.n) - static_cast<int64_t>(b.n);
}

CMObject *CompareMember(CMContext *ctx, CMObject *thisValue, CMObject **arguments, uint32_t count, bool fold,
                        const wchar_t *method) {
  CMString *self = StringThis(ctx, thisValue, method);
  if (self == nullptr) return nullptr;
  // Declared here because the argument's units may point into it while Compare runs.
  SSystem::SString copy;
  return ctx->NewInteger(Compare(UnitsOf(self), UnitsOfArgument(CMNativeArguments(arguments, count), 0, copy), fold), 7);
}

CMObject *StringCompareTo(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  return CompareMember(ctx, thisValue, arguments, count, false, L"compareTo");
}

CMObject *StringCompareToIgnoreCase(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments,
                                    uint32_t count) {
  return CompareMember(ctx, thisValue, arguments, count, true, L"compareToIgnoreCase");
}

CMObject *StringReplace(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  CMString *self = StringThis(ctx, thisValue, L"replace");
  if (self == nullptr) return nullptr;
  CMNativeArguments args(arguments, count);
  // old and with point into these two copies up to the end of the loop, so both have to live that
  // long.
  SSystem::SString oldText = args.GetTextOrEmpty(0);
  SSystem::SString newText = args.GetTextOrEmpty(1);
  Units hay = UnitsOf(self);
  Units old = UnitsOf(oldText);
  // The empty old text must not reach Find, which would match it at 0, and the loop would then
  // never move on.
  int64_t at = hay.n == 0 || old.n == 0 ? -1 : Find(hay, old, 0);
  // Nothing to replace (an empty old text included): this String itself.
  if (at < 0) {
    // The caller receives a reference of its own, as it would with a newly made String.
    self->AddRef();
    return self;
  }
  std::u16string out;
  uint64_t from = 0;
  const Units with = UnitsOf(newText);
  // Each round copies the gap before the match, then the new text, and goes on behind the old one.
  // With "X" to "--", "aXbX" grows to "a--" and then "a--b--". Inserted text is not searched again
  // and matches don't overlap: "aa" is found once in "aaa".
  while (at >= 0) {
    // The size after this round is checked before anything is appended, so the loop can't build a
    // text past the limit.
    if (!CMString::FitsLimit(ctx, out.size() + (static_cast<uint64_t>(at) - from) + with.n)) return nullptr;
    out.append(hay.data + from, hay.data + at);
    out.append(with.data, with.data + with.n);
    from = static_cast<uint64_t>(at) + old.n;
    at = from < hay.n ? Find(hay, old, from) : -1;
  }
  out.append(hay.data + from, hay.data + hay.n);
  return NewStringOfUnits(ctx, out.data(), static_cast<uint32_t>(out.size()));
}

CMObject *StringSubstring(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  CMString *self = StringThis(ctx, thisValue, L"substring");
  if (self == nullptr) return nullptr;
  CMNativeArguments args(arguments, count);
  Units units = UnitsOf(self);
  int64_t begin = Int32Argument(args, 0, 0);
  // The fallback -1 is what makes the one-argument form run to the end of the text.
  int64_t end = Int32Argument(args, 1, -1);
  if (begin < 0) begin = 0;
  // Comes before the order check, so a begin past the end gives an empty String whatever end is.
  // For "hello", (1, 3) gives "el", (-2, 2) gives "he" and (7, 2) gives an empty String, while (3,
  // 1) raises.
  if (begin >= units.n) return ctx->NewString(L"");
  if (end < 0 || end >= units.n) end = units.n;
  if (end < begin) return RaiseOnce(ctx, L"指標が範囲外です", kIndexClass);
  return NewStringOfUnits(ctx, units.data + begin, static_cast<uint32_t>(end - begin));
}

// Makes one element for each UTF-16 unit, so the two halves of a surrogate pair become separate
// elements.
CMObject *StringToCharArray(CMContext *ctx, void *, CMObject *thisValue, CMObject **, uint32_t) {
  CMString *self = StringThis(ctx, thisValue, L"toCharArray");
  if (self == nullptr) return nullptr;
  CMObject *array = ctx->NewArray(0x7FFFFFFF, ctx->GetCachedClass(kCachedChar));
  Units units = UnitsOf(self);
  for (uint32_t i = 0; i < units.n; ++i) {
    StoreResultElement(ctx, array, static_cast<int32_t>(i), ctx->NewInteger(units.data[i], 7));
  }
  return array;
}

// The one loop behind both case conversions: the 26 units starting at from are moved to the 26
// starting at to, and all others pass unchanged. Accented and full-width letters therefore keep
// their case.
CMObject *MappedText(CMContext *ctx, CMObject *thisValue, const wchar_t *method, char16_t from, char16_t to) {
  SSystem::SString copy;
  Units text{};
  if (!UnitsOfThis(ctx, thisValue, method, copy, text)) return nullptr;
  // As a String made of the units: up to the first 0 unit, which no letter maps to.
  uint32_t kept = 0;
  while (kept < text.n && text.data[kept] != 0) ++kept;
  auto *result = static_cast<CMString *>(ctx->NewString(nullptr));
  SSystem::SString &out = result->ReuseText();
  // Mapped a piece at a time into the result's own buffer: no copy of the whole text.
  char16_t piece[64];
  for (uint32_t at = 0; at < kept;) {
    // The last piece may be short: 150 units go through as 64, 64 and 22.
    const uint32_t n = std::min<uint32_t>(kept - at, std::size(piece));
    for (uint32_t i = 0; i < n; ++i) {
      const char16_t c = text.data[at + i];
      // Going from 'a' to 'A', 0x63 becomes 0x63 - 0x61 + 0x41 = 0x43.
      piece[i] = c >= from && c <= from + 25 ? static_cast<char16_t>(c - from + to) : c;
    }
    out.AppendUTF16(piece, n);
    at += n;
  }
  return result;
}

CMObject *StringToUpperCase(CMContext *ctx, void *, CMObject *thisValue, CMObject **, uint32_t) {
  return MappedText(ctx, thisValue, L"toUpperCase", u'a', u'A');
}

CMObject *StringToLowerCase(CMContext *ctx, void *, CMObject *thisValue, CMObject **, uint32_t) {
  return MappedText(ctx, thisValue, L"toLowerCase", u'A', u'a');
}

CMObject *StringChopRight(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  SSystem::SString copy;
  Units text{};
  if (!UnitsOfThis(ctx, thisValue, L"chopRight", copy, text)) return nullptr;
  // Taken without sign, so a negative count becomes larger than most lengths: on "abc", -1 turns
  // into 4294967295 and the result is empty, as it is for 3. With no argument one unit is cut.
  const uint32_t chop = static_cast<uint32_t>(Int32Argument(CMNativeArguments(arguments, count), 0, 1));
  if (chop >= text.n) return ctx->NewString(L"");
  return NewStringOfUnits(ctx, text.data, text.n - chop);
}

CMObject *Trimmed(CMContext *ctx, CMObject *thisValue, const wchar_t *method, bool left, bool right) {
  SSystem::SString copy;
  Units text{};
  if (!UnitsOfThis(ctx, thisValue, method, copy, text)) return nullptr;
  // Blank means any unit up to 0x20, control characters included; the full-width space U+3000
  // stays. The right end stops at begin, so a text of three blanks ends with begin and end both 3
  // and a length of 0.
  uint32_t begin = 0, end = text.n;
  const char16_t *units = text.data;
  while (left && begin < end && units[begin] <= 0x20) ++begin;
  while (right && end > begin && units[end - 1] <= 0x20) --end;
  return NewStringOfUnits(ctx, units + begin, end - begin);
}

CMObject *StringTrim(CMContext *ctx, void *, CMObject *thisValue, CMObject **, uint32_t) {
  return Trimmed(ctx, thisValue, L"trim", true, true);
}

CMObject *StringTrimRight(CMContext *ctx, void *, CMObject *thisValue, CMObject **, uint32_t) {
  return Trimmed(ctx, thisValue, L"trimRight", false, true);
}

CMObject *StringTrimLeft(CMContext *ctx, void *, CMObject *thisValue, CMObject **, uint32_t) {
  return Trimmed(ctx, thisValue, L"trimLeft", true, false);
}

// Asks the value itself for an integer rather than requiring a String, and raises if it has none,
// so a failed conversion can't be taken for 0.
CMObject *StringAsInteger(CMContext *ctx, void *, CMObject *thisValue, CMObject **, uint32_t) {
  int64_t value = 0;
  if (thisValue == nullptr || !thisValue->GetInteger(value)) {
    return RaiseOnce(ctx, L"String を Integer に変換できません");
  }
  return ctx->NewInteger(value, 7);
}

CMObject *StringAsNumber(CMContext *ctx, void *, CMObject *thisValue, CMObject **, uint32_t) {
  double value = 0.0;
  if (thisValue == nullptr || !thisValue->GetNumber(value)) {
    return RaiseOnce(ctx, L"String を Number に変換できません");
  }
  return ctx->NewNumber(value);
}

CMObject *StringParseInt(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  SSystem::SString text;
  if (!TextOfThis(ctx, thisValue, L"parseInt", text)) return nullptr;
  // The radix is handed on without a range check here; what it accepts is up to ParseRadix.
  const int32_t radix = Int32Argument(CMNativeArguments(arguments, count), 0, 10);
  return ctx->NewInteger(CMString::ParseRadix(text, radix), 7);
}

CMObject *StringFormat(CMContext *ctx, void *, CMObject *, CMObject **arguments, uint32_t count) {
  CMNativeArguments args(arguments, count);
  // Has to come before FormatText is called: with no arguments count - 1 would wrap to 4294967295.
  if (count == 0) return RaiseOnce(ctx, L"String.format 関数の引数が少なすぎます");
  SSystem::SString format = args.GetTextOrEmpty(0);
  SSystem::SString out(L"");
  ctx->FormatText(out, format.GetWideCharArray(), arguments + 1, count - 1);
  if (!CMString::FitsLimit(ctx, out.GetLength())) return nullptr;
  return NewStringResult(ctx, out);
}

// The length of the text after every key is replaced in one pass: at each position the
// sorted keys are searched by bisection (the middle of the lowest and highest rounded down; a
// text unit below the key's goes to the lower half); a hit writes the value and moves past the
// key.
uint64_t ReplacedLength(Units text, const std::vector<Units> &keys, const std::vector<uint32_t> &values) {
  // Summed in 64 bits, so long values repeated many times don't wrap before the limit is checked.
  uint64_t length = 0;
  uint32_t pos = 0;
  while (pos < text.n) {
    // With no keys hi starts at -1, the search is skipped and each unit counts as one.
    int64_t lo = 0, hi = static_cast<int64_t>(keys.size()) - 1;
    int64_t hit = -1;
    while (lo <= hi) {
      const int64_t mid = (lo + hi) / 2;
      const Units &key = keys[static_cast<size_t>(mid)];
      int64_t diff = 0;
      uint32_t k = 0;
      for (; k < key.n; ++k) {
        // Past the end the text reads as 0. The caller's keys hold no 0 unit, so a key reaching
        // over the end compares as too high and a hit lies wholly inside the text.
        const int64_t unit = pos + k < text.n ? text.data[pos + k] : 0;
        diff = unit - static_cast<int64_t>(key.data[k]);
        if (diff != 0) break;
      }
      // The first key the bisection hits wins, not the longest. With "ab" and "abc" the middle is
      // index 0, so in the text "abc" it is "ab" that is replaced and "c" is kept.
      if (diff == 0 && key.n > 0) {
        hit = mid;
        break;
      }
      if (diff < 0) {
        hi = mid - 1;
      } else {
        lo = mid + 1;
      }
    }
    // For the text "xab" and a key "ab" with a value of length 3, "x" adds 1 and the hit adds 3,
    // giving 4 with pos at 3.
    if (hit < 0) {
      ++length;
      ++pos;
    } else {
      length += values[static_cast<size_t>(hit)];
      pos += keys[static_cast<size_t>(hit)].n;
    }
  }
  return length;
}

CMObject *StringMappingFilter(CMContext *ctx, void *, CMObject *thisValue, CMObject **arguments, uint32_t count) {
  CMString *self = StringThis(ctx, thisValue, L"mappingFilter");
  if (self == nullptr) return nullptr;
  auto *map = BSLCast<CMDynamicObject>(CMNativeArguments(arguments, count).GetObject(0));
  if (map == nullptr) {
    // Without a map nothing is replaced: this String is returned with an added reference for the
    // caller.
    self->AddRef();
    return self;
  }
  struct Pair {
    SSystem::SString key;
    SSystem::SString value;
  };
  // Owns the key and value texts. The tables built below hold only pointers into them, so after
  // that pairs must not be sorted, extended or shortened.
  std::vector<Pair> pairs;
  const uint32_t n = map->GetElementCount();
  for (uint32_t i = 0; i < n; ++i) {
    const wchar_t *key = map->GetElementName(static_cast<int32_t>(i));
    CMObject *element = map->GetElement(ctx, static_cast<int32_t>(i));
    auto *value = BSLCast<CMString>(element != nullptr ? element->Dereference() : nullptr);
    // An empty key would match everywhere without moving on.
    if (key != nullptr && *key != 0 && value != nullptr) pairs.push_back({SSystem::SString(key), value->GetText()});
    // Released last, because value is reached through element; by now its text has been stored in
    // pairs.
    ctx->ReleaseObject(element);
  }
  // The bisection needs the keys in ascending order. table, keys and valueLengths are all filled
  // in this order, so one index means the same pair in each.
  std::sort(pairs.begin(), pairs.end(), [](Pair &a, Pair &b) {
    return SSystem::CompareWideText(a.key.GetWideCharArray(), b.key.GetWideCharArray()) < 0;
  });
  std::vector<SSystem::SString::ReplaceEntry> table;
  std::vector<Units> keys;
  std::vector<uint32_t> valueLengths;
  for (Pair &pair : pairs) {
    // Replaced before the pointers are taken, since the table entry points into this very text.
    if (pair.value.IsNull()) pair.value = SSystem::SString(L"");
    table.push_back({pair.key.GetWideCharArray(), pair.value.GetWideCharArray()});
    keys.push_back(UnitsOf(pair.key));
    valueLengths.push_back(pair.value.GetLength());
  }
  // The replaced text's exact length first, found the way the replacement searches, so a
  // text that would pass the string length limit is refused before it is made.
  if (!CMString::FitsLimit(ctx, ReplacedLength(UnitsOf(self), keys, valueLengths))) return nullptr;
  SSystem::SString out =
      self->GetText().ReplaceStrings(table.data(), static_cast<uint32_t>(table.size()));
  return NewStringResult(ctx, out);
}

}  // namespace

// For the members that need a real String and its stored text; values that merely have a text form
// are refused. After null the exception is already raised and the caller only returns.
CMString *StringThis(CMContext *ctx, CMObject *thisValue, const wchar_t *method) {
  auto *text = BSLCast<CMString>(thisValue);
  if (text == nullptr) RaiseWrongThis(ctx, L"String", method);
  return text;
}

CMObject *NewStringOfUnits(CMContext *ctx, const char16_t *units, uint32_t n) {
  return NewStringResultOfUnits(ctx, units, n);
}

// The defaults written in these prototypes are repeated as fallbacks in the functions (first 0,
// count 1, radix 10), so a change to one needs the same change to the other.
void DeclareStringTextMembers(CMNativeDeclarer &d) {
  d.Constructor(L"String value", &StringConstructText);
  d.Constructor(L"Uint16Pointer value", &StringConstructUnits);
  d.Constructor(L"Uint16Pointer value, int count", &StringConstructUnits);
  d.Constructor(L"char[] value", &StringConstructChars);
  d.Constructor(L"char[] value, int offset, int count", &StringConstructChars);
  // The one method here that changes its String, and so the only one declared without
  // kNativeConst.
  d.Method(L"setString", nullptr, L"String str", &StringSetString);
  d.Method(L"length", L"int", L"", &StringLength, kNativeConst);
  d.Method(L"indexOf", L"int", L"String str, int first = 0", &StringIndexOf, kNativeConst);
  d.Method(L"charAt", L"String", L"int index", &StringCharAt, kNativeConst);
  d.Method(L"charCodeAt", L"char", L"int index", &StringCharCodeAt, kNativeConst,
           L"\u3000文字コードを取得します。index が範囲外の場合 0 を返します。");
  d.Method(L"charLastCodeAt", L"char", L"int index", &StringCharLastCodeAt, kNativeConst,
           L"\u3000文字コードを取得します。index が範囲外の場合 0 を返します。\n"
           L"<param name=\"index\">文字終端を 0 として前方向への指標</param>");
  d.Method(L"compareTo", L"int", L"String str", &StringCompareTo, kNativeConst);
  d.Method(L"compareToIgnoreCase", L"int", L"String str", &StringCompareToIgnoreCase, kNativeConst);
  d.Method(L"replace", L"String", L"String oldStr, String newStr", &StringReplace, kNativeConst);
  d.Method(L"substring", L"String", L"int begin", &StringSubstring, kNativeConst,
           L"\u3000begin から終端までの文字列を取得します。\n"
           L"\u3000begin が負数の場合先頭から、begin が文字列長を超えている場合空の文字列を返します。");
  d.Method(L"substring", L"String", L"int begin, int end", &StringSubstring, kNativeConst,
           L"\u3000begin から end までの文字列を取得します。\n"
           L"\u3000end に指定された指標の文字は含みません。\n"
           L"\u3000end に負数が指定された場合、文字列終端までの文字列を返します。");
  d.Method(L"toCharArray", L"char[]", L"", &StringToCharArray, kNativeConst);
  d.Method(L"toUpperCase", L"String", L"", &StringToUpperCase, kNativeConst);
  d.Method(L"toLowerCase", L"String", L"", &StringToLowerCase, kNativeConst);
  d.Method(L"chopRight", L"String", L"int count = 1", &StringChopRight, kNativeConst);
  d.Method(L"trim", L"String", L"", &StringTrim, kNativeConst);
  d.Method(L"trimRight", L"String", L"", &StringTrimRight, kNativeConst);
  d.Method(L"trimLeft", L"String", L"", &StringTrimLeft, kNativeConst);
  d.Method(L"asInteger", L"long", L"", &StringAsInteger, kNativeConst);
  d.Method(L"asNumber", L"double", L"", &StringAsNumber, kNativeConst);
  d.Method(L"parseInt", L"long", L"int radix = 10", &StringParseInt, kNativeConst);
  // Declared as a function, not a method, because it works from its arguments alone and ignores
  // this.
  d.Function(L"format", L"String", L"String fmt, ...", &StringFormat);
  d.Method(L"mappingFilter", L"String", L"HashMap map", &StringMappingFilter, kNativeConst);
}

}  // namespace Calmeth
