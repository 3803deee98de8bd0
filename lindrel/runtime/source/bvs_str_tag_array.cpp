/*
 * Keeps tables of texts in which a tag is known by its entry number, the order of adding, and
 * finds the number again from the text. Beside the entries, sorted_ holds entry numbers in text
 * order for a binary search, and firstUnits_ lets many misses end before it. The base table stores
 * only the callers' pointers; BVSStrBufTagArray stores copies of its own, listed in copies_, and
 * adds a hash index that gives way to the sorted search when it cannot be used. Entries, copies
 * and both indexes must change together, which is why failed additions are undone and RemoveAll
 * empties all of them.
 */
#include "lindrel/runtime/source/bvs_str_tag_array.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "base/bsl_file_object.h"
#include "base/saved_object_text.h"
#include "base/small_blocks.h"
#include "lindrel/runtime/objects/context_services.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSStrTagArray, "BVSStrTagArray", EPtrArray)
BSL_IMPLEMENT_RUNTIME_CLASS(BVSStrBufTagArray, "BVSStrBufTagArray", BVSStrTagArray)

BVSStrTagArray::~BVSStrTagArray() = default;

namespace {

// EWideString::Compare's order, compiled into the binary searches below: the compiler looks
// names up in these tables for nearly every word it reads, and most probes end at the
// first character.
inline int CompareTexts(const wchar_t *a, const wchar_t *b) {
  // A null text sorts as the empty one.
  if (a == nullptr) return (b[0] != 0) ? -1 : 0;  // b comes from TextAt: never null
  for (std::size_t i = 0;; ++i) {
    const auto ca = static_cast<uint32_t>(a[i]);
    const auto cb = static_cast<uint32_t>(b[i]);
    // Gives 0 when both texts end here and a negative result when only a does: "ab" against "abc"
    // ends with 0 - 99.
    if (ca == 0) return static_cast<int32_t>(0u - cb);
    if (ca != cb) return static_cast<int32_t>(ca - cb);
  }
}

}  // namespace

const wchar_t *BVSStrTagArray::TextAt(int32_t sortedSlot) const {
  const int entry = sorted_.GetAt(static_cast<uint32_t>(sortedSlot));
  const wchar_t *text = entry >= 0 ? GetAt(static_cast<uint32_t>(entry)) : nullptr;
  return text != nullptr ? text : L"";
}

// Only the pointer is kept, so the text must stay alive and unchanged as long as its entry. An
// equal text is not refused: it gets an entry of its own.
int BVSStrTagArray::AddTag(const wchar_t *text) {
  const uint32_t index = GetLength();
  if (index >= INT32_MAX || Add(const_cast<wchar_t *>(text)) == nullptr) return -1;
  if (!InsertIntoIndex(index, text)) {
    RemoveAt(index);  // keep both arrays in step
    return -1;
  }
  return static_cast<int>(index);
}

int BVSStrTagArray::AddTagUnindexed(const wchar_t *text) {
  const uint32_t index = GetLength();
  if (index >= INT32_MAX) return -1;
  // The index gets its room now although no slot is written, so indexing the entry later needs no
  // allocation. The minimum of 8 covers the first entries, where twice the index is too little; 2
  // * index cannot overflow because index is below INT32_MAX.
  if (sorted_.GetCapacity() <= index && sorted_.ReallocBuffer(std::max<uint32_t>(8, 2 * index)) == nullptr) {
    return -1;
  }
  return Add(const_cast<wchar_t *>(text)) != nullptr ? static_cast<int>(index) : -1;
}

