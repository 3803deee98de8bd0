/*
 * Draws one model many times, from static instances, instances collected from controllers and
 * instances added by particles or other items. Preparing or progressing a frame refills the
 * collected list, and outside callers then append to it. In render phase 3 the facing matrix and,
 * if needed, a culled and sorted visible list are made, and Draw picks the lists to use.
 * AddToCollision puts the static and collected instances into a collision set. The lists live in
 * instancing_ under its lock; where the serializer lock is needed too, it is taken first.
 */
#include "scene3d/items/models/s3d_multi_model_serializer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "common/movenagl/render/context/s3d_quaternion.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/items/instancing/s3d_particle_instances.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using Self = S3DMultiModelSerializer;
using Ops = S3DInstancingItemInterface;

// The casts spell out one path to BSLObject through the scene item, as the class has several
// bases.
BSLObject *CreateMultiModel() { return static_cast<MGLObject *>(static_cast<S3DScene::Item *>(new Self)); }

const C::ParameterDescriptor kMultiModelEntries[] = {
    {L"instancing", C::typeBinary, 0x3001, L"インスタンス", nullptr, 0, 0},
    {L"instance_rotate", C::typeRotation, 0x3001, L"回転", nullptr, 0, 0},
    {L"instance_zoom", C::typeZoom, 0x3001, L"拡大", nullptr, 0, 0},
    {L"collision_alpha", C::typeInteger, 0x3001, L"当たり判定α閾値",
     L"インスタンスのα値がこの値以上の時に当たり判定を有効にする", 0, 0},
    {L"force_face_method", C::typeSelector, 0x300d, L"カメラ連動回転", nullptr, 0, 0},
    {L"sorting_method", C::typeSelector, 0x300d, L"ソート", nullptr, 0, 0},
    {L"culling_method", C::typeSelector, 0x301d, L"カリング", nullptr, 0, 0},
    {L"culling_near_z", C::typeScalar, 0x3001, L"カリング最近ｚ", nullptr, 0, 0},
    {L"culling_far_z", C::typeScalar, 0x3001, L"カリング最遠ｚ", nullptr, 0, 0},
    {L"culling_offset", C::typeScalar, 0x3001, L"カリングオフセット", L"カリングを行わない追加の遊び距離", 0, 0},
    {L"culling_angle_gap", C::typeScalar, 0x3001, L"カリング遊び角", L"カリングを行わない追加の遊び視野角[deg]", 0, 0},
};

// Indexed by faceMethod_, so the order must follow the face constants, with faceBillboard as the
// last entry.
const wchar_t *const kFaceMethodNames[] = {L"no_operation", L"rotation_y", L"billboard"};

// Takes a unit quaternion in the order w, x, y, z and writes the matrix row by row. With w and z
// both 0.7071 the first two rows become 0 -1 0 and 1 0 0, a quarter turn about z.
void QuaternionRows(double m[9], const double q[4]) {
  const double w = q[0], x = q[1], y = q[2], z = q[3];
  m[0] = 1 - 2 * (y * y + z * z), m[1] = 2 * (x * y - w * z), m[2] = 2 * (x * z + w * y);
  m[3] = 2 * (x * y + w * z), m[4] = 1 - 2 * (x * x + z * z), m[5] = 2 * (y * z - w * x);
  m[6] = 2 * (x * z - w * y), m[7] = 2 * (y * z + w * x), m[8] = 1 - 2 * (x * x + y * y);
}

// The colour list may be shorter than the matrix list; instances past its end get the default
// colour.
Color3D ColourAt(const SSystem::SArray<Color3D> &colours, uint64_t i) {
  return i < colours.count ? colours.items[i] : kInstanceDefaultColour;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DMultiModelSerializer, "MovenaGL::S3DMultiModelSerializer", CreateMultiModel,
                              S3DDynamicModelSerializer, S3DParticleSerializer::RenderTarget,
                              S3DInstancingItemInterface)

