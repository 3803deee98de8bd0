/*
 * Stores script texts in pooled records and gives tRXSString its sharing, copying and growth,
 * along with UTF-8 conversion, comparison and number reading. A short text lies inside its record,
 * a longer one in a heap block charged to the heap total. An empty text is usually no record at
 * all, so many functions here return or accept null for it. A tRXSString leaves a shared record
 * and takes its own copy before it changes the text. One lock guards the pool's lists, but not the
 * characters in the records.
 */
#include "rxs2/core/rxs_string.h"

#include <sched.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_heap_account.h"
#include "rxs2/core/rxs_limits.h"
#include "rxs2/core/rxs_message.h"
#include "rxs2/core/rxs_number_reader.h"
#include "rxs2/core/rxs_variant.h"

namespace RXS {

namespace {

constexpr uint32_t kBlockRecords = 4096;

// The pool is plain zero-initialised state without destructors, so records released during
// static destruction still find it.
struct Pool {
  std::atomic<uint8_t> lock;
  tRXSVariantString **blocks;
  uint32_t blockCount;
  // A stack of free records: the entries below top can be handed out.
  tRXSVariantString **freeList;
  uint32_t top;
  int32_t inUse;
};
Pool g_pool;

// The lock is not recursive: code that holds it must not allocate or free a record, or it would
// spin forever.
class PoolLock {
 public:
  PoolLock() {
    while (g_pool.lock.exchange(1, std::memory_order_acquire) != 0) sched_yield();
  }
  ~PoolLock() { g_pool.lock.store(0, std::memory_order_release); }
};

// Runs under the pool lock when no record is free. Failure is a plain bad_alloc, since the text of
// a script error would need a record and so the same lock.
void Refill() {
  auto *block = static_cast<tRXSVariantString *>(std::calloc(kBlockRecords, sizeof(tRXSVariantString)));
  auto **blocks = static_cast<tRXSVariantString **>(
      std::realloc(g_pool.blocks, sizeof(void *) * (g_pool.blockCount + 1)));
  if (!block || !blocks) {
    std::free(block);
    // A successful realloc has already freed the old array, so the new one is kept even though the
    // refill fails.
    if (blocks) g_pool.blocks = blocks;
    throw std::bad_alloc();
  }
  g_pool.blocks = blocks;
  // Only the new block's records are listed now, but there is room for those of all blocks,
  // because the records in use come back to this same array.
  auto **freeList = static_cast<tRXSVariantString **>(
      std::malloc(sizeof(void *) * (size_t(g_pool.blockCount) + 1) * kBlockRecords));
  if (!freeList) {
    std::free(block);
    throw std::bad_alloc();
  }
  g_pool.blocks[g_pool.blockCount++] = block;
  std::free(g_pool.freeList);
  g_pool.freeList = freeList;
  for (uint32_t i = 0; i < kBlockRecords; ++i) freeList[i] = &block[i];
  g_pool.top = kBlockRecords;
}

void ReleasePool() {
  for (uint32_t b = g_pool.blockCount; b-- > 0;) {
    tRXSVariantString *block = g_pool.blocks[b];
    for (uint32_t i = 0; i < kBlockRecords; ++i)
      if (block[i].InUse && block[i].HeapText) std::free(block[i].HeapText - 4);
    std::free(block);
  }
  std::free(g_pool.blocks);
  std::free(g_pool.freeList);
  g_pool.blocks = nullptr;
  g_pool.freeList = nullptr;
  g_pool.blockCount = 0;
  g_pool.top = 0;
}

// The pool holds one record from start-up to exit, so it is not made and dropped over and over.
struct DummyHolder {
  tRXSVariantString *record = AllocVariantString(u"This is a dummy.");
  ~DummyHolder() {
    if (record) record->Release();
  }
};
DummyHolder g_dummy;

// The message is itself a text: when even that cannot be had, the plain out-of-memory error.
[[noreturn]] void ThrowAllocError() {
  // Set while the message is being made. If that fails for lack of memory too, the nested call
  // throws the plain error instead of recursing, and the outer catch clears the flag.
  thread_local bool making = false;
  if (making) throw eRXSHeapLimit();
  making = true;
  try {
    ThrowVariantError(RXSStringAllocError().GetText());
  } catch (...) {
    making = false;
    throw;
  }
}

// A heap block: the capacity (u64, four units) then the characters.
uint64_t HeapCapacity(const char16_t *text) {
  uint64_t cap;
  std::memcpy(&cap, text - 4, 8);
  return cap;
}

// Charged to the heap total; past it, or when the memory is not there, the text's own error.
char16_t *AllocHeap(uint64_t capacity) {
  // Keeps 8 + capacity * 2 from wrapping to a small size.
  if (capacity > (std::numeric_limits<size_t>::max() - 8) / 2) ThrowAllocError();
  try {
    ChargeHeap(8 + capacity * 2);
  } catch (const eRXSHeapLimit &) {
    ThrowAllocError();
  }
  auto *raw = static_cast<char16_t *>(std::malloc(8 + capacity * 2));
  if (!raw) {
    UnchargeHeap(8 + capacity * 2);
    ThrowAllocError();
  }
  uint64_t cap = capacity;
  std::memcpy(raw, &cap, 8);
  return raw + 4;
}

// The stored capacity gives back exactly the amount AllocHeap charged, however short the text in
// the block is.
void FreeHeapBlock(char16_t *text) {
  if (!text) return;
  UnchargeHeap(8 + HeapCapacity(text) * 2);
  std::free(text - 4);
}

}  // namespace

// The count includes the record that g_dummy holds.
int32_t PoolRecordsInUse() {
  PoolLock lock;
  return g_pool.inUse;
}

void CheckStringLength(uint64_t length) {
  if (length > MaxStringUnits()) ThrowAllocError();
}

size_t TextLength(const char16_t *text) {
  if (!text) return 0;
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// The record comes back with one holder and length 0, but its inline characters are left over from
// earlier use; the caller must write the terminator.
tRXSVariantString *tRXSVariantString::Allocate() {
  PoolLock lock;
  if (g_pool.top == 0) Refill();
  tRXSVariantString *r = g_pool.freeList[--g_pool.top];
  r->ExtraHolders.store(0, std::memory_order_relaxed);
  r->Length = 0;
  r->InUse = 1;
  r->HeapText = nullptr;
  r->HashHint = 0;
  r->ZeroFree.store(0, std::memory_order_relaxed);
  ++g_pool.inUse;
  return r;
}

void tRXSVariantString::Free(tRXSVariantString *record) {
  if (!record) return;
  PoolLock lock;
  FreeHeapBlock(record->HeapText);
  record->HeapText = nullptr;
  record->InUse = 0;
  g_pool.freeList[g_pool.top++] = record;
  // With the last record returned, all blocks and both lists go; the next Allocate finds top at 0
  // and starts afresh.
  if (--g_pool.inUse == 0) ReleasePool();
}

uint64_t tRXSVariantString::Capacity() const {
  return HeapText ? HeapCapacity(HeapText) : 22;
}

// Only the finding that there is no zero unit is remembered; a text that holds one is scanned at
// each call. Relaxed order is enough, as a thread that misses the flag merely scans again.
size_t tRXSVariantString::UnitsBeforeZero() const {
  if (ZeroFree.load(std::memory_order_relaxed) != 0) return Length;
  const char16_t *text = Text();
  const char16_t *zero = std::char_traits<char16_t>::find(text, Length, u'\0');
  if (zero != nullptr) return size_t(zero - text);
  ZeroFree.store(1, std::memory_order_relaxed);
  return Length;
}

void tRXSVariantString::FreeHeap() {
  FreeHeapBlock(HeapText);
  HeapText = nullptr;
}

// A count of -1 reads up to the terminator. Any other count is a ceiling, and a zero unit ends the
// copy sooner: "ab" with count 5 stores 2 units.
void tRXSVariantString::SetText(const char16_t *text, int64_t count) {
  size_t len = 0;
  if (text) {
    if (count == -1) {
      len = TextLength(text);
    } else {
      while (len < uint64_t(count) && text[len]) ++len;
    }
  }
  CheckStringLength(len);
  // The new block is obtained before the old one is freed, so a failure leaves the old text in
  // place. The 17 extra units are the terminator and room for 16 more: a text of 40 gets capacity
  // 57 and can reach 56 without moving.
  char16_t *heap = len > kInlineMax ? AllocHeap(len + 17) : nullptr;
  FreeHeap();
  HeapText = heap;
  char16_t *dst = MutableText();
  if (len) std::memcpy(dst, text, len * 2);
  dst[len] = 0;
  Length = uint32_t(len);
  // Taken up to the first zero unit, so none is among them.
  ZeroFree.store(1, std::memory_order_relaxed);
}

// Converts in two passes, first to validate and count, then to write. Malformed or null input
// throws before the old text is touched.
void tRXSVariantString::SetNarrowText(const char *utf8) {
  int64_t n = Utf8ToUtf16(nullptr, utf8, std::numeric_limits<int64_t>::max());
  if (n < 0) ThrowVariantError(RXSNarrowToWideConversionError().GetText());
  CheckStringLength(uint64_t(n));
  char16_t *heap = n > kInlineMax ? AllocHeap(uint64_t(n) + 17) : nullptr;
  FreeHeap();
  HeapText = heap;
  char16_t *dst = MutableText();
  Utf8ToUtf16(dst, utf8, n);
  dst[n] = 0;
  Length = uint32_t(n);
  // The conversion ends at the first zero byte and makes no zero unit of its own.
  ZeroFree.store(1, std::memory_order_relaxed);
}

// Lengthens the text by n units and writes the terminator. The added units hold no defined text
// until the caller fills them.
void tRXSVariantString::Extend(size_t n) {
  uint64_t newLength = uint64_t(Length) + n;
  CheckStringLength(newLength);
  if (HeapText) {
    uint64_t cap = HeapCapacity(HeapText);
    if (cap < newLength + 1) {
      // Capacity includes the terminator. Below 4000000 units it doubles, so a new length of 57
      // gives 2 * 58 = 116; above that it adds a flat 4000000 to spare.
      uint64_t newCap = newLength + 1 < 4000000 ? 2 * (newLength + 1) : newLength + 4000001;
      char16_t *heap = AllocHeap(newCap);
      std::memcpy(heap, HeapText, cap * 2);
      FreeHeapBlock(HeapText);
      HeapText = heap;
    }
  } else if (newLength > kInlineMax) {
    char16_t *heap = AllocHeap(newLength + 17);
    std::memcpy(heap, InlineText, (size_t(Length) + 1) * 2);
    HeapText = heap;
  }
  Length = uint32_t(newLength);
  MutableText()[newLength] = 0;
}

// The text must not lie in this record's own buffer, which Extend may free before the copy.
void tRXSVariantString::Append(const char16_t *text, size_t count) {
  uint32_t old = Length;
  Extend(count);
  if (count) std::memcpy(MutableText() + old, text, count * 2);
}

// Text that does not start with a readable number gives 0; a real is converted to an integer.
int64_t tRXSVariantString::ToInteger() const {
  tRXSVariant v;
  const char16_t *p = Text();
  if (!ReadNumberLiteral(v, p)) return 0;
  return v.Type() == tRXSVariant::kReal ? RealToInt64(v.Real()) : v.Integer();
}

double tRXSVariantString::ToReal() const {
  tRXSVariant v;
  const char16_t *p = Text();
  if (!ReadNumberLiteral(v, p)) return 0.0;
  return v.Type() == tRXSVariant::kReal ? v.Real() : double(v.Integer());
}

tRXSVariantString *AllocVariantString(const char16_t *text) {
  if (!text || !text[0]) return nullptr;
  return AllocVariantStringCount(text, TextLength(text));
}

// Takes at most n units and stops at a zero unit. The record goes back to the pool if setting its
// text throws.
tRXSVariantString *AllocVariantStringCount(const char16_t *text, size_t n) {
  if (n == 0 || !text || !text[0]) return nullptr;
  tRXSVariantString *r = tRXSVariantString::Allocate();
  try {
    r->SetText(text, int64_t(n));
  } catch (...) {
    tRXSVariantString::Free(r);
    throw;
  }
  return r;
}

tRXSVariantString *AllocVariantStringFromNarrow(const char *utf8) {
  if (!utf8 || !utf8[0]) return nullptr;
  tRXSVariantString *r = tRXSVariantString::Allocate();
  try {
    r->SetNarrowText(utf8);
  } catch (...) {
    tRXSVariantString::Free(r);
    throw;
  }
  return r;
}

tRXSVariantString *AllocVariantStringLength(size_t n) {
  CheckStringLength(n);
  tRXSVariantString *r = tRXSVariantString::Allocate();
  try {
    // Extend copies the old terminator along when it moves to the heap, so it must be there first.
    r->InlineText[0] = 0;
    r->Extend(n);
  } catch (...) {
    tRXSVariantString::Free(r);
    throw;
  }
  return r;
}

tRXSVariantString *ConcatStrings(const char16_t *a, const char16_t *b) {
  size_t la = TextLength(a), lb = TextLength(b);
  uint64_t sum = uint64_t(la) + lb;
  if (sum == 0) return nullptr;
  // Sized once for the joined text: setting a and then appending b would grow a long a's block
  // by the doubling rule.
  tRXSVariantString *r = AllocVariantStringLength(sum);
  char16_t *t = r->MutableText();
  if (la) std::memcpy(t, a, la * 2);
  if (lb) std::memcpy(t + la, b, lb * 2);
  // Both counted to their terminators: the join holds no zero unit.
  r->ZeroFree.store(1, std::memory_order_relaxed);
  return r;
}

// False means only "not known": a long text without the flag is not scanned, which keeps the cost
// of a join small.
bool KnownZeroFree(const tRXSVariantString *s) {
  if (s->ZeroFree.load(std::memory_order_relaxed) != 0) return true;
  return s->Length <= tRXSVariantString::kInlineMax && s->UnitsBeforeZero() == s->Length;
}

tRXSVariantString *JoinTextRecords(const tRXSVariantString *left, size_t leftUnits, const tRXSVariantString *right) {
  // The flag speaks for the whole left text, so it is used only when none of that text is cut off.
  const bool zeroFree = leftUnits == left->Length && left->ZeroFree.load(std::memory_order_relaxed) != 0 &&
                        KnownZeroFree(right);
  return JoinTextUnits(left, leftUnits, right->Text(), right->Length, zeroFree);
}

// Needs leftUnits within the left length. The caller vouches for zeroFree; passing true for units
// that include a zero would make UnitsBeforeZero return the full length.
tRXSVariantString *JoinTextUnits(const tRXSVariantString *left, size_t leftUnits, const char16_t *right,
                                 size_t rightUnits, bool zeroFree) {
  const size_t units = leftUnits + rightUnits;
  tRXSVariantString *r;
  if (units <= tRXSVariantString::kInlineMax) {
    // A short join, as most keys made of parts are, fits the record itself.
    r = tRXSVariantString::Allocate();
    r->Length = uint32_t(units);
    r->InlineText[units] = 0;
  } else {
    r = AllocVariantStringLength(units);
  }
  // The zero was written at the full length; the units before it are filled here.
  char16_t *t = r->MutableText();
  std::memcpy(t, left->Text(), leftUnits * 2);
  if (rightUnits) std::memcpy(t + leftUnits, right, rightUnits * 2);
  if (zeroFree) r->ZeroFree.store(1, std::memory_order_relaxed);
  return r;
}

tRXSVariantString *CopyTextRecord(const tRXSVariantString *s) {
  if (!s) return nullptr;
  tRXSVariantString *r = JoinTextUnits(s, s->Length, nullptr, 0, s->ZeroFree.load(std::memory_order_relaxed) != 0);
  // The characters are the same, so the hash stays valid.
  r->HashHint = s->HashHint;
  return r;
}

tRXSVariantString *ToLowerCase(const tRXSVariantString *s) {
  if (!s || s->Length == 0) return nullptr;
  // Every unit of the length is copied: a record built to a length may hold zero units.
  tRXSVariantString *r = AllocVariantStringLength(s->Length);
  char16_t *t = r->MutableText();
  std::memcpy(t, s->Text(), size_t(s->Length) * 2);
  // Only the letters A to Z change: 65 becomes 97, and accented letters stay as they are.
  for (uint32_t i = 0; i < r->Length; ++i)
    if (t[i] >= u'A' && t[i] <= u'Z') t[i] = char16_t(t[i] + 32);
  return r;
}

// Returns the number of units, or -1 for null or malformed input. Without an output it only
// counts, and a nonzero maximum is then not applied. Sequences of four bytes are refused, so each
// character read yields one unit.
int64_t Utf8ToUtf16(char16_t *output, const char *utf8, int64_t maximum) {
  if (!utf8) return -1;
  if (maximum == 0) return 0;
  const auto *p = reinterpret_cast<const unsigned char *>(utf8);
  int64_t n = 0;
  auto cont = [](unsigned char b) { return b >= 0x80 && b <= 0xBF; };
  while (*p && (!output || n < maximum)) {
    unsigned char b0 = p[0];
    char16_t unit;
    if (b0 < 0x80) {
      unit = b0;
      p += 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      if (!cont(p[1])) return -1;
      unit = char16_t((b0 & 0x1F) << 6 | (p[1] & 0x3F));
      p += 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      // The tests run left to right, so a text cut short fails at its terminator and nothing
      // beyond is read. A second byte under 0xA0 after 0xE0 would be an overlong form. E2 82 AC
      // gives 0x2000 | 0x80 | 0x2C = 0x20AC.
      if (!cont(p[1]) || (b0 == 0xE0 && p[1] < 0xA0) || !cont(p[2])) return -1;
      unit = char16_t((b0 & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
      p += 3;
    } else {
      return -1;
    }
    if (output) output[n] = unit;
    ++n;
  }
  return n;
}

// Each unit is encoded by itself, so a surrogate pair becomes two sequences of three bytes, not
// one of four.
std::string Utf16ToUtf8(const char16_t *text) {
  std::string out;
  if (!text) return out;
  for (; *text; ++text) {
    char16_t u = *text;
    if (u < 0x80) {
      out += char(u);
    } else if (u < 0x800) {
      out += char(0xC0 | u >> 6);
      out += char(0x80 | (u & 0x3F));
    } else {
      out += char(0xE0 | u >> 12);
      out += char(0x80 | ((u >> 6) & 0x3F));
      out += char(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// Null counts as empty. The order is that of the unit values, without regard to locale or case.
int CompareStrings(const char16_t *a, const char16_t *b) {
  if (!a) a = u"";
  if (!b) b = u"";
  for (;; ++a, ++b) {
    if (*a != *b) return uint16_t(*a) < uint16_t(*b) ? -1 : 1;
    if (!*a) return 0;
  }
}

// Skips leading white space and reads sign, digits, point and exponent. When there is no digit,
// end is set back to the very start, which tells the caller that nothing was read.
double StringToReal(const char16_t *text, const char16_t **end) {
  static const long double kPowers[] = {10.0L, 100.0L, 1e4L, 1e8L, 1e16L, 1e32L, 1e64L, 1e128L, 1e256L};
  const char16_t *p = text;
  while (*p == 32 || (*p >= 9 && *p <= 13)) ++p;
  bool negative = false;
  if (*p == u'-') {
    negative = true;
    ++p;
  } else if (*p == u'+') {
    ++p;
  }
  const char16_t *mantissa = p;
  int size = 0, point = -1;
  for (;; ++p) {
    if (*p >= u'0' && *p <= u'9') {
      ++size;
    } else if (*p == u'.' && point < 0) {
      point = size;
    } else {
      break;
    }
  }
  if (size == 0) {
    if (end) *end = text;
    return 0.0;
  }
  const char16_t *after = p;
  if (point < 0) point = size;
  // Digits after the 48th are dropped and made up for in the exponent: a whole number of 50 digits
  // keeps 48 and gets exponent 2. "12.5" has size 3 and point 2, so it becomes 125 with exponent
  // -1.
  int used = size > 48 ? 48 : size;
  long exponent = size > 48 ? point - 48 : point - size;
  // Everything but the last nine used digits is one group, the last nine the second. The first
  // group may hold up to 39 digits, more than any integer: it is summed in extended precision.
  long double group1 = 0.0L;
  uint32_t group2 = 0;
  int seen = 0;
  for (const char16_t *q = mantissa; seen < used; ++q) {
    if (*q == u'.') continue;
    int d = *q - u'0';
    if (seen < used - 9)
      group1 = group1 * 10.0L + d;
    else
      group2 = group2 * 10 + uint32_t(d);
    ++seen;
  }
  long double value = group1 * 1e9L + group2;
  if (*p == u'e' || *p == u'E') {
    const char16_t *q = p + 1;
    bool expNegative = false;
    if (*q == u'-') {
      expNegative = true;
      ++q;
    } else if (*q == u'+') {
      ++q;
    }
    // An "e" without digits after it is not part of the number: "1e" ends before the "e".
    if (*q >= u'0' && *q <= u'9') {
      long e = 0;
      for (; *q >= u'0' && *q <= u'9'; ++q)
        if (e < 100000) e = e * 10 + (*q - u'0');
      exponent += expNegative ? -e : e;
      after = q;
    }
  }
  // The nine powers in the table multiply up to 10 to the 511, so a larger magnitude would index
  // past its end.
  if (exponent > 511 || exponent < -511) {
    exponent = exponent > 0 ? 511 : -511;
    errno = ERANGE;
  }
  long magnitude = exponent < 0 ? -exponent : exponent;
  long double scale = 1.0L;
  // Each set bit of the magnitude picks one power: 5 is binary 101, giving 10 * 1e4. A negative
  // exponent divides by the scale, as 0.1 has no exact binary form.
  for (int bit = 0; magnitude; ++bit, magnitude >>= 1)
    if (magnitude & 1) scale *= kPowers[bit];
  double result = double(exponent < 0 ? value / scale : value * scale);
  if (end) *end = after;
  return negative ? -result : result;
}

// The copy comes before the release, so a failed allocation leaves this string unchanged. It ends
// at the first zero unit.
void tRXSString::Unshare() {
  if (!record_ || !record_->IsShared()) return;
  tRXSVariantString *copy = AllocVariantStringCount(record_->Text(), record_->Length);
  record_->Release();
  record_ = copy;
}

void tRXSString::AssignText(const char16_t *text) {
  Unshare();
  if (!text || !text[0]) {
    Reset();
    return;
  }
  if (record_) {
    record_->SetText(text, -1);
  } else {
    record_ = AllocVariantString(text);
  }
}

void tRXSString::Append(const char16_t *text, size_t count) {
  if (!text || count == 0) return;
  // A shared text whose first unit is zero copies to no record: it appends as the empty text.
  Unshare();
  if (!record_) {
    record_ = AllocVariantStringCount(text, count);
    return;
  }
  record_->Append(text, count);
}

void tRXSString::Append(const tRXSString &other) {
  if (!other.record_) return;
  // Copied first: the other may be this very string.
  tRXSString keep(other);
  Append(keep.record_->Text(), keep.record_->Length);
}

// For use after characters were written straight into the buffer: the length is counted again up
// to the terminator. A shared record is refused, because its other holders would see their length
// change.
void tRXSString::FixLength() {
  if (!record_) return;
  if (record_->IsShared()) ThrowVariantError(RXSStringDeallocError().GetText());
  record_->Length = uint32_t(TextLength(record_->Text()));
  if (record_->Length == 0) Reset();
}

tRXSString ConcatTextAndString(const char16_t *text, const tRXSString &s) {
  tRXSString r(text);
  r.Append(s);
  return r;
}

}  // namespace RXS