// Binary search for the place that keeps sorted_ ordered. Adding "b" to "a", "c" compares with "a"
// (low becomes 1), then with "c" (high becomes 0), and inserts at 1. An equal text goes in front
// of the one the search met.
bool BVSStrTagArray::InsertIntoIndex(uint32_t index, const wchar_t *text) {
  // A null tag is indexed as the empty text, so lookups of "" find it.
  int32_t low = 0, high = static_cast<int32_t>(sorted_.GetLength()) - 1, at = 0;
  bool equal = false;
  while (low <= high) {
    const int32_t middle = low + (high - low) / 2;
    const int c = CompareTexts(text, TextAt(middle));
    if (c == 0) {
      at = middle;
      equal = true;
      break;
    }
    if (c < 0) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  if (!equal) at = low;
  if (!sorted_.InsertAt(static_cast<uint32_t>(at), static_cast<int>(index))) return false;
  firstUnits_ |= FirstUnitBit(text);
  return true;
}

// Copies entry numbers, not texts, so this table must hold the same texts in the same order as
// `other`. It must be a different table, since the index here is cleared first. On failure the
// index is left empty.
bool BVSStrTagArray::CopyIndexOf(const BVSStrTagArray &other) {
  ClearIndex();
  const uint32_t count = other.sorted_.GetLength();
  // A table emptied for reuse keeps its storage: most copies fit in it.
  // Room for every entry's slot: entries added unindexed are indexed into it later.
  const uint32_t room = std::max(count, GetLength());
  if (room > sorted_.GetCapacity() && sorted_.ReallocBuffer(room) == nullptr) return false;
  // The room was reserved above, so these additions do not have to allocate.
  for (uint32_t i = 0; i < count; ++i) sorted_.Add(other.sorted_.GetAt(i));
  firstUnits_ = other.firstUnits_;
  return true;
}

void BVSStrTagArray::DropIndexFrom(uint32_t length) {
  // The index covers a prefix of the entries: those below `length` keep their order.
  uint32_t kept = 0;
  for (uint32_t i = 0; i < sorted_.GetLength(); ++i) {
    const int entry = sorted_.GetAt(i);
    // Compacting in place is sound because kept never passes i. With slots 2, 0, 3, 1 and length
    // 2, the result is 0, 1. firstUnits_ keeps the bits of dropped texts, which costs a needless
    // search at most.
    if (entry >= 0 && static_cast<uint32_t>(entry) < length) sorted_.SetAt(kept++, entry);
  }
  sorted_.RemoveAt(kept, sorted_.GetLength() - kept);
}

int BVSStrTagArray::FindTag(const wchar_t *text) const {
  // TextAt over the storage itself: the compiler looks up every name it reads in the local
  // tables of each open block.
  void *const *order = sorted_.GetData();
  wchar_t *const *texts = GetData();
  const uint32_t count = GetLength();
  // Most of those lookups miss, and most misses start with a unit no text here starts
  // with. The bits cover every indexed text while the index has one slot per entry.
  if ((firstUnits_ & FirstUnitBit(text)) == 0 && sorted_.GetLength() == count) return -1;
  int32_t low = 0, high = static_cast<int32_t>(sorted_.GetLength()) - 1;
  while (low <= high) {
    const int32_t middle = low + (high - low) / 2;
    const auto entry = static_cast<int>(reinterpret_cast<std::intptr_t>(order[middle]));
    const wchar_t *at = entry >= 0 && static_cast<uint32_t>(entry) < count ? texts[entry] : nullptr;
    const int c = CompareTexts(text, at != nullptr ? at : L"");
    // The answer is the entry number, not the sorted slot. Among equal texts it is whichever one
    // the halving meets first.
    if (c == 0) return entry;
    if (c < 0) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  return -1;
}

// Writes a 4-byte count and then each text in entry order; 0 is success, 1 failure. A failure
// part-way leaves what was already written in the file.
int BVSStrTagArray::WriteTags(BSLFileObject *file) const {
  if (file == nullptr) return 1;
  const uint32_t count = GetLength();
  if (file->Write(&count, 4) != 4) return 1;
  for (uint32_t i = 0; i < count; ++i) {
    EWideString text(GetAt(i));
    if (!file->WriteWideString(text)) return 1;
  }
  return 0;
}

int BVSStrTagArray::ReadTags(BSLFileObject *file, BVSContextServices *context) {
  if (file == nullptr || context == nullptr) return 1;
  uint32_t count = 0;
  if (file->Read(&count, 4) != 4) return 1;
  // Every entry takes at least its 4-byte unit count: refuse counts the file cannot hold.
  const uint64_t length = file->GetLength(), position = file->GetPosition();
  const uint64_t left = length > position ? length - position : 0;
  // Multiplied in 64 bits, since a count of 0x40000000 would wrap to 0 in 32. With 10 bytes left,
  // 2 entries may pass and 3 are refused.
  if (uint64_t{count} * 4 > left) return 1;
  SavedObjectReader reader{file, 0};
  for (uint32_t i = 0; i < count; ++i) {
    EWideString text = reader.ReadText();
    if (reader.error != 0) return 1;
    const wchar_t *kept = nullptr;
    if (!text.IsEmpty()) {
      // The text just read dies at the end of this round, so the entry takes the pointer the
      // context answers with. An empty text is added as a null tag, and a name the context does
      // not find fails the read, with the entries added so far left in the table.
      kept = context->FindNamedString(text.GetText());
      if (kept == nullptr) return 1;
    }
    if (AddTag(kept) < 0) return 1;
  }
  return 0;
}

BVSStrBufTagArray::~BVSStrBufTagArray() {
  FreeCopies();
  copies_.FreeBuffer();
}

wchar_t *BVSStrBufTagArray::CopyOf(const wchar_t *text) {
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  const std::size_t bytes = (length + 1) * sizeof(wchar_t);
  auto *copy = static_cast<wchar_t *>(BSLSmallBlocks::Allocate(bytes));
  if (copy != nullptr) std::memcpy(copy, text, bytes);
  return copy;
}

// The allocator wants the block's size back, and it is measured from the text again. A copy must
// therefore never change its length while the table holds it.
void BVSStrBufTagArray::FreeCopy(wchar_t *copy) {
  std::size_t length = 0;
  while (copy[length] != 0) ++length;
  BSLSmallBlocks::Free(copy, (length + 1) * sizeof(wchar_t));
}

// The entries still point at the freed texts afterwards, so the caller must empty them before
// anything looks up a tag.
void BVSStrBufTagArray::FreeCopies() {
  for (wchar_t *copy : copies_) FreeCopy(copy);
  copies_.RemoveAll();
}

int BVSStrBufTagArray::AddTag(const wchar_t *text) {
  int index = -1;
  if (text == nullptr) {
    index = BVSStrTagArray::AddTag(nullptr);
  } else {
    wchar_t *copy = CopyOf(text);
    if (copy == nullptr || copies_.Add(copy) == nullptr) {
      if (copy != nullptr) FreeCopy(copy);
      return -1;
    }
    index = BVSStrTagArray::AddTag(copy);
    if (index < 0) {
      // The copy just added is the last one, so removing the last undoes exactly this call.
      copies_.RemoveAt(copies_.GetLength() - 1);
      FreeCopy(copy);
    }
  }
  // An index that already misses entries stays behind: the sorted search answers.
  if (index >= 0 && static_cast<uint32_t>(index) == indexed_ && !indexUnusable_) {
    IndexEntry(static_cast<uint32_t>(index), HashOf(text));
  }
  return index;
}

int BVSStrBufTagArray::FindTag(const wchar_t *text) const { return FindTag(text, HashOf(text)); }

void BVSStrBufTagArray::IndexEntry(uint32_t entry, uint32_t hash) {
  // At most half the slots are used, so every probe meets a free one and ends. With 16 slots the
  // ninth entry (18 > 16) makes the index grow to 32.
  if ((indexed_ + 1) * 2 > slotCount_ && !GrowIndex()) {
    indexUnusable_ = true;
    return;
  }
  const wchar_t *text = GetAt(entry);
  const wchar_t *added = text != nullptr ? text : L"";
  wchar_t *const *texts = GetData();
  const uint32_t mask = slotCount_ - 1;
  uint32_t at = hash & mask;
  for (; slots_[at] != 0; at = (at + 1) & mask) {
    const uint64_t slot = slots_[at];
    if (static_cast<uint32_t>(slot >> 32) != hash) continue;
    const wchar_t *stored = texts[static_cast<uint32_t>(slot) - 1];
    if (SameText(added, stored != nullptr ? stored : L"")) {
      // Two equal texts turn the hash index off until the table is emptied, which leaves the
      // choice between them to the sorted search.
      indexUnusable_ = true;
      return;
    }
  }
  // The upper half is the hash and the lower half the entry number plus one, so that 0 can mean a
  // free slot. Entry 0 with hash 5 is stored as 0x0000000500000001.
  slots_[at] = (uint64_t{hash} << 32) | (uint64_t{entry} + 1);
  ++indexed_;
}

bool BVSStrBufTagArray::GrowIndex() {
  const uint32_t count = slotCount_ == 0 ? 16 : slotCount_ * 2;
  // Doubling 0x80000000 gives 0, which is refused here. The count stays a power of two, as the
  // masks need.
  if (count == 0 || count < slotCount_) return false;
  std::unique_ptr<uint64_t[]> grown(new (std::nothrow) uint64_t[count]());
  if (grown == nullptr) return false;
  const uint32_t mask = count - 1;
  for (uint32_t i = 0; i < slotCount_; ++i) {
    const uint64_t slot = slots_[i];
    if (slot == 0) continue;
    // The hash kept in the slot is enough to place it again, so no text is read. Slots move to new
    // places because the wider mask uses one more bit.
    uint32_t at = static_cast<uint32_t>(slot >> 32) & mask;
    while (grown[at] != 0) at = (at + 1) & mask;
    grown[at] = slot;
  }
  slots_ = std::move(grown);
  slotCount_ = count;
  return true;
}

void BVSStrBufTagArray::ClearHashIndex() {
  // A large index is let go rather than cleared slot by slot on every emptying.
  if (slotCount_ > 64) {
    slots_.reset();
    slotCount_ = 0;
  } else if (indexed_ != 0) {
    // At most 64 slots (512 bytes) are cleared and kept for the next filling; with indexed_ at 0
    // they are all free already.
    std::memset(slots_.get(), 0, slotCount_ * sizeof(uint64_t));
  }
  indexed_ = 0;
  indexUnusable_ = false;
}

// Adds text by text, which builds both indexes anew. A null tag becomes an empty text here,
// whereas CopyTable keeps it null. On failure the entries copied so far remain.
bool BVSStrBufTagArray::Copy(const BVSStrTagArray &other) {
  if (&other == this) return true;
  RemoveAll();
  for (uint32_t i = 0; i < other.GetLength(); ++i) {
    const wchar_t *tag = other.GetAt(i);
    if (AddTag(tag != nullptr ? tag : L"") < 0) return false;
  }
  return true;
}

// Copies the finished indexes instead of searching and hashing again. That works because entries
// keep their numbers, which is all either index stores. A failure leaves the table empty, not half
// filled.
bool BVSStrBufTagArray::CopyTable(const BVSStrBufTagArray &other) {
  if (&other == this) return true;
  RemoveAll();
  const uint32_t count = other.GetLength();
  if (count == 0) return true;
  bool copied = ReallocBuffer(count) != nullptr && copies_.ReallocBuffer(count) != nullptr;
  for (uint32_t i = 0; copied && i < count; ++i) {
    const wchar_t *text = other.GetAt(i);
    wchar_t *copy = text != nullptr ? CopyOf(text) : nullptr;
    if (text != nullptr && (copy == nullptr || copies_.Add(copy) == nullptr)) {
      if (copy != nullptr) FreeCopy(copy);
      copied = false;
      break;
    }
    // Must come before CopyIndexOf, which sizes its room by this table's length. Null entries are
    // added as well, or the later numbers would shift.
    Add(copy);
  }
  copied = copied && CopyIndexOf(other);
  if (copied && other.slotCount_ != 0) {
    std::unique_ptr<uint64_t[]> slots(new (std::nothrow) uint64_t[other.slotCount_]);
    if (slots == nullptr) {
      copied = false;
    } else {
      std::memcpy(slots.get(), other.slots_.get(), other.slotCount_ * sizeof(uint64_t));
      slots_ = std::move(slots);
      slotCount_ = other.slotCount_;
    }
  }
  if (!copied) {
    RemoveAll();
    return false;
  }
  // Taken over last, once the slots they describe are in place.
  indexed_ = other.indexed_;
  indexUnusable_ = other.indexUnusable_;
  return true;
}

void BVSStrBufTagArray::RemoveAll() {
  FreeCopies();
  ClearIndex();
  ClearHashIndex();
  EPtrArray::RemoveAll();
}
