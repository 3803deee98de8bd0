// String members that work on the text as a whole: characters and parts, case and blanks,
// comparisons, file-path pieces, escapes, search, replacement, splitting and calls by name.
#include <cwchar>

#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/context_services.h"
#include "system/memory/script_limits.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/strings/string_members.h"
#include "lindrel/runtime/objects/script_type_part.h"

namespace BVSStringMembers {

namespace {

const char kNoString[] = "引数に String オブジェクトが指定されていません";

// The count includes the receiver in item 0, so 2 to 3 here means one or two script arguments.
bool CountIs(const ObjectList &arguments, uint32_t low, uint32_t high) {
  return arguments.count >= low && arguments.count <= high;
}

// A position past the given arguments is handed on as nullptr, so ReadIntegerArgument alone
// decides what an omitted argument means. Char, Find and Replace rely on this for their optional
// argument and set their variable to 0 beforehand. A non-null result is the message the member
// must return.
const char *IntegerArgument(const ObjectList &arguments, uint32_t i, int32_t *value) {
  return ReadIntegerArgument(i < arguments.count ? arguments.items[i] : nullptr, value);
}

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

// The first place at or after `from` where the n units of `needle` (n > 0) stand in the text,
// or `length` when there is none. The first unit is looked for by wmemchr, which runs over
// long texts many units at a time; only its hits are compared further. A needle of one unit
// (a separator) is looked for here over the first kShortScan places first: most separators
// stand a few units on, where the library's search costs more than the look.
constexpr uint32_t kShortScan = 16;
uint32_t FindUnits(const wchar_t *text, uint32_t length, uint32_t from, const wchar_t *needle, uint32_t n) {
  if (from >= length) return length;
  if (n == 1) {
    const wchar_t unit = needle[0];
    // Comparing the remaining length instead of from + kShortScan keeps the sum from wrapping near
    // the top of the 32-bit range. With length 100 and from 10 the short look covers 10 to 25 and
    // wmemchr takes over at 26.
    const uint32_t near = length - from > kShortScan ? from + kShortScan : length;
    for (uint32_t i = from; i < near; ++i) {
      if (text[i] == unit) return i;
    }
    // The short look has already covered the rest of the text, so nothing is left for wmemchr.
    if (near >= length) return length;
    const wchar_t *hit = std::wmemchr(text + near, unit, length - near);
    return hit != nullptr ? static_cast<uint32_t>(hit - text) : length;
  }
  // The test n <= length has to come first: length - n is unsigned and would wrap to a huge bound
  // for a needle longer than the text.
  for (uint32_t i = from; n <= length && i <= length - n; ++i) {
    // Only places where the whole needle still fits are searched. With length 10, n 3 and i 2 that
    // is 6 units, places 2 to 7, so a hit at 7 lets the comparison below read up to unit 9 and no
    // further.
    const wchar_t *hit = std::wmemchr(text + i, needle[0], length - n + 1 - i);
    if (hit == nullptr) break;
    // Moving i to the hit makes the loop's own step resume one unit after a failed candidate, so a
    // match that overlaps the failed one is still found.
    i = static_cast<uint32_t>(hit - text);
    if (std::wmemcmp(hit + 1, needle + 1, n - 1) == 0) return i;
  }
  return length;
}

// Index just past the last separator (0 when none).
uint32_t NameStart(const wchar_t *text, uint32_t length) {
  // The index runs one past the unit being looked at, which lets an unsigned counter stop at 0.
  // For "a/b.txt" the separator is unit 1 and the result is 2.
  for (uint32_t i = length; i > 0; --i) {
    if (IsSeparator(text[i - 1])) return i;
  }
  return 0;
}

// Folds a to z onto A to Z and leaves other units alone. Since folding goes upwards, '_' (95)
// ranks after 'a' (folded to 65) when case is ignored, but before it in a plain comparison.
int32_t Fold(int32_t c) { return c >= 97 && c <= 122 ? c - 32 : c; }

// Compare and CompareNoCase; `left` limits the comparison to this String's length.
int64_t Difference(const BVSString &self, const BVSString &other, bool noCase, bool left) {
  const wchar_t *a = self.Stream().GetRawText();
  const wchar_t *b = other.Stream().GetRawText();
  const uint32_t n = self.GetLength(), m = other.GetLength();
  if (left) {
    // An empty String has no units to loop over, so the answer is the other text's first unit
    // negated: against "A" it is -65.
    if (n == 0) return b == nullptr || m == 0 ? 0 : -static_cast<int64_t>(static_cast<int32_t>(b[0]));
    if (b == nullptr) return 0;
    for (uint32_t i = 0; i < n; ++i) {
      const int32_t x = static_cast<int32_t>(a[i]);
      const int32_t y = i < m ? static_cast<int32_t>(b[i]) : 0;
      // Units past the end of the other text read as 0 and end the comparison as equal. "abc"
      // against "ab" therefore gives 0, and so does "ab" against "abc", where the loop runs out
      // first.
      if (y == 0) return 0;
      if (x != y && (!noCase || Fold(x) != Fold(y))) {
        // Both sides are widened to 64 bits before the subtraction, so the difference cannot
        // overflow whatever the width of wchar_t.
        return noCase ? int64_t{Fold(x)} - Fold(y) : int64_t{x} - y;
      }
    }
    return 0;
  }
  // A null text ranks as an empty one; from here on only the sign of the answer is given, not a
  // unit difference.
  if (a == nullptr) return m != 0 ? -1 : 0;
  if (b == nullptr) return n != 0 ? 1 : 0;
  for (uint32_t i = 0;; ++i) {
    const int32_t x = i < n ? static_cast<int32_t>(a[i]) : 0;
    const int32_t y = i < m ? static_cast<int32_t>(b[i]) : 0;
    // This is what ends the loop for equal texts: past both ends both sides read as 0. A zero unit
    // at the same place in both texts ends it as well.
    if (x == 0 && y == 0) return 0;
    if (x == y) continue;
    if (!noCase) return int64_t{x} - y;
    // When this String ends first, the other's unit is used unfolded: "ab" against "abc" gives -99
    // without case, while "abc" against "ab" gives 67 through the folded line below. Callers
    // should depend on the sign, not the size.
    if (i >= n) return -static_cast<int64_t>(y);
    if (Fold(x) != Fold(y)) return int64_t{Fold(x)} - Fold(y);
  }
}

// Shared body of the four comparison members, which differ only in the two flags. It goes through
// CompareAnswer, so code that calls that function directly gets the same result as the script
// member.
const char *CompareMember(BVSString *self, BVSContextServices *context, ObjectList &arguments,
                          bool noCase, bool left) {
  if (arguments.count != 2) return BVSMessage::kArgumentCount;
  auto *other = AsScriptNative<BVSString>(Argument(arguments, 1), L"String");
  if (other == nullptr) return kNoString;
  return PushInteger(context, CompareAnswer(*self, *other, noCase, left));
}

// Runs a change directly on the receiver's stream and answers 0, so the script sees the result in
// the String itself. The change is a plain function pointer, so the lambdas passed in cannot
// capture anything.
const char *InPlace(BVSString *self, BVSContextServices *context, ObjectList &arguments,
                    void (*change)(BVSSourceStream &)) {
  if (arguments.count != 1) return BVSMessage::kArgumentCount;
  change(self->Stream());
  return PushInteger(context, 0);
}

// The counterpart of InPlace: the cut function builds a new string from the text and length, and
// the receiver is left as it was.
const char *Piece(BVSString *self, BVSContextServices *context, ObjectList &arguments,
                  EWideString (*cut)(const wchar_t *, uint32_t)) {
  if (arguments.count != 1) return BVSMessage::kArgumentCount;
  return PushString(context, cut(self->GetText(), self->GetLength()));
}

// The converter gets a separate output and input because EncodeEntityReferences reads one string
// and writes another. The converters that work in place assign the input to the output first.
// Either way the receiver's text is not touched.
const char *Escaped(BVSString *self, BVSContextServices *context, ObjectList &arguments,
                    int (*convert)(EWideString &, const EWideString &)) {
  if (arguments.count != 1) return BVSMessage::kArgumentCount;
  EWideString copy = EWideString::FromChars(self->GetText(), self->GetLength());
  EWideString out;
  convert(out, copy);
  return PushString(context, out);
}

}  // namespace

const char *GetLength(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count != 1) return BVSMessage::kArgumentCount;
  return PushInteger(context, self->GetLength());
}

