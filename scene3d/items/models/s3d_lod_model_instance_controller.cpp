/*
 * Divides the instances of a draw by their distance from the camera between the normal model and a
 * second one for far away. PrepareMultiRender sorts them into near and far lists, draws the far
 * ones itself through RewriteFarMatrices and DrawLODInstances, and leaves the near ones in the
 * draw record for its caller. LoadLODModel finds the far model by name among the composer's
 * resources and lets model_ share its storage, with modelHold_ keeping that resource alive. The
 * lists are members and the record points into them, so the next call overwrites what the previous
 * one returned.
 */
#include "scene3d/items/models/s3d_lod_model_instance_controller.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/model/skeleton/s3d_rotation_between_vectors.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using Self = S3DLODModelInstanceController;
constexpr double kPi = 3.14159265358979323846;

BSLObject *CreateLODInstanceRenderer() { return static_cast<C::Controller *>(new Self); }

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Apply(double out[3], const double m[9], const double v[3]) {
  // Rows are stored one after another and v is a column. out must not be v, because v is still
  // read after out[0] is written.
  for (int r = 0; r < 3; ++r) out[r] = m[r * 3] * v[0] + m[r * 3 + 1] * v[1] + m[r * 3 + 2] * v[2];
}

C::Vector3 AsVector(const double v[3]) {
  C::Vector3 out;
  for (int k = 0; k < 3; ++k) out.v[k] = v[k];
  return out;
}

// Halves away from zero, held to a byte.
uint32_t AlphaByte(double value) {
  const double r = std::round(value);
  // The negated test also sends NaN to 0. Both limits are checked before the cast, since
  // converting a double outside the integer's range is undefined.
  if (!(r > 0)) return 0;
  return r >= 255 ? 255u : static_cast<uint32_t>(r);
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DLODModelInstanceController, "MovenaGL::S3DLODModelInstanceController",
                              CreateLODInstanceRenderer, S3DSceneComposer::Controller,
                              S3DItemInstancingSerializer::MultiRenderer)

S3DLODModelInstanceController::S3DLODModelInstanceController() : S3DLODModelInstanceController(L"lod_instance_renderer") {}

S3DLODModelInstanceController::S3DLODModelInstanceController(const wchar_t *tagName) : Controller(tagName) {
  AppendParameter({L"lod_model", C::typeCommand, 0x5, L"LOD モデル", nullptr, 0, 1});
  AppendParameter({L"lod_scale", C::typeZoom, 0x1, L"LOD スケール", nullptr, 0, 1});
  AppendParameter({L"lod_distance", C::typeScalar, 0x1, L"LOD 切り替え距離", nullptr, 0, 1});
  AppendParameter({L"lod_both_band", C::typeScalar, 0x1, L"LOD 切り替え猶予幅",
                   L"LOD 切り替え距離以上でも通常表示と LOD 表示の両方を行う区間の幅を指定します", 0, 1});
  AppendParameter({L"lod_billboard", C::typeBoolean, 0x1, L"ビルボード", nullptr, 0, 1});
  AppendParameter({L"billboard_rot_alpha", C::typeBoolean, 0x1, L"回転を加算色αへ反映",
                   L"インスタンスの回転行列をインスタンス加算色α成分として設定\n"
                   L"（回転に対応したビルボード・シェーダー等で使用）",
                   0, 1});
  AppendParameter({L"billboard_top", C::typeDirection, 0x1, L"ビルボード軸", nullptr, 0, 1});
  AppendParameter({L"billboard_front", C::typeDirection, 0x201, L"ビルボード正面",
                   L"ビルボードモデルのモデル座標空間での正面方向", 0, 1});
  AppendParameter({L"billboard_dip", C::typeScalar, 0x41, L"ビルボード有効俯角[deg]", nullptr, 0, 1});
}

S3DLODModelInstanceController::~S3DLODModelInstanceController() {
  // The buffer is emptied before the hold is released, as it may still stand on the storage of the
  // held resource.
  ScenePointReference(model_.ownerLink, nullptr);
  model_.ClearBuffer();
  modelHold_.Detach();
}

// Parameters.

C::Vector3 S3DLODModelInstanceController::GetVectorValue(int64_t index) {
  switch (index) {
    case indexScale: return AsVector(scale_);
    case indexBillboardTop: return AsVector(top_);
    case indexBillboardFront: return AsVector(front_);
    default: return Controller::GetVectorValue(index);
  }
}

void S3DLODModelInstanceController::SetVectorValue(int64_t index, const C::Vector3 &value) {
  double *target = index == indexScale            ? scale_
                   : index == indexBillboardTop   ? top_
                   : index == indexBillboardFront ? front_
                                                  : nullptr;
  if (target == nullptr) return Controller::SetVectorValue(index, value);
  // Copied without normalising; the two billboard directions are brought to unit length when
  // drawing.
  for (int k = 0; k < 3; ++k) target[k] = value.v[k];
}

