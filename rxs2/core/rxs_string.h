// RXS2 texts: UTF-16 units in shared records from one process-wide pool, copied on write.
// The empty string has no record at all (a null pointer).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace RXS {

struct tRXSVariantString {
  // Holders beyond the first; 0 means one holder.
  std::atomic<int64_t> ExtraHolders;
  // Null while the text is inline; else the first character of a heap block whose header
  // (the capacity in characters, terminator included) stands just before it.
  char16_t *HeapText;
  char16_t InlineText[22];
  uint32_t Length;
  uint16_t InUse;
  // 1 once a scan found no zero unit among the Length units; every change of the text clears it.
  mutable std::atomic<uint16_t> ZeroFree;
  // The member tables keep the hash of a member name here (0 until one is made); every change
  // of the text clears it.
  uint32_t HashHint;

  static constexpr uint32_t kInlineMax = 21;

  static tRXSVariantString *Allocate();
  static void Free(tRXSVariantString *record);

  // A record one engine's thread alone reaches is counted by plain loads and stores: a locked
  // step costs a text copy several times its other work. One that other threads may reach (an
  // interned name, a process-wide text) carries this bit, set while its maker still reaches it
  // alone, and is counted by atomic steps from then on.
  static constexpr int64_t kProcessWide = int64_t{1} << 62;

  void AddHolder() {
    const int64_t n = ExtraHolders.load(std::memory_order_relaxed);
    if (n < kProcessWide) [[likely]] {
      TouchAsOneThreads();
      ExtraHolders.store(n + 1, std::memory_order_relaxed);
    } else {
      ExtraHolders.fetch_add(1, std::memory_order_relaxed);
    }
  }
  // A process-wide record goes by one read-and-decrement, so two threads releasing it never
  // both free it.
  void Release() {
    const int64_t n = ExtraHolders.load(std::memory_order_relaxed);
    if (n < kProcessWide) [[likely]] {
      TouchAsOneThreads();
      if (n == 0) Free(this);
      else ExtraHolders.store(n - 1, std::memory_order_relaxed);
      return;
    }
    if (ExtraHolders.fetch_sub(1, std::memory_order_acq_rel) == kProcessWide) Free(this);
  }
  // The steps a member table takes on its names, nearly all the process's records: one
  // read-and-change, right for a record of either kind, with no test of the mark.
  void AddHolderAtomically() { ExtraHolders.fetch_add(1, std::memory_order_relaxed); }
  void ReleaseAtomically() {
    if ((ExtraHolders.fetch_sub(1, std::memory_order_acq_rel) & ~kProcessWide) == 0) Free(this);
  }
  bool IsShared() const { return (ExtraHolders.load(std::memory_order_acquire) & ~kProcessWide) != 0; }
  // Marks the record as one other threads may reach, before it is handed to them; its maker's
  // thread must be the only one that reaches it still.
  void MakeProcessWide() {
    if (ExtraHolders.load(std::memory_order_relaxed) < kProcessWide)
      ExtraHolders.fetch_or(kProcessWide, std::memory_order_acq_rel);
  }
  bool IsProcessWide() const { return ExtraHolders.load(std::memory_order_relaxed) >= kProcessWide; }
  // The plain count's steps are loads and stores the race detector takes for synchronised; a
  // plain write beside them lets it report two threads counting a record not marked.
  void TouchAsOneThreads() {
#if defined(__SANITIZE_THREAD__)
    InUse = 1;
#endif
  }

  const char16_t *Text() const { return HeapText ? HeapText : InlineText; }
  // A text changed in place is scanned and hashed afresh.
  char16_t *MutableText() {
    ZeroFree.store(0, std::memory_order_relaxed);
    HashHint = 0;
    return HeapText ? HeapText : InlineText;
  }
  // The units before the first zero unit (Length when there is none); a text searched again
  // unchanged is not scanned again.
  size_t UnitsBeforeZero() const;
  // Characters the storage holds, terminator included.
  uint64_t Capacity() const;

  void SetText(const char16_t *text, int64_t count);
  void SetNarrowText(const char *utf8);
  void Append(const char16_t *text, size_t count);
  void Extend(size_t n);

  int64_t ToInteger() const;
  double ToReal() const;

 private:
  void FreeHeap();
};

static_assert(sizeof(tRXSVariantString) == 72, "record layout");

