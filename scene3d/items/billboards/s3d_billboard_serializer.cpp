#include "scene3d/items/billboards/s3d_billboard_serializer.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/render/buffer/s3d_render_types.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/scene/graph/s3d_frame.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

BSLObject *CreateBillboard() { return static_cast<S3DScene::Item *>(new S3DBillboardSerializer); }

constexpr uint32_t kC1 = 1u << C::attrCategoryShift;

const C::ParameterDescriptor kBillboardEntries[] = {
    {L"image", C::typeSelector, C::attrStringEnumeration | kC1, L"画像", nullptr, 0, 0},
    {L"mesh_target", C::typeSelector, C::attrConstant | C::attrStringEnumeration | kC1, L"メッシュ出力先", nullptr, 0,
     0},
    {L"billboard_center_x", C::typeScalar, C::attrUIScalarSlider | kC1, L"画像中心ｘ座標", L"0.0～1.0 範囲のｘ座標", 0,
     1},
    {L"billboard_center_y", C::typeScalar, C::attrUIScalarSlider | kC1, L"画像中心ｙ座標", L"0.0～1.0 範囲のｙ座標", 0,
     1},
    {L"billboard_zoom_x", C::typeScalar, kC1, L"画像ｘ拡大率", nullptr, 0, 0},
    {L"billboard_zoom_y", C::typeScalar, kC1, L"画像ｙ拡大率", nullptr, 0, 0},
    {L"billboard_angle", C::typeScalar, kC1, L"画像回転角", nullptr, 0, 0},
    {L"billboard_z_bias", C::typeScalar, kC1, L"ｚバイアス", nullptr, 0, 0},
    {L"billboard_z_operation", C::typeSelector, C::attrStringEnumeration | C::attrUIOnlyEnumeration | kC1,
     L"ｚバッファ操作", nullptr, 0, 0},
    {L"alpha_dithering", C::typeBoolean, C::attrConstant | kC1, L"αディザリング", nullptr, 0, 0},
    {L"billboard_visible", C::typeBoolean, C::attrConstant | kC1, L"ビルボード表示", nullptr, 0, 0},
    {L"billboard_auto_dir", C::typeBoolean, C::attrConstant | kC1, L"ビルボード常時正面", nullptr, 0, 0},
    {L"billboard_normal", C::typeDirection, kC1, L"ビルボード向き", nullptr, 0, 0},
};
static_assert(sizeof(kBillboardEntries) / sizeof(kBillboardEntries[0]) ==
              S3DBillboardSerializer::indexEnd - S3DBillboardSerializer::indexImage);

const wchar_t *const kZOperations[3] = {L"no_z_operation", L"no_z_write", L"z_write"};

bool SameText(const SSystem::SString &a, const wchar_t *b) { return a.Compare(b != nullptr ? b : L"") == 0; }

// Pads a list with its default up to n entries of `per` values.
template <class T>
bool PadTo(std::vector<T> &list, uint64_t n, size_t per, const T *fill) {
  const uint64_t have = list.size() / per;
  if (have >= n) return true;
  if (!S3DParticleGrow(list, n * per)) return false;
  for (uint64_t i = have; i < n; ++i)
    for (size_t k = 0; k < per; ++k) list[i * per + k] = fill[k];
  return true;
}

template <class T>
void Append(std::vector<T> &list, const T *values, uint64_t count, size_t per) {
  list.insert(list.end(), values, values + count * per);
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DBillboardSerializer, "MovenaGL::S3DBillboardSerializer", CreateBillboard,
                              S3DScene::BillboardItem, S3DSceneComposer::ItemCommonSerializer,
                              S3DParticleSerializer::RenderTarget)

const S3DSceneComposer::ParameterDescriptorTable S3DBillboardSerializer::kBillboardTable{
    &S3DSceneComposer::ItemCommonSerializer::kItemTable, sizeof(kBillboardEntries) / sizeof(kBillboardEntries[0]),
    kBillboardEntries};

