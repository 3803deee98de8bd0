// Putting a pose onto a model: the binding of its names to the model's bones, meshes and
// materials (cached for the last model), the evaluation of its tracks at a time, and the blend
// or product of the result into bones, morph weights, mesh visibility and materials.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/sorted_names.h"
#include "scene3d/model/pose/s3d_model_pose.h"
#include "scene3d/model/pose/s3d_model_pose_keys.h"
#include "scene3d/model/s3d_matrix_decomposition.h"
#include "scene3d/model/s3d_model_buffer.h"

namespace MovenaGL {

namespace {

// From this weight on, joints and morph weights are set outright instead of being mixed with what
// the model holds.
constexpr double kFullJointWeight = 0.99999999;
constexpr double kSelectorWeight = 0.99999;
// Serves both as the least weight at which a pose is applied and as the least morph weight worth
// keeping.
constexpr double kLeastWeight = 1e-8;

// Widens unit by unit, so a surrogate pair stays two characters even where wchar_t has 32 bits.
std::wstring WideOf(const SSystem::SString &text) {
  return std::wstring(text.GetText(), text.GetText() + text.GetLength());
}

bool SameText(const SSystem::SString &a, const SSystem::SString &b) {
  return a.GetLength() == b.GetLength() &&
         (a.GetLength() == 0 || std::memcmp(a.GetText(), b.GetText(), a.GetLength() * sizeof(char16_t)) == 0);
}

// A model with a shared source has its groups and materials looked up there; the step is taken
// once, not along a chain of sources.
const S3DModelBuffer &TablesOf(const S3DModelBuffer &model) {
  return model.sharedSource != nullptr ? *model.sharedSource : model;
}

// A name may exist with no meshes, so found is kept apart from the count.
S3DModelPose::GroupTarget FindGroup(const S3DModelBuffer &model, const SSystem::SString &name) {
  S3DModelPose::GroupTarget target;
  const auto *entry = TablesOf(model).groupTable.FindEntry(WideOf(name).c_str());
  if (entry != nullptr) {
    target.found = true;
    target.firstMesh = entry->object.firstMesh;
    target.meshCount = entry->object.meshCount;
  }
  return target;
}

// The mesh range of a target held to the model's meshes.
bool ClippedRange(const S3DModelBuffer &model, const S3DModelPose::GroupTarget &target, int64_t &first,
                  int64_t &end) {
  if (!target.found) return false;
  const auto meshes = static_cast<int64_t>(model.GetMeshRecordCount());
  // With 10 meshes, a target of 5 starting at 8 becomes 8 to 10, and one of 5 starting at -2
  // becomes 0 to 3. The end is one past the last mesh and never falls below first.
  first = std::clamp<int64_t>(target.firstMesh, 0, meshes);
  end = std::clamp<int64_t>(target.firstMesh + std::max<int64_t>(target.meshCount, 0), first, meshes);
  return first < end;
}

// A name without a division gives one item, a division one item for each of its split meshes:
// three of them make three items with the same entryIndex. Items therefore do not run index by
// index with the table, and the entry must be fetched through entryIndex.
template <class Table>
void BuildItems(const S3DModelBuffer &model, const Table &table, std::vector<S3DModelPose::BindingItem> &items) {
  items.clear();
  for (uint32_t i = 0; i < table.GetCount(); ++i) {
    const auto *entry = table.GetAt(i);
    const S3DModelDivision *division = model.FindDivision(WideOf(entry->name).c_str());
    if (division == nullptr) {
      items.push_back({i, 0, nullptr, nullptr});
      continue;
    }
    for (size_t j = 0; j < division->meshes.size(); ++j) items.push_back({i, j, division, &division->meshes[j]});
  }
}

const SSystem::SString &ItemMeshName(const S3DModelPose::BindingItem &item, const SSystem::SString &entryName) {
  if (item.splitMesh != nullptr) return static_cast<const S3DModelDivision::SplitMesh *>(item.splitMesh)->name;
  return entryName;
}

const SSystem::SString &NameOfString(const SSystem::SString *name) { return *name; }

// A division's morph target name as the split mesh calls it.
SSystem::SString SplitMorphName(const S3DModelPose::BindingItem &item, const SSystem::SString &name) {
  if (item.division == nullptr || item.splitMesh == nullptr) return name;
  // The division's names and those of the split mesh correspond by position: a name found at 2 is
  // called morphTargets[2] in the split mesh.
  const auto &sorted = item.division->morphTargets;
  std::vector<const SSystem::SString *> pointers;
  pointers.reserve(sorted.size());
  for (const auto &n : sorted) pointers.push_back(&n);
  const int64_t at = FindSortedName(pointers.data(), static_cast<uint32_t>(pointers.size()), WideOf(name).c_str(),
                                    NameOfString);
  const auto *split = static_cast<const S3DModelDivision::SplitMesh *>(item.splitMesh);
  // A name the division lacks, or one past the end of the split mesh's list, is used unchanged.
  if (at < 0 || static_cast<uint64_t>(at) >= split->morphTargets.size()) return name;
  return split->morphTargets[static_cast<size_t>(at)];
}

// The first of several equal names wins, and -1 means the mesh has no such target.
int64_t MorphIndexOf(const S3DModelMeshRecord &record, const SSystem::SString &name) {
  for (size_t i = 0; i < record.morphTargetNames.size(); ++i) {
    if (SameText(record.morphTargetNames[i], name)) return static_cast<int64_t>(i);
  }
  return -1;
}

// R(q) * diag(zoom) for a rotation-and-zoom transform, else its matrix.
void MatrixOf(const S3DMatrixDecomposition &transform, double m[9]) {
  if (!transform.isRotationZoom) {
    std::memcpy(m, transform.matrix, sizeof(transform.matrix));
    return;
  }
  double r[9];
  S3DQuaternionToMatrix(r, transform.quaternion);
  for (int i = 0; i < 3; ++i) {
    // Each zoom factor scales a column, so the zoom acts along the joint's own axes before the
    // rotation turns them.
    for (int j = 0; j < 3; ++j) m[i * 3 + j] = r[i * 3 + j] * transform.zoom[j];
  }
}

void SetRotationZoom(S3DMatrixDecomposition &transform, const double q[4], const double zoom[3]) {
  // Set before MatrixOf is called, which would otherwise copy the old matrix onto itself instead
  // of building it from the quaternion and zoom.
  transform.isRotationZoom = 1;
  std::memcpy(transform.quaternion, q, sizeof(transform.quaternion));
  std::memcpy(transform.zoom, zoom, sizeof(transform.zoom));
  MatrixOf(transform, transform.matrix);
}

}  // namespace

void S3DModelPose::ApplyPoseTo(S3DModelBuffer *model, double weight, double seconds) {
  // The negated comparison turns away a NaN weight along with the tiny ones.
  if (model == nullptr || !(weight >= kLeastWeight)) return;
  SSystem::SCriticalSection::ScopedLock lock(&poseLock);
  // Binding comes first because the steps below walk its caches. It takes poseLock again while
  // this method holds it, so the lock has to let the same thread in twice.
  BindToModel(model);
  BlendJoints(model, weight, seconds);
  ApplyMorphing(model, weight, seconds, MorphMode::blend);
  if (weight >= kSelectorWeight) {
    ApplyMeshSelectors(model, seconds);
    ApplyMaterialSelectors(model, seconds);
  }
}

// Runs the same steps as ApplyPoseTo, but joints are multiplied onto the present ones and morph
// weights added to them; the selectors act alike in both.
void S3DModelPose::ProductPoseTo(S3DModelBuffer *model, double weight, double seconds) {
  if (model == nullptr || !(weight >= kLeastWeight)) return;
  SSystem::SCriticalSection::ScopedLock lock(&poseLock);
  BindToModel(model);
  MultiplyJoints(model, weight, seconds);
  ApplyMorphing(model, weight, seconds, MorphMode::product);
  if (weight >= kSelectorWeight) {
    ApplyMeshSelectors(model, seconds);
    ApplyMaterialSelectors(model, seconds);
  }
}

void S3DModelPose::BindToModel(S3DModelBuffer *model) {
  if (model == nullptr) return;
  SSystem::SCriticalSection::ScopedLock lock(&poseLock);
  // The caches hold raw pointers into the model, so both the address and the serial must match
  // before they are used again.
  if (model == boundModel && model->GetBindingSerial() == boundSerial) return;
  BuildItems(*model, morphingTable, morphBindingItems);
  BuildItems(*model, meshSelectorTable, meshSelectorBindingItems);
  BuildItems(*model, materialSelectorTable, materialSelectorBindingItems);

  // One slot for each entry, left null when the model has no such bone; the joint loops skip
  // those.
  jointTargets.assign(animationTable.GetCount(), nullptr);
  for (uint32_t i = 0; i < animationTable.GetCount(); ++i) {
    const auto *entry = animationTable.GetAt(i);
    const std::wstring name = WideOf(entry->name);
    if (const auto *bone = model->boneIndex.FindEntry(name.c_str())) {
      jointTargets[i] = bone->object;
    } else if (name == L"@local") {
      jointTargets[i] = &model->rootTransform;
    }
  }

  // Only grows, so bindings left from a larger model may lie past the items; ApplyMorphing stops
  // at the shorter of the two lists.
  if (morphBindings.size() < morphBindingItems.size()) morphBindings.resize(morphBindingItems.size());
  for (size_t i = 0; i < morphBindingItems.size(); ++i) {
    if (!morphBindings[i]) morphBindings[i] = std::make_unique<MorphBinding>();
    MorphBinding &binding = *morphBindings[i];
    const BindingItem &item = morphBindingItems[i];
    const auto *entry = morphingTable.GetAt(static_cast<uint32_t>(item.entryIndex));
    // Wipes the results for the previous model. If no mesh record is found below, mesh stays -1
    // and ApplyMorphing passes the binding over.
    binding = MorphBinding{};
    binding.group = FindGroup(*model, ItemMeshName(item, entry->name));
    const S3DModelMeshRecord *record =
        binding.group.found && binding.group.firstMesh >= 0
            ? model->GetMeshRecord(static_cast<uint64_t>(binding.group.firstMesh))
            : nullptr;
    if (record == nullptr) continue;
    binding.mesh = binding.group.firstMesh;
    BindMorphingTargets(binding, entry->value, item, *model);
  }

  meshSelectorTargets.clear();
  for (const BindingItem &item : meshSelectorBindingItems) {
    const auto *entry = meshSelectorTable.GetAt(static_cast<uint32_t>(item.entryIndex));
    // One target is pushed for every item, found or not, which keeps the two lists parallel.
    meshSelectorTargets.push_back(FindGroup(*model, ItemMeshName(item, entry->name)));
  }

  materialSelectorTargets.clear();
  for (const BindingItem &item : materialSelectorBindingItems) {
    auto *entry = materialSelectorTable.GetAt(static_cast<uint32_t>(item.entryIndex));
    const GroupTarget target = FindGroup(*model, ItemMeshName(item, entry->name));
    materialSelectorTargets.push_back(target);
    MaterialSelectorEntry &selector = entry->value;
    if (!target.found || selector.materialIds.empty()) continue;
    S3DMaterialLibrary &library = const_cast<S3DModelBuffer &>(TablesOf(*model)).materialLibrary;
    // One slot for each id, so that the numbers in sequence index both lists; a slot left empty is
    // passed over when materials are set. Split meshes of one entry share this list, and each of
    // them fills it anew.
    selector.materials.assign(selector.materialIds.size(), nullptr);
    for (size_t k = 0; k < selector.materialIds.size(); ++k) {
      selector.materials[k] = library.GetMaterialAs(WideOf(selector.materialIds[k]).c_str(), false);
    }
  }
  // Noted together at the end, so that the next application to this model can skip all of the
  // above.
  boundModel = model;
  boundSerial = model->GetBindingSerial();
}

// Translates the entry's target names into indices of the group's first mesh, passing them through
// the split mesh's naming first. The results stay valid for the binding, so EvaluateMorphing works
// with numbers alone.
void S3DModelPose::BindMorphingTargets(MorphBinding &binding, const MorphingEntry &entry, const BindingItem &item,
                                       const S3DModelBuffer &model) const {
  const S3DModelMeshRecord *record = model.GetMeshRecord(static_cast<uint64_t>(binding.mesh));
  if (record == nullptr) return;
  binding.targetMeshCount = entry.targetMeshes.size();
  binding.targetIndex = MorphIndexOf(*record, SplitMorphName(item, entry.target));
  binding.targetMeshIndices.resize(entry.targetMeshes.size());
  for (size_t k = 0; k < entry.targetMeshes.size(); ++k) {
    binding.targetMeshIndices[k] = MorphIndexOf(*record, SplitMorphName(item, entry.targetMeshes[k]));
  }
  binding.weights.assign(entry.targetMeshes.size(), 0.0f);
}

// A matrix track takes precedence over the separate rotation, zoom and offset. Without one, each
// of these three comes from its own track or, when that has fewer than two keys, from the entry's
// constant, so a single key counts as no track.
void S3DModelPose::EvaluateJoint(const AnimationEntry &entry, double seconds, S3DMatrixDecomposition &transform,
                                 double offset[3], double &physicsBlend) const {
  const double identity[4] = {1, 0, 0, 0};
  const double unit[3] = {1, 1, 1};
  SetRotationZoom(transform, identity, unit);
  offset[0] = offset[1] = offset[2] = 0;
  const uint32_t duration = metaInfo.duration;

  if (entry.matrixTrack.size() >= 2) {
    // Matrix keys are picked whole and not interpolated, unlike the other tracks.
    const auto &key = entry.matrixTrack[pose_keys::KeyIndex(entry.matrixTrack.size(), seconds, duration)];
    // A key whose last element is 0 is taken as it stands rather than divided by nothing.
    const double w = key[15] != 0.0f && std::isfinite(key[15]) ? key[15] : 1.0;
    // Takes the upper 3 by 3 part of the 4 by 4 key and divides by its last element: with key[15]
    // = 2, a key[3] of 6 gives an offset of 3.
    const double m[9] = {key[0] / w, key[1] / w, key[2] / w, key[4] / w, key[5] / w,
                         key[6] / w, key[8] / w, key[9] / w, key[10] / w};
    S3DMatrixDecomposition::Decompose(transform, m);
    offset[0] = key[3] / w;
    offset[1] = key[7] / w;
    offset[2] = key[11] / w;
  } else {
    double q[4];
    double zoom[3];
    if (entry.rotationTrack.size() >= 2) {
      const pose_keys::KeyPair at = pose_keys::KeyPosition(entry.rotationTrack.size(), seconds, duration);
      const auto &a = entry.rotationTrack[at.first];
      const auto &b = entry.rotationTrack[at.second];
      double length = 0;
      for (int i = 0; i < 4; ++i) {
        // Mixes the four numbers linearly, which shortens the quaternion: halfway between
        // (1,0,0,0) and (0,1,0,0) lies (0.5,0.5,0,0), brought back to about (0.707,0.707,0,0)
        // below.
        q[i] = a[i] + (b[i] - a[i]) * at.fraction;
        length += q[i] * q[i];
      }
      length = std::sqrt(length);
      // Opposite keys can cancel to almost nothing, and dividing by that length would give
      // infinities or NaN.
      if (length >= 1e-10) {
        for (double &c : q) c /= length;
      }
    } else {
      std::memcpy(q, entry.rotation, sizeof(q));
    }
    if (entry.zoomTrack.size() >= 2) {
      const pose_keys::KeyPair at = pose_keys::KeyPosition(entry.zoomTrack.size(), seconds, duration);
      for (int i = 0; i < 3; ++i) {
        zoom[i] = pose_keys::Lerp(entry.zoomTrack[at.first][i], entry.zoomTrack[at.second][i], at.fraction);
      }
    } else {
      std::memcpy(zoom, entry.zoom, sizeof(zoom));
    }
    SetRotationZoom(transform, q, zoom);
    if (entry.offsetTrack.size() >= 2) {
      const pose_keys::KeyPair at = pose_keys::KeyPosition(entry.offsetTrack.size(), seconds, duration);
      for (int i = 0; i < 3; ++i) {
        offset[i] = pose_keys::Lerp(entry.offsetTrack[at.first][i], entry.offsetTrack[at.second][i], at.fraction);
      }
    } else {
      std::memcpy(offset, entry.offset, sizeof(double) * 3);
    }
  }

  // Stands outside the branches above, so the physics blend is evaluated for matrix tracks too.
  if (entry.physicsBlendTrack.size() >= 2) {
    const pose_keys::KeyPair at = pose_keys::KeyPosition(entry.physicsBlendTrack.size(), seconds, duration);
    physicsBlend =
        pose_keys::Lerp(entry.physicsBlendTrack[at.first], entry.physicsBlendTrack[at.second], at.fraction);
  } else {
    physicsBlend = entry.physicsBlendWeight;
  }
}

void S3DModelPose::EvaluateMorphing(MorphBinding &binding, const MorphingEntry &entry, double seconds) const {
  const uint64_t m = binding.targetMeshCount;
  // Zeroed to full size first, so that each early return still leaves one weight for every target
  // mesh.
  binding.weights.assign(static_cast<size_t>(m), 0.0f);
  if (m == 0 || binding.targetMeshIndices.size() < m) return;
  const std::vector<float> &values = entry.weights;
  if (values.empty()) {
    // Without keys the entry simply selects its target: that one gets 1, the others 0.
    for (uint64_t k = 0; k < m; ++k) binding.weights[k] = binding.targetMeshIndices[k] == binding.targetIndex ? 1 : 0;
    return;
  }
  // Less than one whole key: two values for three targets fill the first two and leave the third
  // at 0.
  if (values.size() < m) {
    for (uint64_t k = 0; k < values.size(); ++k) binding.weights[k] = values[k];
    return;
  }
  // An incomplete last key is dropped by the integer division: 7 values for 3 targets make 2 keys.
  const uint64_t frames = values.size() / m;
  const pose_keys::KeyPair at = pose_keys::KeyPosition(frames, seconds, metaInfo.duration);
  for (uint64_t k = 0; k < m; ++k) {
    const double a = values[at.first * m + k];
    const double b = values[at.second * m + k];
    binding.weights[k] = static_cast<float>(a + (b - a) * at.fraction);
  }
}

// Moves each bound bone from its present state towards the pose, so a weight of 1 leaves nothing
// of the old transform.
void S3DModelPose::BlendJoints(S3DModelBuffer *model, double weight, double seconds) {
  bool applied = false;
  for (uint32_t i = 0; i < animationTable.GetCount() && i < jointTargets.size(); ++i) {
    S3DModelBoneSpace *bone = jointTargets[i];
    const auto *entry = animationTable.GetAt(i);
    if (bone == nullptr || entry->value.disabled) continue;
    S3DMatrixDecomposition transform;
    double offset[3];
    double physicsBlend = 0;
    EvaluateJoint(entry->value, seconds, transform, offset, physicsBlend);
    const double present = bone->physicsWeight;
    if (weight < kFullJointWeight) {
      S3DMatrixDecomposition current;
      S3DMatrixDecomposition::Decompose(current, bone->GetMatrix());
      double a = weight;
      if (bone->boneFlags & S3DModelBoneSpace::bonePhysics) {
        // The physics share holds the pose back on such a bone. With physicsBlend 0.5, present 0.2
        // and weight 0.5, a is 0.5 * (1 - 0.8 * 0.5) = 0.3; with physicsBlend 1 it is 0 and the
        // bone keeps its transform.
        a = (1 - physicsBlend) * (1 - (1 - present) * (1 - weight));
      }
      // The result is written over one of the inputs, so Blend must not read transform after it
      // starts to overwrite it.
      S3DMatrixDecomposition::Blend(transform, current, transform, a);
      for (int k = 0; k < 3; ++k) offset[k] = (1 - a) * bone->boneOffset[k] + a * offset[k];
    }
    double m[9];
    MatrixOf(transform, m);
    bone->SetMatrix(m);
    std::memcpy(bone->boneOffset, offset, sizeof(offset));
    // Mixed with the caller's weight and not with a: from 0 towards a physicsBlend of 1 at weight
    // 0.25 it becomes 0.25.
    bone->physicsWeight = physicsBlend * weight + present * (1 - weight);
    applied = true;
  }
  if (applied) model->boneMatricesDirty = 1;
}

void S3DModelPose::MultiplyJoints(S3DModelBuffer *model, double weight, double seconds) {
  bool applied = false;
  for (uint32_t i = 0; i < animationTable.GetCount() && i < jointTargets.size(); ++i) {
    S3DModelBoneSpace *bone = jointTargets[i];
    const auto *entry = animationTable.GetAt(i);
    if (bone == nullptr || entry->value.disabled) continue;
    S3DMatrixDecomposition transform;
    double offset[3];
    double physicsBlend = 0;
    EvaluateJoint(entry->value, seconds, transform, offset, physicsBlend);
    if (weight < kFullJointWeight) {
      // A partial weight fades towards the identity and a zero offset, not towards the bone's
      // present state, because the result is then multiplied onto that state.
      S3DMatrixDecomposition identity;
      const double q[4] = {1, 0, 0, 0};
      const double unit[3] = {1, 1, 1};
      SetRotationZoom(identity, q, unit);
      S3DMatrixDecomposition::Blend(transform, identity, transform, weight);
      for (double &c : offset) c *= weight;
    }
    double m[9];
    MatrixOf(transform, m);
    if (bone->changedFlags & 1) {
      const double *present = bone->GetMatrix();
      // Built apart because present may point into the bone itself; writing there directly would
      // spoil values still to be read.
      double product[9];
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
          // The pose's matrix stands on the left, so for column vectors the bone's present
          // transform acts first and the pose after it.
          product[r * 3 + c] = m[r * 3] * present[c] + m[r * 3 + 1] * present[3 + c] + m[r * 3 + 2] * present[6 + c];
        }
      }
      bone->SetMatrix(product);
    } else {
      // With the flag bit clear, the pose's matrix is set alone and the bone's present one is not
      // read.
      bone->SetMatrix(m);
    }
    // Offsets add up: applying an offset of 1 twice at full weight moves the bone by 2, whereas
    // BlendJoints would leave it at 1.
    for (int k = 0; k < 3; ++k) bone->boneOffset[k] += offset[k];
    bone->physicsWeight = physicsBlend * weight + bone->physicsWeight * (1 - weight);
    applied = true;
  }
  if (applied) model->boneMatricesDirty = 1;
}

