// The adaptive frequency model of the arithmetic coders: up to 257 entries (256 byte symbols
// and the escape) kept in order of falling occurrence, and 128 sub-entries that the context
// tree of the OLBINN coder uses for its links and growth counters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
// The byte decoder has a second form for processors with AVX2 (chosen at run time), which
// compares the whole front in two registers and counts the entries passed; it also counts
// leading zeros with lzcnt (one cycle where bsr takes several on some processors).
#define OLBIN_WIDE_FRONT 1
#define OLBIN_WIDE_TARGET gnu::target("avx2,popcnt,bmi2,lzcnt")
// And a third for processors with AVX-512 (with its byte and word instructions), whose front
// search compares into mask registers.
#define OLBIN_MASKED_TARGET gnu::target("avx2,avx512f,avx512bw,avx512vl,popcnt,bmi2,lzcnt")
#endif

namespace OLBIN {

// Aligned to cache lines: the header (total, count, reciprocal, block sums) fills the first
// line and every block of 16 entries one line after it, so a search that reads the header and
// one block touches two lines, not up to four. The OLBINN tree holds 2,048 of these (3.3 MB)
// and visits them in the order of the data, so on incompressible data every touched line is
// a cache miss.
struct alignas(64) MGLSymbolModel {
  struct Entry {
    uint16_t occurrence;
    int16_t symbol;  // -1: the escape
  };
  struct SubEntry {
    uint16_t counter;
    int16_t link;  // index of a child node, or -1
  };

  static constexpr int16_t kEscape = -1;
  static constexpr uint32_t kMaxEntries = 257;
  static constexpr uint32_t kSubEntries = 128;
  // Counts are halved when the total reaches this, so every product stays within 32 bits.
  static constexpr uint32_t kHalvingTotal = 0x2000;
  // The decoder finds a cumulative count through blocks of 16 entries: the occurrences before
  // each block are kept, so a search looks at one block instead of walking the entries.
  static constexpr uint32_t kBlockShift = 4;
  static constexpr uint32_t kBlockEntries = 1u << kBlockShift;
  static constexpr uint32_t kBlocks = (kMaxEntries + kBlockEntries - 1) / kBlockEntries;
  static constexpr uint32_t kBlockLanes = 24;  // kBlocks rounded up to whole vectors
  // The decoder compares the running sums of this many entries at the front all at once.
  static constexpr uint32_t kFrontEntries = 32;

  uint32_t total;
  uint32_t count;
  // ceil(2^47 / total): every division by the total becomes a multiplication (see Divide).
  uint64_t reciprocal;
  // Sum of the occurrences of the entries in each block (entries past count add nothing); 0
  // in the unused lanes. A count update adds to one lane; the rare search past the front
  // sums the blocks up. Kept by every operation below: whoever writes entries or total
  // directly must call RebuildBlocks, which also renews the reciprocal.
  uint16_t blockTotal[kBlockLanes];
  // Sum of the occurrences of the entries before each of the front entries, kept like the
  // block sums: the decoder's search of the front compares all of them at once. Its own
  // cache line, so the entries stay one block to a line.
  alignas(64) uint16_t frontStart[kFrontEntries];
  // Rounded up to whole blocks so a block can be loaded at once; only `count` are in use.
  alignas(64) Entry entries[kBlocks * kBlockEntries];
  SubEntry sub[kSubEntries];

