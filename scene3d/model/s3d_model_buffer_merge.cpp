// Joining meshes of one material into the first of them. Whatever refers to meshes by index or
// by pool position follows: pools, weight maps, mesh bindings, morph meshes and groups.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model/s3d_prepend_array.h"

namespace MovenaGL {

namespace {

// Weights up to this value count as none when the windows are trimmed at the end of a merge.
constexpr float kTidyWeight = 1e-7f;

// The bones of the index, each once.
std::vector<S3DModelBoneSpace *> UniqueBones(const S3DModelNameTable<S3DModelBoneSpace *> &index) {
  // A bone may be entered under more than one name. The merge renumbers each weight map in place,
  // so a second visit would apply the position map to numbers already converted.
  std::vector<S3DModelBoneSpace *> bones;
  std::set<S3DModelBoneSpace *> seen;
  for (uint32_t i = 0; i < index.GetCount(); ++i) {
    S3DModelBoneSpace *bone = index.GetAt(i)->object;
    if (bone != nullptr && seen.insert(bone).second) bones.push_back(bone);
  }
  return bones;
}

}  // namespace

// A mesh's name is that of a group holding exactly that mesh (the source's groups for a copy).
static bool MeshNameOf(const S3DModelBuffer &model, uint64_t mesh, std::wstring &name) {
  const S3DModelBuffer &tables = model.sharedSource != nullptr ? *model.sharedSource : model;
  for (uint32_t g = 0; g < tables.groupTable.GetCount(); ++g) {
    const auto *entry = tables.groupTable.GetAt(g);
    // The first such group in table order gives the name. A mesh found only in groups of several
    // meshes has none.
    if (entry->object.meshCount != 1 || entry->object.firstMesh < 0 ||
        static_cast<uint64_t>(entry->object.firstMesh) != mesh) {
      continue;
    }
    SSystem::SString text(entry->name);
    name = text.IsEmpty() ? L"" : text.GetWideCharArray();
    return true;
  }
  return false;
}

// The disabled flag of a folded entry: cleared stays cleared, a disabled survivor takes the
// absorbed entry's.
static bool FoldDisabled(bool survivor, bool absorbed) { return survivor ? absorbed : false; }

// Looks names up through the mesh indices in the group table, so it must run while the absorbed
// meshes and their groups are still there. If the surviving mesh has no name there is nothing to
// fold into and the poses stay as they are.
void S3DModelBuffer::FoldPoseEntries(const std::vector<uint64_t> &listed) {
  std::wstring survivorName;
  if (listed.empty() || !MeshNameOf(*this, listed[0], survivorName)) return;
  std::vector<std::wstring> absorbedNames;
  for (size_t i = 1; i < listed.size(); ++i) {
    std::wstring name;
    if (MeshNameOf(*this, listed[i], name)) absorbedNames.push_back(name);
  }
  const wchar_t *to = survivorName.c_str();
  for (uint32_t p = 0; p < poseLibrary.GetPoseCount(); ++p) {
    S3DModelPose *pose = poseLibrary.GetEntryAt(p)->pose;
    if (pose == nullptr) continue;
    // Held over all changes to this pose's tables, up to the end of the loop body.
    SSystem::SCriticalSection::ScopedLock lock(&pose->GetLock());
    for (const std::wstring &absorbedName : absorbedNames) {
      const wchar_t *from = absorbedName.c_str();
      // With equal names, Take would remove the survivor's own entry.
      if (absorbedName == survivorName) continue;
      S3DModelPose::MorphingEntry morph;
      // Take removes the entry from the absorbed name. If the survivor has no entry of its own, it
      // is stored again unchanged under the survivor's name.
      if (pose->morphingTable.Take(from, morph)) {
        S3DModelPose::MorphingEntry *kept = pose->morphingTable.Find(to);
        if (kept == nullptr) {
          pose->AddMorphingEntry(to, morph);
        } else {
          kept->disabled = FoldDisabled(kept->disabled, morph.disabled);
          if (kept->target.IsEmpty()) kept->target = morph.target;
          if (kept->weights.empty() && !morph.weights.empty()) {
            kept->targetMeshes = morph.targetMeshes;
            kept->weights = morph.weights;
          } else if (!kept->targetMeshes.empty() && !morph.targetMeshes.empty() && !morph.weights.empty()) {
            // Weights lie frame by frame, one for each target mesh, so the two lists are
            // interleaved by frame. With two targets {1,2,3,4} and one target {5,6}, there are two
            // frames and the result is {1,2,5,3,4,6}. Frames beyond the shorter of the two are
            // dropped.
            const size_t a = kept->targetMeshes.size(), b = morph.targetMeshes.size();
            const size_t frames = std::min(kept->weights.size() / a, morph.weights.size() / b);
            std::vector<float> weights;
            weights.reserve(frames * (a + b));
            for (size_t f = 0; f < frames; ++f) {
              weights.insert(weights.end(), kept->weights.begin() + f * a, kept->weights.begin() + (f + 1) * a);
              weights.insert(weights.end(), morph.weights.begin() + f * b, morph.weights.begin() + (f + 1) * b);
            }
            kept->targetMeshes.insert(kept->targetMeshes.end(), morph.targetMeshes.begin(), morph.targetMeshes.end());
            kept->weights.swap(weights);
          }
        }
      }
      S3DModelPose::MeshSelectorEntry selector;
      if (pose->meshSelectorTable.Take(from, selector)) {
        S3DModelPose::MeshSelectorEntry *kept = pose->meshSelectorTable.Find(to);
        if (kept == nullptr) {
          pose->AddMeshSelectorEntry(to, selector);
        } else {
          kept->disabled = FoldDisabled(kept->disabled, selector.disabled);
          // The joined mesh is visible if either part was. Sequences are joined by OR after the
          // shorter one is filled with zeros, so a step that shows either part shows the whole.
          kept->visible = kept->visible || selector.visible;
          if (kept->sequence.size() < selector.sequence.size()) kept->sequence.resize(selector.sequence.size(), 0);
          for (size_t k = 0; k < selector.sequence.size(); ++k) kept->sequence[k] |= selector.sequence[k];
        }
      }
      S3DModelPose::MaterialSelectorEntry materials;
      if (pose->materialSelectorTable.Take(from, materials)) {
        S3DModelPose::MaterialSelectorEntry *kept = pose->materialSelectorTable.Find(to);
        if (kept == nullptr) {
          pose->AddMaterialSelectorEntry(to, materials);
        } else {
          // Apart from the disabled flag the survivor's material choice stands and the absorbed
          // one is discarded.
          kept->disabled = FoldDisabled(kept->disabled, materials.disabled);
        }
      }
    }
    // Done for each pose, whether or not an entry was folded, because the removal that follows
    // changes mesh indices.
    pose->boundModel = nullptr;
  }
}

// Changes type 5 into type 4 and leaves records of other types alone. The new indices are counted
// from the record's first vertex and replace any it had.
void S3DModelBuffer::ConvertStripToList(MeshRecord &record) {
  if (record.primitiveType != 5) return;
  // Only the triangles whose vertices the record has: a damaged count gives no index past them.
  const uint64_t n = std::min<uint64_t>(record.primitiveCount, record.vertexCount >= 2 ? record.vertexCount - 2 : 0);
  record.primitiveCount = n;
  std::vector<uint32_t> indices;
  indices.reserve(static_cast<size_t>(n * 3));
  for (uint64_t k = 0; k < n; ++k) {
    const auto a = static_cast<uint32_t>(k);
    if (k % 2 == 0) {
      indices.insert(indices.end(), {a, a + 1, a + 2});
    } else {
      // Every second triangle of a strip runs the other way round. Swapping its last two corners
      // keeps all faces on the same side: four vertices give 0,1,2 and 1,3,2.
      indices.insert(indices.end(), {a, a + 2, a + 1});
    }
  }
  record.indices = std::move(indices);
  record.primitiveType = 4;
}

int32_t S3DModelBuffer::MergeMeshesOfMaterial(const S3DMaterial *material) {
  std::vector<uint64_t> meshes;
  for (size_t m = 0; m < meshRecords.size(); ++m) {
    MeshRecord *record = meshRecords[m].get();
    if (record == nullptr || record->material != material) continue;
    // A record too large for a list stays a strip, and MergeMeshes then refuses the merge. Strips
    // are converted even when only one mesh has the material and nothing is joined.
    if (record->primitiveCount <= kMaxMeshIndices / 3) ConvertStripToList(*record);
    meshes.push_back(m);
  }
  return meshes.size() >= 2 ? MergeMeshes(meshes.data(), meshes.size()) : 0;
}

// Returns 0 when the meshes were joined or fewer than two distinct ones remain, and 1 when the
// merge is refused. Refusals all come in the first step, before pools or indices change, though
// strips checked by then stay converted to lists. The first valid mesh of the list survives, and
// the list's order is the order of vertices in the result.
int32_t S3DModelBuffer::MergeMeshes(const uint64_t *meshes, uint64_t count) {
  if (meshes == nullptr || count < 2) return 0;
  // 1. Check and prepare.
  std::vector<uint64_t> listed;
  std::vector<bool> isListed(meshRecords.size(), false);
  const S3DMaterial *material = nullptr;
  uint64_t totalVertices = 0, widestExtended = 0;
  bool anyColours = false;
  for (uint64_t i = 0; i < count; ++i) {
    MeshRecord *record = GetMeshRecord(meshes[i]);
    // Indices without a record and repeated ones are passed over, so a mesh is not joined to
    // itself.
    if (record == nullptr || isListed[static_cast<size_t>(meshes[i])]) continue;
    if (listed.empty()) {
      material = record->material;
    } else if (record->material != material) {
      return 1;
    }
    // Three indices a triangle must stay within the limit. The division avoids an overflow, and
    // the test precedes the conversion, which reserves memory for that many.
    if (record->primitiveCount > kMaxMeshIndices / 3) return 1;
    ConvertStripToList(*record);
    // Points and lines joined into a triangle list would become triangles of their indices.
    if (record->primitiveType != 4) return 1;
    totalVertices += record->vertexCount;
    widestExtended = std::max(widestExtended, record->extendedAttributeCount);
    // Counts a mesh as coloured when it has a full pair for each vertex. One coloured mesh is
    // enough to give the whole joined mesh colours in step 9.
    anyColours = anyColours || (record->vertexCount != 0 && record->colours.size() >= record->vertexCount * 2);
    isListed[static_cast<size_t>(meshes[i])] = true;
    listed.push_back(meshes[i]);
  }
  if (listed.size() < 2) return 0;
  if (totalVertices > kMaxMeshVertices) return 1;
  // Records are held by owning pointers, so this reference stays valid when other records are
  // erased from the vector in step 11.
  MeshRecord &survivor = *meshRecords[static_cast<size_t>(listed[0])];

  // 2. Position map: unlisted meshes first, in index order, then the listed ones.
  const uint64_t poolCount = positionPool.size() / 4;
  // From old pool position to new, with -1 for a position no mesh uses; those are dropped from the
  // pools.
  std::vector<int64_t> map(static_cast<size_t>(poolCount), -1);
  int64_t next = 0;
  // Works in the old numbering and clips the range to the pool, so a vertex count that is too
  // large cannot index past the map.
  auto rangeOf = [poolCount](const MeshRecord &record, uint64_t &first, uint64_t &end) {
    first = end = 0;
    if (record.positionIndex < 0 || static_cast<uint64_t>(record.positionIndex) >= poolCount) return false;
    first = static_cast<uint64_t>(record.positionIndex);
    end = first + std::min(record.vertexCount, poolCount - first);
    return true;
  };
  auto handOut = [&](const MeshRecord &record) {
    uint64_t first, end;
    if (!rangeOf(record, first, end)) return;
    for (uint64_t p = first; p < end; ++p) {
      // A position shared by meshes gets its number from the first one handed in and keeps it.
      if (map[static_cast<size_t>(p)] < 0) map[static_cast<size_t>(p)] = next++;
    }
  };
  // Putting the listed meshes last places them side by side, as one joined range needs. If an
  // unlisted mesh holds 4 and 5, and two listed ones hold 0 to 1 and 2 to 3, then 4 and 5 become 0
  // and 1, and 0 to 3 become 2 to 5.
  for (size_t m = 0; m < meshRecords.size(); ++m) {
    if (!isListed[m] && meshRecords[m] != nullptr) handOut(*meshRecords[m]);
  }
  for (uint64_t m : listed) handOut(*meshRecords[static_cast<size_t>(m)]);

  // 3. Pools.
  std::vector<float> positions(static_cast<size_t>(next) * 4, 0.0f), normals(static_cast<size_t>(next) * 4, 0.0f);
  for (uint64_t p = 0; p < poolCount; ++p) {
    const int64_t to = map[static_cast<size_t>(p)];
    if (to < 0) continue;
    std::memcpy(&positions[static_cast<size_t>(to) * 4], &positionPool[static_cast<size_t>(p) * 4], 16);
    // The normal pool may be shorter than the position pool; positions beyond its end get a zero
    // normal.
    if (p < normalPool.size() / 4) std::memcpy(&normals[static_cast<size_t>(to) * 4], &normalPool[static_cast<size_t>(p) * 4], 16);
  }
  positionPool = std::move(positions);
  normalPool = std::move(normals);
  MarkPositionRange(0, static_cast<uint64_t>(next));
  MarkNormalRange(0, static_cast<uint64_t>(next));

  // 4. Every mesh follows the map.
  std::set<MorphMesh *> rearranged;
  // Unlisted meshes are included, because their positions were renumbered too.
  for (auto &owned : meshRecords) {
    if (owned == nullptr) continue;
    MeshRecord &record = *owned;
    uint64_t first = 0, end = 0;
    const bool inPool = rangeOf(record, first, end);
    // With shared positions a mesh's new places need not adjoin, so its range becomes the span
    // from lowest to highest. Three vertices sent to 5, 2 and 6 give low 2 and a new count of 5.
    int64_t low = INT64_MAX, high = -1;
    for (uint64_t p = first; p < end; ++p) {
      low = std::min(low, map[static_cast<size_t>(p)]);
      high = std::max(high, map[static_cast<size_t>(p)]);
    }
    if (high < 0) {
      // No position of the old pool: none in the new one either.
      if (inPool || record.positionIndex >= 0) record.positionIndex = record.normalIndex = -1;
      continue;
    }
    const uint64_t oldCount = record.vertexCount, used = end - first;
    const uint64_t newCount = static_cast<uint64_t>(high - low + 1);
    // From the old index within the mesh to the new one. In a mesh whose range starts at 2, a
    // vertex sent to 5 becomes index 3.
    auto local = [&](uint64_t i) { return static_cast<size_t>(map[static_cast<size_t>(first + i)] - low); };
    auto rearrange = [&](auto &array, size_t per) {
      // An array with too few values for the old vertex count is left as it is. In a rearranged
      // one, the vertices of the span that the mesh did not have before stay zero.
      if (array.size() < oldCount * per) return;
      std::remove_reference_t<decltype(array)> moved(static_cast<size_t>(newCount * per));
      for (uint64_t i = 0; i < used; ++i) {
        std::copy_n(array.begin() + static_cast<ptrdiff_t>(i * per), per, moved.begin() + static_cast<ptrdiff_t>(local(i) * per));
      }
      array = std::move(moved);
    };
    rearrange(record.texCoords, 2);
    rearrange(record.colours, 2);
    if (record.primitiveType == 4) {
      // An index past the vertices found in the pool becomes 0, since there is no map entry to
      // follow for it.
      for (uint32_t &index : record.indices) index = index < used ? static_cast<uint32_t>(local(index)) : 0;
      for (auto &list : record.subLists) {
        for (uint32_t &index : list) index = index < used ? static_cast<uint32_t>(local(index)) : 0;
      }
    }
    for (const SSystem::SString &name : record.morphTargetNames) {
      SSystem::SString key(name);
      auto *entry = morphMeshTable.FindEntry(key.GetWideCharArray());
      MorphMesh *morph = entry != nullptr ? entry->object.get() : nullptr;
      // Several meshes may name the same morph mesh, and the set keeps it from being rearranged
      // twice. One whose vertex count differs from this mesh's is not laid out by its vertices and
      // is skipped. The insertion stands last so that a skipped morph mesh can still be handled
      // for another mesh.
      if (morph == nullptr || morph->vertexCount != oldCount || !rearranged.insert(morph).second) continue;
      rearrange(morph->positions, 4);
      rearrange(morph->normals, 4);
      rearrange(morph->texCoords, 2);
      rearrange(morph->colours, 2);
      rearrange(morph->weights, 1);
      morph->vertexCount = newCount;
    }
    // Positions and normals were moved by the same map, so one index serves both.
    record.positionIndex = record.normalIndex = low;
    record.vertexCount = newCount;
  }

  // New ranges of the meshes, for widening weight windows.
  auto meshRange = [&](const MeshRecord &record, uint64_t &first, uint64_t &end) {
    first = end = 0;
    if (record.positionIndex < 0) return false;
    first = static_cast<uint64_t>(record.positionIndex);
    end = first + record.vertexCount;
    return true;
  };

  // 5. Weight maps follow the map.
  const std::vector<S3DModelBoneSpace *> bones = UniqueBones(boneIndex);
  for (S3DModelBoneSpace *bone : bones) {
    S3DWeightArray &weights = bone->weightMap;
    const uint64_t start = weights.GetWindowStart();
    const uint64_t stop = std::min(start + weights.GetWindowLength(), poolCount);
    if (weights.GetWindowLength() == 0) continue;
    int64_t low = INT64_MAX, high = -1;
    for (uint64_t p = start; p < stop; ++p) {
      const int64_t to = map[static_cast<size_t>(p)];
      if (to < 0) continue;
      low = std::min(low, to);
      high = std::max(high, to);
    }
    std::vector<std::pair<int64_t, float>> values;
    // The values are collected before the reset below, which empties the map they are read from.
    for (uint64_t p = start; p < stop; ++p) {
      const int64_t to = map[static_cast<size_t>(p)];
      const float value = weights.GetValue(p);
      if (to >= 0 && value != 0.0f) values.emplace_back(to, value);
    }
    weights.Reset();
    // All positions of this window were dropped, so the bone is left without weights.
    if (high < 0) continue;
    for (const auto &owned : meshRecords) {
      uint64_t first, end;
      if (owned == nullptr || !meshRange(*owned, first, end) || end == first) continue;
      // The window is widened to take in the whole of each mesh it touches: 10 to 12 against a
      // mesh at 8 to 19 becomes 8 to 19. Positions added this way have weight 0.
      if (static_cast<int64_t>(end) > low && static_cast<int64_t>(first) <= high) {
        low = std::min<int64_t>(low, static_cast<int64_t>(first));
        high = std::max<int64_t>(high, static_cast<int64_t>(end) - 1);
      }
    }
    const auto newStart = static_cast<uint64_t>(low), newLength = static_cast<uint64_t>(high - low + 1);
    weights.ExtendWindow(newStart, newLength);
    weights.TrimWindow(newStart, 0);
    std::vector<float> buffer(static_cast<size_t>(newLength), 0.0f);
    // The map gives each new position to one old position, so no value overwrites another.
    for (const auto &[to, value] : values) buffer[static_cast<size_t>(to - low)] = value;
    weights.WriteValues(newStart, buffer.data(), newLength);
  }

  // 6. Mesh bindings move to the survivor.
  const uint64_t survivorIndex = listed[0];
  for (S3DModelBoneSpace *bone : bones) {
    for (size_t k = 1; k < listed.size(); ++k) {
      auto &bindings = bone->meshBindings;
      const bool bound = std::any_of(bindings.begin(), bindings.end(),
                                     [&](const S3DModelBoneSpace::MeshBinding &b) { return b.mesh == survivorIndex; });
      // A binding the survivor already has is kept. Otherwise the first absorbed mesh with a
      // binding supplies it, and the next pass stops here.
      if (bound) break;
      const S3DModelBoneSpace::MeshBinding *last = nullptr;
      for (const auto &binding : bindings) {
        if (binding.mesh == listed[k]) last = &binding;
      }
      if (last != nullptr) {
        // last points into the bone's own list, which the call below may reallocate, so the
        // matrices are copied first.
        const S3DModelBoneSpace::MeshBinding copy = *last;
        bone->SetMeshBinding(survivorIndex, copy.inverseMeshMatrix, copy.relativeMeshMatrix);
      }
    }
  }

  // 7. Extended attributes widened to the widest.
  if (widestExtended > survivor.extendedAttributeCount && widestExtended <= kMaxMeshIndices / std::max<uint64_t>(totalVertices, 1)) {
    const uint64_t width = survivor.extendedAttributeCount, n = survivor.vertexCount;
    std::vector<float> widened(static_cast<size_t>(widestExtended * n), 0.0f);
    // Two vertices of width 2 holding {1,2,3,4} become {1,2,0,3,4,0} at width 3. Vertices whose
    // data is incomplete stay zero.
    for (uint64_t v = 0; v < n && (v + 1) * width <= survivor.extendedData.size(); ++v) {
      std::copy_n(survivor.extendedData.begin() + static_cast<ptrdiff_t>(v * width), width,
                  widened.begin() + static_cast<ptrdiff_t>(v * widestExtended));
    }
    survivor.extendedData = std::move(widened);
    survivor.extendedAttributeCount = widestExtended;
  }

  // 8. Morph meshes widened to the joined mesh.
  std::set<MorphMesh *> widenedMorphs;
  // Where the current mesh's vertices begin in the joined mesh. It must advance in list order, as
  // the joining in step 9 does, or the morphs would act on the wrong vertices.
  uint64_t offset = 0;
  for (uint64_t m : listed) {
    MeshRecord &record = *meshRecords[static_cast<size_t>(m)];
    for (const SSystem::SString &name : record.morphTargetNames) {
      SSystem::SString key(name);
      auto *entry = morphMeshTable.FindEntry(key.GetWideCharArray());
      MorphMesh *morph = entry != nullptr ? entry->object.get() : nullptr;
      // A morph mesh named by several listed meshes is widened once, at the offset of the first of
      // them.
      if (morph == nullptr || !widenedMorphs.insert(morph).second) continue;
      const uint64_t n = morph->vertexCount;
      auto widen = [&](auto &array, size_t per, auto prepend) {
        // Brought to full length first, so that each array ends at offset + n after the
        // prepending. With offset 4, three vertices and a total of 10, the old values land at 4 to
        // 6 and the tail runs from 7 to 9.
        if (array.size() < n * per) array.resize(static_cast<size_t>(n * per));
        prepend(array, offset);
        array.resize(static_cast<size_t>(std::max(totalVertices, offset + n) * per));
      };
      widen(morph->positions, 4, S3DPrependArray16);
      widen(morph->normals, 4, S3DPrependArray16);
      widen(morph->texCoords, 2, S3DPrependArray8);
      widen(morph->colours, 2, S3DPrependArrayColour8);  // {multiplied, added} a vertex
      widen(morph->weights, 1, S3DPrependArray4);
      morph->vertexCount = std::max(totalVertices, offset + n);
    }
    offset += record.vertexCount;
    // The names pass to the survivor. Its own list is left out, as it would otherwise grow while
    // the loop walks it.
    if (m != survivorIndex) {
      for (const SSystem::SString &name : record.morphTargetNames) survivor.morphTargetNames.emplace_back(name);
      record.morphTargetNames.clear();
    }
  }

  // 9. Joining.
  for (size_t k = 1; k < listed.size(); ++k) {
    MeshRecord &absorbed = *meshRecords[static_cast<size_t>(listed[k])];
    // v is the survivor's vertex count before this mesh is added, and so the place where the new
    // vertices begin. It is read before the count is raised.
    const uint64_t v = survivor.vertexCount, n = absorbed.vertexCount;
    survivor.primitiveCount += absorbed.primitiveCount;
    survivor.vertexCount += n;
    // Brought to exactly v vertices first, so that the absorbed coordinates start at the right
    // place even if the survivor had too few or none.
    survivor.texCoords.resize(static_cast<size_t>(v * 2), 0.0f);
    if (absorbed.texCoords.size() >= n * 2) {
      survivor.texCoords.insert(survivor.texCoords.end(), absorbed.texCoords.begin(),
                                absorbed.texCoords.begin() + static_cast<ptrdiff_t>(n * 2));
    } else {
      survivor.texCoords.resize(static_cast<size_t>((v + n) * 2), 0.0f);
    }
    // Colours are {multiplied, added} pairs; a vertex without one gets white and no addition.
    const auto padColours = [](std::vector<uint32_t> &pairs, uint64_t vertices) {
      // Drops a half pair at the end, which would put all following pairs out of step.
      pairs.resize(pairs.size() / 2 * 2);
      while (pairs.size() < vertices * 2) pairs.insert(pairs.end(), {0xFFFFFFFFu, 0u});
      pairs.resize(static_cast<size_t>(vertices * 2));
    };
    if (anyColours) padColours(survivor.colours, v);
    if (anyColours || !survivor.colours.empty()) {
      // Takes whole pairs and no more than the mesh has vertices; the call after it fills up what
      // is lacking.
      const size_t take = std::min<size_t>(absorbed.colours.size() / 2 * 2, static_cast<size_t>(n * 2));
      survivor.colours.insert(survivor.colours.end(), absorbed.colours.begin(), absorbed.colours.begin() + take);
      padColours(survivor.colours, v + n);
    }
    const uint64_t width = survivor.extendedAttributeCount;
    if (width != 0) {
      survivor.extendedData.resize(static_cast<size_t>(v * width), 0.0f);
      const uint64_t theirs = absorbed.extendedAttributeCount;
      for (uint64_t vertex = 0; vertex < n; ++vertex) {
        for (uint64_t c = 0; c < width; ++c) {
          // Read at the absorbed mesh's own width and written at the survivor's. With width 3
          // against 2, vertex 1 reads its values at 2 and 3 and gets 0 for the third attribute.
          const uint64_t at = vertex * theirs + c;
          survivor.extendedData.push_back(c < theirs && at < absorbed.extendedData.size() ? absorbed.extendedData[at] : 0.0f);
        }
      }
    }
    // Indices count from the first vertex of their mesh, so they move up by the vertices before
    // it: index 2 of a mesh joined behind four vertices becomes 6. The sub-lists below move by the
    // same amount.
    for (uint32_t index : absorbed.indices) survivor.indices.push_back(index + static_cast<uint32_t>(v));
    for (int list = 0; list < 4; ++list) {
      for (uint32_t index : absorbed.subLists[list]) survivor.subLists[list].push_back(index + static_cast<uint32_t>(v));
      survivor.subListTriangles[list] += absorbed.subListTriangles[list];
    }
  }

  // 10. Poses: entries of the absorbed meshes' names fold into the survivor's.
  FoldPoseEntries(listed);

  // 11. Removal, highest index first.
  std::vector<uint64_t> absorbedIndices(listed.begin() + 1, listed.end());
  // Erasing from the top keeps the remaining indices valid. Removing 2 before 5 would leave 5
  // naming the mesh that used to be 6.
  std::sort(absorbedIndices.rbegin(), absorbedIndices.rend());
  for (uint64_t index : absorbedIndices) {
    meshRecords.erase(meshRecords.begin() + static_cast<ptrdiff_t>(index));
    skeletonRoot.RemoveMeshBindings(index);
    // Runs backwards because RemoveGroups takes entries out of the table being walked.
    for (uint32_t g = groupTable.GetCount(); g-- > 0;) {
      GroupRecord &group = groupTable.GetAt(g)->object;
      // With mesh 3 removed, a group starting at 5 now starts at 4, and a group of three starting
      // at 2 shrinks to two. A group that held only mesh 3 is removed.
      if (group.firstMesh > static_cast<int64_t>(index)) {
        --group.firstMesh;
      } else if (static_cast<int64_t>(index) < int64_t{group.firstMesh} + group.meshCount) {
        if (group.meshCount <= 1) {
          RemoveGroups(g, 1);
        } else {
          --group.meshCount;
        }
      }
    }
  }

  // 12. Weight maps tidied.
  for (S3DModelBoneSpace *bone : bones) {
    S3DWeightArray &weights = bone->weightMap;
    const uint64_t length = weights.GetWindowLength();
    int64_t low = -1, high = -1;
    for (uint32_t page = 0; page < weights.GetPageCount(); ++page) {
      const float *values = weights.GetPage(page);
      if (values == nullptr) continue;
      for (uint32_t s = 0; s < S3DWeightArray::kPageSize; ++s) {
        // Counted from the start of the window, which is why it is compared with the length and
        // why low and high serve directly as amounts to trim.
        const uint64_t at = uint64_t{page} * S3DWeightArray::kPageSize + s;
        // Written as a negated comparison so that a weight that is not a number is passed over as
        // well.
        if (at >= length || !(values[s] > kTidyWeight)) continue;
        if (low < 0) low = static_cast<int64_t>(at);
        high = static_cast<int64_t>(at);
      }
    }
    if (low < 0) {
      weights.Reset();
    } else {
      // Cuts what lies before the first and after the last counted weight: a length of 10 with
      // weights from 2 to 6 loses 2 in front and 3 behind.
      weights.TrimWindow(static_cast<uint64_t>(low), length - 1 - static_cast<uint64_t>(high));
    }
    auto &bindings = bone->meshBindings;
    // Has to come before the loop below, which uses the record of each remaining binding without
    // testing it for null.
    bindings.erase(std::remove_if(bindings.begin(), bindings.end(),
                                  [&](const S3DModelBoneSpace::MeshBinding &b) { return GetMeshRecord(b.mesh) == nullptr; }),
                   bindings.end());
    // A bone left without weights stays so; extending it for its bindings would only store zeros.
    if (weights.GetWindowLength() == 0) continue;
    for (const auto &binding : bindings) {
      uint64_t first, end;
      // After the trimming, the window again covers the whole of each mesh the bone is bound to,
      // zero weights included.
      if (meshRange(*GetMeshRecord(binding.mesh), first, end) && end > first) weights.ExtendWindow(first, end - first);
    }
  }

  // 13.
  RebuildRenderBuffer();
  return 0;
}

}  // namespace MovenaGL
