/*
 * Chooses the depth mode its owner's items draw with and takes over the translucent part of
 * instanced draws. Modes come in as text, are kept as indices into a name table, and are read back
 * at draw time: OnBeforeRenderModel picks one of the first four by render stage, while
 * PrepareMultiRender uses the fifth. That second path copies the instance tables into member
 * vectors, draws each batch's tail from the copies, and hands back a draw record that points at
 * them. The copies therefore have to stay untouched until the caller has drawn what is left.
 */
#include "scene3d/composer/shaders/s3d_shadow_depth_func_controller.h"

#include <algorithm>
#include <cwchar>
#include <new>

#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using Self = S3DShadowDepthFuncController;

BSLObject *CreateShadowDepthFuncController() { return static_cast<C::Controller *>(new Self); }

// Same order as DepthMode, since the position of a name is the value stored and sent to the
// context: "compare_gt" is 3.
const wchar_t *const kModeNames[] = {L"default", L"write", L"compare", L"compare_gt", L"no_test"};
constexpr int32_t kModeCount = 5;
constexpr uint32_t kSelector = C::attrConstant | C::attrStringEnumeration | C::attrUIOnlyEnumeration;

// Same order as Index: the constructor appends these one after another, and a parameter's index is
// also its slot in modes_.
const C::ParameterDescriptor kDescriptors[Self::kIndexCount] = {
    {L"main_depth", C::typeSelector, kSelector, L"メイン深度処理", nullptr, 0, 1.0},
    {L"shadow_depth", C::typeSelector, kSelector, L"シャドウ深度処理", nullptr, 0, 1.0},
    {L"environment_depth", C::typeSelector, kSelector, L"環境深度処理", nullptr, 0, 1.0},
    {L"multi_pass_depth", C::typeSelector, kSelector, L"マルチパス深度処理", nullptr, 0, 1.0},
    {L"transparent_depth", C::typeSelector, kSelector, L"半透明インスタンス深度処理",
     L"複数インスタンス描画の際に半透明インスタンスの深度処理。\nインスタンスは半透明と分離ソートする必要があります。",
     0, 1.0},
};

// The parameter whose mode a pass kind uses.
int64_t IndexOfPass(int32_t pass) {
  // Any stage without its own case falls back to the main mode, so the result is always a valid
  // slot of modes_.
  switch (pass) {
    case S3DScene::stageShadowMap: return Self::indexShadowDepth;
    case S3DScene::stageEnvironmentCube: return Self::indexEnvironmentDepth;
    case 3: return Self::indexMultiPassDepth;
    default: return Self::indexMainDepth;
  }
}

// 13 becomes 16 and 16 stays 16. Within 7 of the top the addition would wrap to a tiny number, so
// the largest multiple of 8 is returned and the caller's max_size test can refuse it.
uint64_t RoundUp8(uint64_t n) { return n > UINT64_MAX - 7 ? UINT64_MAX & ~uint64_t{7} : (n + 7) & ~uint64_t{7}; }

// The top byte decides, with one step of tolerance: 254 and 255 are opaque, 253 is translucent.
bool IsOpaque(const Color3D &colour) { return (colour.rgbMul >> 24) >= 254; }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DShadowDepthFuncController, "MovenaGL::S3DShadowDepthFuncController",
                              CreateShadowDepthFuncController, S3DSceneComposer::Controller,
                              S3DItemInstancingSerializer::MultiRenderer)

S3DShadowDepthFuncController::S3DShadowDepthFuncController() : Controller(L"depth_func") {
  flags_ = flagAroundRenderModel;
  for (const C::ParameterDescriptor &d : kDescriptors) AppendParameter(d);
}

S3DShadowDepthFuncController::~S3DShadowDepthFuncController() = default;

const wchar_t *S3DShadowDepthFuncController::GetStringValue(int64_t index) {
  if (index < 0 || index >= kIndexCount) return nullptr;
  const int32_t mode = modes_[index];
  return mode >= 0 && mode < kModeCount ? kModeNames[mode] : nullptr;
}

