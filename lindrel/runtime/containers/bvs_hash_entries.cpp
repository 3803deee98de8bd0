#include "lindrel/runtime/containers/bvs_hash_entries.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>


// A chunk's entries follow its header in the same block, then the texts of their keys in the
// same order: the search for a new key's place reads the texts without reading each entry
// first. A hash's first chunk starts small and doubles up to the limit, so that a hash of a
// few keys stays a small object.
struct alignas(BVSHashEntry *) BVSHashChunk {
  uint32_t index = 0;  // place in the chunk row
  uint32_t count = 0;
  uint32_t capacity = 0;
  // A hint of one of its entries has missed since the chunk last changed or had its hints set
  // afresh: a second miss sets them all (a hash read after it was filled out of order would
  // otherwise scan for nearly every entry). Readers on other script threads may set it and
  // renumber at once, writing the same values.
  mutable std::atomic<bool> missed{false};

  BVSHashEntry **Items() { return reinterpret_cast<BVSHashEntry **>(this + 1); }
  BVSHashEntry *const *Items() const { return reinterpret_cast<BVSHashEntry *const *>(this + 1); }
  const wchar_t **Keys() {
    return reinterpret_cast<const wchar_t **>(reinterpret_cast<char *>(Items() + capacity));
  }
  const wchar_t *const *Keys() const {
    return reinterpret_cast<const wchar_t *const *>(reinterpret_cast<const char *>(Items() + capacity));
  }
  // Moves `n` entries (with their keys) from place `from` of `source` to place `to` here.
  void MoveIn(uint32_t to, const BVSHashChunk *source, uint32_t from, uint32_t n) {
    std::memmove(Items() + to, source->Items() + from, sizeof(BVSHashEntry *) * n);
    std::memmove(Keys() + to, source->Keys() + from, sizeof(const wchar_t *) * n);
  }
};

namespace {

constexpr uint32_t kFirstChunkCapacity = 4;

BVSHashChunk *NewChunk(uint32_t capacity) {
  void *block = std::malloc(sizeof(BVSHashChunk) + (sizeof(BVSHashEntry *) + sizeof(const wchar_t *)) * capacity);
  if (block == nullptr) return nullptr;
  auto *chunk = new (block) BVSHashChunk;
  chunk->capacity = capacity;
  return chunk;
}

void FreeChunk(BVSHashChunk *chunk) { std::free(chunk); }

// CompareKeys of two keys whose first `from` codes are equal and not the end, from there on;
// `common` gets how many leading codes they share (the end not counted).
int CompareKeysFrom(const wchar_t *a, const wchar_t *b, uint32_t from, uint32_t &common) {
  for (uint32_t i = from;; ++i) {
    const auto ca = static_cast<uint32_t>(a[i]);
    const auto cb = static_cast<uint32_t>(b[i]);
    if (ca == 0 || ca != cb) {
      common = i;
      return ca == 0 ? static_cast<int32_t>(0u - cb) : static_cast<int32_t>(ca - cb);
    }
  }
}

}  // namespace

int BVSHashEntries::CompareKeys(const wchar_t *a, const wchar_t *b) {
  return ETagSortArray<EWideString, BVSObject>::CompareTags(a, b);
}

namespace {

// Whether two keys of `length` codes each (both end there) hold the same codes: two codes a
// step, the reads never past either key's end.
inline bool SameCodes(const wchar_t *a, const wchar_t *b, uint32_t length) {
  const auto *x = reinterpret_cast<const unsigned char *>(a);
  const auto *y = reinterpret_cast<const unsigned char *>(b);
  size_t i = 0;
  for (const size_t pairs = size_t{length} / 2 * 8; i < pairs; i += 8) {
    uint64_t u, v;
    std::memcpy(&u, x + i, 8);
    std::memcpy(&v, y + i, 8);
    if (u != v) return false;
  }
  if ((length & 1) == 0) return true;
  uint32_t u, v;
  std::memcpy(&u, x + i, 4);
  std::memcpy(&v, y + i, 4);
  return u == v;
}

// The two halves of a 64-by-64 product folded together: every bit of both factors reaches the
// low bits, which pick the slot.
inline uint64_t FoldedProduct(uint64_t a, uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

constexpr uint64_t kHashSeed = 0x2D358DCCAA6C78A5ull;
constexpr uint64_t kPairSeed = 0x8BB84B93962EACC9ull;
constexpr uint64_t kTailSeed = 0x4B33A62ED433D4A3ull;

}  // namespace

inline uint64_t BVSHashEntries::HashKey(const wchar_t *key, uint32_t &length, uint32_t &codes) {
  static_assert(sizeof(wchar_t) == 4, "keys are read as 32-bit codes, two to a word");
  // Its length first (the library's scan is quick), then four codes a step, one product each.
  const size_t n = std::wcslen(key);
  length = static_cast<uint32_t>(n);
  const auto *bytes = reinterpret_cast<const unsigned char *>(key);
  uint64_t h = kHashSeed ^ n;
  uint64_t all = 0;
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint64_t a, b;
    std::memcpy(&a, bytes + i * 4, 8);
    std::memcpy(&b, bytes + i * 4 + 8, 8);
    all |= a | b;
    h = FoldedProduct(a ^ kPairSeed, b ^ h);
  }
  // The last zero to three codes, the rest of the two words zero.
  uint64_t a = 0, b = 0;
  const size_t rest = n - i;
  if (rest >= 2) {
    std::memcpy(&a, bytes + i * 4, 8);
    if (rest == 3) {
      uint32_t c;
      std::memcpy(&c, bytes + i * 4 + 8, 4);
      b = c;
    }
  } else if (rest == 1) {
    uint32_t c;
    std::memcpy(&c, bytes + i * 4, 4);
    a = c;
  }
  all |= a | b;
  codes = static_cast<uint32_t>(all | all >> 32);
  return FoldedProduct(a ^ kTailSeed, b ^ h ^ kPairSeed);
}

