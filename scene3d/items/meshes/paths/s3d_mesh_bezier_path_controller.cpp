/*
 * Repeats meshes of a reference model along a Bezier path and bends each copy to follow it.
 * Parameter setters store names and counts and resolve them into reference meshes, grouped by
 * output material, which point into the model's own arrays and so have to be rebuilt when the
 * model or the grouping changes. BuildMesh then samples the path into frames with running
 * distances, steps along it one unit length at a time, and lets PlaceMesh write a bent copy into
 * the vertex buffer of the group.
 */
#include "scene3d/items/meshes/paths/s3d_mesh_bezier_path_controller.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

BSLObject *CreateBezierPathController() { return new S3DMeshBezierPathController; }

// The constructor appends these in this order, ahead of the ref_mesh entries, so reordering them
// has to go together with the index constants the value methods compare with.
const C::ParameterDescriptor kPathMeshEntries[] = {
    {L"ref_model", C::typeSelector, C::attrConstant | C::attrStringEnumeration | C::attrDynamicValidation,
     L"参照モデル", nullptr, 0, 1},
    {L"path_curve", C::typeBinary, C::attrConstant, L"パス曲線", nullptr, 0, 1},
    {L"unit_length", C::typeScalar, C::attrConstant, L"ユニット長", nullptr, 0, 1},
    {L"material_count", C::typeInteger, C::attrConstant | C::attrDynamicValidation, L"出力マテリアル数", nullptr, 0, 1},
    {L"mesh_count", C::typeInteger, C::attrConstant | C::attrDynamicValidation, L"参照メッシュ数", nullptr, 0, 1},
};

// The model whose name index a model uses: a shared copy looks its tables up in its source.
const S3DModelBuffer &PathNameTablesOf(const S3DModelBuffer &model) {
  return model.sharedSource != nullptr ? *model.sharedSource : model;
}

using Quaternion = S3DMeshBezierPathController::Orientation;

// The rotation of an orthonormal frame (columns: local axes) as a quaternion.
Quaternion PathFrameQuaternion(const double m[3][3]) {
  Quaternion q{};
  const double trace = m[0][0] + m[1][1] + m[2][2];
  // Each branch takes the root for a component that is large in its case, so the division by s
  // stays well away from zero. A half turn about x has the diagonal 1, -1, -1 and trace -1: the
  // second branch gets s = 4 and x = 1, where the first would take the root of 0.
  if (trace > 0) {
    const double s = std::sqrt(trace + 1) * 2;
    q = {s / 4, (m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s};
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    const double s = std::sqrt(1 + m[0][0] - m[1][1] - m[2][2]) * 2;
    q = {(m[2][1] - m[1][2]) / s, s / 4, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s};
  } else if (m[1][1] > m[2][2]) {
    const double s = std::sqrt(1 + m[1][1] - m[0][0] - m[2][2]) * 2;
    q = {(m[0][2] - m[2][0]) / s, (m[0][1] + m[1][0]) / s, s / 4, (m[1][2] + m[2][1]) / s};
  } else {
    const double s = std::sqrt(1 + m[2][2] - m[0][0] - m[1][1]) * 2;
    q = {(m[1][0] - m[0][1]) / s, (m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, s / 4};
  }
  return q;
}

void PathNormaliseQuaternion(Quaternion &q) {
  const double length = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  // A quaternion of almost no length is left as it is rather than divided by nearly zero.
  if (length >= 1e-10) q = {q.w / length, q.x / length, q.y / length, q.z / length};
}

// Computes v + w * t + q x t with t = 2 * (q x v), which equals the full quaternion product for a
// unit quaternion; callers normalise first.
void PathRotate(double out[3], const Quaternion &q, const double v[3]) {
  const double t[3] = {2 * (q.y * v[2] - q.z * v[1]), 2 * (q.z * v[0] - q.x * v[2]), 2 * (q.x * v[1] - q.y * v[0])};
  out[0] = v[0] + q.w * t[0] + (q.y * t[2] - q.z * t[1]);
  out[1] = v[1] + q.w * t[1] + (q.z * t[0] - q.x * t[2]);
  out[2] = v[2] + q.w * t[2] + (q.x * t[1] - q.y * t[0]);
}

uint32_t PathMixColour(uint32_t a, uint32_t b, double t) {
  // The weights are in 1/256 and truncated, so t = 0 gives 256 and 0 and returns the first colour
  // exactly. Halfway between two bytes of 255 the result is 127 + 127 = 254, as each product is
  // cut separately.
  const uint32_t wL = static_cast<uint32_t>(std::trunc((1 - t) * 256)), wt = static_cast<uint32_t>(std::trunc(t * 256));
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t c = std::min<uint32_t>(255, ((((a >> shift) & 0xFF) * wL) >> 8) + ((((b >> shift) & 0xFF) * wt) >> 8));
    out |= c << shift;
  }
  return out;
}

uint32_t PathTint(uint32_t word, uint32_t colour) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // The added 1 makes a colour byte of 255 neutral: 200 * 256 >> 8 is 200 again, while 127 gives
    // 200 * 128 >> 8 = 100 and 0 gives 0.
    out |= ((((word >> shift) & 0xFF) * (((colour >> shift) & 0xFF) + 1)) >> 8) << shift;
  }
  return out;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DMeshBezierPathController, "MovenaGL::S3DMeshBezierPathController",
                              CreateBezierPathController, S3DSceneComposer::Controller)