const C::ParameterDescriptorTable S3DMultiModelSerializer::kMultiModelTable{
    &S3DDynamicModelSerializer::kDynamicModelTable, sizeof(kMultiModelEntries) / sizeof(kMultiModelEntries[0]),
    kMultiModelEntries};

S3DMultiModelSerializer::S3DMultiModelSerializer() : S3DDynamicModelSerializer(L"multi_model", &kMultiModelTable) {
  itemFlags_ |= sceneItemPrepare;
  // Bit 3 stands for render phase 3, in which OnRenderPhase prepares the lists for drawing.
  SetExtraPhaseMask(GetExtraPhaseMask() | (1u << 3));
  // A new item starts with one identity instance and so shows its model once. The text form is
  // stored straight after, so that the instancing parameter agrees with the list.
  Ops::InsertStaticInstanceAt(instancing_, 0, S3DInstanceIdentity(), kInstanceDefaultColour, this);
  Ops::StoreStaticInstancesText(instancing_);
}

// Members are destroyed after this body, so threads still inside the lock must leave it before
// instancing_ goes.
S3DMultiModelSerializer::~S3DMultiModelSerializer() { WaitForLockHolders(&instancing_.lock); }

// Frames.

void S3DMultiModelSerializer::CollectFrameInstances() {
  // The caller holds the lock. Just the counts are reset, not the storage, and the four arrays
  // describe the same instances, so they have to be emptied together.
  instancing_.collectedMatrices.count = 0;
  instancing_.collectedColours.count = 0;
  instancing_.collectedOwners.count = 0;
  instancing_.collectedSources.count = 0;
  Ops::CollectInstances(instancing_, this);
}

void S3DMultiModelSerializer::PrepareInScene(S3DScene *scene) {
  S3DDynamicModelSerializer::PrepareInScene(scene);
  // The serializer lock comes before the instancing lock, as in ProgressFrame and Draw. Taking
  // them in the opposite order in one place could deadlock two threads.
  SSystem::SCriticalSection::ScopedLock serializer(&GetSerializerLock());
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  CollectFrameInstances();
  if (S3DVertexBufferInterface *buffer = GetModel()) {
    // The buffer's own instances start afresh here; what is added to it later shows up as the own
    // count in OnRenderPhase and Draw.
    buffer->EnableMultiInstancingMode(true);
    buffer->ClearAllInstance();
  }
}

void S3DMultiModelSerializer::ProgressFrame(int32_t mode, double position) {
  S3DDynamicModelSerializer::ProgressFrame(mode, position);
  // Other modes leave the collected list as it is.
  if (mode != 3) return;
  SSystem::SCriticalSection::ScopedLock hold(&GetSerializerLock());
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  CollectFrameInstances();
  // When this flag is set the static instances are already part of the collected list, which is
  // why the drawing and collision code then counts no separate statics.
  if (!instancing_.staticsLeadCollected) return;
  for (C::Controller *controller : controllers_) {
    if (controller == nullptr || controller->IsDisabled()) continue;
    if (auto *potential = BSLCast<S3DPotentialInstancingInterface>(static_cast<BSLObject *>(controller)))
      potential->ObservePotentialInstances(instancing_.collectedMatrices.items, instancing_.collectedColours.items,
                                           instancing_.collectedMatrices.count);
  }
}

// A list of its own is needed as soon as instances may be dropped, reordered or turned, or the
// buffer has instances itself. OnRenderPhase fills the list and Draw reads it on the strength of
// this same test, so both must keep using it.
bool S3DMultiModelSerializer::DrawsVisibleList(uint64_t own) const {
  return own != 0 || instancing_.sortingMode != 0 || instancing_.cullingMode != 0 || instancing_.cameraFacing;
}

