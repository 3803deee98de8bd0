/*
 * Finds which grid edges of a source mesh lie on each other through seams, and uses that to join
 * the finer vertices made along them. Begin indexes the seams by vertex. Then, for each source
 * patch in turn, BeginPatch lists the joined edges, NoteEdgePoints records new vertices on them
 * and EndPatch stores the resulting patch, all working on the last entry. Rejoin runs once after
 * the last patch. Edges are named by source vertex numbers throughout, even where they stand for
 * new patches, so the source must not change while patches are being divided.
 */
#include "scene3d/mesh_editor/subdivision/s3d_mesh_editor_subdivided_seams.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <utility>

#include "scene3d/mesh_editor/editor/s3d_mesh_editor_join_batch.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "scene3d/mesh_editor/subdivision/s3d_mesh_editor_subdivided_sets.h"
#include "system/object/s_array_set.h"

namespace MovenaGL {

namespace {

using Patch = S3DMeshEditor::Patch;
using PatchPoint = S3DMeshEditor::PatchPoint;
using EdgePartner = S3DMeshEditor::EdgePartner;
using JoinedEdge = S3DMeshEditor::JoinedEdge;
using EdgePoint = S3DMeshEditor::EdgePoint;

// The patch builder uses the same limit to skip the second grid line, so a t below it means the
// new vertex was computed from line0 alone. Keep the two equal, or vertices built on an edge may
// not be noted on it.
constexpr double kZeroFraction = 1e-7;
// Wider than f32 rounding, so that one third along an edge still meets 1 - 2/3 measured from its
// other end, yet far below the spacing of usual divisions, which is 0.25 for four.
constexpr double kSameFraction = 1e-5;

bool PartnerBefore(const EdgePartner &a, const EdgePartner &b) {
  // Patches are separate objects, and the built-in < on unrelated pointers gives no guaranteed
  // order; std::less does, which sorting and binary search need.
  if (a.patch != b.patch) return std::less<const S3DMeshPatchBase *>()(a.patch, b.patch);
  if (a.lower != b.lower) return a.lower < b.lower;
  return a.higher != b.higher ? a.higher < b.higher : a.reversed < b.reversed;
}

bool SamePartner(const EdgePartner &a, const EdgePartner &b) {
  return a.patch == b.patch && a.lower == b.lower && a.higher == b.higher && a.reversed == b.reversed;
}

bool SamePoint(const PatchPoint &a, const PatchPoint &b) { return a.patch == b.patch && a.vertex == b.vertex; }

// The members of the set holding `vertex`, as points of the patch; empty when it is in none.
void AppendSetMembers(const Patch &patch, uint64_t vertex, std::vector<PatchPoint> &points) {
  if (vertex >= patch.degenerateMap.GetCount()) return;
  const uint32_t number = patch.degenerateMap[static_cast<uint32_t>(vertex)];
  // Map values are set numbers counted from 1, with 0 for no set, so number 3 reads list 2. The 0
  // test must come first, because 0 - 1 would wrap.
  if (number == 0 || number - 1 >= patch.degenerateSet.GetListCount()) return;
  const S3DMeshIndexListEntry &entry = patch.degenerateSet.GetList(number - 1);
  const auto &pool = patch.degenerateSet.Pool();
  // The end is summed in 64 bits so that offset plus length cannot wrap, and the pool's size
  // bounds the walk as well.
  for (uint64_t k = entry.offset; k < uint64_t{entry.offset} + entry.length && k < pool.GetCount(); ++k) {
    points.push_back(PatchPoint{&patch, pool[static_cast<uint32_t>(k)]});
  }
}

// The grid neighbours of x in the patch (repeats possible); 0 for a vertex off the grid.
int GridNeighbours(const Patch &patch, uint64_t x, uint64_t out[8]) {
  const uint64_t columns = patch.columns, lines = patch.lines;
  if (columns == 0 || lines == 0 || x >= patch.GetGridSize()) return 0;
  const uint64_t l = x / columns, c = x % columns;
  int n = 0;
  if (l + 1 < lines) out[n++] = x + columns;
  if (l > 0) out[n++] = x - columns;
  if ((patch.flags & Patch::kLineRing) != 0 && lines > 1) {
    if (l == 0) out[n++] = (lines - 1) * columns + c;
    if (l == lines - 1) out[n++] = c;
  }
  if (c + 1 < columns) out[n++] = x + 1;
  if (c > 0) out[n++] = x - 1;
  if ((patch.flags & Patch::kColumnRing) != 0 && columns > 1) {
    if (c == 0) out[n++] = l * columns + columns - 1;
    if (c == columns - 1) out[n++] = l * columns;
  }
  return n;
}

// Binary search, so the table must be sorted by lower, then higher vertex. The pointer points into
// the table and lasts only until the table changes.
const JoinedEdge *FindEdge(const std::vector<JoinedEdge> &table, uint64_t lower, uint64_t higher) {
  const auto at = std::lower_bound(table.begin(), table.end(), std::make_pair(lower, higher),
                                   [](const JoinedEdge &edge, const std::pair<uint64_t, uint64_t> &key) {
                                     return edge.lower != key.first ? edge.lower < key.first : edge.higher < key.second;
                                   });
  return at != table.end() && at->lower == lower && at->higher == higher ? &*at : nullptr;
}

}  // namespace

void S3DMeshEditorSubdividedSeams::Begin(const S3DMeshEditor &source) {
  source_ = &source;
  held_.clear();
  entries_.clear();
  // Sized once here and not resized later: BeginPatch holds references to two elements at a time
  // while JoinedThrough fills others.
  joined_.assign(source.seams.GetLength(), Joined{});
  // Without seams held_ stays empty, so HeldOf finds nothing, every table stays empty and Rejoin
  // only marks the target.
  if (source.seams.GetLength() == 0) return;
  for (uint32_t i = 0; i < source.patches.count; ++i) {
    const Patch *patch = source.patches.items[i];
    if (patch == nullptr) continue;
    Held &held = held_[patch];
    held.patch = patch;
    held.firstSeam.assign(patch->GetVertexCount(), kNoSeam);
  }
  // A seam entry holds its vertex and every member of that vertex's set. A set reached once
  // has given all its members their first seam, so each set is walked once in all.
  std::unordered_map<const S3DMeshPatchBase *, std::vector<bool>> walked;
  for (uint32_t s = 0; s < source.seams.GetLength(); ++s) {
    const S3DMeshSeam *seam = source.seams.GetSeam(s);
    if (seam == nullptr) continue;
    for (uint32_t p = 0; p < seam->points.GetCount(); ++p) {
      const auto found = held_.find(seam->points[p].patch);
      if (found == held_.end()) continue;
      Held &held = found->second;
      const Patch &patch = *held.patch;
      const uint64_t w = seam->points[p].vertex;
      // Seams are visited in rising order and a filled slot is left alone, so a vertex in seams 2
      // and 5 keeps 2.
      if (w < held.firstSeam.size() && held.firstSeam[w] == kNoSeam) held.firstSeam[w] = s;
      if (w >= patch.degenerateMap.GetCount()) continue;
      const uint32_t number = patch.degenerateMap[static_cast<uint32_t>(w)];
      if (number == 0 || number - 1 >= patch.degenerateSet.GetListCount()) continue;
      std::vector<bool> &sets = walked[&patch];
      if (sets.empty()) sets.assign(patch.degenerateSet.GetListCount(), false);
      if (sets[number - 1]) continue;
      sets[number - 1] = true;
      std::vector<PatchPoint> members;
      AppendSetMembers(patch, w, members);
      for (const PatchPoint &member : members) {
        if (member.vertex < held.firstSeam.size() && held.firstSeam[member.vertex] == kNoSeam) {
          held.firstSeam[member.vertex] = s;
        }
      }
    }
  }
}

const S3DMeshEditorSubdividedSeams::Held *S3DMeshEditorSubdividedSeams::HeldOf(const S3DMeshPatchBase *patch) const {
  const auto found = held_.find(patch);
  return found != held_.end() ? &found->second : nullptr;
}

uint32_t S3DMeshEditorSubdividedSeams::FirstSeam(const PatchPoint &point) const {
  const Held *held = HeldOf(point.patch);
  return held != nullptr && point.vertex < held->firstSeam.size() ? held->firstSeam[point.vertex] : kNoSeam;
}

uint32_t S3DMeshEditorSubdividedSeams::FlagsOf(const std::vector<PatchPoint> &points) const {
  uint32_t flags = 0;
  for (const PatchPoint &point : points) {
    const uint32_t seam = FirstSeam(point);
    if (seam != kNoSeam) {
      // Dereferenced without a null test because Begin stores only indices of seams that exist.
      // Each point gives the flags of its own first seam, which may be an earlier one than the
      // seam being gathered, and the words are or-ed: 1 and 4 give 5. A set's flag counts only for
      // a point without a seam.
      flags |= source_->seams.GetSeam(seam)->pointFlag;
      continue;
    }
    const Held *held = HeldOf(point.patch);
    if (held == nullptr) continue;
    const Patch &patch = *held->patch;
    if (point.vertex >= patch.degenerateMap.GetCount()) continue;
    const uint32_t number = patch.degenerateMap[static_cast<uint32_t>(point.vertex)];
    if (number != 0 && number - 1 < patch.degenerateSet.GetListCount()) {
      flags |= patch.degenerateSet.GetList(number - 1).pointFlag;
    }
  }
  return flags;
}

// Every point joined through the seam: each entry's set members, or the entry alone. The same
// for every vertex the seam holds first, so it is gathered once.
const S3DMeshEditorSubdividedSeams::Joined &S3DMeshEditorSubdividedSeams::JoinedThrough(uint32_t seamIndex) {
  // The index must come from a firstSeam slot, since the seam is dereferenced below.
  Joined &joined = joined_[seamIndex];
  if (joined.made) return joined;
  joined.made = true;
  const S3DMeshSeam &seam = *source_->seams.GetSeam(seamIndex);
  for (uint32_t p = 0; p < seam.points.GetCount(); ++p) {
    const Held *held = HeldOf(seam.points[p].patch);
    if (held == nullptr) continue;
    const size_t before = joined.points.size();
    AppendSetMembers(*held->patch, seam.points[p].vertex, joined.points);
    if (joined.points.size() == before) joined.points.push_back(PatchPoint{held->patch, seam.points[p].vertex});
  }
  // Sorted because BeginPatch searches these points by bisection; equal points must also be
  // adjacent for unique to drop them.
  std::sort(joined.points.begin(), joined.points.end());
  joined.points.erase(std::unique(joined.points.begin(), joined.points.end(), SamePoint), joined.points.end());
  joined.flags = FlagsOf(joined.points);
  return joined;
}

void S3DMeshEditorSubdividedSeams::BeginPatch(const Patch &source, bool divided) {
  // Added even for a patch that will not be divided, since EndPatch and Rejoin expect one entry
  // per source patch.
  entries_.push_back(Entry{});
  Entry &entry = entries_.back();
  entry.source = &source;
  const Held *held = HeldOf(&source);
  const uint64_t grid = source.GetGridSize();
  if (!divided || held == nullptr || grid == 0 || grid > held->firstSeam.size()) return;

  const uint64_t columns = source.columns, lines = source.lines;
  std::map<std::pair<uint64_t, uint64_t>, JoinedEdge> table;
  std::vector<PatchPoint> own;
  for (uint64_t v = 0; v < grid; ++v) {
    if (held->firstSeam[v] == kNoSeam) continue;
    const Joined &atV = JoinedThrough(held->firstSeam[v]);
    const uint64_t l = v / columns, c = v % columns;
    uint64_t neighbours[2];
    int count = 0;
    // Only the next column and next line are taken, so an edge is not visited again from its other
    // end. In a ring of 4 columns, column 3 wraps to 0. A ring of two gives the same edge twice,
    // and the table's key merges both.
    if (c + 1 < columns || (source.flags & Patch::kColumnRing) != 0) neighbours[count++] = l * columns + (c + 1) % columns;
    if (l + 1 < lines || (source.flags & Patch::kLineRing) != 0) neighbours[count++] = ((l + 1) % lines) * columns + c;
    for (int k = 0; k < count; ++k) {
      const uint64_t n = neighbours[k];
      if (n == v) continue;  // a ring of one column or line has no edge there
      const std::vector<PatchPoint> *atN = nullptr;
      if (held->firstSeam[n] != kNoSeam) {
        atN = &JoinedThrough(held->firstSeam[n]).points;
      } else {
        // A neighbour outside all seams can still be joined within its own patch through its set;
        // with no set either, nothing can lie on this edge.
        own.clear();
        AppendSetMembers(source, n, own);
        if (own.empty()) continue;
        std::sort(own.begin(), own.end());
        atN = &own;
      }
      const auto key = std::make_pair(std::min(v, n), std::max(v, n));
      for (const PatchPoint &x : atV.points) {
        const Held *other = HeldOf(x.patch);
        if (other == nullptr) continue;
        uint64_t around[8];
        const int found = GridNeighbours(*other->patch, x.vertex, around);
        for (int a = 0; a < found; ++a) {
          // An edge matches when one end is joined to v and a grid neighbour of that end is joined
          // to n. Say v is 4 and n is 5, and in another patch 9 is joined to 4 and 8 to 5: the
          // partner is edge 8-9, reversed, because 4 < 5 but 9 > 8.
          if (!std::binary_search(atN->begin(), atN->end(), PatchPoint{x.patch, around[a]})) continue;
          // The record appears only once a partner is found, and keeps the flags of the end that
          // created it.
          auto record = table.try_emplace(key, JoinedEdge{key.first, key.second, {}, atV.flags}).first;
          std::vector<EdgePartner> &partners = record->second.partners;
          // x lies at v, the neighbour at n: the partner runs the other way when their order differs.
          const EdgePartner partner{std::min(x.vertex, around[a]), std::max(x.vertex, around[a]), x.patch,
                                    (v < n) != (x.vertex < around[a])};
          const auto at = std::lower_bound(partners.begin(), partners.end(), partner, PartnerBefore);
          if (at == partners.end() || !SamePartner(*at, partner)) partners.insert(at, partner);
        }
      }
    }
  }
  entry.table.reserve(table.size());
  // The map hands its records over in key order, which FindEdge relies on.
  for (auto &record : table) entry.table.push_back(std::move(record.second));
}

void S3DMeshEditorSubdividedSeams::NoteEdgePoints(uint64_t vertex, const S3DMeshEditorSampling &at) {
  Entry &entry = entries_.back();
  if (entry.table.empty()) return;
  const uint64_t columns = entry.source->columns;
  auto note = [&entry, vertex](uint64_t p, uint64_t q, double fraction) {
    const uint64_t lower = std::min(p, q), higher = std::max(p, q);
    if (FindEdge(entry.table, lower, higher) == nullptr) return;
    const float f = static_cast<float>(fraction);
    // The fraction is always counted from the lower vertex. On the wrapping edge from column 3 to
    // column 0 of the first line, s of 0.25 is stored as 0.75 along edge 0-3.
    entry.points.push_back(EdgePoint{lower, higher, p < q ? f : 1.0f - f, vertex});
  };
  // A vertex on a grid corner has both s and t near 0 and can be noted on two edges, one along the
  // line and one along the column.
  if (at.t < kZeroFraction && at.column0 != at.columnNext) {
    note(at.line0 * columns + at.column0, at.line0 * columns + at.columnNext, at.s);
  }
  if (at.s < kZeroFraction && at.line0 != at.lineNext) {
    note(at.line0 * columns + at.column0, at.lineNext * columns + at.column0, at.t);
  }
}

void S3DMeshEditorSubdividedSeams::Rejoin(S3DMeshEditor &target) {
  std::unordered_map<const S3DMeshPatchBase *, const S3DMeshPatchBase *> madeFrom;
  for (const Entry &entry : entries_) {
    if (entry.made != nullptr) madeFrom[entry.source] = entry.made;
  }
  // Partners name source patches; they are joined through the patches made from them.
  for (Entry &entry : entries_) {
    for (JoinedEdge &record : entry.table) {
      std::vector<EdgePartner> kept;
      for (const EdgePartner &partner : record.partners) {
        const auto found = madeFrom.find(partner.patch);
        // Partners whose source patch produced no new patch are dropped here.
        if (found != madeFrom.end()) {
          kept.push_back(EdgePartner{partner.lower, partner.higher, found->second, partner.reversed});
        }
      }
      // The order has to be rebuilt, because the new patches' addresses need not sort like those
      // of the source patches.
      std::sort(kept.begin(), kept.end(), PartnerBefore);
      kept.erase(std::unique(kept.begin(), kept.end(), SamePartner), kept.end());
      record.partners = std::move(kept);
    }
  }
  // Each new patch's notes by edge, in the order they were noted inside one edge.
  auto byEdge = [](const EdgePoint &a, const EdgePoint &b) {
    return a.lower != b.lower ? a.lower < b.lower : a.higher < b.higher;
  };
  std::unordered_map<const S3DMeshPatchBase *, std::vector<EdgePoint>> notes;
  for (const Entry &entry : entries_) {
    if (entry.made == nullptr || entry.points.empty()) continue;
    std::vector<EdgePoint> &sorted = notes[entry.made];
    // A sorted copy: the entry's own notes keep their order, which decides the order of the joins
    // below.
    sorted = entry.points;
    std::stable_sort(sorted.begin(), sorted.end(), byEdge);
  }

  // One join per edge point: the batch keeps each join's seam look-ups off the whole seam list.
  S3DMeshEditorJoinBatch batch(target);
  for (const Entry &entry : entries_) {
    if (entry.made == nullptr) continue;
    const S3DMeshPatchBase *self = entry.made;
    if (entry.table.empty()) {
      target.MarkEdited();
      continue;
    }
    for (const EdgePoint &point : entry.points) {
      const JoinedEdge *record = FindEdge(entry.table, point.lower, point.higher);
      if (record == nullptr) continue;
      const PatchPoint own{self, point.vertex};
      // The edge may be listed from the partner's side too, or the vertex noted on a second edge;
      // once a seam holds it, it is not joined again.
      if (target.IsHeldBySeam(own)) continue;
      SSystem::SArraySet<PatchPoint> joined;
      joined.Add(own);
      for (const EdgePartner &partner : record->partners) {
        if (partner.patch == self) continue;
        const auto found = notes.find(partner.patch);
        if (found == notes.end()) continue;
        // Only the edge numbers matter to byEdge; the fraction and vertex are fillers. The search
        // works because notes and partners both use source vertex numbers.
        const EdgePoint key{partner.lower, partner.higher, 0.0f, 0};
        const auto range = std::equal_range(found->second.begin(), found->second.end(), key, byEdge);
        for (auto it = range.first; it != range.second; ++it) {
          // Measured from the same end on both sides: a vertex meets the partner's vertex at the
          // same place, not the one mirrored across the edge.
          const float along = partner.reversed ? 1.0f - it->fraction : it->fraction;
          // A point at 0.25 meets a reversed partner's point at 0.75, as 1 - 0.75 is 0.25. If this
          // edge is split in four and the partner's in two, 0.5 finds a match while 0.25 and 0.75
          // find none.
          const float difference = point.fraction - along;
          if (std::fabs(static_cast<double>(difference)) < kSameFraction) joined.Add(PatchPoint{partner.patch, it->vertex});
        }
      }
      target.ShrinkPoints(joined, record->flags);
    }
    target.MarkEdited();
  }
}

}  // namespace MovenaGL
