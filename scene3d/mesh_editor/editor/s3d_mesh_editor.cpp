/*
 * Holds an editor's patches, seams and weight maps together while they are copied, inserted,
 * removed or swapped, and scales bone weights. Weight values live in the patches, map after map:
 * map m of a patch with v vertices starts at m * v, so a change to the lists of names and infos is
 * repeated in the patches. Seams refer to patches by address; a copy therefore has to point them
 * at its new patches, and a removal has to strip them before the patch is deleted.
 */
#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_join_batch.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DMeshEditor, "MovenaGL::S3DMeshEditor", BSLObject)

namespace {

// UTF-32 to UTF-16; a value that is no character becomes U+FFFD.
void AssignUtf32(SSystem::SString &target, const char32_t *text) {
  std::u16string units;
  for (const char32_t *p = text; p != nullptr && *p != 0; ++p) {
    char32_t c = *p;
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c >= 0x10000) {
      // A pair carries the 20 bits left after taking off 0x10000: U+1F600 leaves 0xF600, which
      // gives 0xD83D and 0xDE00.
      units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(c));
    }
  }
  target.AssignUTF16(units.c_str(), static_cast<int64_t>(units.size()));
}

// The bone maps, in map order.
std::vector<uint64_t> BoneMaps(const SSystem::SObjectArray<S3DMeshEditor::WeightMapInfo> &infos) {
  std::vector<uint64_t> maps;
  for (uint32_t m = 0; m < infos.count; ++m) {
    if (infos.items[m] != nullptr && (infos.items[m]->flags & S3DMeshEditor::kBoneWeightMap) != 0) maps.push_back(m);
  }
  return maps;
}

// Whether the patch holds every value of its first `maps` maps.
bool HoldsMaps(const S3DMeshEditor::Patch &patch, uint64_t maps) {
  // Tested before values are indexed as m * v + k, so a patch with short arrays is passed over.
  return patch.weightMapCount >= maps && patch.weightMaps.count >= maps * patch.GetVertexCount();
}

}  // namespace

S3DMeshEditor::~S3DMeshEditor() {
  weightMapInfos.DeleteAll();
  weightMapNames.DeleteAll();
  seams.Resize(0);
  patches.DeleteAll();
}

void S3DMeshEditor::Clear() {
  patches.DeleteAll();
  seams.Resize(0);
  weightMapNames.DeleteAll();
  weightMapInfos.DeleteAll();
  updateMark = 0;
}

// The loop compares addresses and does not read through `patch`, so a point may name a patch that
// is gone or foreign. While a join batch is set, it answers instead.
S3DMeshEditor::Patch *S3DMeshEditor::FindPatch(const S3DMeshPatchBase *patch) const {
  if (patch == nullptr) return nullptr;
  if (joinBatch_ != nullptr) return joinBatch_->FindPatch(patch);
  for (uint32_t i = 0; i < patches.count; ++i) {
    if (static_cast<const S3DMeshPatchBase *>(patches.items[i]) == patch) return patches.items[i];
  }
  return nullptr;
}

bool S3DMeshEditor::CopyFrom(const S3DMeshEditor &other) {
  if (this == &other) return true;
  Clear();
  // The copied seams still name the other editor's patches; the loop below moves their points to
  // each new patch once it is added.
  seams.Assign(other.seams);
  for (uint32_t i = 0; i < other.weightMapNames.count; ++i) {
    weightMapNames.Add(new SSystem::SString(*other.weightMapNames.items[i]));
  }
  for (uint32_t i = 0; i < other.weightMapInfos.count; ++i) {
    weightMapInfos.Add(new WeightMapInfo(*other.weightMapInfos.items[i]));
  }
  bool copied = true;
  for (uint32_t i = 0; i < other.patches.count; ++i) {
    const Patch *source = other.patches.items[i];
    auto patch = std::make_unique<Patch>();
    patch->seamList = &seams;
    // The call stands first so that it runs even after an earlier patch failed; one failure makes
    // the result false while the copying goes on.
    copied = patch->CopyFrom(*source) && copied;
    Patch *added = patch.get();
    if (patches.Add(added) < 0) {
      copied = false;
      continue;
    }
    patch.release();
    for (uint32_t s = 0; s < seams.GetLength(); ++s) {
      S3DMeshSeam *seam = seams.GetSeam(s);
      if (seam == nullptr) continue;
      for (uint32_t p = 0; p < seam->points.GetCount(); ++p) {
        if (seam->points[p].patch == source) seam->points[p].patch = added;
      }
    }
  }
  updateMark = 1;
  return copied;
}