void S3DMultiModelSerializer::FillFacingMatrix(S3DScene *scene) {
  if (faceMethod_ == faceNone) {
    instancing_.cameraFacing = false;
    return;
  }
  instancing_.cameraFacing = true;
  // The camera's own frame in the world.
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Without a scene the instances face along the world axes.
  const double *r = scene != nullptr ? scene->inverseViewMatrix_ : identity;
  // Three rows of four floats; the fourth column is not set afterwards and stays 0.
  float *f = instancing_.facingMatrix;
  std::fill(f, f + 12, 0.0f);
  if (faceMethod_ == faceRotationY) {
    // The camera's z axis projected on the ground plane. With s = 3 and c = 4 the length is 5, and
    // the rows become 0.8 0 0.6, then 0 1 0, then -0.6 0 0.8: a turn about y alone.
    const auto s = static_cast<float>(r[2]), c = static_cast<float>(r[8]);
    const float length = std::sqrt(s * s + c * c);
    // A camera looking straight up or down has no heading: the instances keep theirs.
    if (!(length > 0) || !std::isfinite(length)) {
      // The test above is written as not greater than zero, so a NaN length ends here as well
      // instead of being divided by.
      f[0] = f[5] = f[10] = 1;
      return;
    }
    f[0] = c / length, f[2] = s / length;
    f[5] = 1;
    f[8] = -s / length, f[10] = c / length;
    return;
  }
  // The billboard copies the whole camera rotation and changes the row stride from 3 to 4: r[5]
  // goes to f[6].
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) f[row * 4 + col] = static_cast<float>(r[row * 3 + col]);
}

void S3DMultiModelSerializer::OnRenderPhase(S3DScene *scene, int32_t phase) {
  S3DDynamicModelSerializer::OnRenderPhase(scene, phase);
  S3DVertexBufferInterface *buffer = GetModel();
  if (phase != 3 || buffer == nullptr) return;
  const uint64_t own = buffer->GetInstancingCount();
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  // Must run before DrawsVisibleList, which reads the cameraFacing flag set here.
  FillFacingMatrix(scene);
  Ops::ResetPickIndexMap(instancing_);
  if (!DrawsVisibleList(own)) return;
  C::Matrix3 g;
  C::Vector3 p;
  ItemCommonSerializer::GetGlobalTransformation(g, p);
  float centre[3] = {0, 0, 0};
  const double r = buffer->GetCircumscribedSphere(centre);
  float zmax = 0;
  bool any = false;
  // Finds the largest zoom component, leaving out NaN: 1, 3 and NaN give 3. If all are NaN, zmax
  // stays 0.
  for (double z : instancing_.baseZoom) {
    const auto v = static_cast<float>(z);
    if (std::isnan(v)) continue;
    zmax = any ? std::max(zmax, v) : v;
    any = true;
  }
  // Twice the scaled sphere radius plus the slack distance: zoom 3, sphere radius 2 and offset 5
  // give 17.
  const auto radius = static_cast<float>(zmax * static_cast<float>(r) * 2 + cullingOffset_);
  // The parameter is in degrees and the culling call gets radians: 90 becomes about 1.571.
  const auto gap = static_cast<float>(cullingAngleGap_ * 3.14159265358979323846 / 180);
  Ops::CullAndSortInstances(instancing_, scene, g.m, p.v, radius, gap);
}

// Drawing.