S3DMeshBezierPathController::S3DMeshBezierPathController() : MeshController(L"path_mesh") {
  for (const C::ParameterDescriptor &d : kPathMeshEntries) AppendParameter(d);
  // Starts with one group of one mesh; the slot table and the name list get the same length, so
  // slot 0 exists in both.
  SetReferenceMeshCount(1, 1);
  refMeshNames_.resize(1);
}

S3DMeshBezierPathController::~S3DMeshBezierPathController() = default;

const S3DMeshBezierPathController::ReferenceMesh *S3DMeshBezierPathController::GetReferenceMesh(
    uint64_t group, uint64_t position) const {
  if (group >= referenceGroups_.size() || referenceGroups_[group] == nullptr) return nullptr;
  const auto &entries = referenceGroups_[group]->entries;
  return position < entries.size() ? entries[position].get() : nullptr;
}

double S3DMeshBezierPathController::GetRealValue(int64_t index) {
  return index == indexUnitLength ? unitLength_ : 0.0;
}

void S3DMeshBezierPathController::SetRealValue(int64_t index, double value) {
  // Stored unchecked; BuildMesh builds nothing for a length that is not positive and finite.
  if (index == indexUnitLength) unitLength_ = value;
}

int32_t S3DMeshBezierPathController::GetIntegerValue(int64_t index) {
  if (index == indexMaterialCount) return static_cast<int32_t>(materialCount_);
  if (index == indexMeshCount) return static_cast<int32_t>(meshesPerGroup_);
  return 0;
}

void S3DMeshBezierPathController::SetIntegerValue(int64_t index, int32_t value) {
  if (index == indexMaterialCount && value > 0) {
    materialCount_ = std::min<uint64_t>(static_cast<uint64_t>(value), kMaxMaterials);
    // Slots are numbered group by group, so with the group size unchanged the remaining names keep
    // their slots and only those of dropped groups go.
    refMeshNames_.resize(materialCount_ * meshesPerGroup_);
    SetReferenceMeshCount(materialCount_ * meshesPerGroup_, meshesPerGroup_);
    RebuildReferenceMeshes();
  } else if (index == indexMeshCount && value >= 0) {
    const uint64_t v = std::min<uint64_t>(static_cast<uint64_t>(value), kMaxMeshesPerGroup), old = meshesPerGroup_;
    if (v == old) return;
    // Each group keeps its first names; the group's new slots start empty.
    std::vector<std::unique_ptr<SSystem::SString>> names(materialCount_ * v);
    for (uint64_t g = 0; g < materialCount_; ++g) {
      for (uint64_t k = 0; k < std::min(v, old); ++k) {
        if (g * old + k < refMeshNames_.size()) names[g * v + k] = std::move(refMeshNames_[g * old + k]);
      }
    }
    refMeshNames_ = std::move(names);
    SetReferenceMeshCount(materialCount_ * v, v);
    // Needed because the resolved meshes are filed by slot divided by group size, which has just
    // changed.
    RebuildReferenceMeshes();
  }
}