S3DBillboardSerializer::S3DBillboardSerializer() : ItemCommonSerializer(L"billboard", &kBillboardTable, this) {
  SetEventListener(this);
  SetRenderClass(9);  // "static_item1"
  SetOrderPriority(4);
  S3DScene::Item::SetItemFlags(9);
  renderFlags_ = flagNoZWrite;
}

S3DBillboardSerializer::~S3DBillboardSerializer() {
  SetEventListener(nullptr);
  meshTarget_.Detach();
  imageHold_.Detach();
}

S3DSceneComposer::Composition *S3DBillboardSerializer::HoldingComposition() {
  for (S3DScene::Space *space = GetOwnerSpace(); space != nullptr; space = space->GetOwnerSpace()) {
    if (auto *composition = BSLCast<S3DSceneComposer::Composition>(static_cast<MGLObject *>(space))) {
      return composition;
    }
  }
  return nullptr;
}

void S3DBillboardSerializer::BindImage(S3DSceneComposer::Composition *composition) {
  S3DSceneComposer *composer = composition != nullptr ? composition->GetComposer() : nullptr;
  C::ResourceContainer *container =
      composer != nullptr && imageId_.GetLength() != 0
          ? composer->GetResourceAssets().FindResource(imageId_.GetWideCharArray())
          : nullptr;
  MGLImageObject *image = container != nullptr ? BSLCast<MGLImageObject>(container->GetObject()) : nullptr;
  // The asset lives on while it is held, even when its table entry is replaced.
  SSystem::SSyncReference previous(imageHold_.GetTarget());
  imageHold_.Attach(image != nullptr ? container->GetTarget() : nullptr);
  billboard_.image = image;
}

void S3DBillboardSerializer::DropMeshTarget() {
  ScenePointReference(meshTarget_, nullptr);
  SetExtraPhaseMask(GetExtraPhaseMask() & ~0x8u);
}

bool S3DBillboardSerializer::ResolveMeshTarget(S3DSceneComposer::Composition *composition) {
  if (composition == nullptr) return false;
  BSLObject *found = composition->FindItemByPath(meshTargetId_.GetWideCharArray());
  auto *target = found != nullptr ? BSLCast<SSystem::SObject>(found) : nullptr;
  if (target == nullptr) return false;
  ScenePointReference(meshTarget_, target);
  // The space then runs the phase of "prerender2", in which the sprites go into the target.
  SetExtraPhaseMask(GetExtraPhaseMask() | 0x8u);
  return true;
}

// ---- Scene side ----

void S3DBillboardSerializer::UpdateInScene(S3DScene *scene, double elapsed) { PrepareFrameControllers(scene, elapsed); }