inline uint32_t BVSHashEntries::Probe(const wchar_t *key, uint32_t length, uint64_t hash) const {
  const auto mask = static_cast<uint32_t>(index_.size() - 1);
  for (auto i = static_cast<uint32_t>(hash) & mask;; i = (i + 1) & mask) {
    const Slot &slot = index_[i];
    if (slot.entry == nullptr) return i;
    if (slot.hash == hash && slot.entry->length_ == length &&
        SameCodes(slot.entry->GetTag().GetText(), key, length)) {
      return i;
    }
  }
}

bool BVSHashEntries::GrowIndex(uint32_t needed) {
  if (uint64_t{needed} * 2 <= index_.size()) return true;
  size_t size = std::max<size_t>(8, index_.size());
  while (size < uint64_t{needed} * 2) size *= 2;
  try {
    std::vector<Slot> fresh(size, Slot{nullptr, 0});
    const auto mask = static_cast<uint32_t>(size - 1);
    for (const Slot &slot : index_) {
      if (slot.entry == nullptr) continue;
      auto i = static_cast<uint32_t>(slot.hash) & mask;
      while (fresh[i].entry != nullptr) i = (i + 1) & mask;
      fresh[i] = slot;
    }
    index_.swap(fresh);
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

bool BVSHashEntries::IndexAdd(Element *entry) {
  if (!GrowIndex(count_ + 1)) return false;
  const wchar_t *key = entry->GetTag().GetText();
  uint32_t codes = 0;
  entry->hash_ = HashKey(key, entry->length_, codes);
  NoteCodes(codes);
  index_[Probe(key, entry->length_, entry->hash_)] = Slot{entry, entry->hash_};
  return true;
}

void BVSHashEntries::IndexRemove(Element *entry) {
  const auto mask = static_cast<uint32_t>(index_.size() - 1);
  uint32_t hole = Probe(entry->GetTag().GetText(), entry->length_, entry->hash_);
  index_[hole].entry = nullptr;
  // Backward shift: later members of the probe run move into the hole when their home slot
  // does not lie between the hole and where they sit, so no search stops early.
  for (uint32_t j = (hole + 1) & mask; index_[j].entry != nullptr; j = (j + 1) & mask) {
    const uint32_t home = static_cast<uint32_t>(index_[j].hash) & mask;
    const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
    if (stays) continue;
    index_[hole] = index_[j];
    index_[j].entry = nullptr;
    hole = j;
  }
}

uint32_t BVSHashEntries::PositionOf(const Element *entry) const {
  const BVSHashChunk *chunk = entry->chunk_;
  cursor_.store(chunk->index, std::memory_order_relaxed);
  uint32_t slot = entry->slotHint_.load(std::memory_order_relaxed);
  if (slot >= chunk->count || chunk->Items()[slot] != entry) {
    // Entries put in before it since move it on, entries taken out move it back: it lies near
    // the hint, mostly after it. Looked for from there on, then back from there: every place
    // once.
    BVSHashEntry *const *items = chunk->Items();
    const uint32_t count = chunk->count;
    const uint32_t from = std::min(slot, count);
    slot = from;
    for (; slot + 4 <= count; slot += 4) {
      if (items[slot] == entry) break;
      if (items[slot + 1] == entry) {
        slot += 1;
        break;
      }
      if (items[slot + 2] == entry) {
        slot += 2;
        break;
      }
      if (items[slot + 3] == entry) {
        slot += 3;
        break;
      }
    }
    if (slot + 4 > count) {
      while (slot < count && items[slot] != entry) ++slot;
    }
    if (slot == count) {
      slot = from;
      while (items[--slot] != entry) {
      }
    }
    entry->slotHint_.store(slot, std::memory_order_relaxed);
    if (chunk->missed.exchange(true, std::memory_order_relaxed)) {
      for (uint32_t i = 0; i < count; ++i) items[i]->slotHint_.store(i, std::memory_order_relaxed);
      chunk->missed.store(false, std::memory_order_relaxed);
    }
  }
  return StartOf(chunk->index) + slot;
}

uint32_t BVSHashEntries::StartOf(uint32_t k) const {
  const uint32_t known = startsKnown_.load(std::memory_order_acquire);
  if (k < known) return std::atomic_ref<uint32_t>(starts_[k]).load(std::memory_order_relaxed);
  // Counted on from the last start known: a reader on another script thread may count the
  // same starts at once, and writes the same values.
  uint32_t j = known, start = 0;
  if (j == 0) {
    std::atomic_ref<uint32_t>(starts_[0]).store(0, std::memory_order_relaxed);
    j = 1;
  } else {
    start = std::atomic_ref<uint32_t>(starts_[j - 1]).load(std::memory_order_relaxed);
  }
  for (; j <= k; ++j) {
    start += chunks_[j - 1]->count;
    std::atomic_ref<uint32_t>(starts_[j]).store(start, std::memory_order_relaxed);
  }
  startsKnown_.store(k + 1, std::memory_order_release);
  return std::atomic_ref<uint32_t>(starts_[k]).load(std::memory_order_relaxed);
}

void BVSHashEntries::ForgetStartsFrom(uint32_t k) {
  if (k < startsKnown_.load(std::memory_order_relaxed)) startsKnown_.store(k, std::memory_order_relaxed);
}

void BVSHashEntries::NoteLast(uint32_t k) {
  const BVSHashChunk *chunk = chunks_[k];
  lasts_[k] = chunk->Keys()[chunk->count - 1];
}

void BVSHashEntries::Renumber(BVSHashChunk *chunk, uint32_t from, uint32_t to) {
  for (uint32_t i = from; i < to; ++i) {
    chunk->Items()[i]->chunk_ = chunk;
    chunk->Items()[i]->slotHint_.store(i, std::memory_order_relaxed);
  }
}

BVSHashEntries::Place BVSHashEntries::Locate(uint32_t position) const {
  const auto chunks = static_cast<uint32_t>(chunks_.size());
  uint32_t c = cursor_.load(std::memory_order_relaxed);
  auto holds = [&](uint32_t k) {
    if (k >= chunks) return false;
    const uint32_t start = StartOf(k);
    return start <= position && position - start < chunks_[k]->count;
  };
  if (!holds(c)) {
    if (holds(c + 1)) {
      ++c;
    } else {
      // The last chunk that starts at or before the position (every start counted first).
      StartOf(chunks - 1);
      uint32_t lo = 0, hi = chunks;
      while (hi - lo > 1) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (std::atomic_ref<uint32_t>(starts_[mid]).load(std::memory_order_relaxed) <= position) {
          lo = mid;
        } else {
          hi = mid;
        }
      }
      c = lo;
    }
    cursor_.store(c, std::memory_order_relaxed);
  }
  return Place{c, position - StartOf(c)};
}

BVSHashEntries::Place BVSHashEntries::SortedPlace(const wchar_t *key) const {
  if (chunks_.empty()) return Place{0, 0};
  // The codes the key shares with the last key found before it and with the first found at or
  // after it; the smaller, where the order allows, is where the next comparison starts.
  uint32_t before = 0, after = 0, common = 0;
  const bool prefixes = !negativeCodes_;
  auto compare = [&](const wchar_t *held) {
    return prefixes ? CompareKeysFrom(held, key, std::min(before, after), common) : CompareKeys(held, key);
  };
  // The first chunk whose last key sorts after the key takes it; past them all, the last.
  uint32_t lo = 0, hi = static_cast<uint32_t>(chunks_.size());
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (compare(lasts_[mid]) < 0) {
      lo = mid + 1;
      before = common;
    } else {
      hi = mid;
      after = common;
    }
  }
  if (lo == chunks_.size()) return Place{lo - 1, chunks_.back()->count};
  // The chunk's keys lie after the last key of the chunk before and up to its own last key:
  // both bounds hold on.
  const BVSHashChunk *chunk = chunks_[lo];
  uint32_t first = 0, last = chunk->count;
  while (first < last) {
    const uint32_t mid = first + (last - first) / 2;
    if (compare(chunk->Keys()[mid]) < 0) {
      first = mid + 1;
      before = common;
    } else {
      last = mid;
      after = common;
    }
  }
  return Place{lo, first};
}

