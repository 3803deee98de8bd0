// The animation import: channels read into key lists, sampled at the frame rate into the bone
// matrices and morph weights of one pose per animation.
#include "scene3d/model_files/gltf/s3d_gltf_animation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "scene3d/model/s3d_matrix_decomposition.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model_files/gltf/s3d_gltf_conversion_steps.h"
#include "system/string/wide_name_order.h"

namespace MovenaGL {

// What is kept of an imported animation: its name as the file gives it, and a track for each
// channel that names a valid sampler and node. Tracks are held by pointer so that they stay in
// place while the list grows.
struct S3DModelGLTFImporter::AnimationRecord {
  SSystem::SString name;
  std::vector<std::unique_ptr<S3DGLTFChannelTrack>> tracks;
};

// The record type is defined in this file, so the delete stands here, where the type is complete
// and the destructors of its tracks can run.
void S3DModelGLTFImporter::DeleteAnimationRecord(AnimationRecord *record) { delete record; }

void S3DModelGLTFImporter::ReportNamedWarning(const std::string &name, const wchar_t *suffix) {
  SSystem::SString text;
  text.AssignUTF8(name.c_str(), static_cast<int64_t>(name.size()));
  text += suffix;
  ReportWarning(text.GetWideCharArray());
}

namespace gltf_animation {

SSystem::SString FromUTF8(const std::string &text) {
  SSystem::SString out;
  out.AssignUTF8(text.c_str(), static_cast<int64_t>(text.size()));
  return out;
}

// Values per element, or 0 for an unknown type, which callers must test before dividing by it. The
// counts must agree with those in ReadAccessorDoubles, whose output is indexed by them.
uint64_t ComponentsOfType(int type) {
  switch (type) {
    case TINYGLTF_TYPE_SCALAR: return 1;
    case TINYGLTF_TYPE_VEC2: return 2;
    case TINYGLTF_TYPE_VEC3: return 3;
    case TINYGLTF_TYPE_VEC4: return 4;
    case TINYGLTF_TYPE_MAT2: return 4;
    case TINYGLTF_TYPE_MAT3: return 9;
    case TINYGLTF_TYPE_MAT4: return 16;
    default: return 0;
  }
}

// 3x3 row-major inverse; a singular matrix gives zeros.
void Inverse3(double out[9], const double m[9]) {
  const double c0 = m[4] * m[8] - m[5] * m[7], c1 = m[5] * m[6] - m[3] * m[8], c2 = m[3] * m[7] - m[4] * m[6];
  const double det = m[0] * c0 + m[1] * c1 + m[2] * c2;
  if (det == 0.0) {
    std::memset(out, 0, sizeof(double) * 9);
    return;
  }
  const double r = 1.0 / det;
  out[0] = c0 * r, out[1] = (m[2] * m[7] - m[1] * m[8]) * r, out[2] = (m[1] * m[5] - m[2] * m[4]) * r;
  out[3] = c1 * r, out[4] = (m[0] * m[8] - m[2] * m[6]) * r, out[5] = (m[2] * m[3] - m[0] * m[5]) * r;
  out[6] = c2 * r, out[7] = (m[1] * m[6] - m[0] * m[7]) * r, out[8] = (m[0] * m[4] - m[1] * m[3]) * r;
}

// The product goes through r, so out may be the same array as a or b; the chain of products in the
// frame loop depends on that.
void Multiply3(double out[9], const double a[9], const double b[9]) {
  double r[9];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
  }
  std::memcpy(out, r, sizeof r);
}

}  // namespace gltf_animation

