/*
 * Supplies a scene with the images and settings for rendering its surroundings into a cube map.
 * PrepareInScene fits the colour and depth images to the requested size, then writes pointers to
 * them, the centre and the classes to draw into the scene under the effector lock. The scene thus
 * borrows images this item owns, and the destructor must take them back before they go. Changed
 * parameters reach the scene at the next PrepareInScene, not when they are set.
 */
#include "scene3d/items/effects/s3d_cube_environment_map_serializer.h"

#include <algorithm>

#include "common/movenagl/image/mgl_image_types.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/scene/s3d_scene.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

BSLObject *CreateEnvironmentMap() { return static_cast<S3DScene::Item *>(new S3DCubeEnvironmentMapSerializer); }

constexpr uint32_t kC1 = 0x1000, kC2 = 0x2000;

// The order gives the indices: the size, the update switch, then eight class switches that run
// parallel to kClassBits. Adding or moving a class switch means changing both arrays and the index
// range.
const C::ParameterDescriptor kEnvironmentMapEntries[] = {
    {L"cubemap_width", C::typeInteger, kC1 | C::attrConstant, L"解像度", L"環境マッピング用にレンダリングする画像サイズ",
     0, 0},
    {L"update_envmap", C::typeBoolean, kC1, L"更新", L"環境マッピング用に再レンダリングします", 0, 0},
    {L"envmap_field", C::typeBoolean, kC2, L"field 描画", L"field クラスをレンダリング対象に追加します", 0, 0},
    {L"envmap_static_item1", C::typeBoolean, kC2, L"static_item1 描画",
     L"static_item1 クラスをレンダリング対象に追加します", 0, 0},
    {L"envmap_static_item2", C::typeBoolean, kC2, L"static_item2 描画",
     L"static_item2 クラスをレンダリング対象に追加します", 0, 0},
    {L"envmap_dynamic_item1", C::typeBoolean, kC2, L"dynamic_item1 描画",
     L"dynamic_item1 クラスをレンダリング対象に追加します", 0, 0},
    {L"envmap_dynamic_item2", C::typeBoolean, kC2, L"dynamic_item2 描画",
     L"dynamic_item2 クラスをレンダリング対象に追加します", 0, 0},
    {L"envmap_dynamic_item3", C::typeBoolean, kC2, L"dynamic_item3 描画",
     L"dynamic_item3 クラスをレンダリング対象に追加します", 0, 0},
    {L"envmap_effect_item", C::typeBoolean, kC2, L"effect_item 描画",
     L"effect_item クラスをレンダリング対象に追加します", 0, 0},
    {L"envmap_layered_item", C::typeBoolean, kC2, L"layered_item 描画",
     L"layered_item クラスをレンダリング対象に追加します", 0, 0},
};

// The render class of each boolean from "envmap_field" on.
constexpr uint32_t kClassBits[8] = {8, 9, 10, 11, 12, 13, 14, 16};

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DCubeEnvironmentMapSerializer, "MovenaGL::S3DCubeEnvironmentMapSerializer",
                              CreateEnvironmentMap, S3DSceneComposer::ItemBasicSerializer)

const S3DSceneComposer::ParameterDescriptorTable S3DCubeEnvironmentMapSerializer::kEnvironmentMapTable{
    &S3DSceneComposer::ItemCommonSerializer::kItemTable,
    sizeof(kEnvironmentMapEntries) / sizeof(kEnvironmentMapEntries[0]), kEnvironmentMapEntries};

S3DCubeEnvironmentMapSerializer::S3DCubeEnvironmentMapSerializer()
    : ItemBasicSerializer(L"envmap_target", &kEnvironmentMapTable) {
  // The flag is added to those the base class has already set, which must be kept.
  S3DScene::Item::SetItemFlags(S3DScene::Item::GetItemFlags() | sceneItemPrepare);
}

S3DCubeEnvironmentMapSerializer::~S3DCubeEnvironmentMapSerializer() {
  // The scene must not keep drawing into images that go with the item.
  auto *scene = static_cast<S3DScene *>(requestScene_.GetTarget());
  // If another item has since put its own cube into the scene, the pointers are no longer this
  // item's to clear.
  if (scene != nullptr && scene->cubeImage_ == &cube_) DetachFromScene(scene);
}

bool S3DCubeEnvironmentMapSerializer::IsParameterActive(int64_t index) {
  return index == indexPosition || index == indexGlobalSpace || index == indexCameraShift ||
         index == indexCameraSpace || index >= indexRenderPriority;
}

int32_t S3DCubeEnvironmentMapSerializer::GetIntegerValue(int64_t index) {
  if (index == indexCubemapWidth) return width_;
  if (index == indexRenderPriority) return ItemBasicSerializer::GetIntegerValue(index);
  return 0;
}

void S3DCubeEnvironmentMapSerializer::SetIntegerValue(int64_t index, int32_t value) {
  if (index == indexCubemapWidth) {
    // One parameter drives both sides, since cube faces are square. The number is stored as given
    // and limited only in FitImage, so reading it back returns what was asked for.
    width_ = height_ = value;
    return;
  }
  if (index == indexRenderPriority) ItemBasicSerializer::SetIntegerValue(index, value);
}