void S3DMultiModelSerializer::DrawRange(S3DRenderContextInterface *context, S3DScene *scene,
                                        S3DVertexBufferInterface *buffer, uint64_t flags, uint64_t own, int64_t first,
                                        int64_t end, bool wholeForOwn) {
  const bool visible = DrawsVisibleList(own);
  // Statics are drawn separately only when no other list contains them. With 2 static and 3
  // collected instances, no visible list and the flag unset, there are two draws, of 2 and 3; with
  // a visible list there is one, of that list.
  const uint64_t statics = visible || instancing_.staticsLeadCollected ? 0 : instancing_.staticMatrices.count;
  const uint64_t listed = visible ? instancing_.visibleMatrices.count : instancing_.collectedMatrices.count;
  if (statics != 0)
    Ops::DrawInstancedBuffer(instancing_, scene, context, this, buffer, drawStatics, flags, first, end, statics,
                             instancing_.staticMatrices.items, instancing_.staticColours.items, nullptr, nullptr);
  if (listed != 0) {
    if (visible) {
      // A local copy of the count is passed by pointer, so a write through it does not change the
      // sort keys' own count.
      uint64_t keys = instancing_.sortKeys.count;
      Ops::DrawInstancedBuffer(instancing_, scene, context, this, buffer, drawInstances, flags, first, end, listed,
                               instancing_.visibleMatrices.items, instancing_.visibleColours.items,
                               instancing_.sortKeys.items, &keys);
    } else {
      Ops::DrawInstancedBuffer(instancing_, scene, context, this, buffer, drawInstances, flags, first, end, listed,
                               instancing_.collectedMatrices.items, instancing_.collectedColours.items, nullptr,
                               nullptr);
    }
  }
  // The buffer's own instances are the last resort, drawn when neither list has an entry. The
  // unmasked draw asks for the whole model from 0 to -1; a masked run keeps its mesh range,
  // otherwise meshes outside the mask would appear.
  if (own != 0 && statics == 0 && listed == 0)
    Ops::DrawInstancedBuffer(instancing_, scene, context, this, buffer, drawOwnInstances, flags,
                             wholeForOwn ? 0 : first, wholeForOwn ? -1 : end, 0, nullptr, nullptr, nullptr, nullptr);
}

void S3DMultiModelSerializer::Draw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) {
  S3DVertexBufferInterface *buffer = GetModel();
  // Instances are culled by the record alone: no whole-model view test.
  const bool takesPart = scene == nullptr || TakesPartIn(scene->currentPhase_);
  if (buffer == nullptr || context == nullptr || !takesPart) {
    // The listener is told even if nothing is drawn, as on the other ways out of this method.
    if (listener_ != nullptr) listener_->OnDraw(scene, context, drawFlags);
    return;
  }
  // Instance rotators and pushing items change the lists from other threads. The draw asks the
  // controllers for renderers, so the item's lock comes first.
  SSystem::SCriticalSection::ScopedLock serializer(&GetSerializerLock());
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  // The same counts as in DrawRange, taken here to leave before any bone or render state work when
  // there is nothing to draw.
  const uint64_t own = buffer->GetInstancingCount();
  const bool visible = DrawsVisibleList(own);
  const uint64_t statics = visible || instancing_.staticsLeadCollected ? 0 : instancing_.staticMatrices.count;
  const uint64_t listed = visible ? instancing_.visibleMatrices.count : instancing_.collectedMatrices.count;
  if (own == 0 && statics == 0 && listed == 0) {
    if (listener_ != nullptr) listener_->OnDraw(scene, context, drawFlags);
    return;
  }
  {
    // A model marked dirty gets its bone matrices renewed before the first draw call. The model
    // lock is the third one taken and is released at the end of this block, before drawing.
    S3DModelBuffer &model = GetEmbeddedModel();
    SSystem::SCriticalSection::ScopedLock hold(&model.modelLock);
    if (model.boneMatricesDirty != 0) model.UpdateBoneMatrices();
  }
  // The PopTransformation near the end closes what this opens, so the early exits stand above it
  // and no return may come between.
  ApplyRenderState(context, nullptr);
  const uint64_t flags = drawFlags | meshFlags_;
  // A mask of 0 means no filter, so the whole mesh range goes out in one call.
  if (materialMask_ == 0) {
    DrawRange(context, scene, buffer, flags, own, firstMesh_, endMesh_, true);
  } else {
    const auto n = static_cast<int64_t>(buffer->GetMeshCount());
    const int64_t first = std::max<int64_t>(firstMesh_, 0);
    if (first < n) {
      // An end before the start, such as -1, or past the last mesh means up to the last mesh: with
      // 6 meshes, -1 and 9 both give 6, while 4 stays 4.
      const int64_t end = endMesh_ < first || endMesh_ > n ? n : endMesh_;
      // Neighbouring meshes that match are joined into one draw. If meshes 0, 1 and 4 of 6 match,
      // mesh 2 ends the run 0 to 2, mesh 3 merely moves the start, and mesh 5 ends the run 4 to 5:
      // two draws in all.
      int64_t start = first;
      for (int64_t i = first; i < end; ++i) {
        MeshInfo info{};
        // A mesh whose information cannot be read, or that has no material, counts as not
        // matching. One shared bit with the mask is enough to match.
        const bool matches = buffer->GetMeshInfoAt(&info, i, 0, 0, 0) == 0 && info.pMaterial != nullptr &&
                             (info.pMaterial->GetSurfaceAttribute().flagsShading & materialMask_) != 0;
        if (matches) continue;
        if (start < i) DrawRange(context, scene, buffer, flags, own, start, i, false);
        start = i + 1;
      }
      // The last run has no failing mesh behind it to end it, so it is drawn here.
      if (start < end) DrawRange(context, scene, buffer, flags, own, start, end, false);
    }
  }
  context->PopTransformation();
  if (listener_ != nullptr) listener_->OnDraw(scene, context, drawFlags);
}