const wchar_t *S3DMeshBezierPathController::GetStringValue(int64_t index) {
  if (index == indexRefModel) return refModelName_.GetWideCharArray();
  if (index == indexPathCurve) return pathCurve_.GetText();
  if (index >= indexRefMesh) {
    const uint64_t slot = static_cast<uint64_t>(index - indexRefMesh);
    if (slot < slotTotal_ && slot < refMeshNames_.size() && refMeshNames_[slot] != nullptr) {
      return refMeshNames_[slot]->GetWideCharArray();
    }
  }
  return nullptr;
}

void S3DMeshBezierPathController::SetStringValue(int64_t index, const wchar_t *text) {
  if (index == indexRefModel) {
    // A null name and an empty one count as different here. An unchanged name returns early and
    // spares the lookup and the sorting of the reference meshes.
    const bool same = text == nullptr ? refModelName_.IsNull() : (!refModelName_.IsNull() && refModelName_.Compare(text) == 0);
    if (same) return;
    if (text == nullptr) {
      refModelName_.SetNull();
    } else {
      refModelName_.AssignWide(text);
    }
    ResolveReferenceModel();
  } else if (index == indexPathCurve) {
    pathCurve_.ReadText(text);
  } else if (index >= indexRefMesh) {
    const uint64_t slot = static_cast<uint64_t>(index - indexRefMesh);
    // Names for slots beyond the current counts are dropped, so the counts have to be set before
    // the names.
    if (slot >= slotTotal_) return;
    if (refMeshNames_.size() <= slot) refMeshNames_.resize(slot + 1);
    if (refMeshNames_[slot] == nullptr) refMeshNames_[slot] = std::make_unique<SSystem::SString>();
    if (text == nullptr) {
      refMeshNames_[slot]->SetNull();
    } else {
      refMeshNames_[slot]->AssignWide(text);
    }
    ResolveReferenceMesh(slot);
  }
}

uint32_t S3DMeshBezierPathController::GetValue(void *buffer, uint32_t size, int64_t index) {
  return index == indexPathCurve ? pathCurve_.GetBinary(buffer, size) : 0;
}

uint32_t S3DMeshBezierPathController::SetValue(int64_t index, const void *buffer, uint32_t size) {
  return index == indexPathCurve ? pathCurve_.SetBinary(buffer, size) : 0;
}

bool S3DMeshBezierPathController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index == indexRefModel) {
    S3DSceneComposer::ItemSerializer *owner = GetOwner();
    S3DSceneComposer *composer = owner != nullptr ? owner->GetComposer() : nullptr;
    if (composer != nullptr) {
      S3DSceneComposer::ListResourceIDsOfKind(composer->GetResourceAssets(), choices, 4, true);
    }
    // Answered even when no composer or model is at hand and the list gained nothing.
    return true;
  }
  if (index >= indexRefMesh) {
    if (refModel_ != nullptr) {
      // Lists the same table that ResolveReferenceMesh searches, so a listed name can be found
      // there.
      const auto &names = PathNameTablesOf(*refModel_).groupTable;
      for (uint32_t i = 0; i < names.GetCount(); ++i) choices.AddCopy(names.GetAt(i)->name);
    }
    return true;
  }
  return false;
}

uint32_t S3DMeshBezierPathController::CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) {
  uint32_t flags = MeshController::CollectSequenceFlags(frame, item, request);
  if ((request & 1) != 0) {
    // The model is looked up again by name and its meshes rebuilt, so pointers into a model that
    // was replaced under the same name are renewed.
    ResolveReferenceModel();
    flags |= 1;
  }
  return flags;
}

void S3DMeshBezierPathController::ResolveReferenceModel() {
  if (refModelName_.IsEmpty()) {
    refModel_ = nullptr;
    referenceGroups_.clear();
    return;
  }
  S3DSceneComposer::ItemSerializer *owner = GetOwner();
  S3DSceneComposer *composer = owner != nullptr ? owner->GetComposer() : nullptr;
  // With no composer there is nothing to look the name up in; it stays stored, and
  // CollectSequenceFlags can repeat the lookup later.
  if (composer == nullptr) return;
  refModel_ = composer->GetResourceAssets().GetModel(refModelName_.GetWideCharArray());
  RebuildReferenceMeshes();
}

