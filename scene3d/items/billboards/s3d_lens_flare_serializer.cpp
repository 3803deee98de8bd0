/*
 * Draws a chain of images along the screen line through the projected light and the screen centre,
 * and offers the flare count, the fade radius and four parameters per flare to the composer.
 * Setting the count resizes the flares, ids and holds together and makes the descriptors, whose
 * indices FlareOf turns back into a flare and field. ResolveImages looks up the ids and leaves a
 * plain image pointer in each flare with a matching hold beside it. Render projects the light, has
 * Occlusion measure what hides it, lets FadeOf turn that and the distance into one fade, and draws
 * every flare that has an image.
 */
#include "scene3d/items/billboards/s3d_lens_flare_serializer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

// The pointer goes through S3DScene::Item before it becomes a BSLObject, which fixes the base path
// that the conversion takes.
BSLObject *CreateLensFlare() { return static_cast<S3DScene::Item *>(new S3DLensFlareSerializer); }

// Category 1 in the attribute bits; GetParameterCategoryName gives its caption.
constexpr uint32_t kC1 = 1u << C::attrCategoryShift;
constexpr double kPi = 3.14159265358979323846;

// The order must match indexFlareCount and indexFadeRadius: these entries continue the numbering
// of the common item table, and the dynamic ones follow at indexFlare0.
const C::ParameterDescriptor kFlareEntries[] = {
    {L"flare_count", C::typeInteger, C::attrConstant | C::attrDynamicValidation | kC1, L"フレア数", nullptr, 0, 0},
    {L"flare_fade_radius", C::typeScalar, C::attrConstant | C::attrDynamicValidation | kC1, L"フレア半径",
     L"フレアが陰に隠れる際のフェード処理用半径", 0, 0},
};

struct FlareField {
  // The key and caption are formats that take the flare number, counted from 1; the description is
  // used as it stands.
  const wchar_t *key, *caption, *description;
  uint32_t type, attributes;
};
// The position in this array is the field number that FlareOf returns and the accessors test, so
// reordering it would send values to the wrong member.
const FlareField kFlareFields[4] = {
    {L"flare_image%d", L"画像 [%d]", L"表示するフレア画像", C::typeSelector, C::attrConstant | C::attrStringEnumeration},
    {L"flare_position%d", L"位置 [%d]", L"フレア画像の位置を 1.0 を基準とする比率で指定", C::typeScalar, C::attrConstant},
    {L"flare_zoom%d", L"拡大率 [%d]", L"フレア画像の拡大率を指定", C::typeScalar, C::attrConstant},
    {L"flare_offset%d", L"表示オフセット [%d]", L"フレア画像の表示中心座標のオフセットを指定", C::typeVector2,
     C::attrConstant},
};

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DLensFlareSerializer, "MovenaGL::S3DLensFlareSerializer", CreateLensFlare,
                              S3DSceneComposer::ItemBasicSerializer)

const S3DSceneComposer::ParameterDescriptorTable S3DLensFlareSerializer::kLensFlareTable{
    &S3DSceneComposer::ItemCommonSerializer::kItemTable, sizeof(kFlareEntries) / sizeof(kFlareEntries[0]),
    kFlareEntries};

S3DLensFlareSerializer::S3DLensFlareSerializer() : ItemBasicSerializer(L"lens_flare", &kLensFlareTable) {
  SetRenderClass(19);  // "effect2"
}

S3DLensFlareSerializer::~S3DLensFlareSerializer() {
  for (SSystem::SSyncReference &hold : imageHolds_) hold.Detach();
}

// ---- Dynamic parameters ----

uint64_t S3DLensFlareSerializer::GetParameterCount() const { return ItemBasicSerializer::GetParameterCount() + dynamic_.size(); }

