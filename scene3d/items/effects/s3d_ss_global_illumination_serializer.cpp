/*
 * Adds ambient occlusion and global illumination in two draws, with an optional panorama of the
 * surroundings as a further source. In the panorama phase OnRenderPhase calls RenderPanorama,
 * which draws the scene three times, side by side, into images the item owns. Apply samples the
 * frame's targets, and the panorama when enabled, into the scene's first extra image and composes
 * that onto the picture. Both use context_, the item's own renderer: whichever needs it first
 * creates it, and device_ tells Apply whether it belongs to the picture's device.
 */
#include "scene3d/items/effects/s3d_ss_global_illumination_serializer.h"

#include <algorithm>
#include <cmath>

#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/opengl/effect/s3d_effect_shader_interfaces.h"
#include "common/movenagl/render/context/mgl_render_context_factory.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenagl/render/s3d_custom_shader.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/items/effects/s3d_delay_light_serializer.h"
#include "scene3d/scene/s3d_scene.h"
#include "scene3d/scene/s3d_scene_math.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

BSLObject *CreateGlobalIllumination() {
  return static_cast<S3DScene::Item *>(new S3DSSGlobalIlluminationSerializer);
}

S3DRenderContextInterface *DefaultPanoramaContext() { return mglCreateRenderContext(0); }

constexpr uint32_t kC1 = 0x1000, kC2 = 0x2000;
constexpr double kPi = 3.14159265358979323846;

// kC1 marks the lighting rows and kC2 the panorama rows. The panorama_ref rows are the switches
// that GetBooleanValue and SetBooleanValue keep as single bits of panoramaClasses_.
const C::ParameterDescriptor kGlobalIlluminationEntries[] = {
    {L"write_emission", C::typeBoolean, kC1, L"発光出力", L"発光フレームバッファにも書き出す", 0, 0},
    {L"ao_reach", C::typeScalar, kC1, L"AO到達距離", nullptr, 0, 0},
    {L"ao_sampling_count", C::typeInteger, kC1 | C::attrConstant, L"AOサンプリング数", nullptr, 0, 0},
    {L"gi_sampling_count", C::typeInteger, kC1 | C::attrConstant, L"GIサンプリング数", nullptr, 0, 0},
    {L"sampling_scale", C::typeInteger, 0x100d, L"サンプリング比", nullptr, 0, 0},
    {L"gi_luminousness", C::typeScalar, 0x1040, L"拡散反射輝度", nullptr, 0, 1},
    {L"ao_blend_ratio", C::typeScalar, 0x1040, L"AO適用度", nullptr, 0, 1},
    {L"ao_shade_color", C::typeColor, kC1, L"AO影色", nullptr, 0, 255},
    {L"gi_blend_ratio", C::typeScalar, 0x1040, L"GI適用度", nullptr, 0, 1},
    {L"make_panorama", C::typeBoolean, kC2, L"パノラマ画像生成", L"AO/GI 処理用にパノラマ画像をレンダリングする", 0, 0},
    {L"panorama_size", C::typeInteger, kC2 | C::attrConstant, L"パノラマ画像サイズ", L"3N×N のパノラマ画像が生成されます",
     0, 0},
    {L"panorama_ref_backscape", C::typeBoolean, kC2, L"backscape 反映", L"パノラマ画像に backspace を描画する", 0, 0},
    {L"panorama_ref_scape", C::typeBoolean, kC2, L"scape 反映", L"パノラマ画像に space を描画する", 0, 0},
    {L"panorama_ref_field", C::typeBoolean, kC2, L"field 反映", L"パノラマ画像に field を描画する", 0, 0},
    {L"panorama_ref_static_item1", C::typeBoolean, kC2, L"static_item1 反映", L"パノラマ画像に static_item1 を描画する",
     0, 0},
    {L"panorama_ref_static_item2", C::typeBoolean, kC2, L"static_item2 反映", L"パノラマ画像に static_item2 を描画する",
     0, 0},
    {L"panorama_ref_dynamic_item1", C::typeBoolean, kC2, L"dynamic_item1 反映",
     L"パノラマ画像に dynamic_item1 を描画する", 0, 0},
    {L"panorama_ref_dynamic_item2", C::typeBoolean, kC2, L"dynamic_item2 反映",
     L"パノラマ画像に dynamic_item2 を描画する", 0, 0},
    {L"panorama_ref_dynamic_item3", C::typeBoolean, kC2, L"dynamic_item3 反映",
     L"パノラマ画像に dynamic_item3 を描画する", 0, 0},
    {L"panorama_ref_effect_item", C::typeBoolean, kC2, L"effect_item 反映", L"パノラマ画像に effect_item を描画する", 0,
     0},
    {L"panorama_ref_layered_space", C::typeBoolean, kC2, L"layered_space 反映",
     L"パノラマ画像に layered_space を描画する", 0, 0},
    {L"panorama_ref_layered1", C::typeBoolean, kC2, L"layered1 反映", L"パノラマ画像に layered1 を描画する", 0, 0},
    {L"panorama_ref_layered2", C::typeBoolean, kC2, L"layered2 反映", L"パノラマ画像に layered2 を描画する", 0, 0},
};

