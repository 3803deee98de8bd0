// The shadow maps of one light: up to eight layers (cascades for directional lights, cube
// faces for point and spot lights) drawn from the light into its layered images.
#include <algorithm>
#include <cmath>

#include "common/movenagl/image/mgl_image_memory_charge.h"
#include "common/movenagl/opengl/device/kept_table_shader.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/opengl/shader/s3d_compute_shader_interface.h"
#include "common/movenagl/render/context/s3d_render_context.h"
#include "common/movenagl/render/context/s3d_shadow_mapping.h"
#include "common/movenagl/render/s3d_custom_shader.h"
#include "scene3d/scene/graph/s3d_scene_light.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/s3d_scene.h"
#include "scene3d/scene/s3d_scene_scopes.h"
#include "system/platform/trace.h"

namespace MovenaGL {

namespace {

constexpr uint32_t kFilterFeatures = 0x21000;
constexpr int32_t kMaxShadowSize = 4096;
constexpr uint64_t kShadowDrawFlags = 0x1060000;
constexpr uint32_t kShadowShading = 0x10;
// Tilt and turn of the six faces around a point or spot light.
constexpr double kFaceAngles[6][2] = {{0, 0}, {0, 90}, {0, -90}, {90, 0}, {-90, 0}, {0, 180}};

bool HasSize(MGLImage &image, int32_t width, int32_t height, uint32_t frames) {
  MGLImageBufferInfo info{};
  if (image.GetImageInfo(&info) != 0) info.width = info.height = 0;
  MGLImageObject *inner = image.GetImageObject();
  const uint32_t count = inner != nullptr ? inner->GetFrameCount() : 0;
  return info.width == static_cast<uint32_t>(width) && info.height == static_cast<uint32_t>(height) && count == frames;
}

void MakeLayered(MGLImage &image, uint32_t format, uint32_t depth, int32_t width, int32_t height, uint64_t flags,
                 uint32_t frames, const char32_t *name) {
  const MGLImageBufferInfo info{format, depth, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0, 0, 0, 0,
                                0, 0};
  image.CreateBuffer(&info, flags, frames, 0);
  image.SetImageName(name);
}

}  // namespace

uint64_t S3DScene::RenderShadowMaps(Light *light, uint32_t index, uint32_t room) {
  S3DShadowMapParameter &param = light->shadowParameter_;
  MovenaGL::Light &entry = lightEntries_[index];
  // Sizes come from scene files: outside what a device can hold, no map is made.
  if (param.width < 1 || param.width > kMaxShadowSize || param.height < 1 || param.height > kMaxShadowSize) return 0;
  const int32_t cascades = std::clamp(param.cascadeCount, 0, 7);
  const uint32_t layers = std::min<uint32_t>({static_cast<uint32_t>(cascades) + 1, room,
                                              static_cast<uint32_t>(ShadowMapBuffer::kLayerCount)});
  S3DRenderDevice *device = mainContext_->GetRenderDeviceObject();
  // The filter belongs to the device's shader table: kept while the table holds it, found again
  // once the table let shaders go (its release, a script's removal); one the device cannot make
  // is not asked for again on that device.
  shadowFilterShader_ = shadowFilter_->Get(device, [](S3DRenderDevice *d) -> S3DCustomShader * {
    DeviceFeatures features{};
    if (d->GetDeviceFeatures(&features) != 0 || (features.features & kFilterFeatures) != kFilterFeatures) return nullptr;
    return d->CreateEffectShader(L"SHADOWMAP_FILTER_5X5");
  });
  const bool filtered = shadowFilterShader_ != nullptr;

  // The maps live on the device only, where they count against the image memory budget: a
  // light whose maps do not fit it now draws unshadowed, and the log says so once for it.
  const bool remake = !HasSize(light->colorImage_, param.width, param.height, layers);
  const bool refilter = filtered && !HasSize(light->filteringImage_, param.width, param.height, layers);
  if (remake || refilter) {
    const uint64_t pixels = uint64_t(param.width) * uint64_t(param.height) * layers;
    if (remake) {
      light->colorImage_.ReleaseBuffer();
      light->depthImage_.ReleaseBuffer();
    }
    if (refilter) light->filteringImage_.ReleaseBuffer();
    MGLImageMemoryCharge room;
    if (!room.Take(pixels * ((remake ? 8 : 0) + (refilter ? 16 : 0)))) {
      light->colorImage_.ReleaseBuffer();
      light->depthImage_.ReleaseBuffer();
      light->filteringImage_.ReleaseBuffer();
      if (!light->shadowRefused_) {
        light->shadowRefused_ = true;
        SSystem::Trace("a light's %dx%d shadow maps of %u layers pass the image memory budget: it draws unshadowed\n",
                       param.width, param.height, layers);
      }
      return 0;
    }
  }
  if (remake) {
    MakeLayered(light->colorImage_, 0, 32, param.width, param.height, 0x2140, layers, U"shadow map color");
    MakeLayered(light->depthImage_, 0x12005, 32, param.width, param.height, 0x2140, layers, U"shadow map depth");
  }
  if (refilter)
    MakeLayered(light->filteringImage_, 0x4004003, 128, param.width, param.height, 0x6100, layers,
                U"shadow map filtering buffer");

  const int32_t size[2] = {param.width, param.height};
  const uint32_t type = entry.typeLight & lightTypeMask;
  const double divisor = param.parameter != 0 ? param.parameter : 1.0;
  double target[3], eye[3];
  for (int i = 0; i < 3; ++i) {
    target[i] = worldTarget_[i] + originOffset_[i];
    eye[i] = worldEye_[i] + originOffset_[i];
  }
  uint64_t rendered = 0;
  for (uint32_t i = 0; i < std::max(layers, 1u); ++i) {
    light->colorImage_.SelectFrame(i, 0);
    light->depthImage_.SelectFrame(i, 0);
    mainContext_->SetRenderingBufferSize(renderingBufferSize_);
    mainContext_->AttachTargetImage(&light->colorImage_, &light->depthImage_, nullptr);
    bool begun = false;
    S3DSceneEndingScope layerEnded([this, &begun] {
      if (begun) {
        mainContext_->End3DRenderer(0);
        mainContext_->Finish();
      }
      mainContext_->DetachTargetImage();
    });
    mainContext_->AttachMultiTargetImages(nullptr, 0);
    mainContext_->SetShadingFlag(0x400);

    double half = param.width * 0.5 / divisor;
    double scale = (param.flags & 1) != 0 && type == lightTypeVector ? param.distance : half * param.pixelDensity;
    double density = param.pixelDensity, persNear = param.persNear, persFar = param.persFar;
    double centre[3] = {target[0], target[1], target[2]};
    double tilt = 0, turn = 0;
    if (type == lightTypeVector) {
      double D[3], length = 0;
      for (int k = 0; k < 3; ++k) {
        D[k] = target[k] - eye[k];
        length += D[k] * D[k];
      }
      length = std::sqrt(length);
      double k = 1;
      if ((param.flags & 2) != 0 && param.cameraStdDistance != 0) {
        k = std::sqrt(length / param.cameraStdDistance);
        half *= k, scale *= k, density *= k, persNear *= k, persFar *= k;
      }
      if (i > 0) {
        const double a = std::pow(param.cascadeRatio, static_cast<float>(i));
        const double b = std::pow(param.cascadeDepth, static_cast<float>(i));
        density *= a;
        scale = scale * b + i * param.cascadeDistance;
        persNear *= b;
        persFar *= b;
        for (int c = 0; c < 3; ++c) {
          const double unit = length != 0 ? D[c] / length : D[c];
          centre[c] = target[c] + D[c] * (param.cascadeLength * i) + unit * (i * k * param.cascadeLengthOffset);
        }
      }
    } else if (type == lightTypePoint || type == lightTypeSpot) {
      tilt = kFaceAngles[i % 6][0];
      turn = kFaceAngles[i % 6][1];
      // A perspective map has no near plane at or behind the light (the default near suits the
      // directional map): such a near would put every point in shadow.
      if (!(persNear > 0)) persNear = persFar > 0 ? persFar * 1e-3 : 1e-3;
    }
    // A directional map sits `scale` back from its centre along the rays and covers `density`
    // world units per pixel; point and spot maps look through a 90-degree frustum.
    // A density of 0 (or none) would give an infinite projection scale.
    const bool usable = type != lightTypeVector || density > 0;
    const int32_t code = !usable ? 1 : SetShadowMappingInfo(&light->shadowLayers_[i], mainContext_.get(), &entry, centre, size,
                                              half, scale, density, persNear, persFar, param.errorPrecision,
                                              param.errorSubPrecision, tilt, turn);
    if (code == 0) {
      renderingStage_ = stageShadowMap;
      mainContext_->SetLightEntries(nullptr, 0);
      mainContext_->Begin3DRenderer(0);
      begun = true;
      mainContext_->FillClearTarget(0, 2);
      NotifyPhase(5);
      for (int32_t p = 8; p <= 14; ++p) RenderRootPhase(mainContext_.get(), p, kShadowShading, kShadowDrawFlags);
      RenderEffectorSpaces(mainContext_.get(), kShadowShading, kShadowDrawFlags);
      for (int32_t p = 16; p <= 19; ++p) RenderRootPhase(mainContext_.get(), p, kShadowShading, kShadowDrawFlags);
      NotifyPhase(21);
      rendered = i + 1;
    }
    layerEnded.End();
  }

  if (device != nullptr && filtered && rendered != 0) {
    auto *filter = static_cast<S3DShadowmapDepthFilter5x5Interface *>(
        shadowFilterShader_->DynamicCast(&S3DShadowmapDepthFilter5x5Interface::kClassRecord));
    if (filter != nullptr) {
      filter->SetInputImage(&light->depthImage_);
      filter->SetOutputImage(&light->filteringImage_);
      mglMakeGaussianWeights5x5(filter, param.filterGauss);
      filter->Execute(device, 0x11);
    }
  }
  light->renderedLayers_ = rendered;
  return rendered;
}

}  // namespace MovenaGL