bool BVSHashEntries::PlaceEntry(Place place, Element *entry) {
  try {
    chunks_.reserve(chunks_.size() + 1);
    starts_.reserve(starts_.size() + 1);
    lasts_.reserve(lasts_.size() + 1);
  } catch (const std::bad_alloc &) {
    return false;
  }
  BVSHashChunk *chunk = chunks_.empty() ? nullptr : chunks_[place.chunk];
  int32_t split = -1;  // the first of two chunks made from one
  if (chunk != nullptr && chunk->count == chunk->capacity && chunk->capacity < kChunkLimit) {
    BVSHashChunk *larger = NewChunk(std::min(chunk->capacity * 2, kChunkLimit));
    if (larger == nullptr) return false;
    larger->index = chunk->index;
    larger->count = chunk->count;
    larger->MoveIn(0, chunk, 0, chunk->count);
    for (uint32_t i = 0; i < larger->count; ++i) larger->Items()[i]->chunk_ = larger;
    chunks_[place.chunk] = larger;
    FreeChunk(chunk);
    chunk = larger;
  }
  if (chunk == nullptr || chunk->count == kChunkLimit) {
    BVSHashChunk *fresh = NewChunk(chunk == nullptr ? kFirstChunkCapacity : kChunkLimit);
    if (fresh == nullptr) return false;
    uint32_t at = 0;
    if (chunk != nullptr) {
      at = place.chunk + 1;
      if (place.slot == kChunkLimit) {
        // Appending after a full chunk (a list filled in order) starts the next one.
        place = Place{at, 0};
      } else {
        // A full chunk splits in halves; the entry goes to the half its place is in.
        constexpr uint32_t half = kChunkLimit / 2;
        fresh->MoveIn(0, chunk, half, kChunkLimit - half);
        fresh->count = kChunkLimit - half;
        chunk->count = half;
        Renumber(fresh, 0, fresh->count);
        if (place.slot > half) place = Place{at, place.slot - half};
      }
    }
    chunks_.insert(chunks_.begin() + at, fresh);
    starts_.insert(starts_.begin() + at, 0);  // counted when asked for
    ForgetStartsFrom(at);
    lasts_.insert(lasts_.begin() + at, nullptr);  // noted below, once the chunk holds its entries
    if (chunk != nullptr) split = static_cast<int32_t>(at - 1);
    for (uint32_t k = at; k < chunks_.size(); ++k) chunks_[k]->index = k;
  }
  chunk = chunks_[place.chunk];
  chunk->MoveIn(place.slot + 1, chunk, place.slot, chunk->count - place.slot);
  chunk->Items()[place.slot] = entry;
  chunk->Keys()[place.slot] = entry->GetTag().GetText();
  ++chunk->count;
  Renumber(chunk, place.slot, place.slot + 1);  // the entries after it keep their hints
  chunk->missed.store(false, std::memory_order_relaxed);
  NoteLast(place.chunk);
  if (split >= 0) {  // both halves of a split, whichever took the entry
    NoteLast(static_cast<uint32_t>(split));
    NoteLast(static_cast<uint32_t>(split) + 1);
  }
  ForgetStartsFrom(place.chunk + 1);
  ++count_;
  cursor_.store(place.chunk, std::memory_order_relaxed);
  return true;
}