// Gives the image side x side (format, 32 bits) when it is not that already.
void FitPanoramaImage(MGLImage &image, uint32_t format, uint32_t width, uint32_t height, uint64_t flags) {
  MGLImageBufferInfo info{};
  // Only the size is compared, not the format, so an image has to be passed with the same format
  // each time.
  if (image.GetImageInfo(&info) == 0 && info.width == width && info.height == height) return;
  if (width == 0 || height == 0) {
    image.ReleaseBuffer();
    return;
  }
  const MGLImageBufferInfo wanted{format, 32, width, height, 0, 0, 0, 0, 0, 0};
  image.CreateBuffer(&wanted, flags, 1, 0);
}

// The order of the operands sets the sign: swapping a and b turns the result round.
void Cross(double out[3], const double a[3], const double b[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DSSGlobalIlluminationSerializer, "MovenaGL::S3DSSGlobalIlluminationSerializer",
                              CreateGlobalIllumination, S3DCommonEffectorItemSerializer, S3DScene::Effector)

const S3DSceneComposer::ParameterDescriptorTable S3DSSGlobalIlluminationSerializer::kGlobalIlluminationTable{
    &S3DCommonEffectorItemSerializer::kEffectorTable,
    sizeof(kGlobalIlluminationEntries) / sizeof(kGlobalIlluminationEntries[0]), kGlobalIlluminationEntries};

// A replaceable hook, called when a panorama is due and context_ is empty. The result goes into
// context_, which takes ownership, so a replacement must return a context nobody else owns; null
// skips the panorama.
S3DRenderContextInterface *(*S3DSSGlobalIlluminationSerializer::panoramaContextFactory)() = DefaultPanoramaContext;

S3DSSGlobalIlluminationSerializer::S3DSSGlobalIlluminationSerializer()
    : S3DCommonEffectorItemSerializer(L"ssgi_effect", &kGlobalIlluminationTable, this, placeAbove) {
  layerOrder_ = 0;
  // Adds the panorama phase to the phases the base already asked for; OnRenderPhase relies on
  // being called in it.
  SetExtraPhaseMask(GetExtraPhaseMask() | (1u << kPanoramaPhase));
}

// Defined here, where S3DRenderContextInterface is a complete type, since context_ owns one.
S3DSSGlobalIlluminationSerializer::~S3DSSGlobalIlluminationSerializer() = default;

double S3DSSGlobalIlluminationSerializer::GetRealValue(int64_t index) {
  switch (index) {
    case indexTransparency:
      return S3DCommonEffectorItemSerializer::GetRealValue(index);
    case indexAOReach:
      return aoReach_;
    case indexGILuminousness:
      return giLuminousness_;
    case indexAOBlendRatio:
      return aoBlend_;
    case indexGIBlendRatio:
      return giBlend_;
    default:
      return 0;
  }
}

void S3DSSGlobalIlluminationSerializer::SetRealValue(int64_t index, double value) {
  switch (index) {
    case indexTransparency:
      return S3DCommonEffectorItemSerializer::SetRealValue(index, value);
    case indexAOReach:
      aoReach_ = value;
      return;
    case indexGILuminousness:
      giLuminousness_ = value;
      return;
    case indexAOBlendRatio:
      aoBlend_ = value;
      return;
    case indexGIBlendRatio:
      giBlend_ = value;
      return;
    default:
      return;
  }
}

int32_t S3DSSGlobalIlluminationSerializer::GetIntegerValue(int64_t index) {
  switch (index) {
    case indexAOSamplingCount:
      return static_cast<int32_t>(aoSamplingCount_);
    case indexGISamplingCount:
      return static_cast<int32_t>(giSamplingCount_);
    case indexSamplingScale:
      return static_cast<int32_t>(samplingScale_);
    case indexPanoramaSize:
      return panoramaSize_;
    default:
      return S3DCommonEffectorItemSerializer::GetIntegerValue(index);
  }
}

// Values are stored as given. The limits are applied where they are used: RenderPanorama clamps
// the panorama size and Apply the two sampling counts.
void S3DSSGlobalIlluminationSerializer::SetIntegerValue(int64_t index, int32_t value) {
  switch (index) {
    case indexAOSamplingCount:
      aoSamplingCount_ = value;
      return;
    case indexGISamplingCount:
      giSamplingCount_ = value;
      return;
    case indexSamplingScale:
      samplingScale_ = value;
      return;
    case indexPanoramaSize:
      panoramaSize_ = value;
      return;
    default:
      S3DCommonEffectorItemSerializer::SetIntegerValue(index, value);
  }
}

bool S3DSSGlobalIlluminationSerializer::GetBooleanValue(int64_t index) {
  if (index == indexWriteEmission) return writeEmission_;
  if (index == indexMakePanorama) return makePanorama_;
  // The first class switch is bit 6 of panoramaClasses_ and the following ones go up from there:
  // index indexFirstPanoramaClass + 2 is bit 8, mask 0x100. SetBooleanValue must use the same
  // offset.
  if (index >= indexFirstPanoramaClass && index <= indexLastPanoramaClass)
    return ((panoramaClasses_ >> (index - indexFirstPanoramaClass + 6)) & 1) != 0;
  return S3DCommonEffectorItemSerializer::GetBooleanValue(index);
}

void S3DSSGlobalIlluminationSerializer::SetBooleanValue(int64_t index, bool value) {
  if (index == indexWriteEmission) {
    writeEmission_ = value;
  } else if (index == indexMakePanorama) {
    makePanorama_ = value;
  } else if (index >= indexFirstPanoramaClass && index <= indexLastPanoramaClass) {
    const uint32_t bit = 1u << (index - indexFirstPanoramaClass + 6);
    panoramaClasses_ = value ? panoramaClasses_ | bit : panoramaClasses_ & ~bit;
  } else {
    S3DCommonEffectorItemSerializer::SetBooleanValue(index, value);
  }
}

S3DSceneComposer::Vector3 S3DSSGlobalIlluminationSerializer::GetVectorValue(int64_t index) {
  switch (index) {
    case indexPosition:
    case indexZoom:
    case indexColorMul:
    case indexColorAdd:
      return S3DCommonEffectorItemSerializer::GetVectorValue(index);
    case indexAOShadeColor:
      // The colour is kept as 0x00RRGGBB: 0x336699 comes out as (51, 102, 153), and PackColor in
      // SetVectorValue packs it back to the same number.
      return Vector3{{static_cast<double>((aoShadeColor_ >> 16) & 0xFF), static_cast<double>((aoShadeColor_ >> 8) & 0xFF),
                      static_cast<double>(aoShadeColor_ & 0xFF)}};
    default:
      return Vector3{{0, 0, 0}};
  }
}

void S3DSSGlobalIlluminationSerializer::SetVectorValue(int64_t index, const Vector3 &value) {
  if (index == indexAOShadeColor) {
    aoShadeColor_ = S3DDelayLightSerializer::PackColor(value);
    return;
  }
  S3DCommonEffectorItemSerializer::SetVectorValue(index, value);
}

// Offers 1 and 2 only, but the integer setter does not hold the scale to them, so Apply has to
// cope with other values.
bool S3DSSGlobalIlluminationSerializer::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index != indexSamplingScale) return S3DCommonEffectorItemSerializer::ListValueChoices(index, choices);
  choices.AddCopy(SSystem::SString(L"1"));
  choices.AddCopy(SSystem::SString(L"2"));
  return true;
}

