// Frame preparation: the view camera, the effector lists, the exposure from the light at the
// camera, the light entries with their shadow maps, and drawing chosen phases from a camera.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/movenagl/render/context/s3d_camera.h"
#include "common/movenagl/render/context/s3d_render_context.h"
#include "scene3d/scene/effectors/s3d_scene_effector.h"
#include "scene3d/scene/graph/s3d_frame.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/graph/s3d_scene_light.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/s3d_scene.h"
#include "scene3d/scene/s3d_scene_scopes.h"

namespace MovenaGL {

namespace {

using SSystem::SCriticalSection;

constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// The range test comes first because shifting a 32-bit value by a negative count or by 32 and more
// is undefined.
bool InMask(uint32_t mask, int32_t phase) { return phase >= 0 && phase < 32 && ((mask >> phase) & 1) != 0; }

// v is both input and output, so it is copied before the product is written. Directions pass a
// null offset, since a translation must not alter them.
void TransformFloat(const double m[9], float v[3], const double *offset) {
  const double in[3] = {v[0], v[1], v[2]};
  double out[3];
  SceneApply(out, m, in);
  for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(out[i] + (offset != nullptr ? offset[i] : 0.0));
}

}  // namespace

// Derives the world eye, target and top, the view matrices and the origin offset from the camera.
// A null camera resets only the offset and the camera pointer; the other values stay as the last
// camera left them.
void S3DScene::SetViewCamera(Camera *camera) {
  viewCamera_ = camera;
  if (camera == nullptr) {
    std::fill(originOffset_, originOffset_ + 3, 0.0);
    return;
  }
  double R[9], p[3];
  camera->GetLinkTransformation(R, p);
  SceneApply(worldTarget_, R, camera->target_);
  SceneApply(worldEye_, R, camera->Info().position);  // the live eye, as target_ and top_
  SceneApply(worldTop_, R, camera->top_);
  // Target and eye are points and take the link's translation; top is a direction and is only
  // rotated.
  for (int i = 0; i < 3; ++i) {
    worldTarget_[i] += p[i];
    worldEye_[i] += p[i];
  }
  mglMakeCameraAngleVector(viewEye_, viewMatrix_, worldTarget_, worldEye_, worldTop_);
  std::memcpy(viewPosition_, viewEye_, sizeof viewEye_);
  SceneInverse(inverseViewMatrix_, viewMatrix_);
  // With recentring the world is shifted so that the eye lies at the origin, which keeps float
  // coordinates fine. With the eye at x = 100000000, a light at 100000003 becomes 3, while a float
  // of that size can hold only multiples of 8.
  for (int i = 0; i < 3; ++i) originOffset_[i] = recentreOnCamera_ ? -worldEye_[i] : 0.0;
}

int32_t S3DScene::EndDraw() {
  SetViewCamera(nullptr);
  return 0;
}

// EndDraw is skipped on failure: Draw fails when it finds no camera, and by then it has already
// set the view camera to null.
int32_t S3DScene::Render(Camera *camera, S3DRenderContextInterface *context) {
  const int32_t code = Draw(camera, 0);
  if (code != 0) return code;
  DrawSecondaryViews(context, -1);
  EndDraw();
  return 0;
}

// Only the low bit of list counts. The effector joins the source list and takes effect when the
// next Draw sorts it; adding it twice makes it run twice.
void S3DScene::AddEffector(int list, Effector *effector) {
  if (effector == nullptr) return;
  SCriticalSection::ScopedLock hold(&effectorLock_);
  effectorSources_[list & 1].emplace_back(effector);
}

void S3DScene::RemoveEffector(int list, Effector *effector) {
  SCriticalSection::ScopedLock hold(&effectorLock_);
  auto &source = effectorSources_[list & 1];
  for (auto it = source.begin(); it != source.end(); ++it) {
    if (it->Get() != effector) continue;
    source.erase(it);
    break;
  }
  // The sorted list holds bare pointers, so the effector has to leave it too, or the rest of the
  // frame could call an object whose last reference has gone. Every occurrence goes here, but just
  // one from the source list.
  auto &sorted = sortedEffectors_[list & 1];
  sorted.erase(std::remove(sorted.begin(), sorted.end(), static_cast<DrawLayerEffector *>(effector)), sorted.end());
}

// Adds an effector for the current frame only, as the next Draw clears the sorted list. No
// reference is taken, so the caller must keep the object alive until then. It goes behind those of
// equal order.
void S3DScene::InsertFrameEffector(int list, DrawLayerEffector *effector) {
  if (effector == nullptr) return;
  SCriticalSection::ScopedLock hold(&effectorLock_);
  auto &sorted = sortedEffectors_[list & 1];
  const int32_t order = effector->GetLayerOrder();
  auto at = std::find_if(sorted.begin(), sorted.end(), [order](DrawLayerEffector *other) {
    return other != nullptr && other->GetLayerOrder() > order;
  });
  sorted.insert(at, effector);
}

void S3DScene::SetLayeredEffector(int group, LayeredEffector *effector) { layeredEffectors_[group & 1] = effector; }

// Rebuilds the list by insertion: orders 5, 0, 5 come out as 0, first 5, second 5. Null references
// are dropped here, which lets the comparison call GetLayerOrder without a test.
void S3DScene::SortEffectors(std::vector<DrawLayerEffector *> &sorted,
                             std::vector<SSystem::SSmartReference<Effector>> &source) {
  SCriticalSection::ScopedLock hold(&effectorLock_);
  sorted.clear();
  for (auto &reference : source) {
    Effector *effector = reference.Get();
    if (effector == nullptr) continue;
    const int32_t order = effector->GetLayerOrder();
    // Equal orders keep the order of the source list.
    auto at = std::find_if(sorted.begin(), sorted.end(),
                           [order](DrawLayerEffector *other) { return other->GetLayerOrder() > order; });
    sorted.insert(at, effector);
  }
}

void S3DScene::NotifyPhase(int32_t phase) {
  if (!InMask(rootSpace_->effectivePhaseMask_, phase)) return;
  S3DScenePassScope pass(*this);
  currentPhase_ = phase;
  rootSpace_->OnRenderPhase(this, phase);
}

// The origin offset is appended to the context's transformation inside the scope, so the root's
// whole tree is drawn in the shifted coordinates that the lights and the camera use.
void S3DScene::RenderRootPhase(S3DRenderContextInterface *context, int32_t phase, uint32_t inherited,
                               uint64_t drawFlags) {
  if (!InMask(rootSpace_->effectivePhaseMask_, phase)) return;
  currentPhase_ = phase;
  {
    S3DTransformationScope pushed(*context);
    context->AppendMatrixTransformation(kIdentity, originOffset_, nullptr, 0);
    rootSpace_->Render(this, context, inherited, phase, drawFlags);
  }
  context->Flush();
}

// Draws a space outside the root's walk, in those of its excluded phases that lie in 6 to 20. Each
// phase drawn clears its bit, so with bits 7 and 9 set the loop stops once 9 is done.
void S3DScene::RenderEffectorSpace(S3DRenderContextInterface *context, Space *space, uint32_t inherited,
                                   uint64_t drawFlags) {
  uint32_t pending = space->excludedPhases_;
  for (int32_t p = 6; p <= 20 && pending != 0; ++p) {
    double m[9], v[3];
    Space *owner = space->GetOwnerSpace();
    // The space is not reached through its parents here, so the owner's accumulated transformation
    // is worked out and set outright instead of being appended.
    if (owner != nullptr) {
      owner->ApplyLinkTransformation(m, v);
    } else {
      SceneIdentity(m);
      std::fill(v, v + 3, 0.0);
    }
    for (int i = 0; i < 3; ++i) v[i] += originOffset_[i];
    if (!InMask(pending, p)) continue;
    currentPhase_ = p;
    {
      S3DTransformationScope pushed(*context);
      context->SetMatrixTransformation(m, v, nullptr, 0);
      space->Render(this, context, inherited, p, drawFlags);
    }
    context->Flush();
    pending &= ~(1u << p);
  }
}

void S3DScene::RenderEffectorSpaces(S3DRenderContextInterface *context, uint32_t inherited, uint64_t drawFlags) {
  for (Space *space : effectorSpaces_)
    if (space != nullptr) RenderEffectorSpace(context, space, inherited, drawFlags);
}

// The index into collectedLights_ is also the index into lightEntries_, which ties each map to its
// entry in SetLightEntries. Call it after PrepareLightEntries, which fills shadowLights_ and the
// layer counts.
void S3DScene::BindShadowMaps(S3DRenderContextInterface *context) {
  for (uint32_t index : shadowLights_) {
    if (index >= collectedLights_.size()) continue;
    Light *light = collectedLights_[index];
    MGLImageObject *image = shadowFilterShader_ != nullptr
                                ? static_cast<MGLImageObject *>(&light->filteringImage_)
                                : static_cast<MGLImageObject *>(&light->depthImage_);
    for (uint64_t j = 0; j < light->renderedLayers_ && j < ShadowMapBuffer::kLayerCount; ++j)
      context->SetShadowMap(static_cast<int32_t>(index), image, &light->shadowLayers_[j], nullptr);
  }
}

// Builds one entry per collected light, in the same order. capacity counts shadow layers over all
// lights: with 4 available and 3 used by the first light, the next is offered 1.
void S3DScene::PrepareLightEntries(uint32_t capacity, bool shadows) {
  lightEntries_.resize(collectedLights_.size());
  shadowLights_.clear();
  uint32_t used = 0;
  for (uint32_t i = 0; i < collectedLights_.size(); ++i) {
    Light *light = collectedLights_[i];
    MovenaGL::Light &entry = lightEntries_[i];
    // Work goes on in a copy; scaling the light's own entry would compound the factor from frame
    // to frame.
    entry = light->entry_;
    const uint32_t type = entry.typeLight & lightTypeMask;
    if (type != lightTypeFog) entry.fpBrightness = static_cast<float>(entry.fpBrightness * intensityFactor_);
    double R[9], p[3];
    light->GetGlobalTransformation(R, p);
    for (int k = 0; k < 3; ++k) p[k] += originOffset_[k];
    switch (type) {
      case lightTypeAmbient:
        // Ambient colour is scaled channel by channel and the top byte is kept: at factor 0.5,
        // 0xFF806040 becomes 0xFF403020. Factors within 0.001 of 1 leave the colour alone.
        if (std::fabs(ambientFactor_ - 1) > 0.001) {
          uint32_t colour = entry.rgbColor & 0xFF000000u;
          for (int shift = 0; shift < 24; shift += 8) {
            const long byte = std::lroundf(static_cast<float>(((entry.rgbColor >> shift) & 0xFF) * ambientFactor_));
            colour |= static_cast<uint32_t>(std::clamp(byte, 0L, 255L)) << shift;
          }
          entry.rgbColor = colour;
        }
        break;
      case lightTypeVector:
        TransformFloat(R, entry.vecDirection, nullptr);
        break;
      case lightTypePoint:
        TransformFloat(R, entry.vecPosition, p);
        break;
      case lightTypeSpot:
      case lightTypeFog:
        TransformFloat(R, entry.vecPosition, p);
        TransformFloat(R, entry.vecDirection, nullptr);
        break;
      default:
        break;
    }
    // Cleared before the skip below, so a light that casts nothing in this frame does not keep the
    // layer count of an earlier one.
    light->renderedLayers_ = 0;
    if (!shadows || (entry.typeLight & lightShadowMapping) == 0 || used >= capacity)
      continue;
    const uint64_t rendered = RenderShadowMaps(light, i, capacity - used);
    used += static_cast<uint32_t>(rendered);
    if (rendered != 0) shadowLights_.push_back(i);
  }
}

// Prepares a frame for the views drawn afterwards; bit 0 of flags switches shadow maps off. The
// light total is zeroed before PrepareSpace and read after it, so these steps cannot change
// places. Returns 1 when neither the argument nor the scene supplies a camera.
int32_t S3DScene::Draw(Camera *camera, uint32_t flags) {
  // Scripts change lists between frames under this lock; the frame sees one state.
  S3DSceneLockScope hold(*this);
  ResetPreparation();
  {
    SCriticalSection::ScopedLock hold(&effectorLock_);
    previousLightTotal_ = lightTotal_;
    lightTotal_ = 0;
  }
  lightEntries_.clear();
  shadowLights_.clear();
  SetViewCamera(camera);
  SortEffectors(sortedEffectors_[0], effectorSources_[0]);
  SortEffectors(sortedEffectors_[1], effectorSources_[1]);

  {
    S3DScenePassScope pass(*this);
    PrepareSpace(rootSpace_.get(), (rootSpace_->ownFlags_ & sceneItemHidden) == 0);
  }

  // The exposure falls with the root of the light total: 4 gives 0.5. Totals below 1 count as 1,
  // so a dim scene is not brightened and zero does not divide.
  const double f = 1 / std::sqrt(std::max(lightTotal_, 1.0));
  intensityFactor_ = ambientFactor_ = f;
  if (camera == nullptr) camera = currentCamera_;
  if (camera == nullptr) return 1;
  // Set a second time because the camera may be the scene's fallback, and so that its linked
  // position is read as it stands after preparation.
  SetViewCamera(camera);
  renderingStage_ = stageMain;
  NotifyPhase(2);
  NotifyPhase(3);

  S3DRenderContextInterface::RenderingCapacity capacity{};
  if (mainContext_->GetRenderingCapacity(&capacity) != 0) capacity.maxShadowMaps = 0;
  PrepareLightEntries(capacity.maxShadowMaps, (flags & 1) == 0);

  // The cube comes after the lights because its faces are drawn with the entries and shadow maps
  // made above.
  if (cubeEnabled_ && cubeImage_ != nullptr && (cubeUpdateRequested_ || !cubeOnRequestOnly_)) {
    RenderEnvironmentCube();
    cubeUpdateRequested_ = false;
  }
  RebuildCollisionAndStepPhysics();
  // RenderEnvironmentCube leaves its own stage behind, so the main stage is set again before the
  // notification.
  renderingStage_ = stageMain;
  NotifyPhase(4);
  return 0;
}

// Draws the chosen phases into the target the caller has attached, and detaches that target at the
// end. The ending scope also restores the former view camera, along with the matrices derived from
// it.
void S3DScene::RenderFromCamera(S3DRenderContextInterface *context, Camera *camera, bool clear, uint64_t drawFlags,
                                uint64_t phaseMask) {
  if (context == nullptr) return;
  Camera *saved = viewCamera_;
  bool begun = false;
  S3DSceneEndingScope ended([&] {
    // End3DRenderer has to pair with Begin3DRenderer, so it is skipped if the drawing stops before
    // that call.
    if (begun) {
      context->End3DRenderer(0);
      context->Finish();
    }
    context->DetachTargetImage();
    SetViewCamera(saved);
  });
  SetViewCamera(camera);
  double target[3], eye[3], M[9], P[3];
  for (int i = 0; i < 3; ++i) {
    target[i] = worldTarget_[i] + originOffset_[i];
    eye[i] = worldEye_[i] + originOffset_[i];
  }
  mglMakeCameraAngleVector(P, M, target, eye, worldTop_);
  context->SetCamera(M, P);
  context->SetLightEntries(lightEntries_.data(), static_cast<uint32_t>(lightEntries_.size()));
  BindShadowMaps(context);
  context->Begin3DRenderer(0);
  begun = true;
  if (clear) context->FillClearTarget(backgroundColor_, 0);
  // Bits 5 and 21 are added whatever the caller asks for, so the notifications before and after
  // the drawn phases take place each time.
  const uint64_t mask = phaseMask | 0x200020;
  for (int32_t p = 0; p <= 21 && (mask >> p) != 0; ++p) {
    if (((mask >> p) & 1) == 0) continue;
    // Phase 15 belongs to the effector spaces and must be tested before the range that holds it.
    // The others from 6 to 20 draw the root space; those outside only notify it.
    if (p == 15) {
      RenderEffectorSpaces(context, 0, drawFlags);
    } else if (p >= 6 && p <= 20) {
      RenderRootPhase(context, p, 0, drawFlags);
    } else {
      NotifyPhase(p);
    }
  }
}

}  // namespace MovenaGL
