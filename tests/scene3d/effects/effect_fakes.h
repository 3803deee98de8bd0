// Effects that note what the effect items give them, and a device that hands them out with
// the frame tests' blur and depth blender.
#pragma once

#include <string>
#include <vector>

#include "common/movenagl/opengl/effect/s3d_effect_shader_interfaces.h"
#include "common/movenagl/render/s3d_custom_shader.h"
#include "scene_frame_support.h"

namespace effects_test {

// The custom-shader slots the items never reach.
template <class Interface>
class FakeEffect : public MovenaGL::S3DCustomShader, public Interface {
 public:
  const SSystem::SString &GetInfoLog() const override { return empty_; }
  const SSystem::SString &GetFailedSource() const override { return empty_; }
  void DeclareUniform(const wchar_t *, uint32_t, uint64_t) override {}
  int64_t FindUniform(const wchar_t *) const override { return -1; }
  int32_t SetUniform(int64_t, uint32_t, const void *, uint64_t) override { return 1; }
  // Does nothing here; WaterEffect overrides it again to note the buffer.
  void ApplyToRenderBuffer(MovenaGL::S3DRenderBufferInterface *) override {}
  void WriteParameters(MovenaGL::S3DShaderParameterTable *) override {}

 private:
  // The two getters return references, so the string has to live as long as the effect.
  SSystem::SString empty_;
};

// The scalar settings, the perspective and the image list hold what the last call gave, while the
// lights pile up over all calls.
class DelayLightEffect : public FakeEffect<MovenaGL::S3DDelayLightShaderInterface> {
  BSL_DECLARE_RUNTIME_CLASS(DelayLightEffect)

 public:
  // Copies, one for each SetLight call and never cleared here, so a second frame adds its lights
  // after those of the first.
  std::vector<MovenaGL::Light> lights;
  float diffusion = 0, specular = 0, scattering = 0, unit = 0;
  // The caller's pointer and not a copy of the matrix: it may be read through only while the
  // caller's array is still alive.
  const float *perspective = nullptr;
  std::vector<MovenaGL::MGLImageObject *> sources;
  MovenaGL::MGLImageObject *depth = nullptr;
  void SetLight(const MovenaGL::Light *light) override { lights.push_back(*light); }
  void SetReflection(float d, float s) override { diffusion = d, specular = s; }
  void SetAirScattering(float s, float u) override { scattering = s, unit = u; }
  void SetSamplePerspective(const float *m) override { perspective = m; }
  void SetSourceImages(MovenaGL::MGLImageObject *const *images, uint32_t count,
                       MovenaGL::MGLImageObject *d) override {
    // Replaces the list of the call before; the pointers are copied, so the caller's array may go
    // away afterwards, but the images stay the caller's.
    sources.assign(images, images + count);
    depth = d;
  }
};

class SamplerEffect : public FakeEffect<MovenaGL::S3DSSGISamplerInterface> {
  BSL_DECLARE_RUNTIME_CLASS(SamplerEffect)

 public:
  float reach = 0, reachByDepth = 0, luminousness = 0;
  // These start at -1 so that a setter that was never called differs from one called with 0.
  int32_t aoCount = -1, giCount = -1, threeWay = -1;
  const float *perspective = nullptr, *threeWayPerspective = nullptr;
  uint32_t sourceCount = 0;
  std::vector<MovenaGL::MGLImageObject *> threeWaySources;
  MovenaGL::MGLImageObject *threeWayDepth = nullptr;
  void SetAORange(float r, float z) override { reach = r, reachByDepth = z; }
  void SetAOSamplingCount(int32_t n) override { aoCount = n; }
  void SetGISamplingCount(int32_t n) override { giCount = n; }
  void SetDiffusionLuminousness(float v) override { luminousness = v; }
  void SetSamplePerspective(const float *m) override { perspective = m; }
  // Only the number of images is kept for the ordinary pass; the three-way setter below keeps the
  // images themselves and their depth.
  void SetSourceImages(MovenaGL::MGLImageObject *const *, uint32_t count, MovenaGL::MGLImageObject *) override {
    sourceCount = count;
  }
  void Set3WayMapping(int32_t flag) override { threeWay = flag; }
  void Set3WayPerspective(const float *m) override { threeWayPerspective = m; }
  void Set3WaySourceImages(MovenaGL::MGLImageObject *const *images, uint32_t count,
                           MovenaGL::MGLImageObject *d) override {
    threeWaySources.assign(images, images + count);
    threeWayDepth = d;
  }
};

class ComposerEffect : public FakeEffect<MovenaGL::S3DSSGIComposerInterface> {
  BSL_DECLARE_RUNTIME_CLASS(ComposerEffect)