const wchar_t *S3DSSGlobalIlluminationSerializer::GetParameterCategoryName(uint32_t category) {
  static const wchar_t *const kNames[3] = {L"基本設定", L"大域照明設定", L"GI用パノラマ画像"};
  return category < 3 ? kNames[category] : nullptr;
}

// 63 is the six low bits, matching the six images Apply insists on. With both blend ratios at 0 no
// target is requested, and Apply tests the same condition.
uint32_t S3DSSGlobalIlluminationSerializer::GetLayerMask() { return aoBlend_ > 0 || giBlend_ > 0 ? 63u : 0u; }

void S3DSSGlobalIlluminationSerializer::OnRenderPhase(S3DScene *scene, int32_t phase) {
  // The panorama phase, and every phase while the item is inactive, bypass the effector base and
  // go to the plain item handler. The panorama is drawn after that handler has run.
  if (phase == kPanoramaPhase || !IsActive()) {
    ItemBasicSerializer::ItemSerializer::OnRenderPhase(scene, phase);
    if (phase == kPanoramaPhase && IsActive() && makePanorama_ && scene != nullptr) RenderPanorama(scene);
    return;
  }
  S3DCommonEffectorItemSerializer::OnRenderPhase(scene, phase);
}

void S3DSSGlobalIlluminationSerializer::RenderPanorama(S3DScene *scene) {
  // A negative size counts as 0, which releases the three images and ends the call below.
  const uint32_t N = static_cast<uint32_t>(std::clamp(panoramaSize_, 0, kMaxPanoramaSize));
  FitPanoramaImage(panoramaColor_, formatABGR, 3 * N, N, kPanoramaImageFlags);
  FitPanoramaImage(panoramaEmission_, formatABGR, 3 * N, N, kPanoramaImageFlags);
  FitPanoramaImage(panoramaDepth_, formatDepth, 3 * N, N, kPanoramaImageFlags);
  if (N == 0) return;

  // The view used when the scene has no camera: from the origin along +z, with -y as up.
  double E[3] = {0, 0, 0}, T[3] = {0, 0, 1}, U[3] = {0, -1, 0};
  if (S3DScene::Camera *camera = scene->GetViewCamera()) {
    // Through the accessors, so a dynamic camera gives its base view, not the live one its
    // controllers made this frame.
    std::copy(camera->GetCameraPosition(), camera->GetCameraPosition() + 3, E);
    std::copy(camera->GetCameraTarget(), camera->GetCameraTarget() + 3, T);
    std::copy(camera->GetCameraTop(), camera->GetCameraTop() + 3, U);
    const double d[3] = {T[0] - E[0], T[1] - E[1], T[2] - E[2]};
    double side[3];
    // Makes U perpendicular to the view, since the side views are turned about it. For d = (0, 0,
    // 1) and U = (0, -1, 1), side is (1, 0, 0) and U becomes (0, -1, 0). If the view runs along U
    // the product is zero, and the length test avoids dividing by it.
    Cross(side, d, U);
    Cross(U, side, d);
    const double length = std::sqrt(U[0] * U[0] + U[1] * U[1] + U[2] * U[2]);
    if (length > 0)
      for (double &u : U) u /= length;
  }

  MGLImageObject *emission[1] = {&panoramaEmission_};
  if (context_ == nullptr) {
    context_.reset(panoramaContextFactory());
    if (context_ == nullptr) return;
    // Null marks the context as not made by a picture's device. Apply therefore replaces it with a
    // renderer from its own device, and later panoramas draw with that one.
    device_ = nullptr;
    context_->AttachTargetImage(&panoramaColor_, &panoramaDepth_, nullptr);
    context_->AttachMultiTargetImages(emission, 1);
    scene->ApplyEnvironmentSettings(context_.get(), true);
    context_->Begin3DRenderer(0);
    context_->FillClearTarget(0, 0);
    context_->End3DRenderer(0);
    context_->Finish();
  }
  // Only the clip distances are used from this; centre and projection distance are set for each
  // view below.
  S3DScene::ProjectionScreen screen{320, 240, 1000, 1, 1, 10, 10000};
  scene->GetProjectionScreen(&screen);
  const int32_t half = static_cast<int32_t>(N / 2);
  for (int32_t i = -1; i <= 1; ++i) {
    const int32_t j = i + 1;
    // The views fill the image from left to right: with N = 256 they start at x = 0, 256 and 512,
    // and the middle one looks straight ahead. The projection centre is counted from the left edge
    // of the whole image, so it lies at x = 128, 384 and 640, with a projection distance of about
    // 73.9.
    const MGLRect view{j * static_cast<int32_t>(N), 0, static_cast<int32_t>(N), static_cast<int32_t>(N)};
    context_->AttachTargetImage(&panoramaColor_, &panoramaDepth_, &view);
    context_->AttachMultiTargetImages(emission, 1);
    // Each view spans 120 degrees across its N pixels.
    const float projection[3] = {static_cast<float>(half + j * static_cast<int32_t>(N)), static_cast<float>(half),
                                 static_cast<float>(half * 0.57735026)};
    context_->SetProjectionScreen(projection, 1.0, 1.0);
    context_->SetZClipRange(screen.nearClip, screen.farClip);
    // Each pass overwrites this matrix, so Apply later hands the sampler the one from the last
    // view, i = 1.
    context_->GetPerspectiveMatrix(&panoramaPerspective_);
    // Gives +120, 0 and -120 degrees for i = -1, 0 and 1, so three views of 120 degrees close the
    // circle.
    const double angle = i * (-2.0 / 3.0) * kPi;
    double R[9];
    S3DMakeDirectionMatrix(R, U, std::sin(angle), std::cos(angle));
    const double d[3] = {T[0] - E[0], T[1] - E[1], T[2] - E[2]};
    double target[3];
    // Turns the vector from eye to target and adds the eye again, so the camera stays in place and
    // only its target moves round it.
    for (int k = 0; k < 3; ++k) target[k] = R[3 * k] * d[0] + R[3 * k + 1] * d[1] + R[3 * k + 2] * d[2] + E[k];
    panoramaCamera_.SetCameraPosition(E);
    panoramaCamera_.SetCameraTop(U);
    panoramaCamera_.SetCameraTarget(target);
    scene->RenderFromCamera(context_.get(), &panoramaCamera_, false, i == 0 ? 0x4060000 : 0x4000000,
                            panoramaClasses_);
  }
}