// Gives component c of the track at time t, in seconds. Spline modes use the curves built at
// import; the others search the keys. There must be at least one key: the frame loop calls this
// only for sampled tracks, with t between the first and last key.
double S3DGLTFChannelTrack::Evaluate(uint64_t c, double t) const {
  if (interpolation == catmullRom || interpolation == cubicSpline) {
    if (c >= splines.size() || splines[c].segments.empty()) return 0.0;
    const auto &segments = splines[c].segments;
    // The segment with the largest start not after t; the first when t precedes them all.
    auto after = std::upper_bound(segments.begin(), segments.end(), t,
                                  [](double x, const S3DSplineCurve::Segment &s) { return x < s.x0; });
    const auto &segment = after == segments.begin() ? segments.front() : *(after - 1);
    return segment.Evaluate(t);
  }
  const size_t keys = keyTimes.size();
  size_t k = keys - 1;
  double r = 0.0;
  // Key times ascend (the reader refuses others): the first pair around t.
  const auto next = std::lower_bound(keyTimes.begin() + 1, keyTimes.end(), t);
  // With keys at 0, 1 and 2 and t = 1.5, next is the key at 2, so k = 1 and r = 0.5. Two keys at
  // the same time have no span to divide by and give r = 0.
  if (next != keyTimes.end() && *(next - 1) <= t) {
    k = static_cast<size_t>(next - keyTimes.begin()) - 1;
    const double span = keyTimes[k + 1] - keyTimes[k];
    r = span != 0.0 ? (t - keyTimes[k]) / span : 0.0;
  }
  const uint64_t stride = interpolation == cubicSpline ? 3 : 1;
  const auto value = [&](size_t key) {
    return keyValues[(stride * key + (stride == 3 ? 1 : 0)) * components + c];
  };
  if (interpolation == step || k + 1 >= keys) return value(k);
  return (1.0 - r) * value(k) + r * value(k + 1);
}