const S3DSceneComposer::ParameterDescriptor *S3DLensFlareSerializer::GetParameterDescriptor(int64_t index) const {
  // Indices below indexFlare0 belong to the static tables, and the rest count into dynamic_. The
  // pointer returned points into that vector, so raising the flare count can invalidate it.
  if (index < indexFlare0) return ItemBasicSerializer::GetParameterDescriptor(index);
  const uint64_t i = static_cast<uint64_t>(index - indexFlare0);
  return i < dynamic_.size() ? &dynamic_[i] : nullptr;
}

int64_t S3DLensFlareSerializer::FindParameter(const wchar_t *key) const {
  const int64_t found = ItemBasicSerializer::FindParameter(key);
  // A null key must stop here, because the comparison below needs a real string.
  if (found >= 0 || key == nullptr) return found;
  for (uint64_t i = 0; i < dynamic_.size(); ++i) {
    if (std::wcscmp(dynamic_[i].key, key) == 0) return indexFlare0 + static_cast<int64_t>(i);
  }
  return -1;
}

void S3DLensFlareSerializer::SetFlareCount(int32_t count) {
  // A negative count is none.
  const size_t n = static_cast<size_t>(std::clamp(count, 0, kMaxFlares));
  // An unchanged count leaves the images and ids alone. Growing keeps the existing flares and adds
  // default ones; shrinking drops them from the end.
  if (n == flares_.size()) return;
  flares_.resize(n);
  flareImageIds_.resize(n);
  if (imageHolds_.size() > n) {
    for (size_t i = n; i < imageHolds_.size(); ++i) imageHolds_[i].Detach();
  }
  imageHolds_.resize(n);
  // Descriptors stay once made: the dropped flares' keys still read, as empty or 0.
  while (dynamic_.size() < 4 * n) {
    // The descriptor total alone tells which comes next: with 5 made, k is 1 and the field is 1,
    // giving "flare_position2" at index 26.
    const size_t k = dynamic_.size() / 4;
    const FlareField &field = kFlareFields[dynamic_.size() % 4];
    wchar_t key[48], caption[48];
    std::swprintf(key, 48, field.key, static_cast<int>(k + 1));
    std::swprintf(caption, 48, field.caption, static_cast<int>(k + 1));
    // Descriptors keep bare pointers to these texts. Each string has its own allocation, so its
    // characters stay put when dynamicTexts_ grows; strings stored directly in the vector could
    // move.
    dynamicTexts_.push_back(std::make_unique<std::wstring>(key));
    const wchar_t *keyText = dynamicTexts_.back()->c_str();
    dynamicTexts_.push_back(std::make_unique<std::wstring>(caption));
    dynamic_.push_back({keyText, field.type, field.attributes | kC1, dynamicTexts_.back()->c_str(), field.description,
                        0, 1});
  }
}

S3DLensFlareSerializer::Flare *S3DLensFlareSerializer::FlareOf(int64_t index, int32_t &field) {
  if (index < indexFlare0) return nullptr;
  // Index 27 gives i = 6, so field 2 of the second flare. The field is written even when that
  // flare was dropped and null is returned, so callers check the pointer first.
  const uint64_t i = static_cast<uint64_t>(index - indexFlare0);
  field = static_cast<int32_t>(i % 4);
  return i / 4 < flares_.size() ? &flares_[i / 4] : nullptr;
}

void S3DLensFlareSerializer::ResolveImages(bool all) {
  S3DSceneComposer *composer = GetComposer();
  if (composer == nullptr) return;
  for (size_t i = 0; i < flares_.size(); ++i) {
    // Without `all`, flares that already have an image are skipped, while ids that failed earlier
    // are tried again.
    if (!all && flares_[i].image != nullptr) continue;
    MGLImageObject *image = nullptr;
    SSystem::SString &id = flareImageIds_[i];
    C::ResourceContainer *container =
        id.GetLength() != 0 ? composer->GetResourceAssets().FindResource(id.GetWideCharArray()) : nullptr;
    // An empty id, an unknown one or a resource that is not an image ends as null, which also
    // clears the hold.
    if (container != nullptr) image = BSLCast<MGLImageObject>(container->GetObject());
    // The former target stays referenced here until the end of the pass, after the flare's plain
    // pointer has been replaced.
    SSystem::SSyncReference previous(imageHolds_[i].GetTarget());
    imageHolds_[i].Attach(image != nullptr ? container->GetTarget() : nullptr);
    flares_[i].image = image;
  }
}