int64_t S3DMeshEditor::InsertPatchAt(uint64_t index, Patch *patch) {
  // A patch refused here is left alone; the -1 returns further down delete it.
  if (patch == nullptr || FindPatch(patch) != nullptr) return -1;
  MarkEdited();
  // With 3 maps and 500 vertices the patch must hold 1500 values; one that brings 2 maps gets 500
  // zeros.
  const uint64_t values = GetWeightMapCount() * patch->GetVertexCount();
  // Missing maps come as zeros behind the others; surplus ones go from the end.
  if (values > UINT32_MAX || !patch->weightMaps.SetLength(static_cast<uint32_t>(values))) {
    delete patch;
    return -1;
  }
  patch->weightMapCount = GetWeightMapCount();
  patch->seamList = &seams;
  const uint32_t at = static_cast<uint32_t>(std::min<uint64_t>(index, patches.count));
  if (!patches.InsertAt(at, patch)) {
    delete patch;
    return -1;
  }
  return at;
}

void S3DMeshEditor::RemovePatchAt(uint64_t index) {
  MarkEdited();
  if (index >= patches.count) return;
  const S3DMeshPatchBase *removed = patches.items[index];
  // Every entry of the patch, even one past its vertices: none may outlive it.
  for (uint32_t s = 0; s < seams.GetLength(); ++s) {
    S3DMeshSeam *seam = seams.GetSeam(s);
    if (seam == nullptr) continue;
    // Packs the other patches' entries to the front in their order: A, B, A, C without A becomes
    // B, C, and the seam is cut to length 2.
    uint32_t kept = 0;
    for (uint32_t p = 0; p < seam->points.GetCount(); ++p) {
      if (seam->points[p].patch != removed) seam->points[kept++] = seam->points[p];
    }
    seam->points.Resize(kept);
  }
  patches.RemoveBetween(static_cast<uint32_t>(index), 1);
}

// The weight map names and infos stay, so a patch inserted later still gets that many maps.
void S3DMeshEditor::RemoveAllPatches() {
  MarkEdited();
  seams.Resize(0);
  patches.DeleteAll();
}

bool S3DMeshEditor::InsertWeightMap(uint64_t index, const char32_t *name) {
  const uint32_t at = static_cast<uint32_t>(std::min<uint64_t>(index, weightMapNames.count));
  // Every patch is checked before anything changes, since a false return promises an untouched
  // editor.
  for (uint32_t i = 0; i < patches.count; ++i) {
    const Patch &patch = *patches.items[i];
    if (uint64_t{patch.weightMaps.count} + patch.GetVertexCount() > UINT32_MAX) return false;
  }
  auto text = std::make_unique<SSystem::SString>();
  AssignUtf32(*text, name);
  auto info = std::make_unique<WeightMapInfo>();
  if (!weightMapNames.InsertAt(at, text.get())) return false;
  text.release();
  if (!weightMapInfos.InsertAt(at, info.get())) {
    weightMapNames.RemoveBetween(at, 1);
    return false;
  }
  info.release();
  for (uint32_t i = 0; i < patches.count; ++i) {
    Patch &patch = *patches.items[i];
    const uint64_t v = patch.GetVertexCount();
    // With 100 vertices and 3 maps, a new map at 1 puts zeros at 100 to 199 and moves the old map
    // 1 to 200.
    patch.weightMaps.InsertZeroed(std::min<uint64_t>(at, patch.weightMapCount) * v, v);
    ++patch.weightMapCount;
  }
  // The stored form is stale, but the update mark is left alone: it stands for normals, used
  // vertices and welding.
  unsavedMark = 1;
  return true;
}