void S3DMultiModelSerializer::AddToCollision(S3DScene *, S3DRenderBufferInterface *target) {
  auto *set = target != nullptr ? BSLCast<S3DCollision>(static_cast<BSLObject *>(target)) : nullptr;
  // A target that is not a collision set is ignored, and so is an item whose collision class is 0.
  if (set == nullptr || collisionClass_ == 0) return;
  S3DVertexBufferInterface *collisionModel = GetCollisionModel();
  if (!HasOwnCollision() && collisionModel == nullptr) return;
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  set->SetUserClassesMask(static_cast<uint32_t>(collisionClass_));
  // The early returns all come before this, so a batch once begun reaches EndBatchBuild.
  set->BeginBatchBuild();
  const uint64_t statics = instancing_.staticsLeadCollected ? 0 : instancing_.staticMatrices.count;
  if (HasOwnCollision()) {
    // Alpha is the top byte of rgbMul: 0x80FFFFFF gives 128, which passes a threshold of 128 but
    // not 129.
    auto passes = [&](const Color3D &colour) { return (colour.rgbMul >> 24) >= collisionAlpha_; };
    for (uint64_t i = 0; i < statics; ++i)
      if (passes(ColourAt(instancing_.staticColours, i)))
        set->AddColliderObject(&GetOwnCollision(), instancing_.staticMatrices.items[i].m, i);
    // Collected instances are numbered after the statics: with 3 statics the first one gets 3.
    // Skipped instances keep their numbers, so a number remains a position in the lists.
    for (uint64_t i = 0; i < instancing_.collectedMatrices.count; ++i)
      if (passes(ColourAt(instancing_.collectedColours, i)))
        set->AddColliderObject(&GetOwnCollision(), instancing_.collectedMatrices.items[i].m, statics + i);
  } else {
    // The collision model's shape for every instance, whatever its alpha.
    if (statics != 0)
      collisionModel->RenderBufferTo(
          set, 0, 0, -1, statics, instancing_.staticMatrices.items[0].m,
          instancing_.staticColours.count >= statics ? instancing_.staticColours.items : nullptr);
    // The count is tested first because items[0] exists only in a list that is not empty.
    if (instancing_.collectedMatrices.count != 0)
      collisionModel->RenderBufferTo(set, 0, 0, -1, instancing_.collectedMatrices.count,
                                     instancing_.collectedMatrices.items[0].m, instancing_.collectedColours.items);
  }
  set->EndBatchBuild();
}

// Parameters.

C::Matrix3 S3DMultiModelSerializer::GetMatrixValue(int64_t index) {
  if (index != indexInstanceRotate) return S3DDynamicModelSerializer::GetMatrixValue(index);
  C::Matrix3 m;
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  // Rebuilt from the stored quaternion, so the result is a pure rotation and need not equal the
  // matrix that was set.
  QuaternionRows(m.m, instancing_.baseRotation);
  return m;
}