const char *Char(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 1, 2)) return BVSMessage::kArgumentCount;
  int32_t index = 0;
  if (const char *m = IntegerArgument(arguments, 1, &index)) return m;
  // A negative index becomes a very large unsigned one (-1 turns into 4294967295), so the single
  // test against the length rejects both ends. An index out of range answers 0, the same as a zero
  // unit in the text.
  const uint32_t i = static_cast<uint32_t>(index);
  return PushInteger(context, i < self->GetLength() ? static_cast<int32_t>(self->GetText()[i]) : 0);
}

const char *SetChar(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count != 3) return BVSMessage::kArgumentCount;
  int32_t index = 0;
  if (const char *m = IntegerArgument(arguments, 1, &index)) return m;
  BVSObject *value = Argument(arguments, 2);
  if (value == nullptr) return "引数が指定されていません。";
  wchar_t c = 0;
  if (value->GetKind() == BVSKind::kInteger) {
    // The number is cut to the width of wchar_t, so on a platform with 16-bit units only the low
    // 16 bits are kept.
    c = static_cast<wchar_t>(static_cast<uint32_t>(static_cast<BVSInteger *>(value)->GetValue()));
  } else if (value->GetKind() == BVSKind::kString) {
    // Only the first unit of a String value is used, and an empty String stores 0.
    c = static_cast<BVSString *>(value)->GetLength() != 0 ? static_cast<BVSString *>(value)->GetText()[0] : 0;
  } else {
    return "2 番目の引数が整数型でも文字列型でもありません。";
  }
  wchar_t *text = self->Stream().GetBuffer();
  // An index outside the text is ignored and the member still answers 0. The length never changes
  // here, so this cannot append: on a text of 3 units, index 3 does nothing.
  if (static_cast<uint32_t>(index) < self->GetLength() && text != nullptr) text[index] = c;
  return PushInteger(context, 0);
}