void S3DMeshBezierPathController::RebuildReferenceMeshes() {
  // The records hold raw pointers into the model's arrays, so they go before the slots are
  // resolved against the present model. With no model the groups simply stay empty.
  referenceGroups_.clear();
  if (refModel_ == nullptr) return;
  for (uint64_t slot = 0; slot < refMeshNames_.size() && slot < slotTotal_; ++slot) {
    if (refMeshNames_[slot] != nullptr) ResolveReferenceMesh(slot);
  }
}

void S3DMeshBezierPathController::ResolveReferenceMesh(uint64_t slot) {
  if (refModel_ == nullptr || meshesPerGroup_ == 0 || slot >= refMeshNames_.size() || refMeshNames_[slot] == nullptr) {
    return;
  }
  // With 3 meshes per group, slot 7 is group 2, place 1. The test above has ruled out a group size
  // of 0.
  const uint64_t g = slot / meshesPerGroup_, k = slot % meshesPerGroup_;
  SSystem::SString &name = *refMeshNames_[slot];
  const auto *entry = name.IsEmpty() ? nullptr : PathNameTablesOf(*refModel_).groupTable.FindEntry(name.GetWideCharArray());
  if (referenceGroups_.size() <= g) referenceGroups_.resize(g + 1);
  if (referenceGroups_[g] == nullptr) referenceGroups_[g] = std::make_unique<ReferenceMeshGroup>();
  auto &entries = referenceGroups_[g]->entries;
  if (entries.size() <= k) entries.resize(k + 1);
  // An empty or unknown name clears its place, so that units choosing it are left out instead of
  // showing the mesh of the previous name.
  if (entry == nullptr) {
    entries[k].reset();
    return;
  }
  // A named group stands for its first mesh alone.
  const int32_t first = entry->object.firstMesh;
  const S3DModelMeshRecord *mesh = first >= 0 ? refModel_->GetMeshRecord(static_cast<uint64_t>(first)) : nullptr;
  if (mesh == nullptr) return;
  auto record = std::make_unique<ReferenceMesh>();
  record->mesh = mesh;
  const uint64_t n = mesh->vertexCount;
  // A mesh whose vertices or normals run past the model's shared arrays has nothing to bend.
  const uint64_t positions = refModel_->positionPool.size() / 4, normals = refModel_->normalPool.size() / 4;
  if (mesh->positionIndex >= 0 && static_cast<uint64_t>(mesh->positionIndex) <= positions &&
      n <= positions - static_cast<uint64_t>(mesh->positionIndex)) {
    record->positions = refModel_->positionPool.data() + 4 * static_cast<uint64_t>(mesh->positionIndex);
  }
  if (mesh->normalIndex >= 0 && static_cast<uint64_t>(mesh->normalIndex) <= normals &&
      n <= normals - static_cast<uint64_t>(mesh->normalIndex)) {
    record->normals = refModel_->normalPool.data() + 4 * static_cast<uint64_t>(mesh->normalIndex);
  }
  if (record->positions != nullptr) {
    // Lists the vertex numbers by rising z, which lets PlaceMesh move along the path in one
    // forward pass. The vertices themselves stay in place, because the index list refers to their
    // original numbers.
    record->order.resize(n);
    for (uint64_t i = 0; i < n; ++i) record->order[i] = i;
    const float *p = record->positions;
    std::stable_sort(record->order.begin(), record->order.end(),
                     [p](uint64_t a, uint64_t b) { return p[4 * a + 2] < p[4 * b + 2]; });
    if (n != 0) {
      record->minZ = p[4 * record->order.front() + 2];
      record->maxZ = p[4 * record->order.back() + 2];
    }
  }
  entries[k] = std::move(record);
}

