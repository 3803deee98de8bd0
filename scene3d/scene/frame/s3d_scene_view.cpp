// Drawing one view of a prepared frame: the eye's projection and camera, lights and shadow
// maps, the additional targets, the drawing phases and the post effects around them.
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "common/movenagl/render/context/s3d_camera.h"
#include "common/movenagl/render/context/s3d_render_context.h"
#include "common/movenagl/window/mgl_window_view_framework.h"
#include "scene3d/scene/effectors/s3d_scene_effector.h"
#include "scene3d/scene/frame/s3d_scene_effect_state.h"
#include "scene3d/scene/graph/s3d_frame.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/graph/s3d_scene_light.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/s3d_scene.h"
#include "scene3d/scene/s3d_scene_scopes.h"
#include "system/thread/s_thread.h"

namespace MovenaGL {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Searches the camera's view table for the producer first and falls back to the camera's own
// records only when bit 2 of its flags is set. A null producer skips the table. The caller asks
// for views 0 and 1 only, and view indexes the record directly, without a range check.
const S3DScene::ParallaxParam *ProducerRecord(S3DScene::Camera *camera, const void *producer, int32_t view) {
  const S3DSceneViewTable &table = camera->GetViewTable();
  for (uint32_t i = 0; producer != nullptr && i < table.count; ++i)
    if (table.entries[i].key == producer && table.entries[i].record != nullptr)
      return &table.entries[i].record->views[view];
  if ((camera->cameraFlags_ & 2) != 0) return &camera->viewRecords_.views[view];
  return nullptr;
}

}  // namespace