const char *Left(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count != 2) return BVSMessage::kArgumentCount;
  int32_t count = 0;
  if (const char *m = IntegerArgument(arguments, 1, &count)) return m;
  return PushLeft(context, *self, count);
}

// A negative count turns into a huge unsigned one and is capped at the length, so a count of -1
// gives the whole text, as does any count beyond the end.
const char *PushLeft(BVSContextServices *context, const BVSString &self, int32_t count) {
  const uint32_t n = static_cast<uint32_t>(count) < self.GetLength() ? static_cast<uint32_t>(count)
                                                                    : self.GetLength();
  return PushString(context, self.GetText(), n);
}

const char *Right(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count != 2) return BVSMessage::kArgumentCount;
  int32_t count = 0;
  if (const char *m = IntegerArgument(arguments, 1, &count)) return m;
  return PushString(context,
                    EWideString::Right(self->GetText(), self->GetLength(), static_cast<uint32_t>(count)));
}

const char *Middle(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 2, 3)) return BVSMessage::kArgumentCount;
  // A count of -1 stands for an omitted third argument; PushMiddle takes any negative count as "up
  // to the end".
  int32_t start = 0, count = -1;
  if (const char *m = IntegerArgument(arguments, 1, &start)) return m;
  if (arguments.count == 3) {
    if (const char *m = IntegerArgument(arguments, 2, &count)) return m;
  }
  return PushMiddle(context, *self, start, count);
}

// A start that is negative or at or past the end gives an empty string, not an error. The count
// only applies when it fits: with length 10 and start 7, a count of 2 takes 2 units, while a count
// of 5 would reach 12 and gives the remaining 3.
const char *PushMiddle(BVSContextServices *context, const BVSString &self, int32_t start, int32_t count) {
  const uint32_t length = self.GetLength(), from = static_cast<uint32_t>(start);
  if (from >= length) return PushString(context, L"", 0);
  uint32_t take = length - from;
  // The sum is made in 64 bits because start plus count can exceed 32 bits and would otherwise
  // wrap to a small value that passes the test.
  if (count >= 0 && uint64_t{from} + static_cast<uint32_t>(count) <= length) take = static_cast<uint32_t>(count);
  return PushString(context, self.GetText() + from, take);
}

// Only the letters a to z change; accented and full-width letters stay as they are. One unit
// replaces one unit, so the length and the read position need no repair.
const char *MakeUpper(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  return InPlace(self, context, arguments, [](BVSSourceStream &s) {
    wchar_t *t = s.GetBuffer();
    for (uint32_t i = 0; t != nullptr && i < s.GetLength(); ++i) {
      if (t[i] >= 97 && t[i] <= 122) t[i] -= 32;
    }
  });
}

const char *MakeLower(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  return InPlace(self, context, arguments, [](BVSSourceStream &s) {
    wchar_t *t = s.GetBuffer();
    for (uint32_t i = 0; t != nullptr && i < s.GetLength(); ++i) {
      if (t[i] >= 65 && t[i] <= 90) t[i] += 32;
    }
  });
}