// ---- Typed access ----

double S3DLensFlareSerializer::GetRealValue(int64_t index) {
  if (index == indexTransparency) return ItemBasicSerializer::GetRealValue(index);
  if (index == indexFadeRadius) return fadeRadius_;
  int32_t field = 0;
  const Flare *flare = FlareOf(index, field);
  if (flare == nullptr) return 0;
  return field == 1 ? flare->position : field == 2 ? flare->zoom : 0;
}

void S3DLensFlareSerializer::SetRealValue(int64_t index, double value) {
  if (index == indexTransparency) return ItemBasicSerializer::SetRealValue(index, value);
  if (index == indexFadeRadius) {
    fadeRadius_ = value;
    return;
  }
  int32_t field = 0;
  Flare *flare = FlareOf(index, field);
  if (flare == nullptr) return;
  if (field == 1) flare->position = static_cast<float>(value);
  if (field == 2) flare->zoom = static_cast<float>(value);
}

int32_t S3DLensFlareSerializer::GetIntegerValue(int64_t index) {
  if (index == indexRenderPriority) return ItemBasicSerializer::GetIntegerValue(index);
  // Reads the count after clamping: setting 100 reads back as 64, and setting -5 as 0.
  if (index == indexFlareCount) return static_cast<int32_t>(flares_.size());
  return 0;
}

void S3DLensFlareSerializer::SetIntegerValue(int64_t index, int32_t value) {
  if (index == indexRenderPriority) ItemBasicSerializer::SetIntegerValue(index, value);
  if (index == indexFlareCount) SetFlareCount(value);
}

const wchar_t *S3DLensFlareSerializer::GetStringValue(int64_t index) {
  if (index == indexItemClass) return ItemBasicSerializer::GetStringValue(index);
  int32_t field = 0;
  // Other fields, and flares beyond the count, read as null, the same as an empty id.
  if (FlareOf(index, field) == nullptr || field != 0) return nullptr;
  SSystem::SString &id = flareImageIds_[static_cast<size_t>(index - indexFlare0) / 4];
  return id.GetLength() != 0 ? id.GetWideCharArray() : nullptr;
}

void S3DLensFlareSerializer::SetStringValue(int64_t index, const wchar_t *text) {
  if (index <= indexRenderPriority) return ItemBasicSerializer::SetStringValue(index, text);
  int32_t field = 0;
  Flare *flare = FlareOf(index, field);
  if (flare == nullptr || field != 0) return;
  flareImageIds_[static_cast<size_t>(index - indexFlare0) / 4].AssignWide(text != nullptr ? text : L"");
  // Clearing the pointer makes ResolveImages(false) pick this flare up; otherwise it would keep
  // showing the image of the old id.
  flare->image = nullptr;
  ResolveImages(false);
}

uint32_t S3DLensFlareSerializer::GetValue(void *buffer, uint32_t size, int64_t index) {
  if (index <= indexRenderPriority) return ItemBasicSerializer::GetValue(buffer, size, index);
  int32_t field = 0;
  const Flare *flare = FlareOf(index, field);
  // Only the offset passes through here, as two doubles in exactly 16 bytes; any other size or
  // field transfers nothing and returns 0.
  if (flare == nullptr || field != 3 || size != 16 || buffer == nullptr) return 0;
  const double v[2] = {flare->offset[0], flare->offset[1]};
  std::memcpy(buffer, v, sizeof v);
  return 16;
}

uint32_t S3DLensFlareSerializer::SetValue(int64_t index, const void *buffer, uint32_t size) {
  if (index <= indexRenderPriority) return ItemBasicSerializer::SetValue(index, buffer, size);
  int32_t field = 0;
  Flare *flare = FlareOf(index, field);
  if (flare == nullptr || field != 3 || size != 16 || buffer == nullptr) return 0;
  double v[2];
  std::memcpy(v, buffer, sizeof v);
  // Stored as float, so a value such as 0.1 reads back slightly changed.
  flare->offset[0] = static_cast<float>(v[0]);
  flare->offset[1] = static_cast<float>(v[1]);
  return 16;
}