// Views 0 and 1 are the two eyes; any other value draws straight from the scene's eye and target,
// with no eye rotation or offset. Given a context, the view goes into whatever that context
// already has attached. Given null, it goes through the main context into the scene's own target,
// under targetLock_.
void S3DScene::DrawSecondaryViews(S3DRenderContextInterface *context, int32_t view) {
  auto *producer =
      static_cast<MGLSecondaryViewProducer *>(SSystem::SThread::GetLocalStorage(L"MGLSecondaryViewProducer::Current"));
  S3DSceneLockScope hold(*this);
  currentView_ = view;
  // Declared right after the scene lock, so it runs last but still under that lock, once phase 21
  // has been notified. Resetting the screen matters because ScreenPointToRay reads
  // currentProjectionScreen_, which holds this eye's shifted values during the draw.
  S3DSceneEndingScope viewEnded([this] {
    currentView_ = -1;
    currentProjectionScreen_ = projectionScreen_;
  });
  NotifyPhase(5);

  EffectState state;
  MGLRect port{};
  // Optional because the lock is taken only when the scene's own target is used.
  std::optional<SSystem::SCriticalSection::ScopedLock> holdTarget;
  // Left before the target lock is given back: the target is detached on every way out.
  S3DSceneEndingScope targetDetached([&state, &context] {
    // The context is captured by reference: a null argument is replaced by the main context below,
    // and that one has to be detached.
    if (state.ownTarget) context->DetachTargetImage();
  });
  if (context == nullptr) {
    holdTarget.emplace(&targetLock_);
    state.ownTarget = true;
    context = mainContext_.get();
    MGLImage *target = targetImage_;
    if (view == 1 && secondTargetImage_ != nullptr) {
      target = secondTargetImage_;
    } else if (view == 1) {
      // Without a second-eye target the main one shows the right eye.
      view = 0;
      currentView_ = 0;
    }
    context->AttachTargetImage(target, zBuffer_, &viewPort_);
    port = viewPort_;
  } else {
    context->GetViewPort(&port);
  }
  state.context = context;
  lastViewPort_ = port;

  ParallaxParam eye;
  if (view == 0 || view == 1) {
    // The eye's parameters come from the first source that has them: the camera's record for this
    // producer, the explicit per-eye parameters, then values derived from the separation.
    const ParallaxParam *record = viewCamera_ != nullptr ? ProducerRecord(viewCamera_, producer, view) : nullptr;
    if (record == nullptr && explicitEyes_) record = &parallaxParams_[view];
    if (record != nullptr) {
      eye = *record;
    } else {
      // The eye turns by the angle whose tangent is eyeSeparation_ / s. With a separation of 3 and
      // s = 4, length is 5, so c = 0.8 and t = 0.6, and the sign turns the two eyes in opposite
      // directions. A length near zero would divide by zero, so the rotation then keeps its
      // initial value.
      const double s = projectionScreen_.focalDistance * convergence_;
      const double length = std::sqrt(eyeSeparation_ * eyeSeparation_ + s * s);
      const double sign = view == 0 ? 1.0 : -1.0;
      if (length > 1e-10) {
        const double c = s / length, t = eyeSeparation_ / length;
        const double rotation[9] = {c, 0, -sign * t, 0, 1, 0, sign * t, 0, c};
        std::memcpy(eye.rotation, rotation, sizeof rotation);
      }
      // Each eye moves by the full eyeSeparation_: a value of 3 puts them at +3 and -3, 6 apart.
      eye.eyeOffset[0] = sign * eyeSeparation_;
      eye.screenShift[0] = static_cast<float>(sign * screenShift_);
    }
  }

  const double zero[3] = {0, 0, 0};
  context->SetMatrixTransformation(kIdentity, zero, nullptr, 0);
  ProjectionScreen screen = projectionScreen_;
  if (viewCamera_ != nullptr && (viewCamera_->cameraFlags_ & 1) != 0) {
    // The field of view is in degrees, and dividing by 360 also halves the angle. A port 800 wide
    // with a field of 90 gives 400 / tan(45°) = 400.
    screen.focalDistance = static_cast<float>(port.width * 0.5 / std::tan(viewCamera_->horizontalFov_ * kPi / 360));
    screen.depthScale = 1;
  }
  // The eye's shifts are added after the camera's field of view has replaced the focal distance,
  // so they apply to that value too.
  screen.centerX += eye.screenShift[0];
  screen.centerY += eye.screenShift[1];
  screen.focalDistance += eye.focalDeltas[0];
  screen.horizontalAspect += eye.focalDeltas[1];
  currentProjectionScreen_ = screen;
  const float centre[3] = {screen.centerX, screen.centerY, screen.focalDistance};
  context->SetProjectionScreen(centre, screen.depthScale, screen.horizontalAspect);
  context->SetZClipRange(screen.nearClip, screen.farClip);
  context->SetRenderingBufferSize(renderingBufferSize_);
  if (context->GetPerspectiveMatrix(&perspectiveMatrix_) != 0 && notifyViewProducer_ && producer != nullptr)
    producer->NotifyProjection(view, perspectiveMatrix_.m);

  double target[3], from[3], M[9], P[3];
  for (int i = 0; i < 3; ++i) {
    target[i] = worldTarget_[i] + originOffset_[i];
    from[i] = worldEye_[i] + originOffset_[i];
  }
  mglMakeCameraAngleVector(P, M, target, from, worldTop_);
  if (view == 0 || view == 1) {
    double inverse[9], m[9], p[3];
    // The inverse eye rotation is applied to both the matrix and the position; the offset is added
    // afterwards and so runs along the turned eye's axes.
    SceneInverse(inverse, eye.rotation);
    SceneMultiply(m, inverse, M);
    SceneApply(p, inverse, P);
    for (int i = 0; i < 3; ++i) p[i] += eye.eyeOffset[i];
    context->SetCamera(m, p);
    std::memcpy(viewMatrix_, m, sizeof m);
    std::memcpy(viewPosition_, p, sizeof p);
  } else {
    context->SetCamera(M, P);
    context->GetCamera(viewMatrix_, viewPosition_);
  }
  SceneInverse(inverseViewMatrix_, viewMatrix_);

  context->SetLightEntries(lightEntries_.data(), static_cast<uint32_t>(lightEntries_.size()));
  BindShadowMaps(context);

  uint32_t mask = requiredTargetMask_;
  for (const auto &list : sortedEffectors_)
    for (DrawLayerEffector *effector : list) mask |= effector->GetLayerMask();
  for (Space *space : effectorSpaces_) mask |= space->GetLayerMask();
  // Spreads the highest set bit down over the lower ones, so asking for one layer also enables
  // those below it: 0x10 becomes 0x18, then 0x1E, then 0x1F.
  for (int shift : {1, 2, 4, 8, 16}) mask |= mask >> shift;
  activeTargetMask_ = mask;
  std::vector<MGLImageObject *> views(multiTargetImages_.size(), nullptr);
  // Bit i + 1 stands for additional target i, and bit 0 selects none of them. A mask of 0x1F
  // attaches targets 0 to 3; the others stay null so that positions do not move. The limit of 31
  // keeps the shift inside the 32-bit mask.
  for (size_t i = 0; i < views.size() && i < 31; ++i)
    if (((mask >> (i + 1)) & 1) != 0) views[i] = multiTargetImages_[i];
  uint64_t ownCount = 0;
  MGLImageObject **own = context->GetMultiTargetImages(&ownCount);
  // Copied before the attach below replaces the context's list, so the caller's targets can be put
  // back.
  const std::vector<MGLImageObject *> ownTargets(own, own != nullptr ? own + ownCount : own);
  const uint64_t shading = context->GetShadingFlag();
  S3DCustomShader *shader = context->GetCustomShader();
  bool begun = false;
  // Gives the context back as it was found, also when drawing is left early. The renderer is ended
  // only if it was begun, and before the shader and targets it draws with are changed.
  S3DSceneEndingScope drawn([&] {
    if (begun) {
      context->End3DRenderer(0);
      context->Finish();
    }
    context->SetShadingFlag(shading);
    context->AttachCustomShader(shader);
    context->AttachMultiTargetImages(ownTargets.data(), static_cast<uint32_t>(ownTargets.size()));
    for (uint32_t index : shadowLights_)
      if (index < collectedLights_.size())
        context->SetShadowMap(static_cast<int32_t>(index), nullptr, &collectedLights_[index]->shadowLayers_[0], nullptr);
    context->SetEnvironmentMappingImage(nullptr, 0);
    context->SetEnvironmentMappingImage(nullptr, 0x100);
    context->SetLightEntries(nullptr, 0);
  });
  context->AttachMultiTargetImages(views.data(), static_cast<uint32_t>(views.size()));

  ApplyEnvironmentSettings(context, false);
  context->AttachCustomShader(nullptr);
  context->Begin3DRenderer(0);
  begun = true;
  if (clearWithBackground_)
    context->FillClearTarget(backgroundColor_, 0);
  else
    context->FillClearTarget(0, 2);
  // Post effects run between phases 14 and 18, so what phases 18 to 20 draw comes after them.
  for (int32_t p = 6; p <= 14; ++p) RenderRootPhase(context, p, 0, 0);

  RunPostEffects(context, state, views);

  RenderRootPhase(context, 18, 0, 0);
  RenderRootPhase(context, 19, 0, 0);
  if (!sortedEffectors_[1].empty()) {
    S3DRenderContextInterface *work = PrepareEffectSource(state, context);
    work->AttachTargetImage(workColorImage_, nullptr, &lastViewPort_);
    S3DSceneEndingScope workDetached([work] { work->DetachTargetImage(); });
    // The additional targets are taken off both contexts while this second effector list runs,
    // then attached again for phase 20.
    work->AttachMultiTargetImages(nullptr, 0);
    context->AttachMultiTargetImages(nullptr, 0);
    uint32_t layers = 0;
    for (DrawLayerEffector *effector : sortedEffectors_[1]) layers |= effector->GetLayerMask();
    ApplyEffectorList(context, work, sortedEffectors_[1], state, layers);
    workDetached.End();
    context->AttachMultiTargetImages(views.data(), static_cast<uint32_t>(views.size()));
  }
  RenderRootPhase(context, 20, 0, 0);

  // The order matters: finish drawing and restore the context, detach the target, then release its
  // lock. Phase 21 is notified after that, with the scene lock still held.
  drawn.End();
  targetDetached.End();
  holdTarget.reset();
  NotifyPhase(21);
}