int32_t S3DSSGlobalIlluminationSerializer::Apply(S3DScene *scene, S3DRenderContextInterface *context,
                                                 MGLImageObject *const *images, uint32_t count,
                                                 MGLImageObject *depth) {
  // Six images are needed because GetLayerMask asks for six. Written as a negated test, the blend
  // check also skips the effect when both ratios are NaN.
  if (scene == nullptr || context == nullptr || images == nullptr || count < 6 || !(aoBlend_ > 0 || giBlend_ > 0))
    return 0;
  S3DRenderDevice *device = context->GetRenderDeviceObject();
  if (device == nullptr) return 0;
  S3DCustomShader *samplerShader = device->CreateEffectShader(L"DEFAULT_SSGI_SAMPPLER");
  S3DCustomShader *composerShader = device->CreateEffectShader(L"DEFAULT_SSGI_COMPOSER");
  auto *sampler = samplerShader != nullptr ? static_cast<S3DSSGISamplerInterface *>(
                                                 samplerShader->DynamicCast(&S3DSSGISamplerInterface::kClassRecord))
                                           : nullptr;
  auto *composer = composerShader != nullptr
                       ? static_cast<S3DSSGIComposerInterface *>(
                             composerShader->DynamicCast(&S3DSSGIComposerInterface::kClassRecord))
                       : nullptr;
  const std::vector<MGLImage *> &work = scene->GetExtraImages();
  if (sampler == nullptr || composer == nullptr || work.empty() || work[0] == nullptr) return 0;
  // The sampling result goes into this image of the scene, so its previous content is lost.
  MGLImage *W = work[0];

  // The size first: a scale that leaves nothing to sample skips the frame, before any change.
  uint32_t w = 0, h = 0;
  ImageSize(W, w, h);
  // A scale of 1, 0 or less means full size, which also keeps the division below from ever seeing
  // zero or a negative number.
  const bool scaled = samplingScale_ >= 2;
  // The division rounds down: at scale 2 a width of 1920 gives 960, and 1919 gives 959.
  const uint32_t ws = scaled ? static_cast<uint32_t>(w / static_cast<uint64_t>(samplingScale_)) : w;
  const uint32_t hs = scaled ? static_cast<uint32_t>(h / static_cast<uint64_t>(samplingScale_)) : h;
  if (ws == 0 || hs == 0) return 0;

  // Renews the renderer when the picture comes from another device. The old one is released before
  // the new one is made; if that fails, context_ stays null and the next call tries again.
  if (context_ == nullptr || device != device_) {
    context_.reset();
    device_ = device;
    context_.reset(device->NewRenderer());
    if (context_ == nullptr) return 0;
  }

  uint64_t ownCount = 0;
  MGLImageObject **own = context->GetMultiTargetImages(&ownCount);
  // A copy, because the attach calls below change the context's list. There is no early return
  // from here on, so the restoring at the end is always reached. A null list gives an empty copy,
  // which restores to no extra targets.
  const std::vector<MGLImageObject *> saved(own, own != nullptr ? own + ownCount : own);
  // With emission output on, images[1] becomes the only extra target of the composing draw;
  // otherwise there is none.
  if (writeEmission_)
    context->AttachMultiTargetImages(images + 1, 1);
  else
    context->AttachMultiTargetImages(nullptr, 0);

  sampler->SetAORange(static_cast<float>(aoReach_), 1.0f);
  sampler->SetAOSamplingCount(static_cast<int32_t>(std::clamp<int64_t>(aoSamplingCount_, 0, kMaxSamplingCount)));
  // At a GI ratio of 0 the sampler is given no GI samples, whatever count is set. Both counts are
  // clamped in 64 bits before they are narrowed.
  sampler->SetGISamplingCount(
      giBlend_ > 0 ? static_cast<int32_t>(std::clamp<int64_t>(giSamplingCount_, 0, kMaxSamplingCount)) : 0);
  sampler->SetDiffusionLuminousness(static_cast<float>(giLuminousness_));
  sampler->SetSamplePerspective(scene->perspectiveMatrix_.m);
  sampler->SetSourceImages(images, count, depth);
  // Set on every call, on or off, so that switching the panorama off reaches the sampler too.
  sampler->Set3WayMapping(makePanorama_ ? 1 : 0);
  if (makePanorama_) {
    sampler->Set3WayPerspective(panoramaPerspective_.m);
    MGLImageObject *panorama[2] = {&panoramaColor_, &panoramaEmission_};
    sampler->Set3WaySourceImages(panorama, 2, &panoramaDepth_);
  }

  // The ratio comes from the rounded sizes, not from the scale itself: 1919 to 959 is 0.49974, not
  // 0.5, so the drawing fits the ws x hs area exactly.
  const MGLAffine shrink{static_cast<float>(ws) / static_cast<float>(w), 0, 0,
                         static_cast<float>(hs) / static_cast<float>(h), 0, 0};
  MGLPaintParam sampling{};
  if (scaled) sampling.pAffine = &shrink;
  context_->AttachCustomShader(samplerShader);
  context_->AttachTargetImage(W, nullptr, nullptr);
  // At a reduced size the draw covers only the top-left ws x hs part of W; the clear removes what
  // an earlier use left in the rest.
  context_->FillClearTarget(0, 0);
  context_->DrawImage(&sampling, images[0], nullptr);
  // The sampling has to be finished and W detached as a target before the second draw reads W as
  // its source.
  context_->Finish();
  context_->DetachTargetImage();
  context_->AttachCustomShader(nullptr);

  // The inverse of shrink, again from the rounded sizes: 1919 / 959 is about 2.001. The composer
  // gets the same factors that widen uses for the drawing.
  const float scale[2] = {scaled ? static_cast<float>(w) / static_cast<float>(ws) : 1.0f,
                          scaled ? static_cast<float>(h) / static_cast<float>(hs) : 1.0f};
  composer->SetSamplingScale(scale);
  composer->SetBlendRates(static_cast<float>(aoBlend_), static_cast<float>(giBlend_));
  composer->SetAOShadeColor(aoShadeColor_);
  composer->SetSourceImages(images, count);

  // Kept so that the picture's context gets back the shader it had, which may be none.
  S3DCustomShader *previous = context->GetCustomShader();
  context->AttachCustomShader(composerShader);
  const MGLAffine widen{scale[0], 0, 0, scale[1], 0, 0};
  MGLPaintParam composing{};
  if (scaled) composing.pAffine = &widen;
  // Limits the source to the part that was sampled; without it the cleared rest of W would be
  // stretched into the picture as well.
  const MGLRect sampled{0, 0, static_cast<int32_t>(ws), static_cast<int32_t>(hs)};
  context->DrawImage(&composing, W, &sampled);
  // Finished before the extra targets and the shader are put back, so the composing draw completes
  // with the ones set for it.
  context->Finish();
  context->AttachMultiTargetImages(saved.data(), static_cast<uint32_t>(saved.size()));
  context->AttachCustomShader(previous);
  return 0;
}

}  // namespace MovenaGL
