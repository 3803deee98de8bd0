// Whole lines and columns of a patch's grid.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_vertex_sample.h"

namespace MovenaGL {

namespace {

// trunc(w x 256) as a blend weight; a factor far outside [0, 1] (or NaN) from a script must not
// overflow the conversion.
int64_t BlendWeight(float w) {
  const float scaled = w * 256.0f;
  // Written as a negated test so that NaN lands here too; it becomes weight 0, and a large
  // negative factor is held at -1000000.
  if (!(scaled > -1.0e6f)) return scaled != scaled ? 0 : -1000000;
  if (scaled > 1.0e6f) return 1000000;
  // Truncation can make a pair of weights fall short of 256: 0.7 and 0.3 give 179 and 76, 255
  // together.
  return static_cast<int64_t>(scaled);
}

// Does nothing when either index is past the end, so an array shorter than the others is left
// alone there.
template <class T>
void SwapElements(SSystem::SArray<T> &array, uint64_t i, uint64_t j) {
  if (i < array.count && j < array.count) std::swap(array.items[i], array.items[j]);
}

// Index e of [first, first + n) goes to [other, ...), and the other way round.
uint64_t Exchanged(uint64_t e, uint64_t first, uint64_t other, uint64_t n) {
  // The two ranges must not overlap. With n = 4, first = 4 and other = 12, element 5 becomes 13,
  // 13 becomes 5 and 9 stays.
  if (e >= first && e < first + n) return e - first + other;
  if (e >= other && e < other + n) return e - other + first;
  return e;
}

}  // namespace

// An empty grid and a failed check both return 0; only the flag tells them apart.
uint64_t S3DMeshEditor::Patch::CheckedGridSize(bool &valid) const {
  const uint64_t grid = GetGridSize();
  valid = grid <= positions.count && grid <= faceMaps.count && grid <= faceNormals.count && grid <= faceShifter.count;
  return valid ? grid : 0;
}

// Set numbers in the map count from 1, so number k names list k - 1 and 0 means no set. A number
// past the last list is read as none, which lets callers index the lists without checking again.
uint32_t S3DMeshEditor::Patch::SetNumberOf(uint64_t vertex) const {
  if (vertex >= degenerateMap.GetCount()) return 0;
  const uint32_t number = degenerateMap[static_cast<uint32_t>(vertex)];
  return number != 0 && number - 1 < degenerateSet.GetListCount() ? number : 0;
}

void S3DMeshEditor::Patch::DeleteSetsBelowTwoMembers() {
  // All at once: a column removal may leave a set of every line with one member, and deleting
  // them one by one would walk the whole map once a set.
  const uint32_t sets = degenerateSet.GetListCount();
  // Indexed by the old number; slot 0 stays 0, so vertices without a set keep none. Lists of
  // lengths 3, 1 and 4 give 0, 1, 0, 2.
  std::vector<uint32_t> renumbered(sets + 1, 0);
  uint32_t kept = 0;
  for (uint32_t s = 0; s < sets; ++s) {
    if (degenerateSet.GetList(s).length >= 2) renumbered[s + 1] = ++kept;
  }
  // Every set has two members or more, so the numbers stand and the map needn't be walked.
  if (kept == sets) return;
  const uint32_t deleted = sets - kept;
  for (uint32_t i = 0; i < degenerateMap.GetCount(); ++i) {
    const uint32_t number = degenerateMap[i];
    // A number past the sets names none; it moves down past every deleted set, as one by one.
    degenerateMap[i] = number <= sets ? renumbered[number] : number - deleted;
  }
  S3DMeshIndexListSet rebuilt;
  const auto &pool = degenerateSet.Pool();
  std::vector<uint32_t> members;
  for (uint32_t s = 0; s < sets; ++s) {
    const S3DMeshIndexListEntry entry = degenerateSet.GetList(s);
    if (entry.length < 2) continue;
    members.clear();
    // The sum is taken in 64 bits so offset plus length can't wrap, and the walk also stops at the
    // end of the pool.
    for (uint64_t k = entry.offset; k < uint64_t{entry.offset} + entry.length && k < pool.GetCount(); ++k) {
      members.push_back(pool[static_cast<uint32_t>(k)]);
    }
    // Lists are appended in their old order, which is what makes their places match the numbers
    // given out above.
    rebuilt.AppendList(entry.pointFlag, members.data(), static_cast<uint32_t>(members.size()));
  }
  // Replaced only now, because the loop was still reading the old set's pool by reference.
  degenerateSet.Assign(rebuilt);
}

// Blends position, texture coordinates, colours and weights, with t as the share of the second
// vertex; t outside 0 to 1 extrapolates. When both neighbours are the same vertex, as after adding
// a second line to a single one, the new vertex lands on it.
void S3DMeshEditor::Patch::InterpolateVertex(uint64_t target, uint64_t from, uint64_t to, float t) {
  const uint64_t v = GetVertexCount();
  // Any vertex past the count makes the call do nothing.
  if (target >= v || from >= v || to >= v) return;
  const uint32_t x = static_cast<uint32_t>(target), p = static_cast<uint32_t>(from), n = static_cast<uint32_t>(to);
  const float s = 1.0f - t;
  positions[x] = {positions[p].x * s + positions[n].x * t, positions[p].y * s + positions[n].y * t,
                  positions[p].z * s + positions[n].z * t};
  texCoords[x] = {texCoords[p].u * s + texCoords[n].u * t, texCoords[p].v * s + texCoords[n].v * t};
  // Colours blend with whole weights in 256ths, the other values with the float factors
  // themselves.
  const int64_t wp = BlendWeight(s), wn = BlendWeight(t);
  colors[x] = {S3DMeshEditorBlendColor(colors[p].first, wp, colors[n].first, wn),
               S3DMeshEditorBlendColor(colors[p].second, wp, colors[n].second, wn)};
  // The normal isn't blended; it stays zero here.
  normals[x] = {0.0f, 0.0f, 0.0f};
  // Stops at the last map that is stored whole, even if weightMapCount claims more.
  for (uint64_t m = 0; m < weightMapCount && (m + 1) * v <= weightMaps.count; ++m) {
    const uint64_t base = m * v;
    weightMaps[static_cast<uint32_t>(base + x)] =
        weightMaps[static_cast<uint32_t>(base + p)] * s + weightMaps[static_cast<uint32_t>(base + n)] * t;
  }
}

void S3DMeshEditor::Patch::JoinNewVertexSets(const uint64_t *newVertices, const uint64_t *previous,
                                             const uint64_t *next, uint64_t n) {
  // A new vertex joins the set its two neighbours share; the set is made again with it, last.
  // One join after another would dissolve and renumber the whole map each time (a lathe welded
  // line by line joins on every line), so the outcome is laid out at once: the sets no vertex
  // joined keep their order, then the joined ones in the order of their last join, each with
  // its members followed by the vertices that joined it.
  const uint32_t sets = degenerateSet.GetListCount();
  std::vector<std::vector<uint32_t>> joining(sets);
  std::vector<uint64_t> lastJoin(sets, 0);
  uint64_t joins = 0;
  for (uint64_t i = 0; i < n; ++i) {
    const uint32_t shared = SetNumberOf(previous[i]);
    // A vertex joins only if it has no set yet and both neighbours are in the same one; two
    // neighbours in different sets don't merge them.
    if (SetNumberOf(newVertices[i]) != 0 || shared == 0 || SetNumberOf(next[i]) != shared) continue;
    joining[shared - 1].push_back(static_cast<uint32_t>(newVertices[i]));
    // Keeps the number of the latest join, counted from 1, so 0 still means that nothing joined
    // the set.
    lastJoin[shared - 1] = ++joins;
  }
  if (joins == 0) return;
  std::vector<uint32_t> order;
  for (uint32_t s = 0; s < sets; ++s) {
    if (lastJoin[s] == 0) order.push_back(s);
  }
  const size_t untouched = order.size();
  for (uint32_t s = 0; s < sets; ++s) {
    if (lastJoin[s] != 0) order.push_back(s);
  }
  std::sort(order.begin() + static_cast<std::ptrdiff_t>(untouched), order.end(),
            [&](uint32_t a, uint32_t b) { return lastJoin[a] < lastJoin[b]; });
  // Joins to sets 1, 3 and 1 in that order give lastJoin 3, 0, 2. Set 2 comes first, then 3, then
  // 1, so old numbers 1, 2 and 3 become 3, 1 and 2.
  std::vector<uint32_t> renumbered(sets + 1, 0);
  S3DMeshIndexListSet rebuilt;
  const auto &pool = degenerateSet.Pool();
  std::vector<uint32_t> members;
  for (size_t place = 0; place < order.size(); ++place) {
    const uint32_t s = order[place];
    const S3DMeshIndexListEntry entry = degenerateSet.GetList(s);
    members.clear();
    for (uint64_t k = entry.offset; k < uint64_t{entry.offset} + entry.length && k < pool.GetCount(); ++k) {
      members.push_back(pool[static_cast<uint32_t>(k)]);
    }
    // The joined vertices go behind the old members, in the order in which they joined.
    members.insert(members.end(), joining[s].begin(), joining[s].end());
    rebuilt.AppendList(entry.pointFlag, members.data(), static_cast<uint32_t>(members.size()));
    renumbered[s + 1] = static_cast<uint32_t>(place + 1);
  }
  for (uint32_t i = 0; i < degenerateMap.GetCount(); ++i) {
    const uint32_t number = degenerateMap[i];
    degenerateMap[i] = number <= sets ? renumbered[number] : 0;
  }
  // Has to follow the walk over the map: these numbers are already new ones, and the walk would
  // renumber them a second time.
  for (uint32_t s = 0; s < sets; ++s) {
    for (const uint32_t v : joining[s]) degenerateMap[v] = renumbered[s + 1];
  }
  degenerateSet.Assign(rebuilt);
  geometryChanged = changed = 1;
}

// Closes the new line or column at its ends when both neighbours are closed there, that is, when
// the first and last vertex of each neighbour share a set. Callers run it after JoinNewVertexSets,
// so sets the ends have just joined are seen here.
void S3DMeshEditor::Patch::WeldNewEnds(uint64_t previousFirst, uint64_t previousLast, uint64_t nextFirst,
                                       uint64_t nextLast, uint64_t newFirst, uint64_t newLast) {
  const uint32_t previousSet = SetNumberOf(previousFirst);
  const uint32_t nextSet = SetNumberOf(nextFirst);
  if (previousSet == 0 || SetNumberOf(previousLast) != previousSet) return;
  if (nextSet == 0 || SetNumberOf(nextLast) != nextSet) return;
  const uint32_t firstSet = SetNumberOf(newFirst), lastSet = SetNumberOf(newLast);
  // Both ends are already in one set, so there is nothing to weld.
  if (firstSet != 0 && firstSet == lastSet) return;
  std::vector<uint32_t> list;
  uint32_t setFlags = 0;
  // Gathers everything that must end up together: all members of an end's set, or the end alone if
  // it has none. The sets' flags are combined.
  for (const auto &[vertex, number] : {std::pair{newFirst, firstSet}, std::pair{newLast, lastSet}}) {
    if (number == 0) {
      // In a grid one vertex wide both ends are the same vertex, and the search keeps it from
      // being listed twice.
      if (std::find(list.begin(), list.end(), vertex) == list.end()) list.push_back(static_cast<uint32_t>(vertex));
      continue;
    }
    const S3DMeshIndexListEntry entry = degenerateSet.GetList(number - 1);
    setFlags |= entry.pointFlag;
    for (uint64_t k = entry.offset; k < uint64_t{entry.offset} + entry.length && k < degenerateSet.Pool().GetCount(); ++k) {
      const uint32_t member = degenerateSet.Pool()[static_cast<uint32_t>(k)];
      if (std::find(list.begin(), list.end(), member) == list.end()) list.push_back(member);
    }
  }
  ShrinkPoints(setFlags, list.data(), list.size());
}

// Opens a line in front of line `index`, or behind the last one when index equals the line count,
// then fills it from the lines on either side. t is the share of the following line.
void S3DMeshEditor::Patch::InsertLine(uint64_t index, float t) {
  bool valid = false;
  CheckedGridSize(valid);
  const uint64_t c = columns, l = lines;
  if (!valid || c == 0 || index > l) return;
  const uint64_t at = index * c;
  if (!InsertVertices(at, c)) return;
  // Vertices and faces must grow together; if the faces can't, the vertices just opened are taken
  // out again.
  if (!InsertFaces(at, c)) {
    RemoveVertices(at, c);
    return;
  }
  lines = l + 1;
  // The very first line has no neighbours to blend from, so it keeps the values InsertVertices
  // gave it.
  if (l == 0) return;
  const uint64_t p = index == 0 ? l : index - 1;
  const uint64_t n = index + 1 == l + 1 ? 0 : index + 1;
  for (uint64_t i = 0; i < c; ++i) InterpolateVertex(at + i, p * c + i, n * c + i, t);
  const uint64_t source = (index == 0 || index + 2 < l + 1) ? index + 1 : index - 1;
  if (source < l + 1) {
    for (uint64_t i = 0; i < c; ++i) faceMaps[static_cast<uint32_t>(at + i)] = faceMaps[static_cast<uint32_t>(source * c + i)];
  }
  // Sets reach over the new line only between three different lines; the ends are welded
  // even between two.
  if (p != n && p != index && n != index) {
    std::vector<uint64_t> added(c), previous(c), next(c);
    for (uint64_t i = 0; i < c; ++i) {
      added[i] = at + i;
      previous[i] = p * c + i;
      next[i] = n * c + i;
    }
    JoinNewVertexSets(added.data(), previous.data(), next.data(), c);
  }
  // The ends of a line are its first and last column.
  WeldNewEnds(p * c, p * c + c - 1, n * c, n * c + c - 1, at, at + c - 1);
}

void S3DMeshEditor::Patch::InsertColumn(uint64_t index, float t) {
  bool valid = false;
  CheckedGridSize(valid);
  const uint64_t c = columns, l = lines;
  if (!valid || l == 0 || index > c) return;
  // Every line takes one vertex and one face: all must fit before the first is opened.
  if (GetVertexCount() + l > UINT32_MAX || GetFaceCount() + l > UINT32_MAX ||
      (weightMapCount != 0 && GetVertexCount() + l > UINT32_MAX / weightMapCount)) {
    return;
  }
  // One pass when the arrays agree; line by line (as the single inserts define it) otherwise.
  if (!OpenColumn(index)) {
    // Runs from the last line up, so an insertion doesn't shift the places still to come, which
    // are worked out with the old width.
    for (uint64_t j = l; j-- > 0;) {
      if (!InsertVertices(index + j * c, 1) || !InsertFaces(index + j * c, 1)) return;
    }
    // OpenColumn raises the column count itself; only this path has to do it here.
    columns = c + 1;
  }
  if (c == 0) return;
  // From here on vertices are addressed with the new width.
  const uint64_t w = c + 1;
  // Same wrapping as in InsertLine: column 0 has the last column, now number c, in front of it.
  const uint64_t p = index == 0 ? c : index - 1;
  const uint64_t n = index + 1 == c + 1 ? 0 : index + 1;
  for (uint64_t j = 0; j < l; ++j) InterpolateVertex(j * w + index, j * w + p, j * w + n, t);
  const uint64_t source = (index == 0 || index + 2 < c + 1) ? index + 1 : index - 1;
  if (source < c + 1) {
    for (uint64_t j = 0; j < l; ++j) {
      faceMaps[static_cast<uint32_t>(j * w + index)] = faceMaps[static_cast<uint32_t>(j * w + source)];
    }
  }
  if (p != n && p != index && n != index) {
    std::vector<uint64_t> added(l), previous(l), next(l);
    for (uint64_t j = 0; j < l; ++j) {
      added[j] = j * w + index;
      previous[j] = j * w + p;
      next[j] = j * w + n;
    }
    JoinNewVertexSets(added.data(), previous.data(), next.data(), l);
  }
  // Index of the last line's first vertex. With three lines of width 5 it is 10, so a new column 2
  // has its ends at vertices 2 and 12.
  const uint64_t last = (l - 1) * w;
  WeldNewEnds(p, last + p, n, last + n, index, last + index);
}

void S3DMeshEditor::Patch::RemoveLine(uint64_t index) {
  bool valid = false;
  CheckedGridSize(valid);
  // The last remaining line can't be removed.
  if (!valid || columns == 0 || lines < 2 || index >= lines) return;
  // Both calls take the same range, since the grid's cells are numbered like its vertices. The
  // line count drops only afterwards.
  RemoveVertices(index * columns, columns);
  RemoveFaces(index * columns, columns);
  --lines;
  // Sets that lost members with the line may have one or none left, and such sets are dissolved.
  DeleteSetsBelowTwoMembers();
}

void S3DMeshEditor::Patch::RemoveColumn(uint64_t index) {
  bool valid = false;
  CheckedGridSize(valid);
  if (!valid || lines == 0 || columns < 2 || index >= columns) return;
  // CloseColumn lowers the column count itself. If it declines, the column goes one vertex and one
  // face at a time, from the last line up so that the indices still to come stay valid.
  if (!CloseColumn(index)) {
    for (uint64_t j = lines; j-- > 0;) {
      RemoveVertices(index + j * columns, 1);
      RemoveFaces(index + j * columns, 1);
    }
    --columns;
  }
  DeleteSetsBelowTwoMembers();
}

// True when each array has exactly the length the counts call for. OpenColumn and CloseColumn move
// elements without checking each access, so they need this and not just the looser
// CheckedGridSize.
bool S3DMeshEditor::Patch::ArraysAgree() const {
  const uint64_t v = positions.count;
  // Faces are the grid's cells followed by one for each loose triangle.
  const uint64_t faces = GetGridSize() + triangles.count / 3;
  // The map count is checked by division: a stored count near 2^64 must not wrap into agreement.
  const bool mapsAgree = v == 0 ? weightMaps.count == 0 && weightMapCount <= UINT32_MAX
                                : weightMaps.count % v == 0 && weightMaps.count / v == weightMapCount;
  return normals.count == v && texCoords.count == v && colors.count == v && degenerateMap.GetCount() == v &&
         mapsAgree && faceMaps.count == faces && faceNormals.count == faces &&
         faceShifter.count == faces && triangles.count % 3 == 0;
}

namespace {

// Opens one slot on every line at column `a` of a grid of c x l: old element e goes to map(e).
template <class T, class Map>
void OpenSlots(SSystem::SArray<T> &array, uint64_t count, uint64_t l, uint64_t a, uint64_t c, Map &&map, const T &fill) {
  // Raises the count without reserving, so the caller must already have room for l more elements.
  array.count = static_cast<uint32_t>(count + l);
  // Going down is needed because map(e) is never below e: each write lands on a slot that was
  // already read. With c = 3, l = 2 and a = 1, elements 0 to 5 go to 0, 2, 3, 4, 6 and 7, and
  // slots 1 and 5 get the fill.
  for (uint64_t e = count; e-- > 0;) array.items[map(e)] = array.items[e];
  for (uint64_t j = 0; j < l; ++j) array.items[j * (c + 1) + a] = fill;
}

// Closes the slots `drop` names, keeping the others in order.
template <class T, class Drop>
void CloseSlots(SSystem::SArray<T> &array, uint64_t first, uint64_t count, uint64_t write, Drop &&drop) {
  // Goes upwards, since the write position never passes the one being read. `drop` gets the index
  // counted from `first`, and the array's count is left for the caller to set.
  for (uint64_t e = 0; e < count; ++e) {
    if (!drop(e)) array.items[write++] = array.items[first + e];
  }
}

}  // namespace

// Adds a column with one move of each array. It returns false before changing any element or
// count, so InsertColumn can still take its slower path.
bool S3DMeshEditor::Patch::OpenColumn(uint64_t index) {
  bool valid = false;
  const uint64_t grid = CheckedGridSize(valid);
  const uint64_t c = columns, l = lines, v = GetVertexCount(), faces = GetFaceCount();
  if (!valid || l == 0 || index > c || !ArraysAgree()) return false;
  if (v + l > UINT32_MAX || faces + l > UINT32_MAX || (weightMapCount != 0 && v + l > UINT32_MAX / weightMapCount)) {
    return false;
  }
  // All room is reserved before the first element moves; a failure half way through the moves
  // would leave arrays of different widths.
  if (!positions.Reserve(v + l) || !normals.Reserve(v + l) || !texCoords.Reserve(v + l) || !colors.Reserve(v + l) ||
      !weightMaps.Reserve(weightMapCount * (v + l)) || !faceNormals.Reserve(faces + l) || !faceMaps.Reserve(faces + l) ||
      !faceShifter.Reserve(faces + l)) {
    return false;
  }
  // Line j's cells from column `index` on, and everything past the grid, move up.
  auto map = [&](uint64_t e) -> uint64_t {
    if (e >= grid) return e + l;
    // One place for each earlier line's new slot, and one more if the element sits at or behind
    // the new column. With no columns the grid size is 0, so the test above returns first and the
    // division by c is never reached.
    return e + e / c + (e % c >= index ? 1 : 0);
  };
  OpenSlots(positions, v, l, index, c, map, Vector3{0, 0, 0});
  OpenSlots(normals, v, l, index, c, map, Vector3{0, 0, 0});
  OpenSlots(texCoords, v, l, index, c, map, TexCoord{0, 0});
  OpenSlots(colors, v, l, index, c, map, kNewVertexColors);
  OpenSlots(faceNormals, faces, l, index, c, map, Vector3{0, 0, 0});
  // The new cells get face map 1, drawn and not mirrored, until InsertColumn copies a neighbour's.
  OpenSlots(faceMaps, faces, l, index, c, map, uint8_t{1});
  OpenSlots(faceShifter, faces, l, index, c, map, uint8_t{0});
  // The maps spread from the last value of the last map down, so nothing is overwritten unread.
  weightMaps.count = static_cast<uint32_t>(weightMapCount * (v + l));
  for (uint64_t m = weightMapCount; m-- > 0;) {
    for (uint64_t e = v; e-- > 0;) weightMaps.items[m * (v + l) + map(e)] = weightMaps.items[m * v + e];
  }
  // A separate pass, because clearing a map's new slots during the spread could wipe values of
  // lower maps not yet moved.
  for (uint64_t m = 0; m < weightMapCount; ++m) {
    for (uint64_t j = 0; j < l; ++j) weightMaps.items[m * (v + l) + j * (c + 1) + index] = 0.0f;
  }
  degenerateMap.Resize(static_cast<uint32_t>(v + l));
  for (uint64_t e = v; e-- > 0;) degenerateMap[static_cast<uint32_t>(map(e))] = degenerateMap[static_cast<uint32_t>(e)];
  // The new vertices start in no set; JoinNewVertexSets and WeldNewEnds may put them in one.
  for (uint64_t j = 0; j < l; ++j) degenerateMap[static_cast<uint32_t>(j * (c + 1) + index)] = 0;

  // The mapping keeps the order of any two indices, so the sorted edge list stays sorted and
  // HasMarkedEdge can go on searching it.
  for (uint32_t i = 0; i < edges.GetCount(); ++i) {
    edges[i].first = map(edges[i].first);
    edges[i].second = map(edges[i].second);
  }
  degenerateSet.MapIndices(map);
  for (uint32_t i = 0; i < triangles.count; ++i) triangles[i] = static_cast<uint32_t>(map(triangles[i]));
  if (seamList != nullptr) {
    const S3DMeshPatchBase *self = this;
    for (uint32_t s = 0; s < seamList->GetLength(); ++s) {
      S3DMeshSeam *seam = seamList->GetSeam(s);
      if (seam == nullptr) continue;
      for (uint32_t p = 0; p < seam->points.GetCount(); ++p) {
        // A seam can hold points of other patches too; their vertex numbers must not be touched.
        if (seam->points[p].patch == self) seam->points[p].vertex = map(seam->points[p].vertex);
      }
    }
  }
  // Changed last: until now everything had to be computed with the old width.
  columns = c + 1;
  MarkChanged();
  return true;
}

// Counterpart of OpenColumn: takes the column out of every array in one pass and renumbers
// whatever refers to vertices. Returns false with nothing changed if the arrays don't agree or the
// column is the only one.
bool S3DMeshEditor::Patch::CloseColumn(uint64_t index) {
  bool valid = false;
  const uint64_t grid = CheckedGridSize(valid);
  const uint64_t c = columns, l = lines, v = GetVertexCount(), faces = GetFaceCount();
  if (!valid || l == 0 || c < 2 || index >= c || !ArraysAgree()) return false;
  // Vertices past the grid belong to no column and always stay.
  auto removed = [&](uint64_t e) { return e < grid && e % c == index; };
  auto map = [&](uint64_t e) -> uint64_t {
    if (e >= grid) return e - l;
    return e - e / c - (e % c > index ? 1 : 0);
  };
  CloseSlots(positions, 0, v, 0, removed);
  CloseSlots(normals, 0, v, 0, removed);
  CloseSlots(texCoords, 0, v, 0, removed);
  CloseSlots(colors, 0, v, 0, removed);
  positions.count = normals.count = texCoords.count = colors.count = static_cast<uint32_t>(v - l);
  // Maps are packed from the first up: each one's new start is never behind its old start, so no
  // map is overwritten before it is read.
  for (uint64_t m = 0; m < weightMapCount; ++m) CloseSlots(weightMaps, m * v, v, m * (v - l), removed);
  weightMaps.count = static_cast<uint32_t>(weightMapCount * (v - l));
  uint32_t kept = 0;
  for (uint32_t e = 0; e < v; ++e) {
    if (!removed(e)) degenerateMap[kept++] = degenerateMap[e];
  }
  degenerateMap.Resize(kept);

  kept = 0;
  for (uint32_t i = 0; i < edges.GetCount(); ++i) {
    const S3DMeshEdgeEntry edge = edges[i];
    // An edge that loses either end goes altogether. The rest keep their order, so the list stays
    // sorted.
    if (removed(edge.first) || removed(edge.second)) continue;
    edges[kept++] = {map(edge.first), map(edge.second)};
  }
  edges.Resize(kept);
  // Sets may come out with fewer than two members; RemoveColumn clears those away afterwards.
  degenerateSet.FilterIndices(removed, map);
  if (seamList != nullptr) {
    const S3DMeshPatchBase *self = this;
    for (uint32_t s = 0; s < seamList->GetLength(); ++s) {
      S3DMeshSeam *seam = seamList->GetSeam(s);
      if (seam == nullptr) continue;
      uint32_t write = 0;
      for (uint32_t p = 0; p < seam->points.GetCount(); ++p) {
        S3DMeshSeamPoint point = seam->points[p];
        if (point.patch == self) {
          if (removed(point.vertex)) continue;
          point.vertex = map(point.vertex);
        }
        // Points are packed in place: those on the removed column fall out, and the others keep
        // their order along the seam.
        seam->points[write++] = point;
      }
      seam->points.Resize(write);
    }
  }
  // Triangles on the column go, with their faces; the cells of the column go too.
  const uint64_t triangleCount = triangles.count / 3;
  std::vector<bool> dropped(triangleCount, false);
  uint32_t write = 0;
  for (uint64_t t = 0; t < triangleCount; ++t) {
    const uint32_t *corner = triangles.items + 3 * t;
    // Tested with the old vertex numbers, before this triangle is renumbered. One corner on the
    // column is enough to drop it.
    if (removed(corner[0]) || removed(corner[1]) || removed(corner[2])) {
      dropped[t] = true;
      continue;
    }
    for (int k = 0; k < 3; ++k) triangles.items[write++] = static_cast<uint32_t>(map(corner[k]));
  }
  triangles.count = write;
  // Covers both kinds of face: cells by their column, and later faces by the mark of their
  // triangle.
  auto faceGone = [&](uint64_t f) { return f < grid ? f % c == index : dropped[f - grid]; };
  uint64_t keptFaces = 0;
  // Counted apart because CloseSlots doesn't report how many elements it kept.
  for (uint64_t f = 0; f < faces; ++f) keptFaces += faceGone(f) ? 0 : 1;
  CloseSlots(faceNormals, 0, faces, 0, faceGone);
  CloseSlots(faceMaps, 0, faces, 0, faceGone);
  CloseSlots(faceShifter, 0, faces, 0, faceGone);
  faceNormals.count = faceMaps.count = faceShifter.count = static_cast<uint32_t>(keptFaces);
  columns = c - 1;
  MarkChanged();
  return true;
}

// Exchanges the contents of two lines vertex by vertex, then renumbers whatever refers to them.
// The grid keeps its size.
void S3DMeshEditor::Patch::SwapLine(uint64_t a, uint64_t b) {
  bool valid = false;
  CheckedGridSize(valid);
  if (!valid || a == b || a >= lines || b >= lines) return;
  const uint64_t c = columns;
  // As a and b differ, the two ranges of c elements never overlap, which Exchanged relies on.
  const uint64_t lo = std::min(a, b) * c, hi = std::max(a, b) * c;
  const uint64_t v = GetVertexCount();
  for (uint64_t k = 0; k < c; ++k) {
    const uint64_t i = lo + k, j = hi + k;
    SwapElements(positions, i, j);
    SwapElements(normals, i, j);
    SwapElements(texCoords, i, j);
    SwapElements(colors, i, j);
    // The same pair is swapped in each map that is stored whole, offset by m * v.
    for (uint64_t m = 0; m < weightMapCount && (m + 1) * v <= weightMaps.count; ++m) SwapElements(weightMaps, m * v + i, m * v + j);
    // Set numbers travel with their vertices, and the member lists are renumbered to match after
    // the loop.
    std::swap(degenerateMap[static_cast<uint32_t>(i)], degenerateMap[static_cast<uint32_t>(j)]);
    SwapElements(faceMaps, i, j);
    SwapElements(faceShifter, i, j);
  }
  degenerateSet.ExchangeIndexRanges(lo, hi, c);
  for (uint32_t i = 0; i < edges.GetCount(); ++i) {
    edges[i].first = Exchanged(edges[i].first, lo, hi, c);
    edges[i].second = Exchanged(edges[i].second, lo, hi, c);
  }
  // Swapping index ranges breaks the order of the list, unlike adding or removing a column, so it
  // is sorted again for the binary search in HasMarkedEdge.
  std::sort(edges.Data(), edges.Data() + edges.GetCount(), [](const S3DMeshEdgeEntry &x, const S3DMeshEdgeEntry &y) {
    return x.first != y.first ? x.first < y.first : x.second < y.second;
  });
  // Triangles stay in their places; only the corners lying on the two lines get new numbers.
  for (uint32_t i = 0; i < triangles.count; ++i) triangles[i] = static_cast<uint32_t>(Exchanged(triangles[i], lo, hi, c));
  if (seamList != nullptr) {
    const S3DMeshPatchBase *self = this;
    for (uint32_t s = 0; s < seamList->GetLength(); ++s) {
      S3DMeshSeam *seam = seamList->GetSeam(s);
      if (seam == nullptr) continue;
      for (uint32_t p = 0; p < seam->points.GetCount(); ++p) {
        if (seam->points[p].patch == self) seam->points[p].vertex = Exchanged(seam->points[p].vertex, lo, hi, c);
      }
    }
  }
  MarkChanged();
}

}  // namespace MovenaGL