void BVSHashEntries::TakeOut(Place place) {
  BVSHashChunk *chunk = chunks_[place.chunk];
  --chunk->count;
  chunk->MoveIn(place.slot, chunk, place.slot + 1, chunk->count - place.slot);
  chunk->missed.store(false, std::memory_order_relaxed);
  ForgetStartsFrom(place.chunk + 1);
  --count_;
  if (chunk->count != 0) {
    if (place.slot == chunk->count) NoteLast(place.chunk);
    return;
  }
  chunks_.erase(chunks_.begin() + place.chunk);
  starts_.erase(starts_.begin() + place.chunk);
  ForgetStartsFrom(place.chunk);
  lasts_.erase(lasts_.begin() + place.chunk);
  for (uint32_t k = place.chunk; k < chunks_.size(); ++k) chunks_[k]->index = k;
  FreeChunk(chunk);
}

BVSHashEntry *BVSHashEntries::GetAt(uint32_t position) const {
  if (position >= count_) return nullptr;
  const Place place = Locate(position);
  return chunks_[place.chunk]->Items()[place.slot];
}

BVSHashEntry *BVSHashEntries::FindElement(const wchar_t *key, int *position) const {
  if (count_ == 0) return nullptr;
  const wchar_t *text = key != nullptr ? key : L"";
  uint32_t length = 0, codes = 0;
  const uint64_t hash = HashKey(text, length, codes);
  Element *entry = index_[Probe(text, length, hash)].entry;
  if (entry != nullptr && position != nullptr) *position = static_cast<int>(PositionOf(entry));
  return entry;
}