void S3DBillboardSerializer::PrepareInScene(S3DScene *) {
  positions_.clear();
  frames_.clear();
  colours_.clear();
  scales_.clear();
  orientations_.clear();
  stretches_.clear();
  if (!spriteVisible_) return;
  const float origin[4] = {0, 0, 0, 0};
  AddParticleSprites(1, origin, nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool S3DBillboardSerializer::PrepareImageScale() {
  MGLImageObject *image = billboard_.image;
  if (image == nullptr) return false;
  MGLImageBufferInfo info{};
  if (image->GetImageInfo(&info) != 0) info = MGLImageBufferInfo{};
  const double w = info.width, h = info.height;
  const double side = std::max(w, h);
  // An image without pixels has no scale to draw with.
  if (!(side > 0)) return false;
  billboard_.centre[0] = static_cast<float>(centerX_ * w);
  billboard_.centre[1] = static_cast<float>(centerY_ * h);
  billboard_.zoom[0] = static_cast<float>(zoomX_ / side);
  billboard_.zoom[1] = static_cast<float>(zoomY_ / side);
  return true;
}

void S3DBillboardSerializer::Draw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) {
  if (meshTargetId_.GetLength() != 0 || !PrepareImageScale()) return;
  S3DScene::BillboardItem::Draw(scene, context, drawFlags);
}

void S3DBillboardSerializer::OnRenderPhase(S3DScene *scene, int32_t phase) {
  if (phase == 3 && billboard_.image != nullptr && meshTargetId_.GetLength() != 0) WriteIntoMeshTarget(scene);
  ItemCommonSerializer::OnRenderPhase(scene, phase);
}

void S3DBillboardSerializer::WriteIntoMeshTarget(S3DScene *scene) {
  SSystem::SObject *linked = meshTarget_.GetTarget();
  auto *mesh = linked != nullptr ? BSLCast<S3DMeshBufferItemSerializer>(static_cast<BSLObject *>(linked)) : nullptr;
  if (mesh == nullptr || scene == nullptr) return;
  SSystem::SCriticalSection::ScopedLock holdMesh(&mesh->GetBufferLock());
  S3DVertexBufferInterface *buffer = mesh->GetItemVertexBuffer();
  // Only a buffer refilled every frame can take geometry that changes every frame.
  if (mesh->GetMode() != S3DMeshBufferItemSerializer::modeDynamic || buffer == nullptr) return;
  SSystem::SCriticalSection::ScopedLock holdSprites(&spriteLock_);
  const uint64_t count = GetCount();
  // 4 vertices and 6 indices a sprite stay within the buffer's 32-bit counts.
  if (count == 0 || count > UINT32_MAX / 6 || !PrepareImageScale()) return;

  MGLImageBufferInfo info{};
  if (billboard_.image->GetImageInfo(&info) != 0) info = MGLImageBufferInfo{};
  // A still image reports no frames and shows its whole self.
  const uint32_t frameCount = billboard_.image->GetFrameCount();
  const size_t rects = std::max<size_t>((frameCount + 15) / 16 * 16, 16);
  if (frameRects_.size() < rects) frameRects_.resize(rects);
  std::fill(frameRects_.begin(), frameRects_.end(), MGLRect{0, 0, 0, 0});
  MGLImageObject *animation =
      frameCount != 0 ? billboard_.image->NewAnimationReference(frameRects_.data(), frameCount) : nullptr;
  if (animation != nullptr) {
    delete animation;
  } else {
    const MGLRect whole{0, 0, static_cast<int32_t>(info.width), static_cast<int32_t>(info.height)};
    std::fill(frameRects_.begin(), frameRects_.end(), whole);
  }

  PrimitiveBuffer storage{};
  if (buffer->AllocatePrimitiveBuffer(&storage, primitiveTriangle, 6 * count, 4 * count) != 0) return;
  double M[9], p[3], inverse[9], B[9];
  S3DScene::Item::GetGlobalTransformation(M, p);
  SceneInverse(inverse, M);
  SceneMultiply(B, inverse, scene->inverseViewMatrix_);
  MGLMatrix3x4 basis{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) basis.m[r][c] = static_cast<float>(B[3 * r + c]);
  const double fromItem[3] = {scene->worldEye_[0] - p[0], scene->worldEye_[1] - p[1], scene->worldEye_[2] - p[2]};
  double local[3];
  SceneApply(local, inverse, fromItem);
  const float eye[3] = {static_cast<float>(local[0]), static_cast<float>(local[1]), static_cast<float>(local[2])};
  const S3DMeshShaper::BillboardParams params{billboard_.image, billboard_.centre[0], billboard_.centre[1],
                                              billboard_.zoom[0],  billboard_.zoom[1],   billboard_.angle,
                                              billboard_.zBias};
  auto whole = [count](const auto &values, size_t perEntry) {
    return values.size() / perEntry >= count ? values.data() : nullptr;
  };
  S3DMeshShaper::FillBillboards(
      reinterpret_cast<S3DMeshShaper::Vec4 *>(storage.pvVertex), reinterpret_cast<S3DMeshShaper::Vec4 *>(storage.pvNormal),
      reinterpret_cast<S3DMeshShaper::TexCoord *>(storage.pvUVMap),
      reinterpret_cast<S3DMeshShaper::ColorPair *>(storage.pColor), storage.pIndexedList, basis, eye, params,
      frameRects_.data(), std::max<uint32_t>(frameCount, 1), count, positions_.data(), whole(frames_, 1),
      reinterpret_cast<const uint32_t *>(whole(colours_, 1)), whole(scales_, 1), whole(orientations_, 4),
      whole(stretches_, 1));
  buffer->AddPrimitiveBuffer(nullptr, 0, primitiveTriangle, &storage, 6 * count, 4 * count);
}

void S3DBillboardSerializer::DefaultDirection(float out[4]) {
  double d[3] = {normal_[0], normal_[1], normal_[2]};
  S3DScene::Space *owner = GetOwnerSpace();
  S3DScene *scene = owner != nullptr ? owner->GetScene() : nullptr;
  S3DScene::Camera *camera = nullptr;
  if (autoDirection_ && scene != nullptr) camera = scene->GetMainCamera();
  if (camera != nullptr) {
    // The live eye and target, as the scene draws them: a dynamic camera's accessors answer
    // its base view, from before its controllers moved it this frame.
    const double *target = camera->target_, *from = camera->Info().position;
    const double sight[3] = {target[0] - from[0], target[1] - from[1], target[2] - from[2]};
    double R[9], p[3];
    camera->GetLinkTransformation(R, p);
    SceneApply(d, R, sight);
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (length > 0) {
      for (double &v : d) v /= length;
    }
  }
  double M[9], q[3], inverse[9], local[3];
  S3DScene::Item::GetGlobalTransformation(M, q);
  SceneInverse(inverse, M);
  SceneApply(local, inverse, d);
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(local[i]);
  out[3] = 0;
}

// ---- Render target ----

bool S3DBillboardSerializer::GetAnimationDuration(double *seconds) {
  if (billboard_.image == nullptr || seconds == nullptr) return false;
  *seconds = static_cast<double>(billboard_.image->GetTotalTime()) / 1000.0;
  return true;
}

int32_t S3DBillboardSerializer::GetAnimationFrameCount() {
  return billboard_.image != nullptr ? static_cast<int32_t>(billboard_.image->GetFrameCount()) : 0;
}

void S3DBillboardSerializer::GetInverseTransformation(double matrix[9], double translation[3]) {
  double M[9], p[3], mp[3];
  S3DScene::Item::GetGlobalTransformation(M, p);
  SceneInverse(matrix, M);
  SceneApply(mp, matrix, p);
  for (int i = 0; i < 3; ++i) translation[i] = -mp[i];
}

void S3DBillboardSerializer::AddParticleSprites(uint64_t count, const float *positions, const int64_t *frames,
                                                const uint32_t *colours, const float *sizes,
                                                const float *orientations, const float *aspects) {
  if (count == 0 || positions == nullptr) return;
  SSystem::SCriticalSection::ScopedLock hold(&spriteLock_);
  const uint64_t n = GetCount();
  // Feeders looping within a frame cannot grow the lists without end.
  if (n >= kMaxSprites) return;
  count = std::min(count, kMaxSprites - n);
  const uint64_t total = n + count;
  // A sprite given no colour multiplies by white and adds nothing.
  const uint64_t frameZero = 0, whiteColour = 0xFFFFFFFFull;
  const float one = 1;
  if (!S3DParticleGrow(positions_, total * 4)) return;
  std::copy(positions, positions + count * 4, positions_.begin() + static_cast<ptrdiff_t>(n * 4));

  if (frames != nullptr) {
    PadTo(frames_, n, 1, &frameZero);
    for (uint64_t i = 0; i < count; ++i) frames_.push_back(static_cast<uint64_t>(frames[i]));
  } else {
    PadTo(frames_, total, 1, &frameZero);
  }
  if (colours != nullptr) {
    PadTo(colours_, n, 1, &whiteColour);
    // Each pair is the multiplier then the addend, as one 64-bit entry.
    for (uint64_t i = 0; i < count; ++i) {
      colours_.push_back(uint64_t{colours[2 * i]} | uint64_t{colours[2 * i + 1]} << 32);
    }
  } else {
    PadTo(colours_, total, 1, &whiteColour);
  }
  if (sizes != nullptr) {
    PadTo(scales_, n, 1, &one);
    Append(scales_, sizes, count, 1);
  } else {
    PadTo(scales_, total, 1, &one);
  }
  if (aspects != nullptr) {
    PadTo(stretches_, n, 1, &one);
    Append(stretches_, aspects, count, 1);
  } else if (!stretches_.empty()) {
    PadTo(stretches_, total, 1, &one);
  }
  float direction[4];
  const uint64_t padTo = orientations != nullptr ? n : total;
  if (orientations_.size() / 4 < padTo) {
    DefaultDirection(direction);
    PadTo(orientations_, padTo, 4, direction);
  }
  if (orientations != nullptr) Append(orientations_, orientations, count, 4);
}

// ---- Parameters ----

bool S3DBillboardSerializer::IsParameterActive(int64_t index) {
  switch (index) {
    case indexZoom:
    case indexColorMul:
    case indexColorAdd:
    case indexUseCollision:
    case indexHideNear:
    case indexHideFar: return false;
    default: return index < indexForceToon || index > indexFreeBorder;
  }
}

S3DSceneComposer::Vector3 S3DBillboardSerializer::GetVectorValue(int64_t index) {
  switch (index) {
    case indexPosition:
    case indexZoom:
    case indexColorMul:
    case indexColorAdd: return ItemCommonSerializer::GetVectorValue(index);
    case indexNormal: return Vector3{{normal_[0], normal_[1], normal_[2]}};
    default: return Vector3{};
  }
}

void S3DBillboardSerializer::SetVectorValue(int64_t index, const Vector3 &value) {
  if (index != indexNormal) return ItemCommonSerializer::SetVectorValue(index, value);
  for (int i = 0; i < 3; ++i) normal_[i] = value.v[i];
}

double S3DBillboardSerializer::GetRealValue(int64_t index) {
  switch (index) {
    case indexTransparency: return ItemCommonSerializer::GetRealValue(index);
    case indexCenterX: return centerX_;
    case indexCenterY: return centerY_;
    case indexZoomX: return zoomX_;
    case indexZoomY: return zoomY_;
    case indexAngle: return billboard_.angle;
    case indexZBias: return billboard_.zBias;
    default: return 0;
  }
}

void S3DBillboardSerializer::SetRealValue(int64_t index, double value) {
  switch (index) {
    case indexTransparency: ItemCommonSerializer::SetRealValue(index, value); break;
    case indexCenterX: centerX_ = value; break;
    case indexCenterY: centerY_ = value; break;
    case indexZoomX: zoomX_ = value; break;
    case indexZoomY: zoomY_ = value; break;
    // Degrees, as the record keeps them and the shaper turns the quad by them.
    case indexAngle: billboard_.angle = static_cast<float>(value); break;
    case indexZBias: billboard_.zBias = static_cast<float>(value); break;
    default: break;
  }
}

bool S3DBillboardSerializer::GetBooleanValue(int64_t index) {
  switch (index) {
    case indexAlphaDithering: return (renderFlags_ & flagDithering) != 0;
    case indexVisible: return spriteVisible_;
    case indexAutoDirection: return autoDirection_;
    default: return ItemCommonSerializer::GetBooleanValue(index);
  }
}

void S3DBillboardSerializer::SetBooleanValue(int64_t index, bool value) {
  switch (index) {
    case indexAlphaDithering: renderFlags_ = value ? renderFlags_ | flagDithering : renderFlags_ & ~uint64_t{flagDithering}; break;
    case indexVisible: spriteVisible_ = value; break;
    case indexAutoDirection: autoDirection_ = value; break;
    default: ItemCommonSerializer::SetBooleanValue(index, value); break;
  }
}

const wchar_t *S3DBillboardSerializer::GetStringValue(int64_t index) {
  switch (index) {
    case indexItemClass: return ItemCommonSerializer::GetStringValue(index);
    case indexImage: return imageId_.GetLength() != 0 ? imageId_.GetWideCharArray() : nullptr;
    case indexMeshTarget: return meshTargetId_.GetLength() != 0 ? meshTargetId_.GetWideCharArray() : nullptr;
    case indexZOperation:
      if ((renderFlags_ & flagNoZOperation) != 0) return kZOperations[0];
      return (renderFlags_ & flagNoZWrite) != 0 ? kZOperations[1] : kZOperations[2];
    default: return nullptr;
  }
}

void S3DBillboardSerializer::SetStringValue(int64_t index, const wchar_t *text) {
  switch (index) {
    case indexImage:
      if (SameText(imageId_, text)) return;
      imageId_.AssignWide(text != nullptr ? text : L"");
      BindImage(HoldingComposition());
      return;
    case indexMeshTarget:
      if (SameText(meshTargetId_, text)) return;
      if (text == nullptr || *text == 0) {
        meshTargetId_.AssignWide(L"");
        DropMeshTarget();
        return;
      }
      meshTargetId_.AssignWide(text);
      ResolveMeshTarget(HoldingComposition());
      return;
    case indexZOperation:
      renderFlags_ &= ~uint64_t{flagNoZOperation | flagNoZWrite};
      if (text != nullptr && std::wcscmp(text, kZOperations[0]) == 0) renderFlags_ |= flagNoZOperation;
      if (text != nullptr && std::wcscmp(text, kZOperations[1]) == 0) renderFlags_ |= flagNoZWrite;
      return;
    default: ItemCommonSerializer::SetStringValue(index, text); return;
  }
}

bool S3DBillboardSerializer::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  S3DSceneComposer::Composition *composition = nullptr;
  switch (index) {
    case indexImage: {
      composition = HoldingComposition();
      S3DSceneComposer *composer = composition != nullptr ? composition->GetComposer() : nullptr;
      if (composer != nullptr) {
        S3DSceneComposer::ListResourceIDsOfClass(composer->GetResourceAssets(), choices, &MGLImageObject::kClassRecord,
                                                 true);
        S3DSceneComposer::SortStringList(choices);
      }
      return true;
    }
    case indexMeshTarget:
      composition = HoldingComposition();
      if (composition != nullptr) composition->ListItemIDs(choices, &S3DMeshBufferItemSerializer::kClassRecord, nullptr);
      return true;
    case indexZOperation:
      for (const wchar_t *name : kZOperations) choices.AddCopy(SSystem::SString(name));
      return true;
    default: return ItemCommonSerializer::ListValueChoices(index, choices);
  }
}

const wchar_t *S3DBillboardSerializer::GetParameterCategoryName(uint32_t category) {
  switch (category) {
    case 0: return L"基本設定";
    case 1: return L"ビルボード設定";
    default: return nullptr;
  }
}

uint32_t S3DBillboardSerializer::CollectSequenceFlags(int32_t frame, uint32_t mask) {
  uint32_t flags = ItemCommonSerializer::CollectSequenceFlags(frame, mask);
  S3DSceneComposer::Composition *composition = (mask & 3) != 0 ? HoldingComposition() : nullptr;
  if ((mask & 1) != 0 && imageId_.GetLength() != 0) BindImage(composition);
  if ((mask & 2) != 0) {
    if (meshTargetId_.GetLength() == 0) {
      DropMeshTarget();
    } else if (!ResolveMeshTarget(composition)) {
      flags |= 2;
    }
  }
  return flags;
}

}  // namespace MovenaGL