// Null for a null or empty text.
tRXSVariantString *AllocVariantString(const char16_t *text);
tRXSVariantString *AllocVariantStringCount(const char16_t *text, size_t n);
tRXSVariantString *AllocVariantStringFromNarrow(const char *utf8);
// A record of length n whose characters the caller fills.
tRXSVariantString *AllocVariantStringLength(size_t n);
tRXSVariantString *ConcatStrings(const char16_t *a, const char16_t *b);
// A new record of the first `leftUnits` units of `left` then all of `right` (zero units
// included), marked free of zero units where both sides are known to be.
tRXSVariantString *JoinTextRecords(const tRXSVariantString *left, size_t leftUnits, const tRXSVariantString *right);
// The same join of `rightUnits` units at `right`, marked free of zero units as the caller tells.
tRXSVariantString *JoinTextUnits(const tRXSVariantString *left, size_t leftUnits, const char16_t *right,
                                 size_t rightUnits, bool zeroFree);
// A record of its own with all of `s`'s units, its hash and zero-unit marks (one holder, counted
// plainly); null for null.
tRXSVariantString *CopyTextRecord(const tRXSVariantString *s);
// Whether the record holds no zero unit as far as its mark tells, a short one scanned (and
// marked) when it has no mark yet.
bool KnownZeroFree(const tRXSVariantString *s);
tRXSVariantString *ToLowerCase(const tRXSVariantString *s);

// The length of a terminated UTF-16 text; 0 for null.
size_t TextLength(const char16_t *text);

// Counts (output null) or converts at most `maximum` characters; -1 for a null text or any
// sequence that is not accepted (the whole conversion fails).
int64_t Utf8ToUtf16(char16_t *output, const char *utf8, int64_t maximum);
// Each unit on its own, surrogates as three-byte sequences.
std::string Utf16ToUtf8(const char16_t *text);
int CompareStrings(const char16_t *a, const char16_t *b);
double StringToReal(const char16_t *text, const char16_t **end);

// Records handed out by the pool.
int32_t PoolRecordsInUse();

// Raises the string allocation error when a text of `length` units may not be made.
void CheckStringLength(uint64_t length);

class tRXSString {
 public:
  tRXSString() = default;
  explicit tRXSString(const char16_t *text) : record_(AllocVariantString(text)) {}
  explicit tRXSString(const std::string &utf8) : record_(AllocVariantStringFromNarrow(utf8.c_str())) {}
  // Takes over one holder of the record.
  static tRXSString Adopt(tRXSVariantString *record) {
    tRXSString s;
    s.record_ = record;
    return s;
  }
  tRXSString(const tRXSString &o) : record_(o.record_) {
    if (record_) record_->AddHolder();
  }
  tRXSString(tRXSString &&o) noexcept : record_(o.record_) { o.record_ = nullptr; }
  tRXSString &operator=(const tRXSString &o) {
    if (o.record_) o.record_->AddHolder();
    Reset();
    record_ = o.record_;
    return *this;
  }
  tRXSString &operator=(tRXSString &&o) noexcept {
    if (this != &o) {
      Reset();
      record_ = o.record_;
      o.record_ = nullptr;
    }
    return *this;
  }
  ~tRXSString() { Reset(); }

  void Reset() {
    if (record_) record_->Release();
    record_ = nullptr;
  }
  // Gives up the record with its holder.
  tRXSVariantString *Detach() {
    tRXSVariantString *r = record_;
    record_ = nullptr;
    return r;
  }

  tRXSVariantString *Record() const { return record_; }
  // Marks the record as one other threads may reach (tRXSVariantString::MakeProcessWide).
  const tRXSString &MadeProcessWide() const {
    if (record_) record_->MakeProcessWide();
    return *this;
  }
  bool IsEmpty() const { return record_ == nullptr || record_->Length == 0; }
  size_t Length() const { return record_ ? record_->Length : 0; }
  // Never null: the empty string reads as "".
  const char16_t *c_str() const { return record_ ? record_->Text() : u""; }
  std::u16string ToU16() const { return std::u16string(c_str(), Length()); }

  void AssignText(const char16_t *text);
  void Append(const tRXSString &other);
  void Append(const char16_t *text, size_t count);
  // Gives this holder a record of its own (copy on write); null stays null.
  void Unshare();
  // Recounts the length up to the first 0 unit; an empty result frees the record.
  void FixLength();

 private:
  tRXSVariantString *record_ = nullptr;
};

tRXSString ConcatTextAndString(const char16_t *text, const tRXSString &s);

}  // namespace RXS