  // Every byte and the escape once (total 257); no links, counters 0.
  void Initialize();
  // One more occurrence of the entry at `index`: it moves in front of every entry now counted
  // less, and the model halves itself at the halving total.
  void CountSymbol(uint32_t index) { CountSymbolWith<false>(index); }
  // The same with the front sums moved by the wide form (only inside a function compiled for
  // it, see OLBIN_WIDE_TARGET; elsewhere it would be a call). The AVX-512 loops use it too: a
  // whole-line store of the front, measured, made the next loads of single sums from it wait.
  template <bool kWide>
  [[gnu::always_inline]] void CountSymbolWith(uint32_t index) {
    if (index >= count) return;
    const uint32_t occurrence = entries[index].occurrence;
    uint32_t to = index;
    // The entries are in falling order, so those it passes all have its old count.
    // Whether it passes the entry before it. The first entry compares with itself counted one
    // more, which it never passes: no branch on the index (about one symbol in ten is the
    // first entry, unpredictably).
    const uint32_t first = index == 0 ? 1u : 0u;
    if (entries[index - 1 + first].occurrence + first <= occurrence) {
      to = FirstCountedAtMost(occurrence, index);
      const int16_t symbol = entries[index].symbol;
      MoveBackOne(to, index - to);
      entries[to].symbol = symbol;
    }
    entries[to].occurrence = static_cast<uint16_t>(occurrence + 1);
    ++blockTotal[to >> kBlockShift];
#if defined(OLBIN_WIDE_FRONT)
    if constexpr (kWide) {
      AddToFrontAfterWide(to);
    } else {
      AddToFrontAfter(to);
    }
#else
    AddToFrontAfter(to);
#endif
    if (++total >= kHalvingTotal) {
      Halve();
    } else {
      reciprocal = ReciprocalOf(total);
    }
  }

  // floor(n / total) for any 32-bit n, by a multiplication: the total stays below 2^15
  // (halving at 2^13, at most 257 entries), and for such divisors ceil(2^47 / total) is an
  // exact reciprocal of every 32-bit numerator.
  uint32_t Divide(uint32_t n) const {
    return static_cast<uint32_t>((static_cast<unsigned __int128>(n) * reciprocal) >> 47);
  }
  // ceil(2^43 / total), from the reciprocal (the ceiling of a ceiling is the ceiling of the
  // whole quotient). It divides the numerators a coder makes, a count of at most the total
  // times an augend below 2^16 plus less than the total, in 64 bits: for n below
  // total x (2^16 + 1), n x r / 2^43 exceeds n / total by n x e / (total x 2^43), e < total
  // being the rounding, and n x e < total^2 x (2^16 + 1) < 2^43 while the total is below
  // kTabledReciprocals, so floor(n x r / 2^43) = floor(n / total); n x r stays below 2^60.
  uint64_t NarrowReciprocal() const { return (reciprocal + 15) >> 4; }
  static uint64_t ReciprocalOf(uint32_t divisor) {
    // Every count update needs a new one: a table keeps the divider free for the decoder.
    if (divisor < kTabledReciprocals) return kReciprocals[divisor];
    return ((uint64_t{1} << 47) + divisor - 1) / divisor;
  }
  // The totals a model reaches: up to the halving total plus one append per entry.
  static constexpr uint32_t kTabledReciprocals = kHalvingTotal + kMaxEntries;
  static const std::array<uint64_t, kTabledReciprocals> kReciprocals;  // [0] is 0
  // Index of the entry of `symbol`, with the occurrences before it; -1 when it is not here.
  int32_t FindSymbol(int32_t symbol, uint32_t *cumulative) const;
  // Whole bits an entry costs: doublings of its occurrence needed to reach the total.
  uint32_t Cost(uint32_t index) const;
  // Appends a new last entry {1, symbol}; false when the model is full.
  bool Append(int16_t symbol);
  // Recomputes the block and front sums (and the reciprocal) from the entries.
  void RebuildBlocks();