double S3DLODModelInstanceController::GetRealValue(int64_t index) {
  switch (index) {
    case indexDistance: return distance_;
    case indexBothBand: return band_;
    case indexBillboardDip: return dip_;
    default: return Controller::GetRealValue(index);
  }
}

void S3DLODModelInstanceController::SetRealValue(int64_t index, double value) {
  switch (index) {
    case indexDistance: distance_ = value; break;
    case indexBothBand: band_ = value; break;
    case indexBillboardDip: dip_ = value; break;
    default: Controller::SetRealValue(index, value);
  }
}

bool S3DLODModelInstanceController::GetBooleanValue(int64_t index) {
  if (index == indexBillboard) return billboard_;
  if (index == indexRotationToAlpha) return rotationToAlpha_;
  return Controller::GetBooleanValue(index);
}

void S3DLODModelInstanceController::SetBooleanValue(int64_t index, bool value) {
  if (index == indexBillboard)
    billboard_ = value;
  else if (index == indexRotationToAlpha)
    rotationToAlpha_ = value;
  else
    Controller::SetBooleanValue(index, value);
}

const wchar_t *S3DLODModelInstanceController::GetStringValue(int64_t index) {
  if (index != indexModel) return nullptr;
  // An unset model reads as an empty string, while null is kept for indices that are not this
  // parameter.
  return modelID_.GetLength() != 0 ? modelID_.GetWideCharArray() : L"";
}

void S3DLODModelInstanceController::SetStringValue(int64_t index, const wchar_t *text) {
  if (index != indexModel) return;
  const bool empty = text == nullptr || text[0] == 0;
  // Null and empty text mean the same. An unchanged name returns early, so setting it again does
  // not reload the model.
  if (empty && modelID_.GetLength() == 0) return;
  if (!empty && modelID_.Compare(text) == 0) return;
  modelID_ = SSystem::SString(empty ? L"" : text);
  LoadLODModel();
}

bool S3DLODModelInstanceController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index != indexModel) return false;
  C::ItemSerializer *owner = GetOwner();
  S3DSceneComposer *composer = owner != nullptr ? owner->GetComposer() : nullptr;
  // The parameter does have choices, so the answer stays true even when no composer is there to
  // list them.
  if (composer == nullptr) return true;
  C::ListResourceIDsOfClass(composer->GetResourceAssets(), choices, &S3DModelBuffer::kClassRecord, false);
  C::SortStringList(choices);
  return true;
}

uint32_t S3DLODModelInstanceController::CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) {
  // Bit 0 looks the name up again even if it has not changed, which picks up a resource that was
  // added or replaced after the name was set.
  if ((request & 1) != 0) LoadLODModel();
  return Controller::CollectSequenceFlags(frame, item, request);
}

void S3DLODModelInstanceController::LoadLODModel() {
  C::ItemSerializer *owner = GetOwner();
  S3DSceneComposer *composer = owner != nullptr ? owner->GetComposer() : nullptr;
  S3DModelBuffer *found = nullptr;
  C::ResourceContainer *container = nullptr;
  if (composer != nullptr && modelID_.GetLength() != 0) {
    SSystem::SString key(modelID_);
    container = composer->GetResourceAssets().FindResource(key.GetWideCharArray());
    found = container != nullptr ? BSLCast<S3DModelBuffer>(container->GetObject()) : nullptr;
  }
  // Reached for an empty name, a missing composer, an unknown resource or one of another class.
  // Past this point found is set, which means that container and composer are not null either.
  if (found == nullptr) {
    ScenePointReference(model_.ownerLink, nullptr);
    model_.ClearBuffer();
    modelHold_.Detach();
    return;
  }
  // The resource stays alive while the embedded buffer lives on its storage.
  SSystem::SSyncReference previous(modelHold_.GetTarget());
  // The old resource is still held by previous until the function returns, so model_ does not lose
  // the storage under it while ShareFrom moves it to the new one.
  modelHold_.Attach(container->GetTarget());
  model_.ShareFrom(found);
  auto *item = BSLCast<S3DScene::Item>(static_cast<BSLObject *>(owner));
  ScenePointReference(model_.ownerLink, item != nullptr ? static_cast<MGLObject *>(item) : nullptr);
  model_.poseLibrary.AddReferenceLibrary(&composer->GetResourceAssets().poseLibrary);
}

// Drawing.

