/*
 * Holds text as zero-terminated UTF-16 units in the inherited array block and converts it from and
 * to wide text and UTF-8. Writers follow one order: ReserveText, fill `items`, then Terminate,
 * which sets the count and invalidates the wide copy; if the reservation fails they return without
 * writing. GetWideCharArray builds that copy on demand and keeps it until the text changes. UTF-8
 * input passes through a temporary wide block. A null string, without a block, is kept distinct
 * from an empty one.
 */
#include "system/string/s_string.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <utility>

#include "base/code_conversion.h"

namespace SSystem {

namespace {

constexpr uint32_t kMaxUnits = UINT32_MAX - 1;  // room for the terminator

// What is no code point becomes the replacement character, not a broken pair.
uint32_t CodePointOf(uint32_t c) { return c > 0x10FFFF ? 0xFFFD : c; }

// The UTF-16 units the characters take: two for each above U+FFFF.
template <class Char>
uint64_t UnitsOfCharacters(const Char *text, uint64_t n) {
  // Must count exactly what PutCodePoint stores, since buffers are sized by it. U+1F600 adds one
  // extra unit; 0x110000 becomes U+FFFD and adds none.
  uint64_t units = n;
  for (uint64_t i = 0; i < n; ++i) units += CodePointOf(static_cast<uint32_t>(text[i])) >= 0x10000 ? 1 : 0;
  return units;
}

// Stores one character at `at`, above U+FFFF as its surrogate pair; the units stored.
uint32_t PutCodePoint(uint32_t c, char16_t *at) {
  c = CodePointOf(c);
  if (c < 0x10000) {
    at[0] = static_cast<char16_t>(c);
    return 1;
  }
  // U+1F600 less 0x10000 is 0xF600: the top bits give 0xD83D, the low ten 0xDE00. The second line
  // can skip the subtraction because 0x10000 has no bits among the low ten.
  at[0] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
  at[1] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  return 2;
}
constexpr uint32_t kChunk = 256;

uint64_t Utf16Length(const char16_t *text) {
  uint64_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// Decodes UTF-8 into a new heap block of wide characters; returns the count through `n`.
wchar_t *DecodeUTF8(const char *text, uint64_t bytes, uint32_t *n) {
  *n = 0;
  // Null means too long or out of memory, with the count left at 0. Otherwise the caller owns the
  // block and releases it with std::free.
  if (bytes > UINT32_MAX - 1) return nullptr;
  uint32_t chars = UTF8ToWide(nullptr, 0, text, static_cast<uint32_t>(bytes));
  wchar_t *wide = static_cast<wchar_t *>(std::malloc((static_cast<size_t>(chars) + 1) * sizeof(wchar_t)));
  if (wide == nullptr) return nullptr;
  *n = UTF8ToWide(wide, chars, text, static_cast<uint32_t>(bytes));
  return wide;
}

// UTF-8 bytes of UTF-16 units, each unit widened on its own; `out` null only counts.
uint64_t EncodeUnitsUTF8(const char16_t *units, uint32_t n, uint8_t *out) {
  // A fixed stack buffer avoids a heap copy of the whole text. Each unit is converted on its own,
  // so a chunk border between two halves of a pair changes nothing.
  wchar_t chunk[kChunk];
  uint64_t total = 0;
  for (uint32_t at = 0; at < n; at += kChunk) {
    uint32_t part = n - at < kChunk ? n - at : kChunk;
    for (uint32_t i = 0; i < part; ++i) chunk[i] = static_cast<wchar_t>(units[at + i]);
    if (out == nullptr) {
      total += WideToUTF8(chunk, part, nullptr, 0);
    } else {
      uint32_t room = part * 6;
      // `out` must hold the total that a counting pass over the same units returned.
      total += WideToUTF8(chunk, part, reinterpret_cast<char *>(out + total), room);
    }
  }
  return total;
}

}  // namespace

uint32_t WideTextLength(const wchar_t *text) {
  if (text == nullptr) return 0;
  size_t n = std::wcslen(text);
  return n > kMaxUnits ? kMaxUnits : static_cast<uint32_t>(n);
}

SString::SString(const SString &other) : SArray<char16_t>() {
  // A null source leaves the copy null. The wide copy is not taken along; it is built again when
  // asked for.
  if (other.items == nullptr) return;
  if (!ReserveText(other.count)) return;
  std::memcpy(items, other.items, other.count * sizeof(char16_t));
  Terminate(other.count);
}

SString::SString(SString &&other) noexcept : SArray<char16_t>(std::move(other)) {
  wide_ = other.wide_;
  wideLength_ = other.wideLength_;
  wideCapacity_ = other.wideCapacity_;
  // Cleared so that the two destructors do not free the same block.
  other.wide_ = nullptr;
  other.wideLength_ = 0;
  other.wideCapacity_ = 0;
}

SString::SString(const wchar_t *text, int64_t length) { AssignWide(text, length); }

SString::SString(const char *text, int64_t length) { AssignUTF8(text, length); }

SString::SString(int64_t value, int32_t width, int32_t radix) { SetInteger(value, width, radix); }

SString::~SString() {
  std::free(wide_);
  wide_ = nullptr;
  // The text block is freed by the array part.
}

SString &SString::operator=(const SString &other) {
  if (this == &other) return *this;
  if (other.items == nullptr) {
    SetNull();
    return *this;
  }
  if (!ReserveText(other.count)) return *this;
  std::memcpy(items, other.items, other.count * sizeof(char16_t));
  Terminate(other.count);
  return *this;
}

SString &SString::operator=(SString &&other) noexcept {
  if (this == &other) return *this;
  // The array part knows nothing of the wide block, so it is freed here before its pointer is
  // overwritten.
  std::free(wide_);
  SArray<char16_t>::operator=(std::move(other));
  wide_ = other.wide_;
  wideLength_ = other.wideLength_;
  wideCapacity_ = other.wideCapacity_;
  other.wide_ = nullptr;
  other.wideLength_ = 0;
  other.wideCapacity_ = 0;
  return *this;
}

bool SString::ReserveText(uint64_t units) {
  if (units > kMaxUnits) return false;
  // `capacity` includes the terminator, `units` does not: five units need a capacity of six.
  uint32_t needed = static_cast<uint32_t>(units) + 1;
  if (capacity >= needed && items != nullptr) return true;
  return ReallocateExactly(needed);
}

// Needs a block of at least length + 1 units, which a successful ReserveText provides.
void SString::Terminate(uint32_t length) {
  count = length;
  items[length] = 0;
  Invalidate();
}

void SString::SetNull() {
  Free();
  Invalidate();
}

void SString::AssignWide(const wchar_t *text, int64_t length) {
  if (text == nullptr) {
    SetNull();
    return;
  }
  uint64_t n = length < 0 ? WideTextLength(text) : static_cast<uint64_t>(length);
  // Each character may take two units, so half the limit keeps the result within it. Longer text
  // leaves the string as it was.
  if (n > kMaxUnits / 2) return;
  if (!ReserveText(UnitsOfCharacters(text, n))) return;
  uint32_t out = 0;
  for (uint64_t i = 0; i < n; ++i) out += PutCodePoint(static_cast<uint32_t>(text[i]), items + out);
  Terminate(out);
}

void SString::AssignUTF16(const char16_t *text, int64_t length) {
  if (text == nullptr) {
    SetNull();
    return;
  }
  uint64_t n = length < 0 ? Utf16Length(text) : static_cast<uint64_t>(length);
  if (items != nullptr && text >= items && text < items + capacity) {
    // A part of our own text: keep the buffer and take what fits behind the offset.
    uint64_t offset = static_cast<uint64_t>(text - items);
    // With capacity 12 and text at items + 6, room is 5: a longer request is cut so that the
    // terminator still fits. Growing instead could move the block being read.
    uint64_t room = capacity - offset - 1;
    if (n > room) n = room;
    std::memmove(items, text, n * sizeof(char16_t));
    Terminate(static_cast<uint32_t>(n));
    return;
  }
  if (!ReserveText(n)) return;
  std::memcpy(items, text, n * sizeof(char16_t));
  Terminate(static_cast<uint32_t>(n));
}

void SString::AssignUTF8(const char *text, int64_t length) {
  if (text == nullptr) {
    SetNull();
    return;
  }
  uint64_t bytes = length < 0 ? std::strlen(text) : static_cast<uint64_t>(length);
  uint32_t n = 0;
  wchar_t *wide = DecodeUTF8(text, bytes, &n);
  // Text that could not be decoded for want of memory or for its length leaves the string
  // unchanged.
  if (wide == nullptr) return;
  if (ReserveText(UnitsOfCharacters(wide, n))) {
    uint32_t out = 0;
    for (uint32_t i = 0; i < n; ++i) out += PutCodePoint(static_cast<uint32_t>(wide[i]), items + out);
    Terminate(out);
  }
  std::free(wide);
}

void SString::AppendUTF16(const char16_t *units, uint32_t n) {
  if (n == 0) return;
  uint64_t length = static_cast<uint64_t>(count) + n;
  // The operand may be our own text, which growing moves.
  bool own = items != nullptr && units >= items && units < items + capacity;
  uint64_t offset = own ? static_cast<uint64_t>(units - items) : 0;
  uint32_t old = count;
  if (!ReserveText(length)) return;
  // Appending a three-unit string to itself has offset 0 and copies units 0 to 2 to places 3 to 5,
  // read from the block as it is after growing.
  std::memmove(items + old, own ? items + offset : units, static_cast<size_t>(n) * sizeof(char16_t));
  Terminate(static_cast<uint32_t>(length));
}

bool SString::AssignJoined(const SString *const *parts, uint32_t n) {
  uint64_t total = 0;
  bool own = false;
  for (uint32_t i = 0; i < n; ++i) {
    total += parts[i]->count;
    own = own || (parts[i]->items != nullptr && parts[i]->items == items);
  }
  if (total > kMaxUnits) return false;
  if (own) {
    // Our own text is read while the result is written: built aside, then taken over.
    SString joined;
    // This recursion goes one level deep: `joined` starts without a block, so no part can share
    // it.
    if (!joined.AssignJoined(parts, n)) return false;
    *this = std::move(joined);
    return true;
  }
  // The extra unit is for the terminator and gives Terminate a block even when all parts are
  // empty.
  if (!Reserve(total + 1)) return false;
  uint32_t at = 0;
  for (uint32_t i = 0; i < n; ++i) {
    // An empty part may have no block, and memcpy must not be given null.
    if (parts[i]->count == 0) continue;
    std::memcpy(items + at, parts[i]->items, static_cast<size_t>(parts[i]->count) * sizeof(char16_t));
    at += parts[i]->count;
  }
  Terminate(at);
  return true;
}

SString &SString::operator+=(const SString &other) {
  if (other.items != nullptr) AppendUTF16(other.items, other.count);
  return *this;
}

void SString::AppendWide(const wchar_t *text, uint64_t n) {
  if (n == 0) return;
  uint32_t out = count;
  // `text` may be this string's own wide copy: that is a separate block, which growing the units
  // does not touch.
  if (!ReserveText(static_cast<uint64_t>(count) + UnitsOfCharacters(text, n))) return;
  for (uint64_t i = 0; i < n; ++i) out += PutCodePoint(static_cast<uint32_t>(text[i]), items + out);
  Terminate(out);
}

SString &SString::operator+=(const wchar_t *text) {
  if (text != nullptr) AppendWide(text, WideTextLength(text));
  return *this;
}

SString &SString::operator+=(const char *utf8) {
  if (utf8 == nullptr) return *this;
  uint32_t n = 0;
  wchar_t *wide = DecodeUTF8(utf8, std::strlen(utf8), &n);
  if (wide == nullptr) return *this;
  AppendWide(wide, n);
  std::free(wide);
  return *this;
}

// The sign reverses and the size repeats: "abc" times -2 is "cbacba", times -1 is "cba", and times
// 0 is null.
SString &SString::operator*=(int64_t times) {
  if (times == 0) {
    SetNull();
    return *this;
  }
  if (items == nullptr) return *this;
  uint32_t n = count;
  if (times < 0) {
    for (uint32_t i = 0; i < n / 2; ++i) std::swap(items[i], items[n - 1 - i]);
    Invalidate();
  }
  // Subtracting in unsigned arithmetic gives the right size even for INT64_MIN, which has no
  // positive int64_t counterpart.
  uint64_t repeat = times < 0 ? 0 - static_cast<uint64_t>(times) : static_cast<uint64_t>(times);
  if (n == 0 || repeat == 1) return *this;
  // Dividing the limit avoids an overflowing product; n is not 0 here because empty text has
  // already returned.
  if (repeat > kMaxUnits / n) return *this;  // the result could not be held
  uint64_t length = n * repeat;
  if (!ReserveText(length)) return *this;
  for (uint64_t r = 1; r < repeat; ++r) {
    std::memcpy(items + r * n, items, static_cast<size_t>(n) * sizeof(char16_t));
  }
  Terminate(static_cast<uint32_t>(length));
  return *this;
}

const wchar_t *SString::GetWideCharArray() {
  if (items == nullptr) return nullptr;
  // The length includes the terminator, so 0 can mean "not built" while the copy of an empty text
  // has length 1. The string owns the block, and a later rebuild may move it.
  if (wideLength_ != 0) return wide_;
  uint64_t needed = static_cast<uint64_t>(count) + 1;
  if (needed > wideCapacity_) {
    uint32_t next = ArrayGrowCapacity(wideCapacity_, needed);
    if (next == 0) return nullptr;
    void *block = std::realloc(wide_, static_cast<size_t>(next) * sizeof(wchar_t));
    // A failed realloc leaves the old block valid, and `wide_` still holds it.
    if (block == nullptr) return nullptr;
    wide_ = static_cast<wchar_t *>(block);
    wideCapacity_ = next;
  }
  // Units are widened one by one, so a surrogate pair stays two wide characters.
  for (uint32_t i = 0; i < count; ++i) wide_[i] = static_cast<wchar_t>(items[i]);
  wide_[count] = 0;
  wideLength_ = count + 1;
  return wide_;
}

const char *SString::GetUTF8(SByteArray &out) const {
  if (items == nullptr) {
    out.Free();
    return nullptr;
  }
  uint64_t bytes = EncodeUnitsUTF8(items, count, nullptr);
  // Room is taken for a terminator that `count` leaves out. A failure empties `out` and, like a
  // null string, returns null.
  if (bytes + 1 > UINT32_MAX || !out.Reserve(bytes + 1)) {
    out.count = 0;
    return nullptr;
  }
  EncodeUnitsUTF8(items, count, out.items);
  out.items[bytes] = 0;
  out.count = static_cast<uint32_t>(bytes);
  return reinterpret_cast<const char *>(out.items);
}

SByteArray *SString::MakeUTF8String() const {
  auto *out = new SByteArray;
  if (items == nullptr) return out;
  uint64_t bytes = EncodeUnitsUTF8(items, count, nullptr);
  // The block is rounded up to a multiple of 8, 13 bytes taking 16, and no terminator is written.
  // The limit keeps the rounded size within 32 bits. The caller owns the array, which stays empty
  // on failure.
  if (bytes > (UINT32_MAX & ~7u) || !out->ReallocateExactly(static_cast<uint32_t>((bytes + 7) & ~uint64_t{7}))) {
    return out;
  }
  EncodeUnitsUTF8(items, count, out->items);
  out->count = static_cast<uint32_t>(bytes);
  return out;
}

SByteArray *SString::ToMultiByte() const {
  auto *out = new SByteArray;
  if (items == nullptr) return out;
  // GetUTF8 has already stored the 0 just past the count, so raising the count is enough to
  // include it.
  if (GetUTF8(*out) != nullptr) out->count += 1;  // the 0 byte counts
  return out;
}

namespace {

// Folding goes to upper case, which matters for order: 'a' counts as 65, so '_' at 95 sorts after
// the letters.
inline int64_t FoldAscii(int64_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// A plain cast of a large difference could flip its sign and so the order; clamping keeps it.
inline int32_t Clamp32(int64_t d) {
  if (d > INT32_MAX) return INT32_MAX;
  if (d < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(d);
}

// The wide text is taken as the UTF-16 units it stores as (a character past U+FFFF as its
// pair), so a text compares equal to its own copy and in the order two copies compare.
int32_t CompareUnits(const char16_t *units, uint32_t n, const wchar_t *other, bool fold) {
  if (other == nullptr) return n != 0 ? 1 : 0;
  const wchar_t *next = other;
  int64_t low = 0;  // the second half of a pair, still to compare
  for (uint32_t i = 0; i < n; ++i) {
    int64_t a = units[i];
    int64_t b;
    if (low != 0) {
      b = low;
      low = 0;
    } else {
      const auto code = static_cast<uint32_t>(*next++);
      // U+1F600 is compared as 0xD83D, then 0xDE00. Taken whole it would sort after the unit
      // 0xFF5E, although its stored copy sorts before it.
      if (code > 0xFFFF && code <= 0x10FFFF) {
        b = 0xD800 + ((code - 0x10000) >> 10);
        low = 0xDC00 + ((code - 0x10000) & 0x3FF);
      } else {
        b = static_cast<int64_t>(next[-1]);
      }
    }
    if (fold) {
      a = FoldAscii(a);
      b = FoldAscii(b);
    }
    // This string still has a unit left, so it is the greater one; if that unit is itself 0, the
    // result is 1 rather than a false match.
    if (b == 0) return a != 0 ? Clamp32(a) : 1;  // the other text ended first
    if (a != b) return Clamp32(a - b);
  }
  // A pending second half or a further character means that the other text is longer.
  return low != 0 || *next != 0 ? -1 : 0;
}

int32_t CompareWide(const wchar_t *first, const wchar_t *second, bool fold) {
  if (second == nullptr) return first != nullptr ? 1 : 0;
  if (first == nullptr) return second[0] != 0 ? -1 : 0;
  for (size_t i = 0;; ++i) {
    int64_t a = static_cast<int64_t>(first[i]);
    int64_t b = static_cast<int64_t>(second[i]);
    if (fold) {
      a = FoldAscii(a);
      b = FoldAscii(b);
    }
    // Equal zeros end both texts. If only one ends, its 0 differs from the other's character, so
    // neither is read past its terminator.
    if (a != b || a == 0) return Clamp32(a - b);
  }
}

}  // namespace

int32_t SString::Compare(const wchar_t *other) const {
  return CompareUnits(items, count, other, false);
}

int32_t SString::CompareNoCase(const wchar_t *other) const {
  return CompareUnits(items, count, other, true);
}

int32_t SString::CompareNoCase(const SString &other) const {
  uint32_t common = count < other.count ? count : other.count;
  for (uint32_t i = 0; i < common; ++i) {
    int64_t d = FoldAscii(items[i]) - FoldAscii(other.items[i]);
    if (d != 0) return static_cast<int32_t>(d);
  }
  // With a common beginning the length decides: "ab" against "ABCD" gives 2 - 4 = -2.
  return static_cast<int32_t>(static_cast<int64_t>(count) - static_cast<int64_t>(other.count));
}

int32_t CompareWideText(const wchar_t *first, const wchar_t *second) {
  return CompareWide(first, second, false);
}

int32_t CompareWideTextNoCase(const wchar_t *first, const wchar_t *second) {
  return CompareWide(first, second, true);
}

SString SString::Left(int64_t n) const {
  SString result;
  if (items == nullptr) return result;
  // A negative or too large count means the whole text; 0 gives an empty string, not a null one.
  if (n < 0 || n > count) n = count;
  result.AssignUTF16(items, n);
  return result;
}

SString SString::Middle(int64_t start, int64_t n) const {
  SString result;
  if (start < 0) start = 0;
  // A start at or past the end gives a null string, and the pointer below is formed only for a
  // start inside the text.
  if (items == nullptr || start >= count) return result;
  int64_t rest = count - start;
  // For "abcdef" from 4 with n = 10 the rest is 2, giving "ef".
  if (n < 0 || n > rest) n = rest;
  result.AssignUTF16(items + start, n);
  return result;
}

SString operator+(const SString &left, const SString &right) {
  SString result(left);
  result += right;
  return result;
}

SString operator+(const SString &left, const wchar_t *right) {
  SString result(left);
  result += right;
  return result;
}

}  // namespace SSystem
