// Baking one pose's state at a time into a keyframe of another, as the pose sequencer builds
// its keyframes. The other pose is read from a copy taken under its own lock, so the two
// poses' locks are never held together.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "scene3d/model/pose/s3d_model_pose.h"
#include "scene3d/model/pose/s3d_model_pose_keys.h"
#include "scene3d/model/s3d_matrix_decomposition.h"

namespace MovenaGL {

namespace {

// From this weight up, joints and morphs take the source's values as they are, with no share of
// this pose's own.
constexpr double kFullWeight = 0.99999999;
// Selectors hold whole values that cannot be mixed, so they switch over at this slightly lower
// limit: a weight of 0.999995 still blends joints but already copies selectors.
constexpr double kSelectorWeight = 0.99999;

// The copy is finished before the lock is released on return, so a caller can then take its own
// pose's lock without holding this one.
std::unique_ptr<S3DModelPose> SnapshotOf(S3DModelPose &pose) {
  SSystem::SCriticalSection::ScopedLock lock(&pose.GetLock());
  return std::make_unique<S3DModelPose>(pose);
}

std::wstring WideText(const SSystem::SString &text) {
  return std::wstring(text.GetText(), text.GetText() + text.GetLength());
}

// Lengths count 16-bit units, hence the factor in the byte count; two empty names match without
// their text pointers being used.
bool SameName(const SSystem::SString &a, const SSystem::SString &b) {
  return a.GetLength() == b.GetLength() &&
         (a.GetLength() == 0 || std::memcmp(a.GetText(), b.GetText(), a.GetLength() * sizeof(char16_t)) == 0);
}

int64_t IndexIn(const std::vector<SSystem::SString> &names, const SSystem::SString &name) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (SameName(names[i], name)) return static_cast<int64_t>(i);
  }
  return -1;
}

// Appends at the end, so the positions of names already in the list do not move.
void AddOnce(std::vector<SSystem::SString> &names, const SSystem::SString &name) {
  if (IndexIn(names, name) < 0) names.push_back(name);
}

// Builds a row-major 4x4 key with the offset in elements 3, 7 and 11. A rotation with zoom is
// multiplied out first; another transform already carries its finished 3x3 matrix.
void MatrixKeyOf(const S3DMatrixDecomposition &transform, const double offset[3], std::array<float, 16> &key) {
  double m[9];
  if (transform.isRotationZoom) {
    double r[9];
    S3DQuaternionToMatrix(r, transform.quaternion);
    for (int i = 0; i < 3; ++i) {
      // Zoom scales columns, so it acts before the rotation: with no rotation and zoom {2, 1, 1},
      // just m[0] becomes 2.
      for (int j = 0; j < 3; ++j) m[i * 3 + j] = r[i * 3 + j] * transform.zoom[j];
    }
  } else {
    std::memcpy(m, transform.matrix, sizeof(m));
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) key[i * 4 + j] = static_cast<float>(m[i * 3 + j]);
    key[i * 4 + 3] = static_cast<float>(offset[i]);
  }
  key[12] = key[13] = key[14] = 0;
  key[15] = 1;
}

}  // namespace

// Gives this pose an entry for each enabled one of the source that it lacks, since BakePoseAt
// skips names it cannot find here. An own entry counts as present even when disabled.
void S3DModelPose::AddMissingEntriesFrom(S3DModelPose &other) {
  const std::unique_ptr<S3DModelPose> source = SnapshotOf(other);
  SSystem::SCriticalSection::ScopedLock lock(&poseLock);
  for (uint32_t i = 0; i < source->animationTable.GetCount(); ++i) {
    const auto *entry = source->animationTable.GetAt(i);
    const std::wstring name = WideText(entry->name);
    if (entry->value.disabled || animationTable.Find(name.c_str()) != nullptr) continue;
    // Only the resting state is taken over. The tracks stay empty and the remaining fields keep
    // their defaults, so the new joint has no keys yet.
    AnimationEntry added;
    std::memcpy(added.rotation, entry->value.rotation, sizeof(added.rotation));
    std::memcpy(added.zoom, entry->value.zoom, sizeof(added.zoom));
    std::memcpy(added.offset, entry->value.offset, sizeof(added.offset));
    std::memcpy(added.boneHandle, entry->value.boneHandle, sizeof(added.boneHandle));
    added.zRotationAngle = entry->value.zRotationAngle;
    AddAnimationEntry(name.c_str(), added);
  }
  for (uint32_t i = 0; i < source->morphingTable.GetCount(); ++i) {
    const auto *entry = source->morphingTable.GetAt(i);
    if (entry->value.disabled) continue;
    const std::wstring name = WideText(entry->name);
    MorphingEntry *own = morphingTable.Find(name.c_str());
    if (own == nullptr) {
      MorphingEntry added;
      // A new morph starts with the empty name in slot 0; the source's names are appended after
      // it.
      added.targetMeshes.emplace_back(L"");
      AddMorphingEntry(name.c_str(), added);
      // Looked up again because the lines below must extend the entry held by the table, not the
      // local one.
      own = morphingTable.Find(name.c_str());
    }
    // Runs for morphs that already existed too, so their target lists can grow. Weights are stored
    // in rows as long as this list, which is why PrepareSingleFrame has to size them afterwards.
    AddOnce(own->targetMeshes, entry->value.target);
    for (const auto &target : entry->value.targetMeshes) AddOnce(own->targetMeshes, target);
    boundModel = nullptr;
  }
  for (uint32_t i = 0; i < source->meshSelectorTable.GetCount(); ++i) {
    const auto *entry = source->meshSelectorTable.GetAt(i);
    const std::wstring name = WideText(entry->name);
    if (entry->value.disabled || meshSelectorTable.Find(name.c_str()) != nullptr) continue;
    AddMeshSelectorEntry(name.c_str(), MeshSelectorEntry{});
  }
  for (uint32_t i = 0; i < source->materialSelectorTable.GetCount(); ++i) {
    const auto *entry = source->materialSelectorTable.GetAt(i);
    const std::wstring name = WideText(entry->name);
    if (entry->value.disabled || materialSelectorTable.Find(name.c_str()) != nullptr) continue;
    AddMaterialSelectorEntry(name.c_str(), MaterialSelectorEntry{});
  }
}