void S3DMultiModelSerializer::SetMatrixValue(int64_t index, const C::Matrix3 &value) {
  if (index != indexInstanceRotate) return S3DDynamicModelSerializer::SetMatrixValue(index, value);
  S3DQuaternion r{};
  S3DQuaternion::FromMatrix(&r, value.m);
  double q[4] = {r.w, r.x, r.y, r.z};
  // One NaN or infinity makes the sum non-finite, so a single test covers all four parts. Such a
  // matrix is replaced by no rotation.
  if (!std::isfinite(q[0] + q[1] + q[2] + q[3])) q[0] = 1, q[1] = q[2] = q[3] = 0;
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  // Compared byte by byte: 0.0 and -0.0 count as different, which costs no more than a
  // recomputation.
  if (std::memcmp(q, instancing_.baseRotation, sizeof q) == 0) return;
  std::memcpy(instancing_.baseRotation, q, sizeof q);
  // The base matrix depends on rotation and zoom, so both setters refresh it under the lock that
  // guards the stored values.
  Ops::UpdateBaseMatrix(instancing_);
}

C::Vector3 S3DMultiModelSerializer::GetVectorValue(int64_t index) {
  if (index != indexInstanceZoom) return S3DDynamicModelSerializer::GetVectorValue(index);
  C::Vector3 zoom;
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  for (int k = 0; k < 3; ++k) zoom.v[k] = instancing_.baseZoom[k];
  return zoom;
}

void S3DMultiModelSerializer::SetVectorValue(int64_t index, const C::Vector3 &value) {
  if (index != indexInstanceZoom) return S3DDynamicModelSerializer::SetVectorValue(index, value);
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  // Compared as values: a NaN never equals, so it recomputes.
  if (value.v[0] == instancing_.baseZoom[0] && value.v[1] == instancing_.baseZoom[1] &&
      value.v[2] == instancing_.baseZoom[2])
    return;
  for (int k = 0; k < 3; ++k) instancing_.baseZoom[k] = value.v[k];
  Ops::UpdateBaseMatrix(instancing_);
}

double S3DMultiModelSerializer::GetRealValue(int64_t index) {
  switch (index) {
    case indexCullingNearZ: return instancing_.nearLimit;
    case indexCullingFarZ: return instancing_.farLimit;
    case indexCullingOffset: return cullingOffset_;
    case indexCullingAngleGap: return cullingAngleGap_;
    default: return S3DDynamicModelSerializer::GetRealValue(index);
  }
}

void S3DMultiModelSerializer::SetRealValue(int64_t index, double value) {
  switch (index) {
    // The two limits are kept as floats, so 0.1 reads back as about 0.1000000015; the offset and
    // angle gap stay doubles.
    case indexCullingNearZ: instancing_.nearLimit = static_cast<float>(value); break;
    case indexCullingFarZ: instancing_.farLimit = static_cast<float>(value); break;
    case indexCullingOffset: cullingOffset_ = value; break;
    case indexCullingAngleGap: cullingAngleGap_ = value; break;
    default: S3DDynamicModelSerializer::SetRealValue(index, value);
  }
}

int32_t S3DMultiModelSerializer::GetIntegerValue(int64_t index) {
  if (index == indexCollisionAlpha) return static_cast<int32_t>(collisionAlpha_);
  return S3DDynamicModelSerializer::GetIntegerValue(index);
}

void S3DMultiModelSerializer::SetIntegerValue(int64_t index, int32_t value) {
  // The value is stored unsigned: -1 becomes 4294967295, which no 8-bit alpha reaches, so the
  // item's own collision shape is then added for no instance. It still reads back as -1.
  if (index == indexCollisionAlpha)
    collisionAlpha_ = static_cast<uint32_t>(value);
  else
    S3DDynamicModelSerializer::SetIntegerValue(index, value);
}