bool S3DCubeEnvironmentMapSerializer::GetBooleanValue(int64_t index) {
  if (index == indexUpdateEnvmap) return update_;
  if (index >= indexFirstClass && index <= indexLastClass)
    return ((classMask_ >> kClassBits[index - indexFirstClass]) & 1) != 0;
  return ItemBasicSerializer::GetBooleanValue(index);
}

void S3DCubeEnvironmentMapSerializer::SetBooleanValue(int64_t index, bool value) {
  if (index == indexUpdateEnvmap) {
    update_ = value;
    return;
  }
  if (index >= indexFirstClass && index <= indexLastClass) {
    // The table is needed because the bits are not consecutive: "envmap_static_item1" at offset 1
    // is bit 9, or 0x200, but "envmap_layered_item" at offset 7 is bit 16, not 15.
    const uint32_t bit = 1u << kClassBits[index - indexFirstClass];
    classMask_ = value ? classMask_ | bit : classMask_ & ~bit;
    return;
  }
  ItemBasicSerializer::SetBooleanValue(index, value);
}

const wchar_t *S3DCubeEnvironmentMapSerializer::GetParameterCategoryName(uint32_t category) {
  static const wchar_t *const kNames[3] = {L"基本設定", L"環境マップ", L"環境マップ反映対象"};
  return category < 3 ? kNames[category] : nullptr;
}

// Brings an image to the wanted size and returns true if it had to be touched, so that the caller
// can ask for a new rendering. Only the size is compared, so an image must be passed the same
// format on each call.
bool S3DCubeEnvironmentMapSerializer::FitImage(MGLImage &image, uint32_t format, int32_t width, int32_t height,
                                                uint64_t flags) {
  // A negative side makes no image; a larger one than a scene file may ask is cut to it.
  const uint32_t w = width <= 0 ? 0 : static_cast<uint32_t>(std::min(width, kMaxSide));
  const uint32_t h = height <= 0 ? 0 : static_cast<uint32_t>(std::min(height, kMaxSide));
  MGLImageBufferInfo info{};
  // An image that gives no information counts as 0 by 0. A wanted size of zero then matches it,
  // and nothing is done.
  if (image.GetImageInfo(&info) != 0) info.width = info.height = 0;
  if (info.width == w && info.height == h) return false;
  if (w == 0 || h == 0) {
    // Zero is a valid wish: it gives the buffer up instead of creating an empty one.
    image.ReleaseBuffer();
    return true;
  }
  const MGLImageBufferInfo wanted{format, 32, w, h, 0, 0, 0, 0, 0, 0};
  // A failed creation leaves the image without buffer; the next frame tries again.
  image.CreateBuffer(&wanted, flags, 1, 0);
  return true;
}

// Fits the images, then hands everything to the scene in one locked step, so that another holder
// of the lock does not see a new image with an old centre or mask.
void S3DCubeEnvironmentMapSerializer::PrepareInScene(S3DScene *scene) {
  if (scene == nullptr) return;
  bool remade = FitImage(cube_, formatDefaultRGBA, width_, height_, bufferCubeMapTexture | bufferOnDeviceOnly);
  // The compound assignment evaluates its call even when remade is already true, as the depth
  // image must follow the size of the colour image; a short-circuit || would skip it.
  remade |= FitImage(depth_, formatDepth, width_, height_, bufferOnDeviceOnly);
  double matrix[9], position[3];
  S3DScene::Item::GetGlobalTransformation(matrix, position);
  SSystem::SCriticalSection::ScopedLock hold(&scene->GetEffectorLock());
  // New images hold nothing yet, whatever "update_envmap" says.
  if (scene->cubeImage_ != &cube_ || remade) scene->cubeUpdateRequested_ = true;
  // This must come after the test above, which compares the scene's old pointer with this one to
  // notice a newly attached cube.
  scene->cubeImage_ = &cube_;
  scene->cubeDepthImage_ = &depth_;
  std::copy(position, position + 3, scene->cubeCentre_);
  scene->cubeDrawFlags_ = kReflectionFlags;
  // The fixed classes are added here and not in classMask_, so the switches cannot turn them off
  // and do not show them.
  scene->cubePhaseMask_ = classMask_ | kFixedClasses;
  scene->cubeOnRequestOnly_ = true;
  // The request is only raised here, so switching "update_envmap" off does not withdraw one
  // already pending.
  if (update_) scene->cubeUpdateRequested_ = true;
  scene->cubeEnabled_ = true;
  // Remembers the scene so that the destructor can find it; if the scene goes first, the target is
  // simply null.
  requestScene_.Attach(scene);
}

// Undoes PrepareInScene under the same lock: the feature is switched off and both pointers cleared
// together, so that no image of this item stays in reach of the scene.
void S3DCubeEnvironmentMapSerializer::DetachFromScene(S3DScene *scene) {
  if (scene == nullptr) return;
  SSystem::SCriticalSection::ScopedLock hold(&scene->GetEffectorLock());
  if (scene->cubeImage_ != nullptr) scene->cubeUpdateRequested_ = true;
  scene->cubeEnabled_ = false;
  scene->cubeImage_ = nullptr;
  scene->cubeDepthImage_ = nullptr;
  // The reference is dropped only if it is to this scene; one to another scene is still needed by
  // the destructor.
  if (requestScene_.GetTarget() == scene) requestScene_.Detach();
}

}  // namespace MovenaGL