const char *TrimLeft(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  return InPlace(self, context, arguments, [](BVSSourceStream &s) {
    uint32_t skip = 0;
    while (skip < s.GetLength() && static_cast<int32_t>(s.GetText()[skip]) <= 32) ++skip;
    // Without leading blanks the stream is left completely alone, including its position.
    if (skip == 0) return;
    const uint32_t position = s.GetPosition();
    // The rest is copied out first because it lies inside the very buffer that AssignChars is
    // about to refill.
    EWideString rest = EWideString::FromChars(s.GetText() + skip, s.GetLength() - skip);
    s.AssignChars(rest.GetText(), rest.GetLength());
    // The old position is put back as a number, not moved along with the text, and is capped at
    // the new end. For "  ab" with position 3 the text becomes "ab" and the position 2.
    s.SetPosition(position < s.GetLength() ? position : s.GetLength());
  });
}

const char *TrimRight(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  return InPlace(self, context, arguments, [](BVSSourceStream &s) {
    uint32_t n = s.GetLength();
    while (n > 0 && static_cast<int32_t>(s.GetText()[n - 1]) <= 32) --n;
    if (n == s.GetLength()) return;
    s.SetLength(n);
    // Cutting the tail can leave the read position beyond the new end, so it is pulled back to it.
    if (s.GetPosition() > n) s.SetPosition(n);
  });
}

const char *Compare(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  return CompareMember(self, context, arguments, false, false);
}
const char *CompareNoCase(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  return CompareMember(self, context, arguments, true, false);
}
const char *CompareLeft(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  return CompareMember(self, context, arguments, false, true);
}
const char *CompareLeftNoCase(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  return CompareMember(self, context, arguments, true, true);
}

// Joins a path to this String as its base directory. A path naming its own drive replaces the
// base, one starting with a separator keeps only the base's drive, and anything else is appended.
const char *OffsetFilePath(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  if (arguments.count != 2) return BVSMessage::kArgumentCount;
  EWideString path;
  if (const char *m = context->GetStringArgument(path, arguments, 1, nullptr)) return m;
  const wchar_t *text = self->GetText();
  const uint32_t length = self->GetLength();
  // An empty path gives the base exactly as it stands, without the separator that the join below
  // would add.
  if (path.IsEmpty()) return PushString(context, text, length);
  for (uint32_t i = 0; i < path.GetLength(); ++i) {
    const wchar_t c = path.GetText()[i];
    if (IsSeparator(c)) {
      if (i == 0) return PushString(context, EWideString::GetFileDrive(text) + path);
      // Only a colon before the first separator marks a drive, so the scan stops here and "a/b:c"
      // is still joined as a relative path.
      break;
    }
    if (c == L':') return PushString(context, path);
  }
  EWideString result = EWideString::FromChars(text, length);
  // The length test guards the look at the last unit and also keeps an empty base from putting a
  // separator in front of a relative path. The base "C:/data" with "x.txt" gives "C:/data\x.txt";
  // a base already ending in either separator gets none added.
  if (length != 0 && !IsSeparator(text[length - 1])) result += L'\\';
  result += path;
  return PushString(context, result);
}

const char *ParseFileDrive(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  return Piece(self, context, arguments,
               [](const wchar_t *t, uint32_t) { return EWideString::GetFileDrive(t); });
}
// The directory keeps its trailing separator, so this piece followed by ParseFileName's gives the
// original text back: "a/b.txt" splits into "a/" and "b.txt".
const char *ParseFileDirectory(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  return Piece(self, context, arguments, [](const wchar_t *t, uint32_t n) {
    return EWideString::FromChars(t, NameStart(t, n));
  });
}
const char *ParseFileName(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  return Piece(self, context, arguments, [](const wchar_t *t, uint32_t n) {
    const uint32_t start = NameStart(t, n);
    return EWideString::FromChars(t + start, n - start);
  });
}
const char *ParseFileTitle(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  return Piece(self, context, arguments, [](const wchar_t *t, uint32_t n) {
    const uint32_t start = NameStart(t, n);
    uint32_t end = n;
    // The backward scan stops at the start of the name, so a dot in a directory such as
    // "v1.2/readme" is not taken for an extension. Only the last dot cuts: "a.tar.gz" gives
    // "a.tar", and ".txt" gives an empty title.
    for (uint32_t i = n; i > start; --i) {
      if (t[i - 1] == L'.') {
        end = i - 1;
        break;
      }
    }
    return EWideString::FromChars(t + start, end - start);
  });
}
const char *ParseFileExtension(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  return Piece(self, context, arguments, [](const wchar_t *t, uint32_t n) {
    const uint32_t start = NameStart(t, n);
    // The extension comes without its dot, so a name ending in a dot and a name with no dot both
    // give an empty string.
    for (uint32_t i = n; i > start; --i) {
      if (t[i - 1] == L'.') return EWideString::FromChars(t + i, n - i);
    }
    return EWideString();
  });
}