// Works in three passes: channels are checked and read into tracks, the pose gets its entries for
// bones and mesh groups, then frames are sampled into those entries. A bad channel is reported and
// skipped, and both returns give 0. The allowances for key values, samples and memory are members
// that carry over between calls, so a large animation leaves less for the next.
int32_t S3DModelGLTFImporter::ImportAnimation(const tinygltf::Animation &animation) {
  using namespace gltf_animation;
  using Track = S3DGLTFChannelTrack;
  if (targetModel == nullptr) return 0;
  auto record = std::make_unique<AnimationRecord>();
  record->name = FromUTF8(animation.name);
  const std::string &name = animation.name;
  double endTime = 0.0;

  // Reads an accessor into doubles within the file's total; false when it cannot be read.
  const auto readDoubles = [&](int index, std::vector<double> &out, uint64_t *count) {
    if (index < 0 || static_cast<size_t>(index) >= gltfModel.accessors.size()) return false;
    const tinygltf::Accessor &accessor = gltfModel.accessors[static_cast<size_t>(index)];
    const uint64_t n = ComponentsOfType(accessor.type);
    if (n == 0 || accessor.count > animationKeyValuesLeft / n) return false;
    if (!modelMemory.Take(accessor.count * n * sizeof(double))) return false;
    SSystem::SArray<double> values;
    // Normalised integers (gltfpack's rotations) are read as the fractions they stand for.
    const bool read = accessor.normalized
                          ? ReadAccessorFractions(gltfModel.buffers, gltfModel.bufferViews, values, accessor, true)
                          : ReadAccessorDoubles(gltfModel.buffers, gltfModel.bufferViews, values, accessor);
    // An accessor of no elements counts as read, though the reader refuses one without a usable
    // buffer; its track then has no keys and is not sampled.
    if (accessor.count > 0 && !read) return false;
    const uint64_t total = accessor.count * n;
    animationKeyValuesLeft -= total;
    out.resize(static_cast<size_t>(total));
    for (uint64_t i = 0; i < total; ++i) out[i] = values[static_cast<uint32_t>(i)];
    if (count != nullptr) *count = accessor.count;
    return true;
  };

  for (const tinygltf::AnimationChannel &channel : animation.channels) {
    if (channel.sampler < 0 || static_cast<size_t>(channel.sampler) >= animation.samplers.size()) {
      ReportNamed(name, L"：サンプラー指標が不正です");
      continue;
    }
    // Tracks are made only for nodes found here, which is why the later passes dereference the
    // result of FindNodeEntry without a test.
    NodeEntry *target = FindNodeEntry(channel.target_node);
    if (target == nullptr) {
      ReportNamed(name, L"：ターゲット指標が不正です");
      continue;
    }
    // The track joins the record before its data is checked. One that fails below stays there and
    // is still seen by the entry pass; only reaching the end of this loop body marks it as
    // sampled.
    record->tracks.push_back(std::make_unique<Track>());
    Track &track = *record->tracks.back();
    track.targetNode = channel.target_node;
    const std::string &path = channel.target_path;
    if (path == "translation" || path == "rotation" || path == "scale") {
      track.kind = path == "translation" ? Track::kindTranslation : path == "rotation" ? Track::kindRotation : Track::kindScale;
      track.components = track.kind == Track::kindRotation ? 4 : 3;
      if (target->bone == nullptr) {
        ReportNamed(name, L"：ターゲットがボーンではありません");
        continue;
      }
    } else if (path == "weights") {
      const std::vector<SSystem::SString> *morphs = MorphNamesOf(target->firstMesh);
      if (morphs == nullptr) {
        ReportNamed(name, L"：モーフィング対象がメッシュではありません");
        continue;
      }
      if (morphs->empty()) {
        ReportNamed(name, L"：メッシュにモーフィング対象がありません");
        continue;
      }
      track.kind = Track::kindWeights;
      track.components = morphs->size();
      if (target->morphWeights.size() < track.components) target->morphWeights.resize(track.components, 0.0f);
    } else {
      SSystem::SString text;
      text.AssignUTF8(name.c_str(), static_cast<int64_t>(name.size()));
      text += L"：未対応のターゲットパス ";
      text += path.c_str();
      ReportError(text.GetWideCharArray());
      continue;
    }
    const tinygltf::AnimationSampler &sampler = animation.samplers[static_cast<size_t>(channel.sampler)];
    const std::string &mode = sampler.interpolation;
    // glTF's default is LINEAR, so a missing mode means the same. An unknown mode is only a
    // warning: the track goes on with the interpolation it was created with.
    if (mode == "LINEAR" || mode.empty()) {
      track.interpolation = Track::linear;
    } else if (mode == "STEP") {
      track.interpolation = Track::step;
    } else if (mode == "CATMULLROMSPLINE") {
      track.interpolation = Track::catmullRom;
    } else if (mode == "CUBICSPLINE") {
      track.interpolation = Track::cubicSpline;
    } else {
      SSystem::SString text;
      text.AssignUTF8(name.c_str(), static_cast<int64_t>(name.size()));
      text += L"：不明な補完法です ";
      text += mode.c_str();
      ReportWarning(text.GetWideCharArray());
    }
    uint64_t keys = 0;
    // One time per key is required: a VEC2 input of 5 elements reads as 10 values and is refused.
    bool timesRead = readDoubles(sampler.input, track.keyTimes, &keys) && track.keyTimes.size() == keys;
    // Times must be finite, not negative and ascending, or no frame could be placed on them.
    for (size_t i = 0; timesRead && i < track.keyTimes.size(); ++i) {
      const double time = track.keyTimes[i];
      if (!std::isfinite(time) || time < 0.0 || (i > 0 && time < track.keyTimes[i - 1])) timesRead = false;
    }
    if (!timesRead) {
      track.keyTimes.clear();
      ReportNamed(name, L"：キーフレーム時間を取得できません");
      continue;
    }
    if (keys > 0) {
      track.firstTime = track.keyTimes.front();
      track.lastTime = track.keyTimes.back();
      endTime = std::max(endTime, track.lastTime);
    }
    if (!readDoubles(sampler.output, track.keyValues, nullptr)) {
      ReportNamed(name, L"：キーフレーム値を取得できません");
      continue;
    }
    // glTF stores three groups per key for CUBICSPLINE: in-tangent, value, out-tangent. Five
    // rotation keys therefore need 5 * 3 * 4 = 60 numbers. Dividing the size avoids an overflowing
    // product, and surplus values are tolerated.
    const uint64_t perKey = track.interpolation == Track::cubicSpline ? 3 : 1;
    if (track.keyValues.size() / track.components / perKey < keys) {
      ReportNamed(name, L"：キーフレーム値の数がキーフレームと一致しません");
      continue;
    }
    if (track.interpolation == Track::catmullRom || track.interpolation == Track::cubicSpline) {
      track.splines.resize(static_cast<size_t>(track.components));
      std::vector<double> column(static_cast<size_t>(keys));
      for (uint64_t c = 0; c < track.components; ++c) {
        for (uint64_t j = 0; j < keys; ++j) {
          // Picks the middle group of a cubic key, the value itself. For a translation, component
          // 1 of key 2 is at (3 * 2 + 1) * 3 + 1 = 22.
          column[j] = track.keyValues[(perKey * j + (perKey == 3 ? 1 : 0)) * track.components + c];
        }
        if (keys > 0) track.splines[c].Build(column.data(), track.keyTimes.data(), static_cast<uint32_t>(keys));
      }
    }
    track.sampled = keys > 0;
  }

  // The end time, and with it the frames, stops at the last frame an animation may reach.
  endTime = std::min(endTime, static_cast<double>(kMaxAnimationFrames) / frameRate);
  SSystem::SString id(record->name);
  bool renamed = false;
  id = UniquePoseId(id, &renamed);
  if (renamed) ReportNamedWarning(name, L"：アニメーション名が重複しています");
  auto *pose = new S3DModelPose;
  OwnerModel()->poseLibrary.AddPoseAs(id.GetWideCharArray(), pose);
  // Stored in whole milliseconds, with the rate in 16.16 fixed point: 1.5 s gives 1500, and 30
  // frames a second gives 1966080.
  pose->metaInfo.duration = static_cast<uint32_t>(std::llround(1000.0 * endTime));
  pose->metaInfo.frameRate = static_cast<uint32_t>(std::llround(65536.0 * frameRate));

  // Entries come before frames: several tracks may drive one bone, yet it gets a single entry, and
  // no entry is added once pointers to them are taken below.
  for (const auto &owned : record->tracks) {
    const Track &track = *owned;
    NodeEntry &node = *FindNodeEntry(track.targetNode);
    SSystem::SCriticalSection::ScopedLock hold(&pose->GetLock());
    if (track.kind >= Track::kindTranslation && track.kind <= Track::kindScale && node.bone != nullptr) {
      const wchar_t *boneName = node.bone->boneName.GetWideCharArray();
      // Entries are keyed by name, so a bone whose name leads to a different bone gets none;
      // otherwise its motion would land on that other bone.
      if (targetModel->FindBone(boneName) == node.bone && pose->FindAnimationEntry(boneName) == nullptr) {
        pose->AddAnimationEntry(boneName, S3DModelPose::AnimationEntry());
      }
    } else if (track.kind == Track::kindWeights) {
      for (size_t k = 0; k < node.meshNames.size(); ++k) {
        const wchar_t *group = node.meshNames[k].GetWideCharArray();
        if (pose->FindMorphingEntry(group) != nullptr) continue;
        S3DModelPose::MorphingEntry entry;
        // The first slot is the unmorphed base; the mesh's named morphs follow in order. The frame
        // loop counts on this when it writes the base weight first.
        entry.targetMeshes.emplace_back();
        if (const auto *morphs = MorphNamesOf(node.firstMesh + static_cast<int64_t>(k))) {
          entry.targetMeshes.insert(entry.targetMeshes.end(), morphs->begin(), morphs->end());
        }
        pose->AddMorphingEntry(group, entry);
      }
    }
  }

  // What each entry is written from, found once: joints through their bones, morph entries
  // through the first node holding the group.
  struct JointTarget {
    S3DModelPose::AnimationEntry *entry;
    NodeEntry *node;
    double globalInverse[9];  // the inverse of the node's rest global 3x3
    double restTranslation[3];
    double parentFrame[9];  // the parent's global 3x3, which turns a local move into glTF axes
  };
  std::vector<JointTarget> joints;
  for (uint32_t i = 0; i < pose->animationTable.GetCount(); ++i) {
    auto *item = pose->animationTable.GetAt(i);
    S3DModelBoneSpace *bone = targetModel->FindBone(item->name.GetWideCharArray());
    NodeEntry *node = bone != nullptr ? EntryOfBone(bone) : nullptr;
    JointTarget joint{&item->value, node, {}, {}, {}};
    if (node != nullptr) {
      const double *b = node->localMatrix;
      // Matrices here are row-major with the translation in the fourth column. Dividing by the
      // corner element removes a homogeneous scale, and a corner of 0 counts as 1.
      const double w = b[15] != 0.0 ? b[15] : 1.0;
      const double *g = node->globalMatrix;
      const double gw = g[15] != 0.0 ? g[15] : 1.0;
      double rest[9], global[9];
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
          rest[r * 3 + c] = b[r * 4 + c] / w;
          global[r * 3 + c] = g[r * 4 + c] / gw;
        }
        joint.restTranslation[r] = b[r * 4 + 3] / w;
      }
      double restInverse[9];
      Inverse3(restInverse, rest);
      // The node's global 3x3 is parent times local (G = P × L), so G × L⁻¹ recovers the parent's
      // without looking it up. A singular local matrix gives zeros instead of a division by zero.
      Multiply3(joint.parentFrame, global, restInverse);
      Inverse3(joint.globalInverse, global);
    }
    joints.push_back(joint);
  }
  std::unordered_map<std::wstring, NodeEntry *> groupNodes;
  for (const auto &node : nodeTable) {
    if (node == nullptr) continue;
    // emplace keeps the first node for a group name, so later nodes with the same name do not
    // drive its entry.
    for (SSystem::SString &group : node->meshNames) groupNodes.emplace(group.GetWideCharArray(), node.get());
  }
  struct MorphTarget {
    S3DModelPose::MorphingEntry *entry;
    NodeEntry *node;
  };
  std::vector<MorphTarget> morphs;
  uint64_t valuesPerFrame = 0;
  for (uint32_t i = 0; i < pose->morphingTable.GetCount(); ++i) {
    auto *item = pose->morphingTable.GetAt(i);
    const auto found = groupNodes.find(item->name.GetWideCharArray());
    morphs.push_back({&item->value, found != groupNodes.end() ? found->second : nullptr});
    valuesPerFrame += item->value.targetMeshes.size();
  }
  std::vector<const Track *> sampled;
  for (const auto &track : record->tracks) {
    if (track->sampled) sampled.push_back(track.get());
  }
  valuesPerFrame += sampled.size() + joints.size();

  // Frame f lies at f / frameRate, and the end time itself is not sampled: 2 s at 30 frames a
  // second gives 60 frames, the last at 59 / 30 s.
  const uint64_t frames = static_cast<uint64_t>(std::floor(endTime * frameRate));
  // The sample allowance is tested first, so the count of values handed on to Take is already
  // within it. If either refuses, the pose remains in the library with its entries but no frames.
  if ((frames > 0 && valuesPerFrame > animationSamplesLeft / frames) ||
      !modelMemory.Take(frames * valuesPerFrame * sizeof(double))) {
    ReportNamed(name, L"：アニメーションが大きすぎます");
  } else {
    animationSamplesLeft -= frames * valuesPerFrame;
    const double *C = axisConversion;
    double inverseC[9];
    Inverse3(inverseC, C);
    for (uint64_t f = 0; f < frames; ++f) {
      const double t = static_cast<double>(f) / frameRate;
      // The sampled tracks are applied before any joint is built, because a joint's matrix mixes
      // rotation, scale and translation that come from different tracks. Outside its key range a
      // track leaves the node's values alone, so after its last key the node holds what it had
      // reached.
      for (const Track *track : sampled) {
        if (t < track->firstTime || t > track->lastTime) continue;
        NodeEntry &node = *FindNodeEntry(track->targetNode);
        switch (track->kind) {
          case Track::kindTranslation:
            for (uint64_t c = 0; c < 3; ++c) node.animTranslation[c] = track->Evaluate(c, t);
            break;
          case Track::kindScale:
            for (uint64_t c = 0; c < 3; ++c) node.animScale[c] = track->Evaluate(c, t);
            break;
          case Track::kindRotation: {
            // glTF stores x, y, z, w, while animRotation keeps w first. Interpolating component by
            // component shortens a quaternion (halfway between two perpendicular ones the length
            // is about 0.71), so it is scaled back to 1 unless it is nearly zero.
            double q[4] = {track->Evaluate(3, t), track->Evaluate(0, t), track->Evaluate(1, t), track->Evaluate(2, t)};
            const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
            for (int i = 0; i < 4; ++i) node.animRotation[i] = length >= 1e-10 ? q[i] / length : q[i];
            break;
          }
          case Track::kindWeights:
            // The morph pass below resizes this list to its group's own count, which may have cut
            // it shorter than this track needs.
            if (node.morphWeights.size() < track->components) node.morphWeights.resize(track->components, 0.0f);
            for (uint64_t c = 0; c < track->components; ++c) node.morphWeights[c] = static_cast<float>(track->Evaluate(c, t));
            break;
          default: break;
        }
      }
      for (JointTarget &joint : joints) {
        if (joint.node == nullptr) continue;
        const NodeEntry &node = *joint.node;
        double rs[9];
        S3DQuaternionToMatrix(rs, node.animRotation);
        for (int r = 0; r < 3; ++r) {
          for (int c = 0; c < 3; ++c) rs[r * 3 + c] *= node.animScale[c];
        }
        // The engine's bones are world-aligned: the node's turn from its rest, P × RS × L⁻¹ in
        // the parent's frame, is carried into glTF axes by the parent's global 3x3 P
        // (P × RS × L⁻¹ × P⁻¹ = P × RS × G⁻¹), then into engine axes by C. Taken in the parent's
        // frame, a joint with a rest rotation would turn about the wrong axes.
        double m[9];
        // When RS equals the rest matrix L, P × L × G⁻¹ is the identity and m comes out as C ×
        // C⁻¹, the identity too: a joint at rest gets no turn.
        Multiply3(m, C, joint.parentFrame);
        Multiply3(m, m, rs);
        Multiply3(m, m, joint.globalInverse);
        Multiply3(m, m, inverseC);
        // The pose player takes the fourth column as the bone's offset from its rest place: the
        // move, turned from the parent's frame into engine axes.
        double d[3], moved[3];
        for (int i = 0; i < 3; ++i) d[i] = node.animTranslation[i] - joint.restTranslation[i];
        for (int i = 0; i < 3; ++i) {
          moved[i] = joint.parentFrame[i * 3] * d[0] + joint.parentFrame[i * 3 + 1] * d[1] + joint.parentFrame[i * 3 + 2] * d[2];
        }
        std::array<float, 16> out{};
        for (int r = 0; r < 3; ++r) {
          for (int c = 0; c < 3; ++c) out[r * 4 + c] = static_cast<float>(m[r * 3 + c]);
          out[r * 4 + 3] = static_cast<float>(C[r * 3] * moved[0] + C[r * 3 + 1] * moved[1] + C[r * 3 + 2] * moved[2]);
        }
        out[15] = 1.0f;
        joint.entry->matrixTrack.push_back(out);
      }
      for (MorphTarget &morph : morphs) {
        if (morph.node == nullptr || morph.entry->targetMeshes.empty()) continue;
        const size_t n = morph.entry->targetMeshes.size() - 1;
        std::vector<float> &weights = morph.node->morphWeights;
        // The exact length matters: the entry's weights form one flat list of n + 1 numbers per
        // frame, so frame f starts at f * (n + 1).
        weights.resize(n, 0.0f);
        float sum = 0;
        for (float w : weights) sum += w;
        // The base takes what the morphs leave: weights 0.25 and 0.5 are stored as 0.25, 0.25,
        // 0.5. A sum above 1 makes the base negative.
        morph.entry->weights.push_back(1.0f - sum);
        morph.entry->weights.insert(morph.entry->weights.end(), weights.begin(), weights.end());
      }
    }
  }

  // Keeps the table sorted by name, a repeated name going after the earlier ones; the search
  // relies on each insertion doing the same. release then hands the record over as a raw pointer,
  // to be freed through DeleteAnimationRecord.
  const auto at = std::upper_bound(animationTable.begin(), animationTable.end(), record.get(),
                                   [](AnimationRecord *a, AnimationRecord *b) {
                                     return SSystem::CompareStoredName(b->name, a->name.GetWideCharArray()) > 0;
                                   });
  animationTable.insert(at, record.release());
  return 0;
}

}  // namespace MovenaGL
