// A patch in its stored block: the plain triangles any reader can draw, and the patch's own
// data in named sub-blocks. Stored blocks come from scene files, so the reader checks every
// count against the bytes and vertices present.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"

namespace MovenaGL {

namespace {

// WriteBlock stamps this kind on the block and ReadBlock takes no patch data from any other, so
// the two must agree.
constexpr uint32_t kBlockTriangleList = 4;
// WriteBlock pads its header to this length and ReadBlock refuses a shorter one.
constexpr uint32_t kPatchHeaderSize = 64;

// Lowest byte first whatever the machine: 0x01020304 is stored as 04 03 02 01. GetBlockU32 is its
// exact inverse.
void PutBlockU32(SSystem::SByteArray &out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.Add(static_cast<uint8_t>(value >> (8 * i)));
}

// There is no bounds check here; the caller must know that four bytes are present at `at`.
uint32_t GetBlockU32(const SSystem::SByteArray &in, uint64_t at) {
  const uint8_t *p = in.items + at;
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// A null result means the block has no such entry, and each caller must allow for it.
const SSystem::SByteArray *FindSubBlock(const S3DMeshDataBlockList::Block &block, const char *name) {
  SSystem::SString key;
  key.AssignUTF8(name);
  return block.namedData.Find(key);
}

// Copies at most what both hold, byte for byte.
template <class T>
void CopyOver(SSystem::SArray<T> &target, const SSystem::SByteArray *bytes) {
  // Missing or short data leaves the rest of the target as it was, and the target is never
  // lengthened.
  if (bytes == nullptr || bytes->count == 0 || target.count == 0) return;
  std::memcpy(static_cast<void *>(target.items), bytes->items,
              std::min<size_t>(size_t{target.count} * sizeof(T), bytes->count));
}

}  // namespace

// The index list holds free triangles first, then grid cells, and ReadBlock depends on that order
// to pick the free ones off the front. The cells themselves are not read back from the indices:
// the header's columns and lines and the face bytes describe them.
void S3DMeshEditor::Patch::WriteBlock(S3DMeshDataBlockList::Block &block) {
  block.dirty = true;
  // These three steps come before any copying: deleting sets renumbers the vertex-to-set map, and
  // the normals stored below are the recomputed ones.
  DeleteSetsBelowTwoMembers();
  ComputeNormals();
  UpdateUsedVertices();
  const uint32_t n = GetVertexCount();
  block.name = name;
  block.typePrimitive = kBlockTriangleList;
  block.countVertex = n;
  block.positions.Resize(n);
  block.normals.Resize(n);
  block.texCoords.Resize(n);
  block.colours.Resize(n);
  for (uint32_t v = 0; v < n; ++v) {
    block.positions[v] = {{positions[v].x, positions[v].y, positions[v].z, 0.0f}};
    // Each attribute is tested against its own count, so a short array gives zeros for the
    // remaining vertices instead of a read past its end.
    const Vector3 normal = v < normals.count ? normals[v] : Vector3{0, 0, 0};
    block.normals[v] = {{normal.x, normal.y, normal.z, 0.0f}};
    block.texCoords[v] = v < texCoords.count ? S3DMeshVector2{{texCoords[v].u, texCoords[v].v}} : S3DMeshVector2{};
    block.colours[v] = v < colors.count ? S3DMeshColourPair{{colors[v].first, colors[v].second}} : S3DMeshColourPair{};
  }

  block.indices.Resize(0);
  // Only whole triangles are written: seven indices give two triangles, and the last index is left
  // out.
  for (uint32_t i = 0; i + 2 < triangles.count; i += 3) {
    for (uint32_t k = 0; k < 3; ++k) block.indices.Append(triangles[i + k]);
  }
  bool valid = false;
  const uint64_t grid = CheckedGridSize(valid);
  if (valid && grid != 0) {
    // A ring has one more row of cells, joining the last line to the first. Without it, 4 lines
    // give 3 rows. The grid is known to be nonzero here, so the subtraction cannot wrap.
    const uint64_t lineCells = (flags & kLineRing) != 0 ? lines : lines - 1;
    const uint64_t columnCells = (flags & kColumnRing) != 0 ? columns : columns - 1;
    // Past 32 bits of indices the grid cannot be stored; the free triangles still are.
    if (uint64_t{block.indices.GetCount()} + 6 * lineCells * columnCells <= UINT32_MAX) {
      // The remainders matter only for rings: with 3 columns and 4 lines closed by kLineRing,
      // at(4, 1) is 0 x 3 + 1 = vertex 1.
      auto at = [this](uint64_t r, uint64_t k) { return static_cast<uint32_t>((r % lines) * columns + k % columns); };
      for (uint64_t q = 0; q < lineCells; ++q) {
        for (uint64_t c = 0; c < columnCells; ++c) {
          if (faceMaps[static_cast<uint32_t>(q * columns + c)] == 0) continue;
          // Two triangles share the diagonal from (q, c) to (q + 1, c + 1). With 3 columns, cell
          // (0, 0) gives 0, 3, 4 and 0, 4, 1.
          const uint32_t corners[6] = {at(q, c), at(q + 1, c), at(q + 1, c + 1), at(q, c), at(q + 1, c + 1), at(q, c + 1)};
          for (uint32_t corner : corners) block.indices.Append(corner);
        }
      }
    }
  }
  // The counts are taken after both kinds of triangle are in, so they cover the free ones and the
  // grid's.
  block.countIndex = block.indices.GetCount();
  block.countPrimitive = block.countIndex / 3;

  // The order of these six words is the stored format: ReadBlock fetches them by byte offset,
  // flags at 0, columns at 4, lines at 8, free faces at 16 and layer at 20.
  auto header = std::make_unique<SSystem::SByteArray>();
  PutBlockU32(*header, flags);
  PutBlockU32(*header, static_cast<uint32_t>(columns));
  PutBlockU32(*header, static_cast<uint32_t>(lines));
  PutBlockU32(*header, static_cast<uint32_t>(weightMapCount));
  // The free faces are those beyond the grid's cells; the minimum keeps the difference at zero
  // when the grid claims more cells than there are faces.
  PutBlockU32(*header, static_cast<uint32_t>(GetFaceCount() - std::min<uint64_t>(GetFaceCount(), GetGridSize())));
  PutBlockU32(*header, static_cast<uint32_t>(layer));
  header->SetLength(kPatchHeaderSize);
  block.namedData.Set(L"patch_header", std::move(header));

  // An empty array still yields a sub-block, with no bytes in it. Unlike the words written by
  // PutBlockU32, the data keeps the byte order it has in memory.
  auto bytesOf = [](const void *data, size_t size) {
    auto out = std::make_unique<SSystem::SByteArray>();
    if (size != 0 && out->SetLength(static_cast<uint32_t>(size))) std::memcpy(out->items, data, size);
    return out;
  };
  block.namedData.Set(L"weight_maps", bytesOf(weightMaps.items, size_t{weightMaps.count} * sizeof(float)));
  block.namedData.Set(L"face_maps", bytesOf(faceMaps.items, faceMaps.count));
  block.namedData.Set(L"face_shifter", bytesOf(faceShifter.items, faceShifter.count));
  auto edgeBytes = std::make_unique<SSystem::SByteArray>();
  for (uint32_t e = 0; e < edges.GetCount(); ++e) {
    PutBlockU32(*edgeBytes, static_cast<uint32_t>(edges[e].first));
    PutBlockU32(*edgeBytes, static_cast<uint32_t>(edges[e].second));
  }
  block.namedData.Set(L"edge_set", std::move(edgeBytes));
  auto mapBytes = std::make_unique<SSystem::SByteArray>();
  for (uint32_t v = 0; v < degenerateMap.GetCount(); ++v) PutBlockU32(*mapBytes, degenerateMap[v]);
  block.namedData.Set(L"degenerate_map", std::move(mapBytes));
  // The layout is two counts, then flag, length and offset for each set, then the pool. Offsets
  // count pool members, not bytes.
  auto setBytes = std::make_unique<SSystem::SByteArray>();
  PutBlockU32(*setBytes, degenerateSet.GetListCount());
  PutBlockU32(*setBytes, degenerateSet.Pool().GetCount());
  for (uint32_t s = 0; s < degenerateSet.GetListCount(); ++s) {
    const S3DMeshIndexListEntry &entry = degenerateSet.GetList(s);
    PutBlockU32(*setBytes, entry.pointFlag);
    PutBlockU32(*setBytes, entry.length);
    PutBlockU32(*setBytes, entry.offset);
  }
  for (uint32_t i = 0; i < degenerateSet.Pool().GetCount(); ++i) PutBlockU32(*setBytes, degenerateSet.Pool()[i]);
  block.namedData.Set(L"degenerate_set", std::move(setBytes));
}

// The patch must be new, since vertices, triangles and sets are added to what it holds. True does
// not mean that anything was read: another kind of block or a missing header also returns true and
// leaves the patch without vertices.
bool S3DMeshEditor::Patch::ReadBlock(const S3DMeshDataBlockList::Block &block, uint64_t maps) {
  geometryChanged = changed = 1;
  if (block.typePrimitive != kBlockTriangleList) return true;
  name = block.name;
  const SSystem::SByteArray *header = FindSubBlock(block, "patch_header");
  if (header == nullptr || header->count < kPatchHeaderSize) return true;

  // The count is held to the positions present, and every later check of a vertex index is made
  // against n.
  const uint32_t n = std::min(block.countVertex, block.positions.GetCount());
  flags = GetBlockU32(*header, 0);
  const uint64_t storedColumns = GetBlockU32(*header, 4);
  const uint64_t storedLines = GetBlockU32(*header, 8);
  const uint64_t freeTriangles = GetBlockU32(*header, 16);
  layer = GetBlockU32(*header, 20);
  // A grid the vertices do not hold is no grid: the vertices come in free. Nor is an empty one
  // that keeps a count of lines or columns, which every walk over the grid would go through.
  const bool gridFits = storedColumns != 0 && storedLines != 0 && storedColumns * storedLines <= n;
  const uint64_t grid = gridFits ? storedColumns * storedLines : 0;
  // The patch has no weight maps yet, so this opens none; they are sized below once n is known.
  // Columns and lines are set only after both inserts succeed, so a refusal leaves no grid that
  // the arrays cannot back.
  if (!InsertVertices(0, n) || !InsertFaces(0, grid)) return true;
  columns = gridFits ? storedColumns : 0;
  lines = gridFits ? storedLines : 0;
  // The caller's map count is used, not the one in the header at offset 12, so that the patch
  // matches what the caller expects.
  if (maps * n > UINT32_MAX || !weightMaps.SetLength(static_cast<uint32_t>(maps * n))) return false;
  weightMapCount = maps;

  for (uint32_t v = 0; v < n; ++v) {
    const float *p = block.positions[v].v;
    positions[v] = Vector3{p[0], p[1], p[2]};
  }
  // An attribute is taken for every vertex or not at all. Otherwise the inserted values stay: zero
  // normals and texture coordinates, and kNewVertexColors.
  if (block.normals.GetCount() >= n) {
    for (uint32_t v = 0; v < n; ++v) normals[v] = Vector3{block.normals[v].v[0], block.normals[v].v[1], block.normals[v].v[2]};
  }
  if (block.texCoords.GetCount() >= n) {
    for (uint32_t v = 0; v < n; ++v) texCoords[v] = TexCoord{block.texCoords[v].v[0], block.texCoords[v].v[1]};
  }
  if (block.colours.GetCount() >= n) {
    for (uint32_t v = 0; v < n; ++v) colors[v] = ColorPair{block.colours[v].v[0], block.colours[v].v[1]};
  }

  // Free triangles from the front of the indices, as far as they are held; one naming a
  // vertex past the count goes with its face, whose stored bytes are skipped with it.
  const uint64_t heldIndices = std::min(block.countIndex, block.indices.GetCount());
  // The header's claim is cut to the whole triangles held, which also keeps the grid's triangles
  // behind them from being read as free.
  const uint64_t stored = std::min<uint64_t>(freeTriangles, heldIndices / 3);
  std::vector<uint64_t> keptFaces;
  for (uint64_t t = 0; t < stored; ++t) {
    const uint32_t *corner = block.indices.Data() + 3 * t;
    if (corner[0] >= n || corner[1] >= n || corner[2] >= n) continue;
    // The stored face number is kept because dropping a triangle shifts the later ones: with a
    // grid of 6 and the second of three triangles dropped, the list is 6, 8.
    keptFaces.push_back(grid + t);
    for (uint32_t k = 0; k < 3; ++k) triangles.Add(corner[k]);
  }
  // The new faces go behind the grid's cells, one to each triangle kept. If they are refused, the
  // triangles are freed too, so none is left without a face.
  if (!InsertFaces(grid, keptFaces.size())) {
    triangles.Free();
    return true;
  }

  CopyOver(weightMaps, FindSubBlock(block, "weight_maps"));
  const SSystem::SByteArray *faceBytes[2] = {FindSubBlock(block, "face_maps"), FindSubBlock(block, "face_shifter")};
  SSystem::SArray<uint8_t> *faceArrays[2] = {&faceMaps, &faceShifter};
  for (int a = 0; a < 2; ++a) {
    const SSystem::SByteArray *bytes = faceBytes[a];
    if (bytes == nullptr) continue;
    SSystem::SArray<uint8_t> &target = *faceArrays[a];
    const uint64_t gridBytes = std::min<uint64_t>(grid, bytes->count);
    if (gridBytes != 0) std::memcpy(target.items, bytes->items, static_cast<size_t>(gridBytes));
    // Face grid + t takes the byte of the stored face it came from: in the example of 6 and 8,
    // face 7 receives stored byte 8. Faces without a stored byte keep what InsertFaces gave them.
    for (size_t t = 0; t < keptFaces.size(); ++t) {
      if (keptFaces[t] < bytes->count) target[static_cast<uint32_t>(grid + t)] = bytes->items[keptFaces[t]];
    }
  }

  // Marked edges past the vertices are dropped and the rest sorted: the builders bisect them.
  if (const SSystem::SByteArray *edgeBytes = FindSubBlock(block, "edge_set")) {
    S3DReadEdgeSetBlock(edges, edgeBytes->items, edgeBytes->count);
    uint32_t kept = 0;
    for (uint32_t e = 0; e < edges.GetCount(); ++e) {
      // Kept edges are moved forward in place; kept never passes e, so no unread edge is
      // overwritten.
      if (edges[e].first < n && edges[e].second < n) edges[kept++] = edges[e];
    }
    edges.Resize(kept);
    std::sort(edges.Data(), edges.Data() + kept, [](const S3DMeshEdgeEntry &a, const S3DMeshEdgeEntry &b) {
      return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
  }

  // Sets are taken whole or not at all: their runs must tile the pool and each member must be
  // a vertex in no other set. The vertex-to-set map is rebuilt from them, not read.
  const SSystem::SByteArray *setBytes = FindSubBlock(block, "degenerate_set");
  if (setBytes != nullptr && setBytes->count >= 8) {
    const uint64_t setCount = GetBlockU32(*setBytes, 0);
    const uint64_t poolCount = GetBlockU32(*setBytes, 4);
    // The pool follows 8 bytes of counts and 12 for each set: 2 sets with 5 members start the pool
    // at 32 and need 52 bytes. The sums are made in 64 bits, so large stored counts cannot wrap,
    // and the vectors are sized only after the check passes.
    const uint64_t poolAt = 8 + 12 * setCount;
    if (poolAt + 4 * poolCount <= setBytes->count) {
      std::vector<uint32_t> owner(n, 0);
      std::vector<uint8_t> covered(static_cast<size_t>(poolCount), 0);
      bool whole = true;
      for (uint64_t s = 0; s < setCount && whole; ++s) {
        const uint64_t length = GetBlockU32(*setBytes, 8 + 12 * s + 4);
        const uint64_t offset = GetBlockU32(*setBytes, 8 + 12 * s + 8);
        if (offset + length > poolCount) {
          whole = false;
          break;
        }
        for (uint64_t i = offset; i < offset + length; ++i) {
          const uint32_t member = GetBlockU32(*setBytes, poolAt + 4 * i);
          // This turns away overlapping runs, vertices past the count and a vertex listed twice,
          // within one set or across two.
          if (covered[i] != 0 || member >= n || owner[member] != 0) {
            whole = false;
            break;
          }
          covered[i] = 1;
          owner[member] = static_cast<uint32_t>(s + 1);
        }
      }
      // Gaps are refused as well: in a pool of 5, runs over 0 to 1 and 3 to 4 leave 2 uncovered,
      // and no set is taken.
      whole = whole && std::all_of(covered.begin(), covered.end(), [](uint8_t c) { return c != 0; });
      if (whole) {
        std::vector<uint32_t> members;
        for (uint64_t s = 0; s < setCount; ++s) {
          const uint32_t flag = GetBlockU32(*setBytes, 8 + 12 * s);
          const uint64_t length = GetBlockU32(*setBytes, 8 + 12 * s + 4);
          const uint64_t offset = GetBlockU32(*setBytes, 8 + 12 * s + 8);
          members.clear();
          for (uint64_t i = offset; i < offset + length; ++i) members.push_back(GetBlockU32(*setBytes, poolAt + 4 * i));
          degenerateSet.AppendList(flag, members.data(), static_cast<uint32_t>(members.size()));
        }
        // Owner numbers are 1 plus the set's index, as the map needs, and they match because the
        // sets were appended in stored order to an empty list. When the sets are refused, the map
        // keeps the zeros from InsertVertices.
        for (uint32_t v = 0; v < n; ++v) degenerateMap[v] = owner[v];
      }
    }
  }
  geometryChanged = changed = 1;
  return true;
}

}  // namespace MovenaGL
