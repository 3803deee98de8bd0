// Index lists over one shared pool (the degenerate points of a patch), the edge array of a
// patch, and the readers of their "degenerate_set" and "edge_set" blocks.
#pragma once

#include <cstdint>

#include "scene3d/composer/mesh_lists/s3d_mesh_array.h"

namespace MovenaGL {

struct S3DMeshIndexListEntry {
  uint32_t pointFlag;  // the editor's; kept and copied only
  uint32_t length;
  uint32_t offset;
};
static_assert(sizeof(S3DMeshIndexListEntry) == 12);

struct S3DMeshEdgeEntry {
  uint64_t first;
  uint64_t second;
};

class S3DMeshIndexListSet {
 public:
  // The new list's number; its run goes to the end of the pool.
  uint32_t AppendList(uint32_t pointFlag, const uint32_t *indices, uint32_t count);
  // Numbers past the end do nothing; later lists move down one number.
  void RemoveList(uint32_t list);
  S3DMeshIndexListSet &Assign(const S3DMeshIndexListSet &source);
  // A block too short for its counts, or whose runs leave the pool or overlap, keeps the set.
  void ReadBlock(const void *bytes, uint32_t size);

  uint32_t GetListCount() const { return records_.GetCount(); }
  const S3DMeshIndexListEntry &GetList(uint32_t list) const { return records_[list]; }
  // Every pooled index at or above `from` rises by `n` (vertices opened before them).
  void ShiftIndices(uint64_t from, uint32_t n);
  // Drops the pooled indices in [first, first + n) and lowers those above by n; the runs are
  // laid out again from the front in list order, emptied lists stay.
  void RemoveIndexRange(uint64_t first, uint32_t n);
  // Every pooled index i becomes map(i); the map must keep the indices' order.
  template <class Map>
  void MapIndices(Map &&map) {
    for (uint32_t i = 0; i < pool_.GetCount(); ++i) pool_[i] = static_cast<uint32_t>(map(pool_[i]));
  }
  // Drops the pooled indices `drop` names and maps the others; the runs are laid out again
  // from the front in list order, as RemoveIndexRange does.
  template <class Drop, class Map>
  void FilterIndices(Drop &&drop, Map &&map) {
    const S3DMeshArray<uint32_t> old = pool_;
    uint32_t write = 0;
    for (uint32_t list = 0; list < records_.GetCount(); ++list) {
      S3DMeshIndexListEntry &entry = records_[list];
      const uint64_t end = uint64_t{entry.offset} + entry.length;
      const uint32_t start = write;
      for (uint64_t i = entry.offset; i < end && i < old.GetCount(); ++i) {
        const uint32_t index = old[static_cast<uint32_t>(i)];
        if (!drop(index)) pool_[write++] = static_cast<uint32_t>(map(index));
      }
      entry.offset = start;
      entry.length = write - start;
    }
    pool_.Resize(write);
  }
  // Pooled indices in [first, first + n) and [other, other + n) trade places: each rises or
  // falls by other - first. The two ranges must not overlap.
  void ExchangeIndexRanges(uint64_t first, uint64_t other, uint64_t n);
  // The list's flag word; a list that does not exist is left alone.
  void SetListFlag(uint32_t list, uint32_t pointFlag) {
    if (list < records_.GetCount()) records_[list].pointFlag = pointFlag;
  }
  // Whether list `list` holds `index`; false for a list that does not exist.
  bool ListHolds(uint32_t list, uint64_t index) const;
  const S3DMeshArray<S3DMeshIndexListEntry> &Records() const { return records_; }
  const S3DMeshArray<uint32_t> &Pool() const { return pool_; }

 private:
  S3DMeshArray<S3DMeshIndexListEntry> records_;
  S3DMeshArray<uint32_t> pool_;
};

using S3DMeshEdgeArray = S3DMeshArray<S3DMeshEdgeEntry>;

// floor(size / 8) edges of two little-endian u32 indices.
void S3DReadEdgeSetBlock(S3DMeshEdgeArray &edges, const void *bytes, uint32_t size);

// What seams know of a patch: which of its vertices are degenerated into one point, and its
// edges. The mesh editor's patch derives from it.
class S3DMeshPatchBase {
 public:
  virtual ~S3DMeshPatchBase() = default;

  // Per vertex: 0, or the number of its degenerate list plus 1.
  S3DMeshArray<uint32_t> degenerateMap;
  S3DMeshIndexListSet degenerateSet;
  S3DMeshEdgeArray edges;
};

}  // namespace MovenaGL
