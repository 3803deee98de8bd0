// Doubles for the frame tests: a recording context that reports a shadow capacity and a
// device, effect shaders that note their parameters, a device that hands them out, effectors
// and an item that note what the scene asked of them.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/opengl/effect/s3d_effect_shader_interfaces.h"
#include "common/movenagl/render/s3d_custom_shader.h"
#include "scene3d/scene/effectors/s3d_scene_effector.h"
#include "scene3d/scene/graph/s3d_scene_item.h"
#include "scene3d/scene/s3d_scene.h"
#include "tests/movenagl/render/recording_context.h"
#include "tests/support/stub_render_device.h"

namespace scene_test {

// Notes the calls the frame tests ask about and passes most of them on to
// S3DRenderParameterContext, so the attached state can still be read back with its getters. The
// lists are never cleared here: a test that draws several frames sees them all in order.
class FrameContext : public render_test::RecordingContext {
 public:
  uint32_t shadowCapacity = 0;
  uint32_t features = 0;
  MovenaGL::S3DRenderDevice *device = nullptr;
  // Null entries are kept too: they mark where a target was detached.
  std::vector<MovenaGL::MGLImageObject *> targets;
  std::vector<std::vector<MovenaGL::MGLImageObject *>> multiTargets;
  std::vector<int32_t> shadowMaps;  // light index of every map bound with an image
  std::vector<uint32_t> fills;
  std::vector<int32_t> fovCameras;

  // The record is zeroed first, so every capacity a test does not set counts as absent. With both
  // fields at 0 there are no shadow maps and no additional targets.
  int32_t GetRenderingCapacity(RenderingCapacity *capacity) override {
    *capacity = {};
    capacity->maxShadowMaps = shadowCapacity;
    capacity->flags3 = features;
    return 0;
  }
  MovenaGL::S3DRenderDevice *GetRenderDeviceObject() override { return device; }
  int32_t AttachTargetImage(MovenaGL::MGLImageObject *target, MovenaGL::MGLImageObject *z,
                            const MovenaGL::MGLRect *view) override {
    targets.push_back(target);
    // The entry goes into the call list inherited from the recording context, so its order against
    // the other recorded calls can be checked.
    calls.push_back("target");
    return S3DRenderParameterContext::AttachTargetImage(target, z, view);
  }
  int32_t AttachMultiTargetImages(MovenaGL::MGLImageObject *const *images, uint32_t count) override {
    // A null array gives an empty entry whatever the count says, so detaching is noted without
    // reading through the null pointer.
    multiTargets.emplace_back(images, images + (images != nullptr ? count : 0));
    return S3DRenderParameterContext::AttachMultiTargetImages(images, count);
  }
  int32_t SetShadowMap(int32_t light, MovenaGL::MGLImageObject *depth, const MovenaGL::ShadowMapInfo *info,
                       MovenaGL::MGLImageObject *second) override {
    // A null depth image unbinds the map and is not noted; it is still passed on so that the state
    // follows.
    if (depth != nullptr) shadowMaps.push_back(light);
    return S3DRenderParameterContext::SetShadowMap(light, depth, info, second);
  }
  // Nothing is drawn and the rectangle is dropped; the colour is all that the curtain's test
  // compares.
  int32_t FillRectangle(int32_t, int32_t, int32_t, int32_t, uint32_t argb, uint32_t, double) override {
    fills.push_back(argb);
    return 0;
  }
};

// A blur and a depth blender that note their parameters.
class BlurShader : public MovenaGL::S3DCustomShader, public MovenaGL::S3DGaussianBlurShaderInterface {
  BSL_DECLARE_RUNTIME_CLASS(BlurShader)

 public:
  double deviation = 0, brightness = 0;
  // Directions accumulate, one entry per pass, while deviation and brightness hold the last value
  // set.
  std::vector<std::pair<double, double>> directions;
  const SSystem::SString &GetInfoLog() const override { return empty_; }
  const SSystem::SString &GetFailedSource() const override { return empty_; }
  void DeclareUniform(const wchar_t *, uint32_t, uint64_t) override {}
  // No uniform is known by name: the search answers -1, so parameters reach this double through
  // the interface setters below.
  int64_t FindUniform(const wchar_t *) const override { return -1; }
  int32_t SetUniform(int64_t, uint32_t, const void *, uint64_t) override { return 1; }
  void SetDeviation(double value) override { deviation = value; }
  void SetSamplingDirection(double x, double y) override { directions.emplace_back(x, y); }
  void SetWeightScale(double value) override { brightness = value; }
  void ApplyToRenderBuffer(MovenaGL::S3DRenderBufferInterface *) override {}
  void WriteParameters(MovenaGL::S3DShaderParameterTable *) override {}

 private:
  // Backs the references returned by the two log getters, which must not refer to a temporary.
  SSystem::SString empty_;
};

class BlenderShader : public MovenaGL::S3DCustomShader, public MovenaGL::S3DDepthBlenderShaderInterface {
  BSL_DECLARE_RUNTIME_CLASS(BlenderShader)