bool S3DLODModelInstanceController::PrepareMultiRender(void *argument, S3DRenderContextInterface *context,
                                                       S3DItemInstancingSerializer &, int32_t,
                                                       S3DItemInstancingSerializer::DrawRecord &draw) {
  const uint64_t n = draw.instanceCount;
  // Emptied and then reserved for the full count, since an instance inside the band goes into both
  // lists.
  farMatrices_.clear(), farColours_.clear(), nearMatrices_.clear(), nearColours_.clear(), nearValues_.clear();
  farMatrices_.reserve(n), farColours_.reserve(n), nearMatrices_.reserve(n), nearColours_.reserve(n);
  // The values run parallel to the instances. Only the near list carries them on; the far draw
  // does without.
  const auto *values = static_cast<const uint64_t *>(draw.first);
  if (values != nullptr) nearValues_.reserve(n);

  double g[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, t[3] = {0, 0, 0};
  if (C::ItemSerializer *owner = GetOwner()) {
    C::Matrix3 m;
    C::Vector3 p;
    owner->GetGlobalTransformation(m, p);
    std::memcpy(g, m.m, sizeof g);
    std::memcpy(t, p.v, sizeof t);
  }
  double up[3];
  Apply(up, g, top_);
  const double length = std::sqrt(Dot(up, up));
  // An axis of length zero keeps the factor 1 and stays zero instead of dividing by zero.
  const double f = length > 0 ? 1 / length : 1;
  for (double &u : up) u *= f;
  // The eye in the world: the view takes it to the origin.
  double camera[3] = {0, 0, 0};
  if (auto *scene = static_cast<S3DScene *>(argument)) Apply(camera, scene->inverseViewMatrix_, scene->viewEye_);
  // Squared limits spare a root per instance. With a distance of 100 and a band of 20 they are
  // 10000 and 14400: an instance at 110 (12100) is drawn with both models, one at 130 (16900) only
  // with the far one.
  const auto nearLimit = static_cast<float>(distance_ * distance_);
  const auto farLimit = static_cast<float>((distance_ + band_) * (distance_ + band_));
  const double cosDip = std::cos(dip_ * kPi / 180);

  for (uint32_t b = 0; b < draw.batchCount && draw.batches != nullptr; ++b) {
    const S3DItemInstancingSerializer::Batch batch = draw.batches[b];
    // A batch that reaches past the instances is skipped whole. The count is compared with what is
    // left after first, because first + count could overflow.
    if (batch.count == 0 || batch.first > n || batch.count > n - batch.first || draw.matrices == nullptr) continue;
    for (uint64_t i = batch.first; i < batch.first + batch.count; ++i) {
      const S3DInstanceMatrix &m = draw.matrices[i];
      const double local[3] = {m.m[3], m.m[7], m.m[11]};
      double v[3];
      Apply(v, g, local);
      for (int k = 0; k < 3; ++k) v[k] += t[k] - camera[k];
      const auto d2 = static_cast<float>(Dot(v, v));
      bool isFar = d2 > nearLimit;
      // The quotient is the cosine of the angle between the line of sight and the axis. With a dip
      // of 30 the limit is about 0.866: at 45 degrees from the axis (0.707) the billboard is used,
      // at 20 degrees (0.94) the normal model is. d2 is above nearLimit here and so not zero.
      if (isFar && billboard_) isFar = cosDip > std::fabs(Dot(v, up)) / std::sqrt(static_cast<double>(d2));
      const Color3D colour = draw.colours != nullptr ? draw.colours[i] : kInstanceDefaultColour;
      bool isNear = !isFar;
      if (isFar) {
        farMatrices_.push_back(m);
        farColours_.push_back(colour);
        isNear = d2 < farLimit;  // inside the band: both models
      }
      // An instance turned down by the axis test is near at any distance, as isNear was taken from
      // isFar before the band was looked at.
      if (!isNear) continue;
      nearMatrices_.push_back(m);
      nearColours_.push_back(colour);
      if (values != nullptr) nearValues_.push_back(values[i]);
    }
  }

  if (!farMatrices_.empty()) {
    // Works on the copies in farMatrices_, so an instance in both lists keeps its own matrix in
    // the near one.
    RewriteFarMatrices(g, t, camera, up);
    DrawLODInstances(argument, context, draw.buffer, draw.flags, draw.rangeStart, draw.rangeEnd, farMatrices_.size(),
                     farMatrices_.data(), farColours_.data());
  }
  // The record now describes one batch over the near list, replacing the caller's batches, whose
  // ranges no longer fit. A null first stays null, so the caller can still tell that there are no
  // values.
  draw.instanceCount = nearMatrices_.size();
  draw.matrices = nearMatrices_.data();
  draw.colours = nearColours_.data();
  if (draw.first != nullptr) draw.first = nearValues_.data();
  draw.batches = draw.inlineBatches;
  draw.batchCount = 1;
  draw.inlineBatches[0] = {0, nearMatrices_.size()};
  // False tells the caller that no near instance is left to draw.
  return !nearMatrices_.empty();
}

void S3DLODModelInstanceController::RewriteFarMatrices(const double g[9], const double t[3], const double camera[3],
                                                       const double up[3]) {
  const double frontLength = std::sqrt(Dot(front_, front_));
  const double frontScale = frontLength > 0 ? 1 / frontLength : 1;
  double front[3];
  for (int k = 0; k < 3; ++k) front[k] = static_cast<float>(front_[k] * frontScale);
  const double along = Dot(front, up);
  double flat[3];
  // Removes the part of the front that runs along the axis. A front of (0, 0.6, 0.8) with the axis
  // (0, 1, 0) leaves (0, 0, 0.8), so the later rotation has only the turn about the axis to make.
  for (int k = 0; k < 3; ++k) flat[k] = front[k] - along * up[k];

  for (size_t i = 0; i < farMatrices_.size(); ++i) {
    float *m = farMatrices_[i].m;
    if (!billboard_) {
      // Scaling columns scales along the model's own axes, before the instance's rotation.
      // Elements 3, 7 and 11 hold the position and are not touched.
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) m[r * 4 + c] = static_cast<float>(m[r * 4 + c] * scale_[c]);
      continue;
    }
    if (rotationToAlpha_) {
      // This has to happen before the rotation in m is overwritten below. The instance's downward
      // direction is turned upright first, so that tilt drops out and only the heading of the
      // front is measured.
      const double down[3] = {-m[1], -m[5], -m[9]};
      const double target[3] = {0, -1, 0};
      double r[9];
      S3DMakeRotationBetweenVectors(r, down, target);
      double mf[3], w[3];
      for (int row = 0; row < 3; ++row)
        mf[row] = m[row * 4] * front[0] + m[row * 4 + 1] * front[1] + m[row * 4 + 2] * front[2];
      Apply(w, r, mf);
      // A full turn is spread over the byte: a heading of 0 gives 127.5, rounded to 128, 90
      // degrees gives 64 and 180 degrees gives 0. The result replaces the top byte of rgbAdd and
      // leaves the other three alone.
      const uint32_t alpha = AlphaByte(255 * (0.5 - std::atan2(w[0], w[2]) / (2 * kPi)));
      farColours_[i].rgbAdd = (farColours_[i].rgbAdd & 0x00FFFFFFu) | alpha << 24;
    }
    // The view from the instance where it stands in the world, as the distance test sees it.
    const double local[3] = {m[3], m[7], m[11]};
    double gp[3], v[3];
    Apply(gp, g, local);
    for (int k = 0; k < 3; ++k) v[k] = camera[k] - gp[k] - t[k];
    const double vu = Dot(v, up);
    // Without its part along the axis the view lies in the same plane as flat, so the billboard
    // turns about the axis and does not tip towards a camera above or below it.
    for (int k = 0; k < 3; ++k) v[k] -= vu * up[k];
    double b[9];
    S3DMakeRotationBetweenVectors(b, flat, v);
    double s[3];
    // The column lengths are the instance's own scale and must be read before the next loop
    // replaces the columns. A length of 2 with a scale_ of 0.5 gives 1.
    for (int c = 0; c < 3; ++c) s[c] = std::sqrt(m[c] * m[c] + m[4 + c] * m[4 + c] + m[8 + c] * m[8 + c]) * scale_[c];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) m[r * 4 + c] = static_cast<float>(b[r * 3 + c] * s[c]);
    // The fourth row takes the same factors, as it does in the branch without billboards.
    for (int c = 0; c < 3; ++c) m[12 + c] = static_cast<float>(m[12 + c] * s[c]);
  }
}

