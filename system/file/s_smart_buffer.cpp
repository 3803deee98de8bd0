/*
 * Keeps a file's bytes in memory as pages of PageSize bytes, where byte p lies in page p /
 * PageSize at offset p % PageSize. A list entry is a counted reference to a page or null, and a
 * null entry is a hole that Read fills with zeros. ShareBuffer and Duplicate share the pages
 * themselves, so a write into a shared page shows in both buffers, while each keeps its own length
 * and position. When `heapLanguage_` is set, pages and list growth are charged to the script heap
 * and refunded when freed.
 */
#include "system/file/s_smart_buffer.h"

#include <algorithm>
#include <cstring>

#include "system/memory/script_heap.h"
#include "system/object/s_smart_object.h"

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SSmartBuffer, "SSystem::SSmartBuffer", SSystem::SFileInterface)

namespace SSystem {

namespace {

// The page list holds 32-bit counts: the last addressable page is UINT32_MAX - 1.
constexpr uint64_t kPageLimit = UINT32_MAX;
constexpr uint64_t kByteLimit = kPageLimit * SSmartBuffer::PageSize;

// A page whose bytes count to the script heap total while it lives.
class ScriptHeapPage : public SByteBuffer {
 public:
  // Pairs with the charge GetPageBuffer makes before it creates the page. A page shared by several
  // buffers is refunded once, when it dies.
  ~ScriptHeapPage() override { RefundScriptHeap(SSmartBuffer::PageSize); }
};

}  // namespace

SSmartBuffer::~SSmartBuffer() { FreeBuffer(); }

// Charges only the added entries, before allocating, and gives the charge back if the allocation
// fails. `heapListBytes_` keeps the sum for FreeBuffer.
bool SSmartBuffer::GrowPageList(uint64_t count) {
  if (count > kPageLimit) return false;
  if (count > pages_.capacity) {
    const uint32_t next = ArrayGrowCapacity(pages_.capacity, count);
    if (next == 0) return false;
    const uint64_t added = uint64_t{next - pages_.capacity} * sizeof(SSyncReference *);
    if (heapLanguage_ && !ChargeScriptHeap(added, *heapLanguage_)) return false;
    if (!pages_.ReallocateExactly(next)) {
      if (heapLanguage_) RefundScriptHeap(added);
      return false;
    }
    if (heapLanguage_) heapListBytes_ += added;
  }
  if (count > pages_.count) pages_.SArray<SSyncReference *>::SetLength(static_cast<uint32_t>(count));
  return true;
}

// Takes over `reference` only when it answers true; after false the caller still has to delete it.
// An entry already at the index is released.
bool SSmartBuffer::StoreAt(uint64_t index, SSyncReference *reference) {
  if (index >= kPageLimit || !GrowPageList(index + 1)) return false;
  const auto i = static_cast<uint32_t>(index);
  delete pages_.items[i];
  pages_.items[i] = reference;
  return true;
}

// Null stands for an index past the list, a hole, or an entry that is not a byte buffer.
SByteBuffer *SSmartBuffer::FindPage(uint64_t index) const {
  if (index >= pages_.count) return nullptr;
  SSyncReference *entry = pages_.items[index];
  if (entry == nullptr) return nullptr;
  return static_cast<SByteBuffer *>(entry->DynamicCast(&SByteBuffer::kClassRecord));
}

// Returns the page at the index, making it when there is none; null means the limit, the heap
// charge or the memory refused it.
SByteBuffer *SSmartBuffer::GetPageBuffer(uint64_t index) {
  if (SByteBuffer *page = FindPage(index)) return page;
  if (index >= kPageLimit) return nullptr;
  if (heapLanguage_ && !ChargeScriptHeap(PageSize, *heapLanguage_)) return nullptr;
  SByteBuffer *page = heapLanguage_ ? new ScriptHeapPage : new SByteBuffer;
  if (!page->ReallocateExactly(PageSize) || !page->SetLength(PageSize)) {
    // For a script heap page this delete also refunds the charge made above.
    delete page;
    return nullptr;
  }
  auto *holder = new SSmartObject(static_cast<SObject *>(page));
  auto *reference = new SSyncReference;
  reference->Attach(holder);
  if (!StoreAt(index, reference)) {
    delete reference;  // the holder dies with its only reference, and the page with it
    return nullptr;
  }
  return page;
}

void SSmartBuffer::ShareBuffer(const SSmartBuffer &other) {
  // Sharing with itself would release the very pages it is about to copy.
  if (&other == this) return;
  for (uint32_t i = 0; i < pages_.count; ++i) {
    SSyncReference *entry = pages_.items[i];
    // Cleared before the delete, so the list never holds a pointer to a dead reference.
    pages_.items[i] = nullptr;
    delete entry;
  }
  pages_.count = 0;
  for (uint32_t i = 0; i < other.pages_.count; ++i) {
    SSyncReference *source = other.pages_.items[i];
    // A hole needs no entry of its own: storing a later page grows the list past it.
    if (source == nullptr) continue;
    auto *reference = new SSyncReference;
    reference->Attach(source->GetTarget());
    if (!StoreAt(i, reference)) {
      delete reference;
      break;
    }
  }
  position_ = other.position_;
  length_ = other.length_;
}

// Charged pages refund themselves as they die, so only the list's bytes are returned here. The
// counter is zeroed so that the destructor does not refund them again after an explicit call.
void SSmartBuffer::FreeBuffer() {
  pages_.DeleteAll();
  RefundScriptHeap(heapListBytes_);
  heapListBytes_ = 0;
  position_ = 0;
  length_ = 0;
}

// Fills from byte 0 whatever the position, which stays where it was, and sets the length to what
// was read. With `d` at PageSize + 10 the next read goes to page 1 at offset 10 and asks for
// PageSize - 10 bytes.
uint64_t SSmartBuffer::LoadFromStream(SInputStream *stream, int64_t count) {
  uint64_t d = 0;
  uint64_t remaining = count < 0 ? 0 : static_cast<uint64_t>(count);
  while (stream != nullptr && (count < 0 || remaining > 0)) {
    SByteBuffer *page = GetPageBuffer(d / PageSize);
    if (page == nullptr) break;
    const uint64_t offset = d % PageSize;
    uint64_t request = PageSize - offset;
    if (count >= 0) request = std::min(request, remaining);
    const uint64_t got = std::min(stream->Read(page->items + offset, request), request);
    // A short read just goes round again; only a read of nothing ends the load.
    if (got == 0) break;
    d += got;
    if (count >= 0) remaining -= got;
  }
  length_ = d;
  return d;
}

// Starts at byte 0 and leaves the position alone. A negative count means the whole length, and a
// larger count is cut to it.
uint64_t SSmartBuffer::WriteToStream(SOutputStream *stream, int64_t count) {
  uint64_t left = count < 0 ? length_ : std::min<uint64_t>(static_cast<uint64_t>(count), length_);
  if (pages_.count == 0 || stream == nullptr) return 0;
  uint64_t total = 0;
  for (uint64_t index = 0; left > 0; ++index) {
    SByteBuffer *page = FindPage(index);
    if (page == nullptr) break;
    const uint64_t n = std::min(left, PageSize);
    const uint64_t written = stream->Write(page->items, n);
    total += written;
    if (written < n) break;  // a gap would corrupt what follows
    left -= n;
  }
  return total;
}

SFileInterface *SSmartBuffer::Duplicate() {
  auto *copy = new SSmartBuffer;
  // Set before sharing, so that the growth of the copy's own page list is charged too.
  copy->heapLanguage_ = heapLanguage_;
  copy->ShareBuffer(*this);
  return copy;
}

uint64_t SSmartBuffer::Read(void *buffer, uint64_t n) {
  if (position_ >= length_) return 0;
  n = std::min(n, length_ - position_);
  auto *out = static_cast<uint8_t *>(buffer);
  uint64_t p = position_;
  for (uint64_t left = n; left > 0;) {
    const uint64_t offset = p % PageSize;
    const uint64_t c = std::min(left, PageSize - offset);
    if (SByteBuffer *page = FindPage(p / PageSize)) {
      // A page may hold fewer bytes than PageSize; what lies beyond its count reads as zeros, like
      // a hole.
      const uint64_t have = page->count > offset ? std::min<uint64_t>(c, page->count - offset) : 0;
      std::memcpy(out, page->items + offset, have);
      std::memset(out + have, 0, c - have);
    } else {
      std::memset(out, 0, c);
    }
    out += c;
    p += c;
    left -= c;
  }
  position_ = p;
  return n;
}

uint64_t SSmartBuffer::Write(const void *buffer, uint64_t n) {
  if (n == 0) {
    // An empty write past the end still moves the end up to the position, as every write does.
    if (position_ > length_ && position_ <= kByteLimit) length_ = position_;
    return 0;
  }
  uint64_t end;
  // A write whose end wraps or passes the limit is refused whole, with the position and length
  // unchanged.
  if (__builtin_add_overflow(position_, n, &end) || end > kByteLimit) return 0;
  // Every page the write touches is made first, so that a failure stores nothing.
  for (uint64_t index = position_ / PageSize; index <= (end - 1) / PageSize; ++index) {
    // The last index comes from `end - 1`, so a write that ends exactly on a page boundary does
    // not make the page after it.
    if (GetPageBuffer(index) == nullptr) return 0;
  }
  const auto *in = static_cast<const uint8_t *>(buffer);
  for (uint64_t p = position_; p < end;) {
    const uint64_t offset = p % PageSize;
    const uint64_t c = std::min(end - p, PageSize - offset);
    SByteBuffer *page = FindPage(p / PageSize);
    const uint64_t room = page->count > offset ? std::min<uint64_t>(c, page->count - offset) : 0;
    std::memcpy(page->items + offset, in, room);
    in += c;
    p += c;
  }
  // Overwriting inside the file keeps the length; only a write past the end raises it.
  length_ = std::max(length_, end);
  position_ = end;
  return n;
}

// The position may go past the end; the length changes only at the next write or SetEndOfFile.
uint64_t SSmartBuffer::Seek(int64_t offset, int32_t origin) {
  uint64_t base = 0;
  if (origin == SeekCurrent) base = position_;
  if (origin == SeekEnd) base = length_;
  if (offset < 0) {
    // Negated as unsigned, because the lowest int64_t has no positive counterpart. From base 5 an
    // offset of -8 stops at 0.
    const uint64_t back = 0 - static_cast<uint64_t>(offset);
    position_ = back > base ? 0 : base - back;
  } else {
    uint64_t target;
    // A sum that overflows leaves the position where it was.
    if (!__builtin_add_overflow(base, static_cast<uint64_t>(offset), &target)) position_ = target;
  }
  return position_;
}

int32_t SSmartBuffer::SetEndOfFile() {
  // Moves only the length, up or down; the page list stays as it is.
  length_ = position_;
  return 0;
}

}  // namespace SSystem