const wchar_t *S3DMultiModelSerializer::GetStringValue(int64_t index) {
  switch (index) {
    case indexInstancing: {
      SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
      return instancing_.instancesText.GetLength() != 0 ? instancing_.instancesText.GetWideCharArray() : L"";
    }
    case indexFaceMethod: return faceMethod_ <= faceBillboard ? kFaceMethodNames[faceMethod_] : nullptr;
    case indexSortingMethod: return Ops::GetSortingModeName(instancing_.sortingMode);
    case indexCullingMethod: return Ops::GetCullingModeName(instancing_.cullingMode);
    default: return S3DDynamicModelSerializer::GetStringValue(index);
  }
}

void S3DMultiModelSerializer::SetStringValue(int64_t index, const wchar_t *text) {
  switch (index) {
    case indexInstancing: {
      SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
      Ops::SetInstancesText(instancing_, text);
      break;
    }
    case indexFaceMethod:
      // Null or an unknown name leaves the method as it was. A change shows when OnRenderPhase
      // next fills the facing matrix.
      for (uint32_t i = 0; text != nullptr && i <= faceBillboard; ++i)
        if (std::wcscmp(text, kFaceMethodNames[i]) == 0) faceMethod_ = i;
      break;
    case indexSortingMethod: {
      SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
      Ops::SetSortingMode(instancing_, text);
      break;
    }
    case indexCullingMethod: {
      SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
      Ops::SetCullingMode(instancing_, text);
      break;
    }
    default: S3DDynamicModelSerializer::SetStringValue(index, text);
  }
}

uint32_t S3DMultiModelSerializer::GetValue(void *buffer, uint32_t size, int64_t index) {
  if (index != indexInstancing) return S3DDynamicModelSerializer::GetValue(buffer, size, index);
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  return Ops::GetInstancesBlock(instancing_, buffer, size);
}

uint32_t S3DMultiModelSerializer::SetValue(int64_t index, const void *buffer, uint32_t size) {
  if (index != indexInstancing) return S3DDynamicModelSerializer::SetValue(index, buffer, size);
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  // Returns how many bytes the block took up, as reported through taken, or 0 if the block was
  // refused.
  uint64_t taken = 0;
  if (!Ops::SetInstancesBlock(instancing_, static_cast<const uint8_t *>(buffer), size, &taken)) return 0;
  return static_cast<uint32_t>(taken);
}

bool S3DMultiModelSerializer::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  switch (index) {
    case indexFaceMethod:
      for (const wchar_t *name : kFaceMethodNames) choices.AddCopy(SSystem::SString(name));
      return true;
    case indexSortingMethod:
      for (int32_t mode = 0; mode < 3; ++mode) choices.AddCopy(SSystem::SString(Ops::GetSortingModeName(mode)));
      return true;
    case indexCullingMethod:
      for (int32_t mode = 0; mode < 3; ++mode) choices.AddCopy(SSystem::SString(Ops::GetCullingModeName(mode)));
      return true;
    default: return S3DDynamicModelSerializer::ListValueChoices(index, choices);
  }
}

const wchar_t *S3DMultiModelSerializer::GetParameterCategoryName(uint32_t category) {
  if (category == 3) return L"複数描画";
  return S3DDynamicModelSerializer::GetParameterCategoryName(category);
}

// Switches off three parameters inherited from the dynamic model; the rest count as active without
// asking the base class.
bool S3DMultiModelSerializer::IsParameterActive(int64_t index) {
  return index != indexFreeToon && index != indexFreeBorder && index != indexVariantTarget;
}

// Instances from outside.

void S3DMultiModelSerializer::AppendFrameInstances(const S3DInstanceMatrix *matrices, const Color3D *colours,
                                                   uint64_t count, C::ItemSerializer *owner) {
  // The caller holds the lock. The list is capped per frame: with room for 10 more, a call with 25
  // adds the first 10. The early return keeps the subtraction below from wrapping round.
  const uint64_t held = instancing_.collectedMatrices.count;
  if (held >= kMaxFrameInstances) return;
  Ops::AppendInstances(instancing_, matrices, colours, std::min(count, kMaxFrameInstances - held), owner);
}

