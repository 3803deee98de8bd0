/*
 * Keeps numbered index lists as runs in one shared pool, where a record holds the offset and
 * length of its run. Edits to the lists move runs and correct the offsets, while edits to the
 * vertex numbering rewrite the pooled values. Removal and filtering count on runs that do not
 * overlap, which ReadBlock checks before it changes the set. Edge blocks are read into a separate
 * array with the same little-endian reader.
 */
#include "scene3d/composer/mesh_lists/s3d_mesh_index_lists.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace MovenaGL {

namespace {

// Assembles the value byte by byte, so the block needs no alignment and the host's byte order does
// not matter.
uint32_t ReadU32(const unsigned char *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

// `indices` must not point into this set's own pool, because Resize may replace the block before
// the copy.
uint32_t S3DMeshIndexListSet::AppendList(uint32_t pointFlag, const uint32_t *indices, uint32_t count) {
  const uint32_t number = records_.GetCount();
  const uint32_t offset = pool_.GetCount();
  records_.Append(S3DMeshIndexListEntry{pointFlag, count, offset});
  if (count != 0 && indices != nullptr) {
    pool_.Resize(offset + count);
    std::memcpy(pool_.Data() + offset, indices, sizeof(uint32_t) * count);
  } else if (count != 0) {
    // A count without indices reserves a run of zeros, as Resize clears new elements.
    pool_.Resize(offset + count);
  }
  return number;
}

void S3DMeshIndexListSet::RemoveList(uint32_t list) {
  if (list >= records_.GetCount()) return;
  const uint32_t offset = records_[list].offset;
  const uint32_t length = records_[list].length;
  // The pool is cut before the offsets are corrected. After removing offset 4, length 3, a run at
  // 9 moves to 6, and an empty list at 5 moves to 4.
  if (offset < pool_.GetCount()) pool_.Erase(offset, std::min(length, pool_.GetCount() - offset));
  records_.Erase(list, 1);
  for (uint32_t i = 0; i < records_.GetCount(); ++i) {
    // Runs never overlap, but a block may put an empty list inside the run just removed: it
    // moves to where the run began instead of wrapping below zero.
    if (records_[i].offset > offset) {
      records_[i].offset = records_[i].offset - offset >= length ? records_[i].offset - length : offset;
    }
  }
}

S3DMeshIndexListSet &S3DMeshIndexListSet::Assign(const S3DMeshIndexListSet &source) {
  if (this == &source) return *this;
  records_.AssignFrom(source.records_);
  pool_.AssignFrom(source.pool_);
  return *this;
}

void S3DMeshIndexListSet::ReadBlock(const void *bytes, uint32_t size) {
  if (bytes == nullptr || size < 8) return;
  const auto *p = static_cast<const unsigned char *>(bytes);
  const uint32_t lists = ReadU32(p);
  const uint32_t indices = ReadU32(p + 4);
  // Two counts, 12 bytes per list and 4 per index: 2 lists with 3 indices need 8 + 24 + 12 = 44
  // bytes. The 64-bit sum cannot wrap for any 32-bit counts; surplus bytes are ignored.
  const uint64_t needed = 8 + uint64_t{12} * lists + uint64_t{4} * indices;
  if (needed > size) return;
  // Every run inside the pool and no two overlapping, so that removals and lookups stay inside.
  std::vector<std::pair<uint32_t, uint32_t>> runs;
  runs.reserve(lists);
  for (uint32_t i = 0; i < lists; ++i) {
    const unsigned char *record = p + 8 + uint64_t{12} * i;
    const uint32_t length = ReadU32(record + 4);
    const uint32_t offset = ReadU32(record + 8);
    if (uint64_t{offset} + length > indices) return;
    if (length != 0) runs.emplace_back(offset, length);
  }
  // Once sorted by offset, comparing neighbours is enough. Runs (0,3) and (3,2) may touch; (0,4)
  // and (3,2) are refused. Empty lists were left out because they cover nothing.
  std::sort(runs.begin(), runs.end());
  for (size_t i = 1; i < runs.size(); ++i) {
    if (uint64_t{runs[i - 1].first} + runs[i - 1].second > runs[i].first) return;
  }
  // The set is first changed here, after the last check that can refuse the block.
  records_.Resize(lists);
  for (uint32_t i = 0; i < lists; ++i) {
    const unsigned char *record = p + 8 + uint64_t{12} * i;
    records_[i] = S3DMeshIndexListEntry{ReadU32(record), ReadU32(record + 4), ReadU32(record + 8)};
  }
  pool_.Resize(indices);
  const unsigned char *pool = p + 8 + uint64_t{12} * lists;
  for (uint32_t i = 0; i < indices; ++i) pool_[i] = ReadU32(pool + uint64_t{4} * i);
}

// With from = 4 and n = 2, the values 3, 4, 5 become 3, 6, 7.
void S3DMeshIndexListSet::ShiftIndices(uint64_t from, uint32_t n) {
  for (uint32_t i = 0; i < pool_.GetCount(); ++i) {
    if (pool_[i] >= from) pool_[i] += n;
  }
}

// With first = 5 and n = 2, members 5 and 6 are dropped and 7 becomes 5. As runs do not overlap,
// `write` cannot pass the old pool size.
void S3DMeshIndexListSet::RemoveIndexRange(uint64_t first, uint32_t n) {
  const uint64_t end = first + n;
  // From a copy: runs read from a block may lie out of list order, and writing from the front
  // must not overrun one not yet read.
  const std::vector<uint32_t> old(pool_.Data(), pool_.Data() + pool_.GetCount());
  uint32_t write = 0;
  for (uint32_t list = 0; list < records_.GetCount(); ++list) {
    S3DMeshIndexListEntry &entry = records_[list];
    const uint64_t stop = std::min<uint64_t>(uint64_t{entry.offset} + entry.length, old.size());
    const uint32_t start = write;
    for (uint64_t i = entry.offset; i < stop; ++i) {
      const uint32_t member = old[static_cast<size_t>(i)];
      if (member >= first && member < end) continue;
      pool_[write++] = member >= end ? member - n : member;
    }
    entry.offset = start;
    entry.length = write - start;
  }
  pool_.Resize(write);
}

// With first = 2, other = 8 and n = 3, 3 becomes 9 and 9 becomes 3. The else keeps a value just
// moved from being moved back.
void S3DMeshIndexListSet::ExchangeIndexRanges(uint64_t first, uint64_t other, uint64_t n) {
  for (uint32_t i = 0; i < pool_.GetCount(); ++i) {
    const uint64_t index = pool_[i];
    if (index >= first && index < first + n) {
      pool_[i] = static_cast<uint32_t>(index - first + other);
    } else if (index >= other && index < other + n) {
      pool_[i] = static_cast<uint32_t>(index - other + first);
    }
  }
}

bool S3DMeshIndexListSet::ListHolds(uint32_t list, uint64_t index) const {
  if (list >= records_.GetCount()) return false;
  const S3DMeshIndexListEntry &entry = records_[list];
  const uint64_t end = std::min<uint64_t>(uint64_t{entry.offset} + entry.length, pool_.GetCount());
  for (uint64_t i = entry.offset; i < end; ++i) {
    if (pool_[static_cast<uint32_t>(i)] == index) return true;
  }
  return false;
}

// A null block empties the array, whereas ReadBlock leaves its set as it was. A size of 20 gives 2
// edges and the last 4 bytes are ignored.
void S3DReadEdgeSetBlock(S3DMeshEdgeArray &edges, const void *bytes, uint32_t size) {
  const uint32_t count = bytes != nullptr ? size / 8 : 0;
  edges.Resize(count);
  const auto *p = static_cast<const unsigned char *>(bytes);
  for (uint32_t i = 0; i < count; ++i) {
    edges[i] = S3DMeshEdgeEntry{ReadU32(p + uint64_t{8} * i), ReadU32(p + uint64_t{8} * i + 4)};
  }
}

}  // namespace MovenaGL