// Mixes in a dense array with one slot for each morph target, then hands the model a short list of
// the targets that still count.
void S3DModelPose::ApplyMorphing(S3DModelBuffer *model, double weight, double seconds, MorphMode mode) {
  for (size_t i = 0; i < morphBindingItems.size() && i < morphBindings.size(); ++i) {
    MorphBinding &binding = *morphBindings[i];
    const auto *entry = morphingTable.GetAt(static_cast<uint32_t>(morphBindingItems[i].entryIndex));
    if (binding.mesh < 0 || entry == nullptr || entry->value.disabled) continue;
    const S3DModelMeshRecord *record = model->GetMeshRecord(static_cast<uint64_t>(binding.mesh));
    if (record == nullptr) continue;
    EvaluateMorphing(binding, entry->value, seconds);
    const uint64_t m = binding.targetMeshCount;
    // At full weight the evaluated list replaces the model's in both modes, so the product does
    // not add to what was there.
    if (weight >= kFullJointWeight) {
      model->SetMorphingApplication(binding.mesh, binding.targetMeshIndices.data(), binding.weights.data(), m);
      continue;
    }
    // Slot 0 stands for index -1.
    const size_t slots = record->morphTargetNames.size() + 1;
    std::vector<double> current(slots, 0.0), pose(slots, 0.0);
    for (uint64_t e = 0; e < slots; ++e) {
      int64_t target = 0;
      float value = 0;
      // Any answer other than 0 ends the reading, and the slots not filled keep 0.
      if (model->GetMorphingApplication(binding.mesh, &target, &value, e) != 0) break;
      if (target >= -1 && target + 1 < static_cast<int64_t>(slots)) current[static_cast<size_t>(target + 1)] = value;
    }
    for (uint64_t k = 0; k < m; ++k) {
      const int64_t target = binding.targetMeshIndices[k];
      // Where two target meshes share an index, the later weight overwrites the earlier one.
      if (target >= -1 && target + 1 < static_cast<int64_t>(slots)) pose[static_cast<size_t>(target + 1)] = binding.weights[k];
    }
    std::vector<int64_t> targets;
    std::vector<float> weights;
    for (size_t s = 0; s < slots; ++s) {
      double value = current[s];
      if (mode == MorphMode::blend) {
        // From 0.8 towards 0.2 at weight 0.5 gives 0.5; a target the pose does not mention fades
        // towards 0.
        value += (pose[s] - value) * weight;
      } else {
        value += pose[s] * weight;
        // The sum is held to 0 to 1, as 0.8 + 0.6 * 0.5 = 1.1 would pass it.
        value = value > 1 ? 1 : value <= 0 ? 0 : value;
      }
      if (value > kLeastWeight) {
        // Turns the slot back into an index, slot 0 into -1.
        targets.push_back(static_cast<int64_t>(s) - 1);
        weights.push_back(static_cast<float>(value));
      }
    }
    model->SetMorphingApplication(binding.mesh, targets.data(), weights.data(), targets.size());
  }
}

