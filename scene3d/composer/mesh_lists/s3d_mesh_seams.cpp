/*
 * Keeps seams, groups of patch points that belong together, in slots that each own their seam or
 * stand empty. Merging asks the target seams whether they cover a source point, which also honours
 * the degenerate vertices of the patch, and fuses the seams it finds. Copies are deep, so
 * assigning or merging leaves no seam shared between two lists.
 */
#include "scene3d/composer/mesh_lists/s3d_mesh_seams.h"

namespace MovenaGL {

namespace {

std::unique_ptr<S3DMeshSeam> DeepCopy(const S3DMeshSeam &source) {
  auto copy = std::make_unique<S3DMeshSeam>();
  if (source.points.GetCount() != 0) copy->points = source.points;
  copy->pointFlag = source.pointFlag;
  return copy;
}

}  // namespace

// The test runs one way: only a's vertex is looked up in the map, so swapping the arguments can
// change the answer. A map value is a list number plus one, with 0 for no list: value 3 searches
// list 2.
bool S3DMeshSeamPointCovers(const S3DMeshSeamPoint &a, const S3DMeshSeamPoint &b) {
  if (a.patch != b.patch) return false;
  if (a.vertex == b.vertex) return true;
  if (a.patch == nullptr) return false;
  const S3DMeshArray<uint32_t> &map = a.patch->degenerateMap;
  if (a.vertex >= map.GetCount()) return false;
  const uint32_t value = map[static_cast<uint32_t>(a.vertex)];
  if (value == 0) return false;
  return a.patch->degenerateSet.ListHolds(value - 1, b.vertex);
}

// Compacts in place, keeping the order. With first 10 and count 5, vertex 12 is dropped, 20
// becomes 15 and 3 stays.
void S3DMeshSeam::RemoveVertexRange(const S3DMeshPatchBase *patch, uint64_t first, uint32_t count) {
  uint32_t kept = 0;
  const uint64_t end = first + count;
  for (uint32_t i = 0; i < points.GetCount(); ++i) {
    S3DMeshSeamPoint point = points[i];
    if (point.patch == patch && point.vertex >= first) {
      if (point.vertex < end) continue;
      point.vertex -= count;
    }
    points[kept++] = point;
  }
  points.Resize(kept);
}

bool S3DMeshSeam::Covers(const S3DMeshSeamPoint &point) const {
  for (uint32_t i = 0; i < points.GetCount(); ++i) {
    if (S3DMeshSeamPointCovers(points[i], point)) return true;
  }
  return false;
}

void S3DMeshSeamList::SetSeam(uint32_t slot, std::unique_ptr<S3DMeshSeam> seam) {
  if (slot >= seams_.size()) Resize(slot + 1);
  seams_[slot] = std::move(seam);
}

void S3DMeshSeamList::Resize(uint32_t length) { seams_.resize(length); }

// The single cursor next relies on ascending slots: a smaller one later in the list would not be
// matched and would block those after it. Slots {1, 3} of five leave the old 0, 2 and 4 in places
// 0, 1 and 2.
void S3DMeshSeamList::EraseSlots(const std::vector<uint32_t> &slots) {
  if (slots.empty()) return;
  size_t kept = 0, next = 0;
  for (size_t i = 0; i < seams_.size(); ++i) {
    if (next < slots.size() && slots[next] == i) {
      ++next;
      continue;
    }
    seams_[kept++] = std::move(seams_[i]);
  }
  seams_.resize(kept);
}

void S3DMeshSeamList::Assign(const S3DMeshSeamList &source) {
  if (this == &source) return;
  Resize(source.GetLength());
  for (uint32_t i = 0; i < source.GetLength(); ++i) {
    if (const S3DMeshSeam *seam = source.GetSeam(i)) seams_[i] = DeepCopy(*seam);
  }
}

void S3DMeshSeamList::MergeSeams(const S3DMeshSeamList &source) {
  // Source slots are read by index: merging a list into itself only sees its first length.
  const uint32_t slots = source.GetLength();
  for (uint32_t slot = 0; slot < slots; ++slot) {
    const S3DMeshSeam *s = source.GetSeam(slot);
    if (s == nullptr) continue;
    if (s->points.GetCount() == 0 || seams_.empty()) {
      seams_.push_back(DeepCopy(*s));
      continue;
    }
    // Copied first: when the source is this list, absorbing seams would free s.
    const S3DMeshArray<S3DMeshSeamPoint> points = s->points;
    const std::unique_ptr<S3DMeshSeam> original = DeepCopy(*s);
    std::unique_ptr<S3DMeshSeam> joined;
    for (uint32_t k = 0; k < points.GetCount(); ++k) {
      const S3DMeshSeamPoint &p = points[k];
      size_t found = seams_.size();
      for (size_t t = 0; t < seams_.size() && found == seams_.size(); ++t) {
        if (seams_[t] != nullptr && seams_[t]->Covers(p)) found = t;
      }
      // A point takes in the first seam that covers it, which then leaves the list, so a later
      // point can only find a different seam.
      if (found == seams_.size()) continue;
      S3DMeshSeam &t = *seams_[found];
      if (joined == nullptr) {
        joined = DeepCopy(t);
      } else {
        for (uint32_t q = 0; q < t.points.GetCount(); ++q) {
          if (!joined->Covers(t.points[q])) joined->points.Append(t.points[q]);
        }
      }
      seams_.erase(seams_.begin() + static_cast<std::ptrdiff_t>(found));
    }
    seams_.push_back(joined != nullptr ? std::move(joined) : DeepCopy(*original));
  }
}

}  // namespace MovenaGL