void S3DLODModelInstanceController::DrawLODInstances(void *, S3DRenderContextInterface *context,
                                                     S3DVertexBufferInterface *, uint64_t flags, int64_t first,
                                                     int64_t end, uint64_t count, const S3DInstanceMatrix *matrices,
                                                     const Color3D *colours) {
  // Also protects matrices[0] below, which needs at least one instance.
  if (context == nullptr || count == 0) return;
  {
    // The bone matrices are brought up to date under the model's lock; the inner block releases it
    // before drawing starts.
    SSystem::SCriticalSection::ScopedLock hold(&model_.modelLock);
    if (model_.boneMatricesDirty != 0) model_.UpdateBoneMatrices();
  }
  S3DRenderBufferInterface *target = context;
  target->PushTransformation();
  S3DModelBoneSpace &root = model_.rootTransform;
  double at[3];
  // The root bone's transform is pushed by hand for this draw, with its offset added to its
  // position. The pop at the end must match the push, or the transform would stay on the context
  // for later draws.
  for (int k = 0; k < 3; ++k) at[k] = root.SpaceInfo::position[k] + root.boneOffset[k];
  target->AppendMatrixTransformation(root.GetMatrix(), at, nullptr, 0);
  model_.RenderBufferTo(target, flags, first, end, count, matrices[0].m, colours);
  target->PopTransformation();
}

}  // namespace MovenaGL