 public:
  float scale[2] = {0, 0};
  // The -1 start tells a blend rate of 0 that was really passed on from one that was never set.
  float occlusion = -1, indirect = -1;
  uint32_t shade = 0;
  uint32_t sourceCount = 0;
  // Copies both numbers, so unlike the perspective pointers above they stay valid after the call.
  void SetSamplingScale(const float *s) override { scale[0] = s[0], scale[1] = s[1]; }
  void SetBlendRates(float o, float i) override { occlusion = o, indirect = i; }
  void SetAOShadeColor(uint32_t c) override { shade = c; }
  void SetSourceImages(MovenaGL::MGLImageObject *const *, uint32_t count) override { sourceCount = count; }
};

// Notes every wave record and what it was applied to.
class WaterEffect : public FakeEffect<MovenaGL::S3DSimpleWaterShaderInterface> {
  BSL_DECLARE_RUNTIME_CLASS(WaterEffect)

 public:
  std::vector<MovenaGL::SimpleWaveParameter> records;
  // Grows apart from the records: setting a wave adds nothing here, and applying the effect adds
  // no record.
  std::vector<MovenaGL::S3DRenderBufferInterface *> appliedTo;
  void SetWaveParameter(const MovenaGL::SimpleWaveParameter *p) override { records.push_back(*p); }
  void SetWaveTime(const float *, const float *) override {}
  void ApplyToRenderBuffer(MovenaGL::S3DRenderBufferInterface *buffer) override { appliedTo.push_back(buffer); }
};

// The effects are members handed out by address. Nobody may delete them or use them after the
// device is gone, and items that ask for the same name share one effect and its notes.
class EffectDevice : public scene_test::FrameDevice {
 public:
  DelayLightEffect delayLight;
  SamplerEffect sampler;
  ComposerEffect ssgiComposer;
  WaterEffect water;
  uint32_t waterRequests = 0;
  MovenaGL::S3DCustomShader *CreateEffectShader(const wchar_t *name) override {
    // The name must not be null, as it is made into a string; the comparisons are exact, case
    // included.
    const std::wstring n(name);
    // The comma counts the request first and then yields the effect, so the count also shows
    // whether an item asks again for a shader it already had.
    if (n == L"SIMPLE_WATER") return ++waterRequests, &water;
    if (n == L"DELAY_LIGHT") return &delayLight;
    if (n == L"DEFAULT_SSGI_SAMPPLER") return &sampler;
    if (n == L"DEFAULT_SSGI_COMPOSER") return &ssgiComposer;
    return FrameDevice::CreateEffectShader(name);
  }
};

// Notes each draw's transparency and the render object it went through.
struct EffectContext : scene_test::FrameContext {
  // The three lists gain one entry in every DrawImage call, so the same index in each describes
  // the same draw.
  std::vector<int32_t> transparencies;
  std::vector<MovenaGL::S3DCustomShader *> drawnThrough;
  std::vector<MovenaGL::MGLRect> rects;  // zero for a draw of the whole image
  int32_t DrawImage(const MovenaGL::MGLPaintParam *p, MovenaGL::MGLImageObject *image,
                    const MovenaGL::MGLRect *r) override {
    transparencies.push_back(p->nTransparency);
    // Read during the draw, because the shader set on the context may be another one by the time a
    // test looks.
    drawnThrough.push_back(GetCustomShader());
    rects.push_back(r != nullptr ? *r : MovenaGL::MGLRect{});
    return FrameContext::DrawImage(p, image, r);
  }
};

}  // namespace effects_test