bool S3DLensFlareSerializer::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index <= indexRenderPriority) return ItemBasicSerializer::ListValueChoices(index, choices);
  // Every fourth dynamic index is an image selector. The flare count is not consulted, so a
  // dropped flare still lists its choices.
  if (index < indexFlare0 || (index - indexFlare0) % 4 != 0) return false;
  if (S3DSceneComposer *composer = GetComposer()) {
    S3DSceneComposer::ListResourceIDsOfClass(composer->GetResourceAssets(), choices, &MGLImageObject::kClassRecord,
                                             true);
  }
  return true;
}

const wchar_t *S3DLensFlareSerializer::GetParameterCategoryName(uint32_t category) {
  switch (category) {
    case 0: return L"基本設定";
    case 1: return L"レンズフレア";
    default: return nullptr;
  }
}

uint32_t S3DLensFlareSerializer::CollectSequenceFlags(int32_t frame, uint32_t mask) {
  const uint32_t flags = ItemBasicSerializer::CollectSequenceFlags(frame, mask);
  // Bit 0 of the mask looks up every id afresh, including those already resolved, so replaced
  // resources are picked up.
  if ((mask & 1) != 0) ResolveImages(true);
  return flags;
}

// ---- Drawing ----

int32_t S3DLensFlareSerializer::FadeOf(double distance, double radius, double hidden) {
  double T = 0;
  // No fade up to `radius`, then linear to full at twice that: a distance of 1.5 radii gives 128.
  if (distance > radius) T = std::round(std::min(distance / radius - 1, 1.0) * 256);
  // The fourth power keeps the flare bright until most samples are hidden: from T = 0, half hidden
  // gives only 16, and all hidden gives 256.
  if (hidden > 0) T = std::round(256 - (1 - std::pow(hidden, 4)) * (256 - T));
  return static_cast<int32_t>(T);
}

double S3DLensFlareSerializer::Occlusion(S3DScene *scene, const double light[3], const double eye[3],
                                         float tolerance) {
  // Samples per ring, from the light itself out to the full fade radius in steps of a third.
  static constexpr int kRingPoints[4] = {1, 6, 8, 12};
  const double *V = scene->inverseViewMatrix_;
  double hidden = 0;
  for (int ring = 0; ring < 4; ++ring) {
    const int m = kRingPoints[ring];
    const double r = fadeRadius_ * ring / 3.0;
    for (int i = 0; i < m; ++i) {
      const double c = std::cos(2 * kPi * i / m), s = std::sin(2 * kPi * i / m);
      double point[3];
      // The first two columns of V span the view plane, so the rings face the camera whichever way
      // it looks.
      for (int k = 0; k < 3; ++k) point[k] = light[k] + r * (c * V[3 * k] + s * V[3 * k + 1]);
      S3DCollider::Result result;
      result.Reset();  // a query keeps only hits nearer than the distance it is given
      if (!scene->HitTestSegment(eye, point, result, tolerance) || result.object == nullptr) continue;
      // With no radius every sample falls on the light, so there is nothing to grade: one hit
      // hides the flare outright.
      if (ring == 0 && fadeRadius_ == 0) return -1;
      // Each ring weighs a quarter whatever its sample count: 3 hidden of the 6 in the second ring
      // add 0.125.
      hidden += 0.25 / m;
    }
  }
  // Rounding in the sum may pass 1 slightly, which would push the fade above 256.
  return std::min(hidden, 1.0);
}