BVSHashEntry *BVSHashEntries::FindOrInsertElement(const wchar_t *key, int *position) {
  const wchar_t *text = key != nullptr ? key : L"";
  // One hash of the key for the find and the insertion; the probe is made again only when the
  // index had to grow.
  uint32_t length = 0, codes = 0;
  const uint64_t hash = HashKey(text, length, codes);
  uint32_t slot = 0;
  if (count_ != 0) {
    slot = Probe(text, length, hash);
    if (Element *held = index_[slot].entry) {
      if (position != nullptr) *position = static_cast<int>(PositionOf(held));
      return held;
    }
  }
  auto *entry = new (std::nothrow) Element(text, length, nullptr);
  if (entry == nullptr) return nullptr;
  entry->hash_ = hash;
  entry->length_ = length;
  const size_t before = index_.size();
  if (!GrowIndex(count_ + 1)) {
    delete entry;
    return nullptr;
  }
  if (count_ == 0 || index_.size() != before) slot = Probe(text, length, hash);
  index_[slot] = Slot{entry, hash};
  // Its place is sought before its codes count: the keys held are what the order's prefixes
  // rest on.
  const Place place = SortedPlace(text);
  NoteCodes(codes);
  if (!PlaceEntry(place, entry)) {
    IndexRemove(entry);
    delete entry;
    return nullptr;
  }
  if (position != nullptr) *position = static_cast<int>(PositionOf(entry));
  return entry;
}

uint32_t BVSHashEntries::FindInsertPosition(const wchar_t *key) const {
  const wchar_t *text = key != nullptr ? key : L"";
  int position = 0;
  if (FindElement(text, &position) != nullptr) return static_cast<uint32_t>(position);
  if (chunks_.empty()) return 0;
  const Place place = SortedPlace(text);
  return StartOf(place.chunk) + place.slot;
}

void BVSHashEntries::RemoveAt(uint32_t position) {
  Element *entry = GetAt(position);
  if (entry == nullptr) return;
  IndexRemove(entry);
  TakeOut(Locate(position));
  delete entry;  // out of the list first: its element's end may look at this hash
}

bool BVSHashEntries::RemoveElement(const wchar_t *key) {
  int position = 0;
  if (FindElement(key, &position) == nullptr) return false;
  RemoveAt(static_cast<uint32_t>(position));
  return true;
}

BVSHashEntry *BVSHashEntries::InsertAt(uint32_t position, Element *entry) {
  Place place{0, 0};
  if (position >= count_) {
    if (!chunks_.empty()) place = Place{static_cast<uint32_t>(chunks_.size() - 1), chunks_.back()->count};
  } else {
    place = Locate(position);
  }
  if (!IndexAdd(entry)) return nullptr;
  if (!PlaceEntry(place, entry)) {
    IndexRemove(entry);
    return nullptr;
  }
  return entry;
}

bool BVSHashEntries::Reserve(uint32_t count) {
  try {
    chunks_.reserve(count / kChunkLimit + 1);
    starts_.reserve(count / kChunkLimit + 1);
    lasts_.reserve(count / kChunkLimit + 1);
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

void BVSHashEntries::RemoveAll() {
  // The list is emptied before any element goes: an element's end that looks at this hash
  // finds it empty.
  std::vector<BVSHashChunk *> chunks;
  chunks.swap(chunks_);
  std::vector<uint32_t>().swap(starts_);
  startsKnown_.store(0, std::memory_order_relaxed);
  std::vector<const wchar_t *>().swap(lasts_);
  std::vector<Slot>().swap(index_);
  count_ = 0;
  negativeCodes_ = false;
  cursor_.store(0, std::memory_order_relaxed);
  for (auto c = chunks.rbegin(); c != chunks.rend(); ++c) {
    for (uint32_t i = (*c)->count; i-- > 0;) delete (*c)->Items()[i];
    FreeChunk(*c);
  }
}