  // The entry among the front ones whose range, times `augend`, holds `scaled`: the one before
  // the first front sum whose product with the augend passes it. `scaled` must be below
  // FrontTotal() x augend, which keeps every product and the target within 31 bits.
  // *start receives the entry's front sum (the occurrences before it).
  uint32_t LocateInFront(uint32_t scaled, uint32_t augend, uint32_t *start) const {
#if defined(__SSE2__)
    const __m128i factor = _mm_set1_epi16(static_cast<int16_t>(augend));
    const __m128i target = _mm_set1_epi32(static_cast<int32_t>(scaled));
    const auto *starts = reinterpret_cast<const __m128i *>(frontStart);
    uint64_t past = 0;
    for (uint32_t v = 0; v < kFrontEntries / 16; ++v) {
      const __m128i front0 = _mm_load_si128(starts + 2 * v);
      const __m128i front1 = _mm_load_si128(starts + 2 * v + 1);
      // 16 x 16-bit products as 32-bit lanes: the low and high halves interleaved.
      const __m128i low0 = _mm_mullo_epi16(front0, factor);
      const __m128i high0 = _mm_mulhi_epu16(front0, factor);
      const __m128i low1 = _mm_mullo_epi16(front1, factor);
      const __m128i high1 = _mm_mulhi_epu16(front1, factor);
      const __m128i past0 = _mm_cmpgt_epi32(_mm_unpacklo_epi16(low0, high0), target);
      const __m128i past1 = _mm_cmpgt_epi32(_mm_unpackhi_epi16(low0, high0), target);
      const __m128i past2 = _mm_cmpgt_epi32(_mm_unpacklo_epi16(low1, high1), target);
      const __m128i past3 = _mm_cmpgt_epi32(_mm_unpackhi_epi16(low1, high1), target);
      past |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(
                  _mm_packs_epi16(_mm_packs_epi32(past0, past1), _mm_packs_epi32(past2, past3)))))
              << (16 * v);
    }
    // Lane 0 (a sum of nothing) never passes; with no lane past, the entry is the last.
    const uint32_t index = static_cast<uint32_t>(__builtin_ctzll(past | (uint64_t{1} << kFrontEntries))) - 1;
#else
    uint32_t index = 0;
    while (index + 1 < kFrontEntries && frontStart[index + 1] * augend <= scaled) ++index;
#endif
    *start = frontStart[index];
    return index;
  }
#if defined(OLBIN_WIDE_FRONT)
  // LocateInFront for processors with AVX2: the 32 products in four registers, and the entry
  // found by counting the sums that pass (they form the end of the front, the sums never
  // falling), so no store of the products and no search of a bit mask.
  [[OLBIN_WIDE_TARGET]] uint32_t LocateInFrontWide(uint32_t scaled, uint32_t augend, uint32_t *start) const {
    const __m256i factor = _mm256_set1_epi16(static_cast<int16_t>(augend));
    const __m256i target = _mm256_set1_epi32(static_cast<int32_t>(scaled));
    const auto *starts = reinterpret_cast<const __m256i *>(frontStart);
    const __m256i front0 = _mm256_load_si256(starts);
    const __m256i front1 = _mm256_load_si256(starts + 1);
    const __m256i low0 = _mm256_mullo_epi16(front0, factor);
    const __m256i high0 = _mm256_mulhi_epu16(front0, factor);
    const __m256i low1 = _mm256_mullo_epi16(front1, factor);
    const __m256i high1 = _mm256_mulhi_epu16(front1, factor);
    // Lane order does not matter to a count.
    const __m256i past0 = _mm256_cmpgt_epi32(_mm256_unpacklo_epi16(low0, high0), target);
    const __m256i past1 = _mm256_cmpgt_epi32(_mm256_unpackhi_epi16(low0, high0), target);
    const __m256i past2 = _mm256_cmpgt_epi32(_mm256_unpacklo_epi16(low1, high1), target);
    const __m256i past3 = _mm256_cmpgt_epi32(_mm256_unpackhi_epi16(low1, high1), target);
    const __m256i past = _mm256_packs_epi16(_mm256_packs_epi32(past0, past1), _mm256_packs_epi32(past2, past3));
    const auto passed = static_cast<uint32_t>(_mm256_movemask_epi8(past));
    const uint32_t index = kFrontEntries - 1 - static_cast<uint32_t>(__builtin_popcount(passed));
    *start = frontStart[index];
    return index;
  }
  // LocateInFront for processors with AVX-512: the 32 products from one register of front
  // sums, compared into two mask registers whose passed lanes are counted as in the AVX2 form
  // (no packing down to bytes and no move of a vector mask: on a processor with both, the
  // byte loop on this search measured about 10 % faster than on the AVX2 one).
  [[OLBIN_MASKED_TARGET]] uint32_t LocateInFrontMasked(uint32_t scaled, uint32_t augend, uint32_t *start) const {
    const __m512i front = _mm512_load_si512(frontStart);
    const __m512i factor = _mm512_set1_epi16(static_cast<int16_t>(augend));
    const __m512i target = _mm512_set1_epi32(static_cast<int32_t>(scaled));
    const __m512i low = _mm512_mullo_epi16(front, factor);
    const __m512i high = _mm512_mulhi_epu16(front, factor);
    const __mmask16 past0 = _mm512_cmpgt_epi32_mask(_mm512_unpacklo_epi16(low, high), target);
    const __mmask16 past1 = _mm512_cmpgt_epi32_mask(_mm512_unpackhi_epi16(low, high), target);
    const auto passed = static_cast<uint32_t>(__builtin_popcount(_cvtmask32_u32(_mm512_kunpackw(past1, past0))));
    const uint32_t index = kFrontEntries - 1 - passed;
    *start = frontStart[index];
    return index;
  }