// Undoes the projection of the current screen and returns a direction of unit length. Without a
// camera, the eye is the origin and the direction stays in view axes.
void S3DScene::ScreenPointToRay(double direction[3], double eye[3], const double point[2], Camera *camera) {
  double M[9];
  SceneIdentity(M);
  std::fill(eye, eye + 3, 0.0);
  if (camera != nullptr) {
    double R[9], p[3], target[3], from[3], top[3], P[3];
    camera->GetLinkTransformation(R, p);
    SceneApply(from, R, camera->Info().position);
    SceneApply(target, R, camera->target_);
    // The top vector is a direction, so it takes the link's rotation but not its translation.
    SceneApply(top, R, camera->top_);
    for (int i = 0; i < 3; ++i) {
      from[i] += p[i];
      target[i] += p[i];
    }
    mglMakeCameraAngleVector(P, M, target, from, top);
    std::memcpy(eye, from, sizeof from);
  }
  const ProjectionScreen &s = currentProjectionScreen_;
  // With the centre at (400, 300), a focal distance of 400 and both scales 1, the point (800, 300)
  // gives (400, 0, 400), a ray 45 degrees to the side.
  double v[3] = {(point[0] - s.centerX) * s.horizontalAspect, point[1] - s.centerY,
                 static_cast<double>(s.focalDistance) * s.depthScale};
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A point on the centre with a zero focal distance has no direction; the vector then stays zero
  // instead of being divided by zero.
  if (length > 0)
    for (double &x : v) x /= length;
  // M takes scene directions to view axes, so its inverse brings the ray back into the scene.
  double inverse[9];
  SceneInverse(inverse, M);
  SceneApply(direction, inverse, v);
}

// A null camera leaves both outputs untouched, so the caller must have set them beforehand. The
// position returned is the one that goes with the view matrix, unlike the eye from
// ScreenPointToRay, which is the camera's place in the scene.
void S3DScene::GetCameraFrame(double matrix[9], double position[3], Camera *camera) {
  if (camera == nullptr) return;
  double R[9], p[3], target[3], from[3], top[3];
  camera->GetLinkTransformation(R, p);
  SceneApply(target, R, camera->GetCameraTarget());
  SceneApply(from, R, camera->GetCameraPosition());
  SceneApply(top, R, camera->GetCameraTop());
  for (int i = 0; i < 3; ++i) {
    target[i] += p[i];
    from[i] += p[i];
  }
  mglMakeCameraAngleVector(position, matrix, target, from, top);
}

}  // namespace MovenaGL