 public:
  // Just the pointer is noted; the image stays the caller's and has to outlive any read of it.
  MovenaGL::MGLImageObject *depth = nullptr;
  float focusDepth = 0;
  std::pair<double, double> focusRange{0, 0}, perspectiveZ{0, 0};
  const SSystem::SString &GetInfoLog() const override { return empty_; }
  const SSystem::SString &GetFailedSource() const override { return empty_; }
  void DeclareUniform(const wchar_t *, uint32_t, uint64_t) override {}
  int64_t FindUniform(const wchar_t *) const override { return -1; }
  int32_t SetUniform(int64_t, uint32_t, const void *, uint64_t) override { return 1; }
  void SetDepthTexture(MovenaGL::MGLImageObject *image) override { depth = image; }
  void SetFocusDepth(float value) override { focusDepth = value; }
  void SetFocusRange(double nearRange, double farRange) override { focusRange = {nearRange, farRange}; }
  void SetPerspectiveZ(double m22, double m23) override { perspectiveZ = {m22, m23}; }
  void ApplyToRenderBuffer(MovenaGL::S3DRenderBufferInterface *) override {}
  void WriteParameters(MovenaGL::S3DShaderParameterTable *) override {}

 private:
  SSystem::SString empty_;
};

// Hands out the two effects and recording renderers (kept for the test to read).
class FrameDevice : public test_support::StubRenderDevice {
 public:
  // The effects are members, handed out by address: a receiver must not delete them, and effectors
  // that share the device also share these recorded parameters.
  BlurShader blur;
  BlenderShader blender;
  std::vector<FrameContext *> renderers;  // owned by whoever was given them
  // A new renderer starts without a device and with no features. Its pointer stays in the list
  // after the owner deletes it, so tests read it only while the effector lives.
  MovenaGL::S3DRenderContextInterface *NewRenderer() override {
    renderers.push_back(new FrameContext);
    return renderers.back();
  }
  // Names have to match exactly and must not be null, since a wstring is built from them. Any
  // other name gives null, as for an effect the device does not have.
  MovenaGL::S3DCustomShader *CreateEffectShader(const wchar_t *name) override {
    const std::wstring n(name);
    if (n == L"GAUSSIAN_BLUR_1X9") return &blur;
    if (n == L"DEPTH_BLENDER") return &blender;
    return nullptr;
  }
};

// An effector that notes each Apply.
class NotingEffector : public MovenaGL::S3DScene::Effector {
 public:
  // The order belongs to the base class, so it is set in the body and not in the initialiser list.
  // The log is the test's and may be shared by several effectors, which then leave their order of
  // running in it.
  NotingEffector(int32_t order, uint32_t mask, std::vector<int32_t> *log) : mask_(mask), log_(log) { layerOrder_ = order; }
  uint32_t GetLayerMask() override { return mask_; }
  int32_t Apply(MovenaGL::S3DScene *, MovenaGL::S3DRenderContextInterface *, MovenaGL::MGLImageObject *const *,
                uint32_t, MovenaGL::MGLImageObject *) override {
    // The order value is what gets noted, so two effectors of equal order look alike in the log.
    log_->push_back(layerOrder_);
    return 0;
  }
  void UpdateInScene(MovenaGL::S3DScene *, uint32_t elapsed) override { ticks.push_back(elapsed); }
  std::vector<uint32_t> ticks;

 private:
  uint32_t mask_;
  std::vector<int32_t> *log_;
};

// An item of one phase that notes, at every draw, the direction the view camera looks and its
// top, and the phases it was told of.
class LookingItem : public MovenaGL::S3DScene::Item {
 public:
  explicit LookingItem(int32_t phase) {
    SetRenderClass(phase);
    SetItemFlags(MovenaGL::sceneItemRender);
  }
  struct Look {
    double forward[3];
    double top[3];
  };
  std::vector<Look> looks;
  std::vector<int32_t> notified;
  int draws = 0;
  // The direction is target minus eye, brought to length 1: from (0, 0, -10) to the origin it is
  // (0, 0, 10) / 10 = (0, 0, 1). Eye and target must differ, or 0 / 0 makes it NaN. The top is
  // copied as it stands, without normalising.
  void Render(MovenaGL::S3DScene *scene, MovenaGL::S3DRenderContextInterface *, uint64_t) override {
    ++draws;
    Look look{};
    double length = 0;
    for (int i = 0; i < 3; ++i) {
      look.forward[i] = scene->worldTarget_[i] - scene->worldEye_[i];
      length += look.forward[i] * look.forward[i];
      look.top[i] = scene->worldTop_[i];
    }
    for (double &f : look.forward) f /= std::sqrt(length);
    looks.push_back(look);
  }
  void OnRenderPhase(MovenaGL::S3DScene *, int32_t phase) override { notified.push_back(phase); }
};

// It is inline because several test sources include this header. A cube is an image of six frames;
// without the argument there is one.
inline void MakeImage(MovenaGL::MGLImage &image, uint32_t width, uint32_t height, uint32_t frames = 1) {
  const MovenaGL::MGLImageBufferInfo info{0, 32, width, height, 0, 0, 0, 0, 0, 0};
  image.CreateBuffer(&info, 0, frames, 0);
}

}  // namespace scene_test