void S3DLensFlareSerializer::Render(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) {
  ItemBasicSerializer::Render(scene, context, drawFlags);
  if (scene == nullptr || context == nullptr || flares_.empty()) return;
  S3DSceneColorPair colours{};
  S3DScene::Item::GetGlobalColorEffect(&colours);
  const uint32_t alpha = colours.multiplier >> 24;
  if (alpha < 2) return;
  if (scene->GetViewCamera() == nullptr && scene->GetMainCamera() == nullptr) return;
  const double *eye = scene->worldEye_;
  double M[9], L[3];
  S3DScene::Item::GetGlobalTransformation(M, L);
  // With either of these bits set the position is taken relative to the eye, so the eye is added
  // to get the world point that the tests below need.
  if ((GetItemFlags() & 0x60) != 0) {
    for (int k = 0; k < 3; ++k) L[k] += eye[k];
  }
  const double *R = scene->viewMatrix_, *t = scene->viewEye_;
  const double x = R[0] * L[0] + R[1] * L[1] + R[2] * L[2] - t[0];
  const double y = R[3] * L[0] + R[4] * L[1] + R[5] * L[2] - t[1];
  const double depth = R[6] * L[0] + R[7] * L[1] + R[8] * L[2] - t[2];
  const double dx = L[0] - eye[0], dy = L[1] - eye[1], dz = L[2] - eye[2];
  // The tolerance grows with the distance from eye to light, so it stays in proportion at any
  // scene scale.
  const float epsilon = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz) * 1e-8);
  // Rejects a light behind or level with the eye before the division by depth; written negated so
  // that NaN is rejected too.
  if (!(depth > epsilon)) return;

  const double hidden = Occlusion(scene, L, eye, epsilon);
  if (hidden < 0) return;

  S3DScene::ProjectionScreen screen{};
  scene->GetCurrentProjectionScreen(&screen);
  const double cx = screen.centerX, cy = screen.centerY, f = screen.focalDistance, g = screen.depthScale;
  const double a = screen.horizontalAspect != 0 ? screen.horizontalAspect : 1;
  // Perspective shrinks with depth; a focal distance of 0 means a scale that ignores depth.
  const double s = f != 0 ? f * g / depth : g;
  const double Mx = x * s / a, My = y * s;
  // FadeOf converts to an integer, which is undefined for NaN, so bad projections stop here.
  if (!std::isfinite(Mx) || !std::isfinite(My)) return;
  const int32_t T = FadeOf(std::hypot(Mx, My), std::hypot(cx, cy), hidden);
  if (T > 255) return;
  // Combines the item's alpha with the fade. Adding 1 lets alpha 255 count as a full 256: with T =
  // 0 the transparency is 0, while alpha 127 with T = 128 gives 192.
  const int32_t Tr = 256 - static_cast<int32_t>(((alpha + 1) * static_cast<uint32_t>(256 - T)) >> 8);

  for (const Flare &flare : flares_) {
    if (flare.image == nullptr) continue;
    const double S = g * flare.zoom;
    // Position 0 puts the flare on the light, 1 on the screen centre, and 2 mirrors the light
    // across the centre.
    const double Cx = cx + (1 - flare.position) * Mx, Cy = cy + (1 - flare.position) * My;
    MGLImageBufferInfo info{};
    double hx = 0, hy = 0;
    if (flare.image->GetImageInfo(&info) == 0) hx = info.width * 0.5, hy = info.height * 0.5;
    // The offset shifts the anchor inside the image, in image pixels, so a positive one moves the
    // picture left or up by S times as much.
    hx += flare.offset[0];
    hy += flare.offset[1];
    // Scales by S and puts the anchor on (Cx, Cy): a 64-pixel image with S = 2 starts 64 to the
    // left. If the image info cannot be read, the anchor is the corner plus the offset.
    MGLAffine affine{static_cast<float>(S), 0, 0, static_cast<float>(S), static_cast<float>(Cx - S * hx),
                     static_cast<float>(Cy - S * hy)};
    MGLPaintParam param{};
    param.nFlags = 0x80000110;
    param.nTransparency = Tr;
    param.pAffine = &affine;
    context->DrawImage(&param, flare.image, nullptr);
  }
}

}  // namespace MovenaGL