// Instances added here last until the next CollectFrameInstances empties the list.
void S3DMultiModelSerializer::AddTemporaryInstances(const S3DInstanceMatrix *matrices, const Color3D *colours,
                                                    uint64_t count, C::ItemSerializer *source) {
  if (count == 0 || matrices == nullptr) return;
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  AppendFrameInstances(matrices, colours, count, source);
}

// Reports no duration, whatever animation the model itself holds.
bool S3DMultiModelSerializer::GetAnimationDuration(double *seconds) {
  if (seconds != nullptr) *seconds = 0;
  return false;
}

void S3DMultiModelSerializer::GetInverseTransformation(double matrix[9], double translation[3]) {
  C::Matrix3 g;
  C::Vector3 p;
  ItemCommonSerializer::GetGlobalTransformation(g, p);
  const double *a = g.m;
  // Inverse by the adjugate divided by the determinant. A scale of 2 with position 4 0 0 has 4 on
  // the adjugate's diagonal and determinant 8, giving 0.5 on the diagonal and translation -2 0 0.
  const double adj[9] = {
      a[4] * a[8] - a[5] * a[7], a[2] * a[7] - a[1] * a[8], a[1] * a[5] - a[2] * a[4],
      a[5] * a[6] - a[3] * a[8], a[0] * a[8] - a[2] * a[6], a[2] * a[3] - a[0] * a[5],
      a[3] * a[7] - a[4] * a[6], a[1] * a[6] - a[0] * a[7], a[0] * a[4] - a[1] * a[3],
  };
  double d = 1.0 / (a[0] * adj[0] + a[1] * adj[3] + a[2] * adj[6]);
  // A singular matrix has no inverse; a factor of 0 then yields a zero matrix and translation
  // instead of infinities.
  if (!std::isfinite(d)) d = 0;
  for (int i = 0; i < 9; ++i) matrix[i] = d * adj[i];
  for (int r = 0; r < 3; ++r)
    translation[r] = -(matrix[3 * r] * p.v[0] + matrix[3 * r + 1] * p.v[1] + matrix[3 * r + 2] * p.v[2]);
}

void S3DMultiModelSerializer::AddParticleSprites(uint64_t count, const float *positions, const int64_t *,
                                                 const uint32_t *colours, const float *sizes, const float *orientations,
                                                 const float *aspects) {
  if (count == 0 || positions == nullptr) return;
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  // Clamped before the buffers grow, so a huge count cannot ask for more memory than one frame may
  // use.
  count = std::min(count, kMaxFrameInstances);
  // The two buffers are scratch space reused between calls under the instancing lock. If either
  // cannot grow, the whole batch is dropped.
  if (!S3DParticleGrow(particleMatrices_, count) || !S3DParticleGrow(particleColours_, count)) return;
  S3DParticleSpriteInstances(count, positions, colours, sizes, orientations, aspects, particleMatrices_.data(),
                             particleColours_.data());
  AppendFrameInstances(particleMatrices_.data(), particleColours_.data(), count, this);
}

void S3DMultiModelSerializer::AddParticleInstances(uint64_t count, const float *positions,
                                                   const S3DParticleSerializer::ParticleInstance *instances,
                                                   const int64_t *, const uint32_t *colours, const float *matrices) {
  if (count == 0 || positions == nullptr || instances == nullptr) return;
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  count = std::min(count, kMaxFrameInstances);
  if (!S3DParticleGrow(particleMatrices_, count) || !S3DParticleGrow(particleColours_, count)) return;
  const uint64_t n = S3DParticleRunInstances(count, positions, instances, colours, matrices, particleMatrices_.data(),
                                             particleColours_.data());
  // Appends the n instances that the conversion reports, not the count that came in.
  AppendFrameInstances(particleMatrices_.data(), particleColours_.data(), n, this);
}

}  // namespace MovenaGL