// Text that matches no name, like null text or a bad index, leaves the earlier mode in place.
void S3DShadowDepthFuncController::SetStringValue(int64_t index, const wchar_t *text) {
  if (index < 0 || index >= kIndexCount || text == nullptr) return;
  for (int32_t i = 0; i < kModeCount; ++i) {
    if (std::wcscmp(text, kModeNames[i]) == 0) {
      modes_[index] = i;
      return;
    }
  }
}

bool S3DShadowDepthFuncController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index < 0 || index >= kIndexCount) return false;
  for (const wchar_t *name : kModeNames) choices.AddCopy(name);
  return true;
}

// No target filter: every item of the owner, every class. Nothing undoes it after the draw.
void S3DShadowDepthFuncController::OnBeforeRenderModel(S3DRenderContextInterface *context, int32_t, ItemSerializer *,
                                                       void *scene, void *) {
  const S3DScene *s = static_cast<const S3DScene *>(scene);
  // A null scene counts as the main stage.
  const int32_t mode = modes_[IndexOfPass(s != nullptr ? s->renderingStage_ : S3DScene::stageMain)];
  if (mode != depthDefault && context != nullptr) context->SetOptionalFeature(featureDepthMask, mode, nullptr, 0);
}

bool S3DShadowDepthFuncController::ReserveCopies(uint64_t count) {
  if (count <= matrices_.capacity() && count <= colours_.capacity()) return true;
  // Grows by half, or straight to the request if that is larger: from capacity 16, a count of 17
  // reserves 24 and a count of 40 reserves 40.
  const uint64_t grown = RoundUp8(matrices_.capacity() + matrices_.capacity() / 2);
  const uint64_t want = std::max(grown, RoundUp8(count));
  // reserve throws length_error beyond max_size, which the handler below would not catch.
  if (want > matrices_.max_size() || want > colours_.max_size()) return false;
  try {
    matrices_.reserve(want);
    colours_.reserve(want);
  } catch (const std::bad_alloc &) {
    // The first vector may already have grown when the second fails, which is why the early test
    // looks at both capacities.
    return false;
  }
  return true;
}

bool S3DShadowDepthFuncController::PrepareMultiRender(void *, S3DRenderContextInterface *context,
                                                      S3DItemInstancingSerializer &, int32_t,
                                                      S3DItemInstancingSerializer::DrawRecord &draw) {
  const int32_t mode = modes_[indexTransparentDepth];
  if (mode == depthDefault || context == nullptr) return true;
  // Without colours every instance is opaque; without room the pass's mode draws them all.
  const uint64_t count = draw.instanceCount;
  if (draw.matrices == nullptr || draw.colours == nullptr || draw.batches == nullptr || count == 0) return true;
  // Done before the context or the record is touched, so a failure leaves the draw exactly as it
  // came in. It also means the assigns below need no allocation.
  if (!ReserveCopies(count)) return true;
  context->PushTransformation();
  context->SetOptionalFeature(featureDepthMask, mode, nullptr, 0);
  // The copies are ours to point the batch at; the item's tables stay as they are.
  matrices_.assign(draw.matrices, draw.matrices + count);
  colours_.assign(draw.colours, draw.colours + count);
  // These pointers hold until a later call refills the vectors.
  draw.matrices = matrices_.data();
  draw.colours = colours_.data();
  for (uint32_t b = 0; b < draw.batchCount; ++b) {
    S3DItemInstancingSerializer::Batch &batch = draw.batches[b];
    // A batch past the arrays is the caller's to leave out.
    if (batch.count == 0 || batch.first > count || batch.count > count - batch.first) continue;
    const uint64_t end = batch.first + batch.count;
    // Finds the first instance that is not opaque. With first 4 and top bytes 255, 255, 120, 255,
    // k stops at 6: instances 6 and 7 are drawn here, the opaque 7 included, and the batch keeps
    // 2.
    uint64_t k = batch.first;
    while (k < end && IsOpaque(colours_[k])) ++k;
    // The translucent tail in batch order, as the scene's author sorted it.
    if (k < end && draw.buffer != nullptr) {
      draw.buffer->RenderBufferTo(context, draw.flags, draw.rangeStart, draw.rangeEnd, end - k, matrices_[k].m,
                                  colours_.data() + k);
    }
    // A batch that starts with a translucent instance ends up with count 0.
    batch.count = k - batch.first;
  }
  context->PopTransformation();
  return true;
}

}  // namespace MovenaGL