void S3DMeshBezierPathController::SetReferenceMeshCount(uint64_t total, uint64_t perGroup) {
  // Nothing is rebuilt when the table already has this shape. Slot i is the parameter indexRefMesh
  // + i, which is what the count test relies on.
  if (total == slotTotal_ && perGroup == meshesPerGroup_ && GetParameterCount() == indexRefMesh + total) return;
  ExtendParameterTable(indexMeshCount);
  slotTotal_ = total;
  meshesPerGroup_ = perGroup;
  keyTexts_.clear();
  captionTexts_.clear();
  for (uint64_t i = 0; i < total; ++i) {
    SSystem::SString key, caption;
    key.Format(L"ref_mesh%d", static_cast<int32_t>(i));
    // With 2 meshes per group, slot 5 gets the key ref_mesh5 and the indices [2][1]. A group size
    // of 0 comes with a total of 0, so the division does not run then.
    caption.Format(L"参照メッシュ[%d][%d]", static_cast<int32_t>(i / perGroup), static_cast<int32_t>(i % perGroup));
    // The descriptor receives raw pointers to these texts. Each string has its own allocation, so
    // growing the vector does not move the characters, even of a short text stored inside the
    // string object.
    keyTexts_.push_back(std::make_unique<std::wstring>(key.GetWideCharArray()));
    captionTexts_.push_back(std::make_unique<std::wstring>(caption.GetWideCharArray()));
    AppendParameter({keyTexts_.back()->c_str(), C::typeSelector, C::attrConstant | C::attrStringEnumeration,
                     captionTexts_.back()->c_str(), nullptr, 0, 1});
  }
}