const char *GetCEncoded(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  return Escaped(self, context, arguments, [](EWideString &out, const EWideString &in) {
    out = in;
    return out.EncodeEscapeSequence();
  });
}
const char *GetCDecoded(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  return Escaped(self, context, arguments, [](EWideString &out, const EWideString &in) {
    out = in;
    return out.DecodeEscapeSequence();
  });
}
const char *GetXMLEncoded(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  return Escaped(self, context, arguments, [](EWideString &out, const EWideString &in) {
    return out.EncodeEntityReferences(in, -1);
  });
}
const char *GetXMLDecoded(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  return Escaped(self, context, arguments, [](EWideString &out, const EWideString &in) {
    out = in;
    return out.DecodeEntityReferences();
  });
}

const char *Find(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 2, 3)) return BVSMessage::kArgumentCount;
  TextArgument needle;
  if (const char *m = needle.Read(context, arguments, 1)) return m;
  int32_t start = 0;
  if (const char *m = IntegerArgument(arguments, 2, &start)) return m;
  return PushInteger(context, FindAnswer(*self, needle.text, needle.length, start));
}

int64_t CompareAnswer(const BVSString &self, const BVSString &other, bool noCase, bool left) {
  return Difference(self, other, noCase, left);
}

// Answers the place of the needle, or -1. The start is checked before the empty needle, so an
// empty needle is found at the start only when the start lies inside the text; in an empty text it
// gives -1.
int64_t FindAnswer(const BVSString &self, const wchar_t *needle, uint32_t n, int32_t start) {
  const uint32_t length = self.GetLength(), from = static_cast<uint32_t>(start);
  if (from >= length) return -1;
  if (n == 0) return start;
  const uint32_t found = FindUnits(self.GetText(), length, from, needle, n);
  // FindUnits reports a miss as the length, which can never be a real place because the needle has
  // at least one unit here.
  return found < length ? static_cast<int64_t>(found) : -1;
}

namespace {
// The length of the text with every occurrence of `from` replaced by `to`, counted the way
// ReplaceAll finds them (left to right, never overlapping), before any of it is built.
uint64_t ReplacedLength(const wchar_t *text, const TextArgument &from, const TextArgument &to) {
  // The length is measured up to the first zero unit, not taken from the stream, because
  // ReplaceAll is given bare text pointers without lengths.
  const uint32_t length = text != nullptr ? static_cast<uint32_t>(std::wcslen(text)) : 0;
  const uint32_t n = from.length;
  if (n == 0) return length;
  uint64_t matches = 0;
  for (uint32_t i = 0; i + n <= length;) {
    if (std::wmemcmp(text + i, from.text, n) == 0) {
      ++matches;
      i += n;
    } else {
      ++i;
    }
  }
  // Matches never overlap, so matches * n cannot exceed the length and the unsigned subtraction
  // cannot wrap. Replacing "aa" by "b" in "aaaa" finds 2 matches: 4 - 4 + 2 = 2.
  return length - matches * n + matches * to.length;
}
}  // namespace

const char *Replace(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 3, 4)) return BVSMessage::kArgumentCount;
  TextArgument from, to;
  if (const char *m = from.Read(context, arguments, 1)) return m;
  if (const char *m = to.Read(context, arguments, 2)) return m;
  int32_t mode = 0;
  if (const char *m = IntegerArgument(arguments, 3, &mode)) return m;
  if (mode != 0) {
    // The replacement runs on a copy, so neither the text nor the read position of the receiver is
    // changed.
    BVSSourceStream copy(self->Stream());
    BVSSourceStream templ(from.text);
    EWideString out;
    const char *failure = copy.ReplaceUsage(&out, &templ, to.text, EStreamWideString::kStepChars,
                                            SSystem::MaxScriptStringUnits());
    // This failure is recognised by the address of its message, so ReplaceUsage has to return that
    // very constant. Any other failure leaves this block and ends in the plain replacement below.
    if (failure == EStreamWideString::kReplacedTooLong) {
      SSystem::NoteScriptLimitReached(SSystem::ScriptLimit::kStringUnits, SSystem::ScriptLanguage::kLindrel);
      return BVSString::kOutOfMemory;
    }
    if (failure == nullptr) return PushString(context, out);
  }
  // The result is measured before it is built, so a short text with a long replacement is refused
  // without first allocating the oversized string.
  if (!BVSString::FitsLengthLimit(ReplacedLength(self->GetText(), from, to))) return BVSString::kOutOfMemory;
  return PushString(context, EWideString::ReplaceAll(self->GetText(), from.text, to.text));
}