void S3DMeshEditor::RemoveWeightMaps(uint64_t index, uint64_t count) {
  const uint64_t at = std::min<uint64_t>(index, weightMapNames.count);
  // Clipping `at` first keeps this subtraction from wrapping: 5 maps, index 3 and count 10 remove
  // 2.
  const uint64_t n = std::min<uint64_t>(count, weightMapNames.count - at);
  weightMapNames.RemoveBetween(static_cast<uint32_t>(at), static_cast<uint32_t>(n));
  weightMapInfos.RemoveBetween(static_cast<uint32_t>(at), static_cast<uint32_t>(n));
  for (uint32_t i = 0; i < patches.count; ++i) {
    Patch &patch = *patches.items[i];
    const uint64_t v = patch.GetVertexCount();
    const uint64_t first = at * v;
    if (first < patch.weightMaps.count) {
      patch.weightMaps.RemoveBetween(static_cast<uint32_t>(first),
                                     static_cast<uint32_t>(std::min<uint64_t>(n * v, patch.weightMaps.count - first)));
    }
    // The smaller of the two is taken off, so the unsigned count stops at 0 for a patch with fewer
    // maps.
    patch.weightMapCount -= std::min(n, patch.weightMapCount);
  }
  unsavedMark = 1;
}

void S3DMeshEditor::SwapWeightMaps(uint64_t a, uint64_t b) {
  if (a >= weightMapNames.count || b >= weightMapNames.count) return;
  std::swap(weightMapNames.items[a], weightMapNames.items[b]);
  std::swap(weightMapInfos.items[a], weightMapInfos.items[b]);
  for (uint32_t i = 0; i < patches.count; ++i) {
    Patch &patch = *patches.items[i];
    const uint64_t v = patch.GetVertexCount();
    // Maps 1 and 3 with 100 vertices need 400 values; the test covers the higher map, and with it
    // the lower.
    if (v == 0 || (std::max(a, b) + 1) * v > patch.weightMaps.count) continue;
    for (uint64_t k = 0; k < v; ++k) {
      std::swap(patch.weightMaps.items[a * v + k], patch.weightMaps.items[b * v + k]);
    }
  }
  unsavedMark = 1;
}

void S3DMeshEditor::NormalizeWeights() {
  const std::vector<uint64_t> bones = BoneMaps(weightMapInfos);
  if (bones.empty()) return;
  for (uint32_t i = 0; i < patches.count; ++i) {
    Patch &patch = *patches.items[i];
    if (!HoldsMaps(patch, weightMapNames.count)) continue;
    const uint64_t v = patch.GetVertexCount();
    for (uint64_t k = 0; k < v; ++k) {
      float sum = 0.0f;
      for (uint64_t m : bones) sum += patch.weightMaps.items[m * v + k];
      // The negated test skips a NaN sum as well as zero. Weights 0.5 and 1.5 have scale 0.5 and
      // become 0.25 and 0.75.
      if (!(sum > 0.0f)) continue;
      const float scale = 1.0f / sum;
      for (uint64_t m : bones) patch.weightMaps.items[m * v + k] *= scale;
      patch.changed = 1;
    }
  }
}

void S3DMeshEditor::NormalizeStrongestWeights() {
  const std::vector<uint64_t> bones = BoneMaps(weightMapInfos);
  if (bones.empty()) return;
  std::vector<float *> strongest;
  for (uint32_t i = 0; i < patches.count; ++i) {
    Patch &patch = *patches.items[i];
    if (!HoldsMaps(patch, weightMapNames.count)) continue;
    const uint64_t v = patch.GetVertexCount();
    for (uint64_t k = 0; k < v; ++k) {
      strongest.clear();
      for (uint64_t m : bones) {
        // Pointers are gathered, so the sort reorders them while the values stay in their maps.
        // Weights of zero or less are not gathered and keep their value.
        float *value = &patch.weightMaps.items[m * v + k];
        if (*value > 0.0f) strongest.push_back(value);
      }
      // A selection sort, as the stored weights were always ordered: equal values may swap.
      for (size_t at = 0; at < strongest.size(); ++at) {
        size_t best = at;
        for (size_t j = at + 1; j < strongest.size(); ++j) {
          if (*strongest[j] > *strongest[best]) best = j;
        }
        std::swap(strongest[at], strongest[best]);
      }
      // Weights 8, 4, 2, 2 and 1 keep the first four, sum 16, and become 0.5, 0.25, 0.125, 0.125
      // and 0.
      const size_t kept = std::min<size_t>(4, strongest.size());
      float sum = 0.0f;
      for (size_t j = 0; j < kept; ++j) sum += *strongest[j];
      if (sum > 0.0f) {
        const float scale = 1.0f / sum;
        for (size_t j = 0; j < kept; ++j) *strongest[j] *= scale;
      }
      for (size_t j = kept; j < strongest.size(); ++j) *strongest[j] = 0.0f;
    }
    patch.changed = 1;
  }
}

}  // namespace MovenaGL