bool S3DMeshBezierPathController::SamplePath(std::vector<PathSample> &samples) const {
  const uint32_t P = pathCurve_.GetPointCount();
  if (P < 2) return false;
  const S3DPathCurve::Point *points = pathCurve_.GetPoints();
  samples.clear();
  // One sample per step plus the starting one: 3 points give 2 * kSegmentSteps + 1.
  samples.reserve(static_cast<size_t>(kSegmentSteps) * P - (kSegmentSteps - 1));
  double previousTangent[3] = {0, 0, 1};
  double frame[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (uint32_t i = 0; i + 1 < P; ++i) {
    const S3DPathCurve::Point &a = points[i], &b = points[i + 1];
    // Later segments skip step 0, which is the end of the segment before; a repeated sample would
    // add an interval of length 0.
    for (uint32_t s = i == 0 ? 0 : 1; s <= kSegmentSteps; ++s) {
      const double t = static_cast<double>(s) / kSegmentSteps, L = 1 - t;
      PathSample sample{};
      pathCurve_.EvaluateSegment(sample.position, i, t);
      // The direction of the derivative: the difference of de Casteljau's second level.
      double tangent[3];
      for (int c = 0; c < 3; ++c) {
        const double p01 = L * a.position[c] + t * a.outControl[c], p12 = L * a.outControl[c] + t * b.inControl[c];
        const double p23 = L * b.inControl[c] + t * b.position[c];
        tangent[c] = (L * p12 + t * p23) - (L * p01 + t * p12);
      }
      double length = std::sqrt(tangent[0] * tangent[0] + tangent[1] * tangent[1] + tangent[2] * tangent[2]);
      // Control points that coincide give no direction, so the last usable one is kept, or +z at
      // the very start. The negated test also catches a tangent that is not a number.
      if (!(length >= 1e-5)) {
        std::memcpy(tangent, previousTangent, sizeof tangent);
        length = std::sqrt(tangent[0] * tangent[0] + tangent[1] * tangent[1] + tangent[2] * tangent[2]);
      }
      if (samples.empty()) {
        sample.distance = 0;
        // The identity turned towards the tangent by a yaw, then a pitch.
        const double x = tangent[0], y = tangent[1], z = tangent[2], r = std::sqrt(x * x + z * z);
        // Skipped for a vertical tangent, which has no heading; the pitch alone then turns z
        // straight up or down. After both steps the third column of the frame is the tangent's
        // direction.
        if (r > 1e-10) {
          for (auto &row : frame) {
            const double m0 = row[0], m2 = row[2];
            row[0] = m0 * z / r - m2 * x / r;
            row[2] = m0 * x / r + m2 * z / r;
          }
        }
        if (length > 1e-10) {
          for (auto &row : frame) {
            const double m1 = row[1], m2 = row[2];
            row[1] = m1 * r / length - m2 * y / length;
            row[2] = m2 * r / length + m1 * y / length;
          }
        }
      } else {
        PathSample &before = samples.back();
        double step = 0;
        for (int c = 0; c < 3; ++c) {
          const double d = static_cast<double>(sample.position[c]) - before.position[c];
          step += d * d;
        }
        // Distances are sums of straight chords between samples. The interval belongs to the
        // sample before, so the final sample keeps 0, which PlaceMesh uses to avoid dividing
        // there.
        before.interval = std::sqrt(step);
        sample.distance = before.distance + before.interval;
        // Carried on by the turn from the previous tangent to this one.
        MGLMatrix3x4 G{};
        const float from[3] = {static_cast<float>(previousTangent[0]), static_cast<float>(previousTangent[1]),
                               static_cast<float>(previousTangent[2])};
        const float to[3] = {static_cast<float>(tangent[0]), static_cast<float>(tangent[1]), static_cast<float>(tangent[2])};
        // Turning the previous frame by the smallest step, instead of building a new one from each
        // tangent, keeps the section from flipping where the path passes the vertical.
        S3DMeshShaper::MakeRotationBetween(G, from, to);
        double next[3][3];
        for (int r = 0; r < 3; ++r) {
          for (int c = 0; c < 3; ++c) {
            // G multiplies from the left because it turns the axes in path space; the columns of
            // the frame remain the local axes.
            next[r][c] = G.m[r][0] * frame[0][c] + G.m[r][1] * frame[1][c] + G.m[r][2] * frame[2][c];
          }
        }
        std::memcpy(frame, next, sizeof frame);
      }
      std::memcpy(previousTangent, tangent, sizeof tangent);
      for (int c = 0; c < 2; ++c) sample.sectionScale[c] = static_cast<float>(L * a.sectionScale[c] + t * b.sectionScale[c]);
      // Kept positive and at least 1e-5, because BuildMesh and PlaceMesh divide by it. The next
      // line replaces infinite values and those that are not numbers, which pass through max.
      sample.lengthScale = std::max(std::fabs(L * a.lengthScale + t * b.lengthScale), 1e-5);
      if (!(sample.lengthScale < 1e300)) sample.lengthScale = 1e-5;
      const double twist = (L * a.twist + t * b.twist) * static_cast<double>(0.017453292f);
      sample.color = PathMixColour(a.color, b.color, t);
      // The choice is not blended: a point's mesh holds up to the next point, whose own choice
      // starts at the shared sample.
      sample.meshIndex = s == kSegmentSteps ? b.meshIndex : a.meshIndex;
      // The twist turns a copy of the frame about its z axis; it never accumulates.
      const double cs = std::cos(twist), sn = std::sin(twist);
      double twisted[3][3];
      for (int r = 0; r < 3; ++r) {
        twisted[r][0] = cs * frame[r][0] + sn * frame[r][1];
        twisted[r][1] = -sn * frame[r][0] + cs * frame[r][1];
        twisted[r][2] = frame[r][2];
      }
      sample.orientation = PathFrameQuaternion(twisted);
      PathNormaliseQuaternion(sample.orientation);
      for (int c = 0; c < 3; ++c) sample.unitTangent[c] = static_cast<float>(length > 0 ? tangent[c] / length : tangent[c]);
      samples.push_back(sample);
    }
  }
  return true;
}

bool S3DMeshBezierPathController::PlaceMesh(const std::vector<PathSample> &samples, const ReferenceMesh &mesh,
                                            uint64_t k, double d, S3DVertexBufferInterface *buffer) const {
  const S3DModelMeshRecord &record = *mesh.mesh;
  const uint64_t n = record.vertexCount, t = record.primitiveCount, indexCount = 3 * t;
  const uint64_t last = samples.size() - 1;
  // The anchor: where local z' lies on the path. A mesh reaching below z = 0 starts earlier.
  uint64_t a = k;
  double anchor = d, zAnchor = 0;
  if (mesh.minZ < 0) {
    // Walks back from d until the depth m below z = 0 is used up, each sample converting it at its
    // own scale. With d = 10, minZ = -3 and a scale of 2 throughout, the anchor ends at 4. If the
    // path start is reached first, the anchor becomes negative.
    double m = -static_cast<double>(mesh.minZ);
    while (a > 0 && m * samples[a].lengthScale > d - samples[a].distance) {
      m -= (d - samples[a].distance) / samples[a].lengthScale;
      d = samples[a].distance;
      --a;
    }
    anchor = d - samples[a].lengthScale * m;
    zAnchor = mesh.minZ;
  }
  PrimitiveBuffer p{};
  if (buffer->AllocatePrimitiveBuffer(&p, primitiveTriangle, indexCount, n) != 0) return false;
  if (p.pvVertex == nullptr || p.pvNormal == nullptr || p.pvUVMap == nullptr || p.pColor == nullptr ||
      (indexCount != 0 && p.pIndexedList == nullptr)) {
    // Freed here because this buffer is not handed on to AddPrimitiveBuffer.
    buffer->FreePrimitiveBuffer(&p);
    return false;
  }
  for (uint64_t i = 0; i < n; ++i) {
    const uint64_t v = mesh.order[i];
    const float *local = mesh.positions + 4 * v;
    const double z = local[2];
    // The anchor pairs a path distance with a local z, and a vertex lies at the scaled z
    // difference from it.
    double at = anchor + samples[a].lengthScale * (z - zAnchor);
    // Crossing a sample moves the anchor to it, so later depth uses the new scale. From anchor 0
    // with scale 1, a sample at 5 with scale 2 and z = 8: the anchor becomes 5 at z 5, and the
    // vertex lands at 5 + 2 * 3 = 11. Neither a nor the anchor goes back, so the vertices have to
    // come in rising z.
    while (a < last && at > samples[a + 1].distance) {
      zAnchor += (samples[a + 1].distance - anchor) / samples[a].lengthScale;
      anchor = samples[a + 1].distance;
      ++a;
      at = anchor + samples[a].lengthScale * (z - zAnchor);
    }
    // At the last sample next is the sample itself and E is 0, so a copy reaching past the end
    // continues straight along the last tangent.
    const PathSample &here = samples[a], &next = samples[a < last ? a + 1 : a];
    const double E = here.interval > 0 ? (at - here.distance) / here.interval : 0;
    Quaternion q0 = here.orientation;
    const Quaternion &q1 = next.orientation;
    // A quaternion and its negative are the same rotation; with opposite signs the blend would
    // turn the long way round or shrink to nearly zero.
    if (q0.w * q1.w + q0.x * q1.x + q0.y * q1.y + q0.z * q1.z < 0) q0 = {-q0.w, -q0.x, -q0.y, -q0.z};
    Quaternion q{(1 - E) * q0.w + E * q1.w, (1 - E) * q0.x + E * q1.x, (1 - E) * q0.y + E * q1.y,
                 (1 - E) * q0.z + E * q1.z};
    PathNormaliseQuaternion(q);
    const double sx = (1 - E) * here.sectionScale[0] + E * next.sectionScale[0];
    const double sy = (1 - E) * here.sectionScale[1] + E * next.sectionScale[1];
    // Only the cross-section is scaled and rotated. The local z is left out because it has already
    // become the distance along the path.
    const double across[3] = {local[0] * sx, local[1] * sy, 0};
    double turned[3];
    PathRotate(turned, q, across);
    const double along = at - here.distance;
    for (int c = 0; c < 3; ++c) {
      // Written at the original number v, not the sorted position i, so that the indices, texture
      // coordinates and colours copied below still fit.
      p.pvVertex[4 * v + c] = static_cast<float>(here.position[c] + along * here.unitTangent[c] + turned[c]);
    }
    p.pvVertex[4 * v + 3] = 0;
    const double normal[3] = {mesh.normals != nullptr ? mesh.normals[4 * v] : 0.0, mesh.normals != nullptr ? mesh.normals[4 * v + 1] : 0.0,
                              mesh.normals != nullptr ? mesh.normals[4 * v + 2] : 0.0};
    PathRotate(turned, q, normal);
    for (int c = 0; c < 3; ++c) p.pvNormal[4 * v + c] = static_cast<float>(turned[c]);
    p.pvNormal[4 * v + 3] = 0;
  }
  // The colour of the sample where the deepest vertex landed tints the whole copy.
  const uint32_t colour = samples[a].color;
  // Counted in pairs of floats, 8 bytes per vertex. A list shorter than the vertices is filled up
  // with zeros, so no vertex keeps unset memory.
  const uint64_t uvs = std::min<uint64_t>(record.texCoords.size() / 2, n);
  if (uvs != 0) std::memcpy(p.pvUVMap, record.texCoords.data(), uvs * 8);
  if (n > uvs) std::memset(p.pvUVMap + 2 * uvs, 0, (n - uvs) * 8);
  const uint64_t colours = std::min<uint64_t>(record.colours.size() / 2, n);
  for (uint64_t i = 0; i < n; ++i) {
    // A vertex without a colour of its own takes the path colour as multiplier and 0 as addend.
    p.pColor[2 * i] = i < colours ? PathTint(record.colours[2 * i], colour) : colour;
    p.pColor[2 * i + 1] = i < colours ? PathTint(record.colours[2 * i + 1], colour) : 0;
  }
  // Indices beyond three per triangle are ignored, so the copy stays within the buffer allocated
  // above.
  const uint64_t indices = std::min<uint64_t>(record.indices.size(), indexCount);
  if (indices != 0) std::memcpy(p.pIndexedList, record.indices.data(), indices * 4);
  if (indexCount > indices) std::memset(p.pIndexedList + indices, 0, (indexCount - indices) * 4);
  return buffer->AddPrimitiveBuffer(nullptr, 0, primitiveTriangle, &p, indexCount, n) == 0;
}

void S3DMeshBezierPathController::BuildMesh(S3DScene *, S3DSceneComposer::ItemCommonSerializer *,
                                            S3DVertexBufferInterface *const *buffers, uint32_t count) {
  if (refModel_ == nullptr || count == 0 || buffers == nullptr || pathCurve_.GetPointCount() < 2) return;
  // A unit that does not reach forward would never leave its place.
  if (!(unitLength_ > 0) || !std::isfinite(unitLength_)) return;
  std::vector<PathSample> samples;
  if (!SamplePath(samples)) return;
  const double D = samples.back().distance;
  if (!(D > 0) || !std::isfinite(D) || materialCount_ == 0) return;
  const uint64_t last = samples.size() - 1;
  // These totals run on across the groups, so the limits hold for the whole build and not for each
  // material.
  uint64_t vertices = 0, triangles = 0, units = 0;
  // Group g goes to buffer g; groups without a buffer and buffers without a group are passed over.
  for (uint64_t g = 0; g < count && g < materialCount_; ++g) {
    if (buffers[g] == nullptr || g >= referenceGroups_.size() || referenceGroups_[g] == nullptr) continue;
    const auto &entries = referenceGroups_[g]->entries;
    uint64_t k = 0;
    double d = 0;
    // Each round places one unit starting at distance d in sample k, and finds in v and e where it
    // ends.
    while (units++ < kMaxUnits) {
      double w = unitLength_, v = d;
      uint64_t e = k;
      if (k != last) {
        for (;;) {
          // The unit is used up sample by sample, w being what is left before scaling. With a unit
          // of 10, a first interval of 6 at scale 1 and a long second one at scale 2, w drops to 4
          // at v = 6 and the unit ends at 6 + 4 * 2 = 14.
          const double rest = samples[e].interval - (v - samples[e].distance);
          if (!(w * samples[e].lengthScale > rest)) break;
          v += rest;
          w -= rest / samples[e].lengthScale;
          ++e;
          if (e == last) break;
        }
      }
      // Read at the sample where the unit ends, so a unit crossing a point already shows the mesh
      // chosen there.
      const uint32_t choice = samples[e].meshIndex;
      // A choice beyond the group's list, or an empty place, leaves a gap one unit long, as the
      // walk below goes on regardless.
      const ReferenceMesh *mesh = choice < entries.size() ? entries[choice].get() : nullptr;
      // Meshes whose vertices or normals lie past the model's arrays, or whose lists run short,
      // are skipped; a mesh without normals gets zero ones.
      if (mesh != nullptr && mesh->positions != nullptr && (mesh->normals != nullptr || mesh->mesh->normalIndex < 0) &&
          mesh->order.size() == mesh->mesh->vertexCount &&
          mesh->mesh->indices.size() >= 3 * mesh->mesh->primitiveCount) {
        const uint64_t n = mesh->mesh->vertexCount, tri = mesh->mesh->primitiveCount;
        // Ends the build for the remaining groups too; copies placed so far stay.
        if (vertices + n > S3DMeshShaper::kMaxGridVertices || triangles + tri > S3DMeshShaper::kMaxGridTriangles) return;
        if (PlaceMesh(samples, *mesh, k, d, buffers[g])) {
          vertices += n;
          triangles += tri;
        }
      }
      const double next = v + w * samples[e].lengthScale;
      // The first test stops a step too small to change d, which would repeat the same place, and
      // one that is not a number. The second allows a last unit to overhang: a path of 25 with
      // units of 10 gets copies at 0, 10 and 20.
      if (!(next > d) || next >= D) break;
      d = next;
      k = e;
    }
  }
}

}  // namespace MovenaGL