namespace {
void AppendPiece(BVSArray *array, const wchar_t *text, uint32_t length) {
  auto *piece = new BVSString();
  piece->Stream().AssignChars(text, length);
  piece->Stream().SetPosition(0);
  // A piece the array did not take still belongs to this function and is deleted here; once added,
  // it must not be touched.
  if (array->Elements().Add(piece) < 0) delete piece;
}
}  // namespace

const char *Separate(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  if (!CountIs(arguments, 2, 3)) return BVSMessage::kArgumentCount;
  // A script class derived from Array receives the pieces in its Array part, not in its members.
  auto *array = AsScriptNative<BVSArray>(Argument(arguments, 1), L"Array");
  if (array == nullptr) return "引数に Array オブジェクトが指定されていません";
  TextArgument separator;
  if (const char *m = separator.Read(context, arguments, 2)) return m;
  const wchar_t *text = self->GetText();
  const uint32_t length = self->GetLength();
  const uint32_t n = separator.length;
  // The two ways of splitting treat gaps differently. A given separator keeps empty pieces, so
  // "a,,b" split at "," gives "a", "" and "b"; an empty separator makes pieces from tokens and
  // drops the blanks between them. In both cases the pieces are added without emptying the array
  // first.
  if (n != 0) {
    uint32_t start = 0;
    for (;;) {
      const uint32_t found = start < length ? FindUnits(text, length, start, separator.text, n) : length;
      // After a separator at the very end, start equals the length, and one last empty piece is
      // still added: "a," gives "a" and "". An empty text gives a single empty piece.
      if (start >= length || found == length) {
        AppendPiece(array, text + start, start < length ? length - start : 0);
        break;
      }
      AppendPiece(array, text + start, found - start);
      start = found + n;
    }
  } else {
    // Reading tokens moves the stream's position, so a copy is read and the receiver keeps its
    // own.
    BVSSourceStream copy(self->Stream());
    for (;;) {
      while (copy.GetPosition() < copy.GetLength() &&
             static_cast<int32_t>(copy.GetText()[copy.GetPosition()]) <= 32) {
        copy.SetPosition(copy.GetPosition() + 1);
      }
      // Blanks are skipped before this test, so trailing blanks do not produce an empty piece.
      if (copy.GetPosition() >= copy.GetLength()) break;
      const uint32_t begin = copy.GetPosition();
      copy.PassToken();
      uint32_t end = copy.GetPosition() < copy.GetLength() ? copy.GetPosition() : copy.GetLength();
      if (end <= begin) end = begin + 1;  // a reader that stands still would loop
      if (end > copy.GetLength()) break;
      copy.SetPosition(end);
      AppendPiece(array, copy.GetText() + begin, end - begin);
    }
  }
  return PushInteger(context, 0);
}

// Uses the receiver's text as the name of the native function to call and passes the remaining
// arguments on.
const char *Call(BVSString *self, BVSContextServices *context, ObjectList &arguments) {
  if (self->GetLength() == 0) return "不正な関数の呼び出しです。";
  if (arguments.count == 0) return BVSMessage::kArgumentCount;
  BVSObject *receiver = arguments.items[0];
  // The list is rotated in place: {self, a, b} becomes {a, b, self}. The called function finds its
  // first argument in item 0, and the count passed on, 2 here, leaves out the receiver, which
  // stays in the list behind the others. The receiver must be saved first because the first step
  // overwrites item 0.
  for (uint32_t i = 1; i < arguments.count; ++i) arguments.items[i - 1] = arguments.items[i];
  arguments.items[arguments.count - 1] = receiver;
  return context->CallNativeByName(self->GetText(), self, arguments.count - 1);
}

}  // namespace BVSStringMembers