// Makes room for one keyframe. Call it after AddMissingEntriesFrom, when the target lists have
// their final length, and before BakePoseAt, which writes into existing slots and does not grow
// them.
void S3DModelPose::PrepareSingleFrame() {
  SSystem::SCriticalSection::ScopedLock lock(&poseLock);
  for (uint32_t i = 0; i < morphingTable.GetCount(); ++i) {
    MorphingEntry &entry = morphingTable.GetAt(i)->value;
    // One row of weights, one per target: going from 3 to 5 targets keeps the first three and adds
    // two zeros, while weights of further frames are cut off.
    entry.weights.resize(entry.targetMeshes.size(), 0.0f);
  }
  for (uint32_t i = 0; i < materialSelectorTable.GetCount(); ++i) {
    // A material selector has no resting value to fall back on, so without this slot BakePoseAt
    // would pass it over.
    materialSelectorTable.GetAt(i)->value.sequence.resize(1, 0);
  }
}

// Reads the source at sourceSeconds and writes the key at targetSeconds, mixed by weight with what
// this pose already gives there. It adds no entries and lengthens no tracks.
void S3DModelPose::BakePoseAt(S3DModelPose &other, double targetSeconds, double sourceSeconds, double weight) {
  const std::unique_ptr<S3DModelPose> source = SnapshotOf(other);
  SSystem::SCriticalSection::ScopedLock lock(&poseLock);
  const uint32_t duration = metaInfo.duration;
  // One timeline for every table: the source's keys are placed on this pose's duration, so
  // that its joints, morphs and selectors are all read at the same instant.
  source->metaInfo.duration = duration;
  // The 64-bit cast keeps the product from wrapping. A duration of 1000 with frameRate 1966080
  // gives 30 frames; the addend lifts a quotient that falls just short of a whole number.
  const uint64_t frames = (static_cast<uint64_t>(duration) * metaInfo.frameRate + 65535) / 65536000;
  const uint64_t frame = pose_keys::KeyIndex(frames, targetSeconds, duration);
  // At time zero the result also goes into the entries' resting fields, so joints without tracks
  // receive it as well.
  const bool atStart = targetSeconds == 0;

  for (uint32_t i = 0; i < source->animationTable.GetCount(); ++i) {
    const auto *from = source->animationTable.GetAt(i);
    AnimationEntry *own = animationTable.Find(WideText(from->name).c_str());
    if (own == nullptr) continue;
    S3DMatrixDecomposition transform;
    double offset[3];
    double physicsBlend = 0;
    source->EvaluateJoint(from->value, sourceSeconds, transform, offset, physicsBlend);
    if (weight < kFullWeight) {
      S3DMatrixDecomposition ownTransform;
      double ownOffset[3];
      double ownBlend = 0;
      // Must run before the writes below, which replace the state it reads.
      EvaluateJoint(*own, targetSeconds, ownTransform, ownOffset, ownBlend);
      S3DMatrixDecomposition::Blend(transform, ownTransform, transform, weight);
      // With weight 0.25, a source offset of 8 and an own offset of 4 give 5.
      for (int k = 0; k < 3; ++k) offset[k] = weight * offset[k] + (1 - weight) * ownOffset[k];
      physicsBlend = weight * physicsBlend + (1 - weight) * ownBlend;
    }
    // Tracks may differ in length, so each is tested by itself; one too short for this frame is
    // left alone.
    if (own->matrixTrack.size() > frame) MatrixKeyOf(transform, offset, own->matrixTrack[frame]);
    if (own->rotationTrack.size() > frame) std::copy_n(transform.quaternion, 4, own->rotationTrack[frame].begin());
    if (own->offsetTrack.size() > frame) std::copy_n(offset, 3, own->offsetTrack[frame].begin());
    if (own->zoomTrack.size() > frame) std::copy_n(transform.zoom, 3, own->zoomTrack[frame].begin());
    if (own->physicsBlendTrack.size() > frame) own->physicsBlendTrack[frame] = static_cast<float>(physicsBlend);
    if (atStart) {
      std::memcpy(own->rotation, transform.quaternion, sizeof(own->rotation));
      std::memcpy(own->zoom, transform.zoom, sizeof(own->zoom));
      std::memcpy(own->offset, offset, sizeof(own->offset));
      own->physicsBlendWeight = physicsBlend;
    }
  }

  for (uint32_t i = 0; i < source->morphingTable.GetCount(); ++i) {
    const auto *from = source->morphingTable.GetAt(i);
    MorphingEntry *own = morphingTable.Find(WideText(from->name).c_str());
    if (own == nullptr) continue;
    MorphBinding theirs;
    theirs.targetMeshCount = from->value.targetMeshes.size();
    // Source targets are expressed as positions in this pose's list, matched by name; a name not
    // found there gives -1.
    theirs.targetIndex = IndexIn(own->targetMeshes, from->value.target);
    for (const auto &name : from->value.targetMeshes) theirs.targetMeshIndices.push_back(IndexIn(own->targetMeshes, name));
    source->EvaluateMorphing(theirs, from->value, sourceSeconds);
    MorphBinding mine;
    mine.targetMeshCount = own->targetMeshes.size();
    mine.targetIndex = IndexIn(own->targetMeshes, own->target);
    for (size_t k = 0; k < own->targetMeshes.size(); ++k) mine.targetMeshIndices.push_back(static_cast<int64_t>(k));
    EvaluateMorphing(mine, *own, targetSeconds);
    // Results of unequal length are not mixed, and the stored weights stay as they were.
    if (theirs.weights.size() != mine.weights.size()) continue;
    for (size_t k = 0; k < theirs.weights.size(); ++k) {
      // Slots follow names, not order: with source targets {A, B} and own targets {B, A}, the
      // source's weight 0 lands in slot 1.
      const int64_t at = theirs.targetMeshIndices[k];
      if (at < 0 || static_cast<size_t>(at) >= mine.weights.size()) continue;
      float &value = mine.weights[static_cast<size_t>(at)];
      value = weight >= kFullWeight ? theirs.weights[k]
                                    : static_cast<float>(value * (1 - weight) + theirs.weights[k] * weight);
    }
    const uint64_t m = mine.weights.size();
    // The whole row must fit: with 3 targets, frame 2 needs 9 weights and fills 6 to 8.
    if (m != 0 && (frame + 1) * m <= own->weights.size()) {
      std::copy(mine.weights.begin(), mine.weights.end(), own->weights.begin() + static_cast<ptrdiff_t>(frame * m));
    }
  }

  if (weight < kSelectorWeight) return;
  for (uint32_t i = 0; i < source->meshSelectorTable.GetCount(); ++i) {
    const auto *from = source->meshSelectorTable.GetAt(i);
    MeshSelectorEntry *own = meshSelectorTable.Find(WideText(from->name).c_str());
    if (own == nullptr) continue;
    const auto &keys = from->value.sequence;
    // Each sequence has its own number of keys, so the index is worked out per sequence instead of
    // reusing the frame; without keys the resting flag decides.
    const bool visible =
        keys.empty() ? from->value.visible : keys[pose_keys::KeyIndex(keys.size(), sourceSeconds, duration)] != 0;
    if (!own->sequence.empty()) {
      own->sequence[pose_keys::KeyIndex(own->sequence.size(), targetSeconds, duration)] = visible ? 1 : 0;
    }
    if (atStart) own->visible = visible;
  }
  for (uint32_t i = 0; i < source->materialSelectorTable.GetCount(); ++i) {
    const auto *from = source->materialSelectorTable.GetAt(i);
    MaterialSelectorEntry *own = materialSelectorTable.Find(WideText(from->name).c_str());
    const auto &keys = from->value.sequence;
    // Either side being empty ends it here, so KeyIndex is not asked for a key among none.
    if (own == nullptr || own->sequence.empty() || keys.empty()) continue;
    own->sequence[pose_keys::KeyIndex(own->sequence.size(), targetSeconds, duration)] =
        keys[pose_keys::KeyIndex(keys.size(), sourceSeconds, duration)];
  }
}

}  // namespace MovenaGL