#endif
  // The occurrences of the front entries together.
  uint32_t FrontTotal() const {
    uint32_t sum = 0;
    for (uint32_t b = 0; b < kFrontEntries / kBlockEntries; ++b) sum += blockTotal[b];
    return sum;
  }

  // The entry whose cumulative range [cumulative, cumulative + occurrence) holds `target`,
  // which must be below the total; *cumulative receives the occurrences before it. Returns
  // count when no entry holds it.
  uint32_t Locate(uint32_t target, uint32_t *cumulative) const {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Running sums over the blocks: where each block ends.
    const auto *totals = reinterpret_cast<const __m128i *>(blockTotal);
    __m128i ends0 = _mm_loadu_si128(totals);
    __m128i ends1 = _mm_loadu_si128(totals + 1);
    __m128i ends2 = _mm_loadu_si128(totals + 2);
    ends0 = RunningSums(ends0);
    ends1 = _mm_add_epi16(RunningSums(ends1), LastLane(ends0));
    ends2 = _mm_add_epi16(RunningSums(ends2), LastLane(ends1));
    // Blocks that end at or below the target form a prefix; the block after them holds it.
    // The unused lanes end at the total, past every target.
    const __m128i wanted = _mm_set1_epi16(static_cast<int16_t>(target));
    const __m128i above0 = _mm_subs_epu16(ends0, wanted);
    const __m128i above1 = _mm_subs_epu16(ends1, wanted);
    const __m128i above2 = _mm_subs_epu16(ends2, wanted);
    const uint32_t endsAtOrBelow =
        static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(above0, zero),
                                                                _mm_cmpeq_epi16(above1, zero)))) |
        (static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(above2, zero), zero))) << 16);
    const uint32_t holder = static_cast<uint32_t>(__builtin_ctz(~endsAtOrBelow));
    if (holder >= kBlocks) return count;
    const uint32_t first = holder << kBlockShift;
    if (first >= count) return count;
    alignas(16) uint16_t ends[kBlockLanes];
    _mm_store_si128(reinterpret_cast<__m128i *>(ends), ends0);
    _mm_store_si128(reinterpret_cast<__m128i *>(ends + 8), ends1);
    _mm_store_si128(reinterpret_cast<__m128i *>(ends + 16), ends2);
    const uint32_t start = holder == 0 ? 0 : ends[holder - 1];

    // The block's occurrences as 16-bit lanes, those past count cleared.
    const __m128i low16 = _mm_set1_epi32(0xFFFF);
    const auto *block = reinterpret_cast<const __m128i *>(entries + first);
    __m128i lo = _mm_packs_epi32(_mm_and_si128(_mm_loadu_si128(block), low16),
                                 _mm_and_si128(_mm_loadu_si128(block + 1), low16));
    __m128i hi = _mm_packs_epi32(_mm_and_si128(_mm_loadu_si128(block + 2), low16),
                                 _mm_and_si128(_mm_loadu_si128(block + 3), low16));
    const __m128i inUse = _mm_set1_epi16(static_cast<int16_t>(count - first));
    lo = _mm_and_si128(lo, _mm_cmpgt_epi16(inUse, _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7)));
    hi = _mm_and_si128(hi, _mm_cmpgt_epi16(inUse, _mm_setr_epi16(8, 9, 10, 11, 12, 13, 14, 15)));
    // Running sums over the block (all below the total, so within signed 16 bits).
    lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 2));
    hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 2));
    lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 4));
    hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 4));
    lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 8));
    hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 8));
    const __m128i loLast = _mm_shufflehi_epi16(lo, 0xFF);
    hi = _mm_add_epi16(hi, _mm_unpackhi_epi64(loLast, loLast));
    // The first entry whose running sum passes the target is the one.
    const uint32_t rest = target - start;
    const __m128i restv = _mm_set1_epi16(static_cast<int16_t>(rest));
    const auto beyond = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpgt_epi16(lo, restv), _mm_cmpgt_epi16(hi, restv))));
    if (beyond == 0) return count;
    const uint32_t k = static_cast<uint32_t>(__builtin_ctz(beyond));
    alignas(16) uint16_t sums[kBlockEntries];
    _mm_store_si128(reinterpret_cast<__m128i *>(sums), lo);
    _mm_store_si128(reinterpret_cast<__m128i *>(sums + 8), hi);
    *cumulative = start + sums[k] - entries[first + k].occurrence;
    return first + k;