void S3DModelPose::ApplyMeshSelectors(S3DModelBuffer *model, double seconds) {
  for (size_t i = 0; i < meshSelectorBindingItems.size() && i < meshSelectorTargets.size(); ++i) {
    const auto *entry = meshSelectorTable.GetAt(static_cast<uint32_t>(meshSelectorBindingItems[i].entryIndex));
    int64_t first = 0, end = 0;
    // The cached range is clipped on every application, so it stays within the meshes the model
    // has now.
    if (entry == nullptr || entry->value.disabled || !ClippedRange(*model, meshSelectorTargets[i], first, end)) continue;
    const auto &sequence = entry->value.sequence;
    // An empty sequence falls back on the constant; otherwise the key for the time decides alone,
    // as visibility has no value in between.
    const bool visible = sequence.empty()
                             ? entry->value.visible
                             : sequence[pose_keys::KeyIndex(sequence.size(), seconds, metaInfo.duration)] != 0;
    model->EnableToRenderMesh(first, end, visible);
  }
}

void S3DModelPose::ApplyMaterialSelectors(S3DModelBuffer *model, double seconds) {
  for (size_t i = 0; i < materialSelectorBindingItems.size() && i < materialSelectorTargets.size(); ++i) {
    const auto *entry =
        materialSelectorTable.GetAt(static_cast<uint32_t>(materialSelectorBindingItems[i].entryIndex));
    int64_t first = 0, end = 0;
    if (entry == nullptr || entry->value.disabled || !ClippedRange(*model, materialSelectorTargets[i], first, end)) {
      continue;
    }
    const auto &sequence = entry->value.sequence;
    // Without a sequence the first material is used at all times.
    const uint64_t index =
        sequence.empty() ? 0 : sequence[pose_keys::KeyIndex(sequence.size(), seconds, metaInfo.duration)];
    const auto &materials = entry->value.materials;
    // An index past the list, or a reference that is empty, leaves the meshes with the material
    // they have.
    if (index >= materials.size() || materials[static_cast<size_t>(index)] == nullptr) continue;
    for (int64_t mesh = first; mesh < end; ++mesh) {
      model->SetMaterialToRenderMesh(mesh, materials[static_cast<size_t>(index)]);
    }
  }
}

}  // namespace MovenaGL