#else
    uint32_t sum = 0;
    uint32_t block = 0;
    while (block + 1 < kBlocks && ((block + 1) << kBlockShift) < count && sum + blockTotal[block] <= target) {
      sum += blockTotal[block++];
    }
    for (uint32_t i = block << kBlockShift; i < count; ++i) {
      if (target - sum < entries[i].occurrence) {
        *cumulative = sum;
        return i;
      }
      sum += entries[i].occurrence;
    }
    return count;
#endif
  }

 private:
  // Halves every count (rounding up) and every sub-entry counter.
  void Halve();

  // The first of the entries before `end` whose occurrence is at most `occurrence`; the
  // entry before `end` must be one of them. Those entries are a run ending at `end`: it is
  // walked back eight at a time, through the cache lines the search has just read.
  uint32_t FirstCountedAtMost(uint32_t occurrence, uint32_t end) const {
    uint32_t first = end;
#if defined(__SSE2__)
    const __m128i low16 = _mm_set1_epi32(0xFFFF);
    // Counts stay below 2^15, so signed comparisons see them as they are.
    const __m128i limit = _mm_set1_epi16(static_cast<int16_t>(occurrence));
    while (first >= 8) {
      const auto *group = reinterpret_cast<const __m128i *>(entries + first - 8);
      const __m128i counts = _mm_packs_epi32(_mm_and_si128(_mm_loadu_si128(group), low16),
                                             _mm_and_si128(_mm_loadu_si128(group + 1), low16));
      // In falling order, the entries counted more come first; the rest belong to the run.
      const auto above = static_cast<uint32_t>(
          _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpgt_epi16(counts, limit), _mm_setzero_si128())));
      if (above != 0) return first - 8 + (32 - static_cast<uint32_t>(__builtin_clz(above)));
      first -= 8;
    }
#endif
    while (first > 0 && entries[first - 1].occurrence <= occurrence) --first;
    return first;
  }

  // Moves the `n` entries from `from` one place back (n at least 1). Most moves are short:
  // up to 8 entries go as one blend of 8 with the 8 after them (the slots run 15 past the
  // last entry, so both loads stay inside), with no call and no loop on n.
  void MoveBackOne(uint32_t from, uint32_t n) {
#if defined(__SSE2__)
    if (n <= 8) {
      auto *at = reinterpret_cast<__m128i *>(entries + from);
      const __m128i moved0 = _mm_loadu_si128(at);
      const __m128i moved1 = _mm_loadu_si128(at + 1);
      auto *after = reinterpret_cast<__m128i *>(entries + from + 1);
      const __m128i kept0 = _mm_loadu_si128(after);
      const __m128i kept1 = _mm_loadu_si128(after + 1);
      const __m128i count = _mm_set1_epi32(static_cast<int32_t>(n));
      const __m128i take0 = _mm_cmpgt_epi32(count, _mm_setr_epi32(0, 1, 2, 3));
      const __m128i take1 = _mm_cmpgt_epi32(count, _mm_setr_epi32(4, 5, 6, 7));
      _mm_storeu_si128(after, _mm_or_si128(_mm_and_si128(take0, moved0), _mm_andnot_si128(take0, kept0)));
      _mm_storeu_si128(after + 1, _mm_or_si128(_mm_and_si128(take1, moved1), _mm_andnot_si128(take1, kept1)));
      return;
    }
#endif
    std::memmove(entries + from + 1, entries + from, n * sizeof(Entry));
  }

  // One more occurrence counted at `position`: the front entries after it start one later.
  void AddToFrontAfter(uint32_t position) {
#if defined(__SSE2__)
    // Positions past the front compare as the lane count, so nothing changes.
    const __m128i at = _mm_set1_epi16(static_cast<int16_t>(position < kFrontEntries ? position : kFrontEntries));
    auto *starts = reinterpret_cast<__m128i *>(frontStart);
    __m128i lane = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    for (uint32_t v = 0; v < kFrontEntries / 8; ++v) {
      // A lane after the position compares as -1: subtracting it adds one.
      _mm_store_si128(starts + v, _mm_sub_epi16(_mm_load_si128(starts + v), _mm_cmpgt_epi16(lane, at)));
      lane = _mm_add_epi16(lane, _mm_set1_epi16(8));
    }
#else
    for (uint32_t k = position + 1; k < kFrontEntries; ++k) ++frontStart[k];
#endif
  }

#if defined(OLBIN_WIDE_FRONT)
  [[OLBIN_WIDE_TARGET]] void AddToFrontAfterWide(uint32_t position) {
    const __m256i at = _mm256_set1_epi16(static_cast<int16_t>(position < kFrontEntries ? position : kFrontEntries));
    auto *starts = reinterpret_cast<__m256i *>(frontStart);
    const __m256i lanes0 = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m256i lanes1 = _mm256_add_epi16(lanes0, _mm256_set1_epi16(16));
    _mm256_store_si256(starts, _mm256_sub_epi16(_mm256_load_si256(starts), _mm256_cmpgt_epi16(lanes0, at)));
    _mm256_store_si256(starts + 1, _mm256_sub_epi16(_mm256_load_si256(starts + 1), _mm256_cmpgt_epi16(lanes1, at)));
  }
#endif

#if defined(__SSE2__)
  // Each lane plus the lanes before it (the sums stay below 2^15).
  static __m128i RunningSums(__m128i v) {
    v = _mm_add_epi16(v, _mm_slli_si128(v, 2));
    v = _mm_add_epi16(v, _mm_slli_si128(v, 4));
    return _mm_add_epi16(v, _mm_slli_si128(v, 8));
  }
  // The last lane in every lane.
  static __m128i LastLane(__m128i v) {
    const __m128i high = _mm_shufflehi_epi16(v, 0xFF);
    return _mm_unpackhi_epi64(high, high);
  }
#endif
};

static_assert(offsetof(MGLSymbolModel, frontStart) == 64, "the header is one cache line");
static_assert(offsetof(MGLSymbolModel, entries) == 128, "the front sums are one cache line");
static_assert(MGLSymbolModel::kFrontEntries % 16 == 0 && MGLSymbolModel::kFrontEntries % MGLSymbolModel::kBlockEntries == 0,
              "the front is whole vectors and whole blocks");
static_assert(sizeof(MGLSymbolModel) % 64 == 0, "models in an array stay line-aligned");

}  // namespace OLBIN
