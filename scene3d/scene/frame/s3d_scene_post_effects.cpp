// The render settings shared by every pass, and the post-effect chain of a view: the layered
// spaces, the first effector list and the two layered groups, drawn through the work and copy
// contexts.
#include <algorithm>

#include "common/movenagl/render/context/s3d_render_context.h"
#include "scene3d/scene/effectors/s3d_scene_effector.h"
#include "scene3d/scene/frame/s3d_scene_effect_state.h"
#include "scene3d/scene/graph/s3d_scene_light.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/s3d_scene.h"
#include "scene3d/scene/s3d_scene_scopes.h"

namespace MovenaGL {

namespace {

constexpr float kIdentity3x4[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
constexpr uint32_t kCubeMapping = 2;
constexpr uint32_t kScreenTexture = 3;
constexpr uint32_t kSecondChannel = 0x100;
constexpr uint32_t kDepthChannel = 0x200;
constexpr uint32_t kLayeredPhases = 0x38000;  // layered_space, layered1, layered2

}  // namespace

// The cube takes precedence over the environment image. With neither, both free channels are bound
// to null with type 0, which clears what an earlier pass left there.
void S3DScene::BindEnvironment(S3DRenderContextInterface *context, uint32_t taken) {
  // taken: bit 0 the first channel is bound already, bit 1 the second.
  MGLImageObject *image = nullptr;
  uint32_t type = 0;
  if (cubeEnabled_ && cubeImage_ != nullptr) {
    image = cubeImage_;
    type = kCubeMapping;
    context->SetEnvironmentMappingMatrix(kIdentity3x4);
  } else if (environmentImage_ != nullptr) {
    image = environmentImage_;
    type = environmentType_;
    const float *m = environmentMatrix_;
    // The 3 x 3 matrix is widened to rows of four with a zero last column, so it rotates or scales
    // but does not shift.
    const float rows[12] = {m[0], m[1], m[2], 0, m[3], m[4], m[5], 0, m[6], m[7], m[8], 0};
    context->SetEnvironmentMappingMatrix(rows);
  } else {
    context->SetEnvironmentMappingMatrix(kIdentity3x4);
  }
  if ((taken & 1) == 0) context->SetEnvironmentMappingImage(image, image != nullptr ? type : 0);
  if ((taken & 2) == 0) context->SetEnvironmentMappingImage(image, (image != nullptr ? type : 0) | kSecondChannel);
}

void S3DScene::ApplyEnvironmentSettings(S3DRenderContextInterface *context, bool environmentPass) {
  if (context == nullptr) return;
  context->EnableFog(fogEnabled_);
  if (fogEnabled_) context->SetFog(fogColor_, fogNear_, fogFar_);
  // While the cube is being drawn both environment channels are emptied; otherwise a face could
  // sample the very image it is written to.
  if (environmentPass) {
    context->SetEnvironmentMappingMatrix(kIdentity3x4);
    context->SetEnvironmentMappingImage(nullptr, 0);
    context->SetEnvironmentMappingImage(nullptr, kSecondChannel);
  } else {
    BindEnvironment(context, 0);
  }
  context->SetOffsetBorderColor(offsetBorderColor_);
  context->SetOffsetBorderCoefficient(offsetBorderCoefficients_[0], offsetBorderCoefficients_[1]);
  context->SetShadingFlag(static_cast<uint64_t>(static_cast<uint32_t>(shadingMethod_) | 0x400));
}

// Mode 1 puts the screen colour on a channel, and any other mode leaves that channel to the
// environment. With colourMode 1 and secondMode 0, taken is 1 and BindEnvironment fills only the
// second. The depth image is bound in either case.
void S3DScene::BindScreenTextures(S3DRenderContextInterface *context, MGLImageObject *colour, MGLImageObject *depth,
                                  uint32_t colourMode, uint32_t secondMode) {
  uint32_t taken = 0;
  if (colourMode == 1) {
    context->SetEnvironmentMappingImage(colour, kScreenTexture);
    taken |= 1;
  }
  if (secondMode == 1) {
    context->SetEnvironmentMappingImage(colour, kScreenTexture | kSecondChannel);
    taken |= 2;
  }
  context->SetEnvironmentMappingImage(depth, kDepthChannel);
  if (taken != 3) BindEnvironment(context, taken);
}

// Chooses the images the effects read and copies the view into them where they are not the view's
// own targets. The returned work context may still have those images attached, so the caller
// attaches its own targets afterwards.
S3DRenderContextInterface *S3DScene::PrepareEffectSource(EffectState &state, S3DRenderContextInterface *context) {
  state.colourCount = 1;
  MGLImageObject *colour = currentView_ == 1 && secondSourceImage_ != nullptr ? secondSourceImage_
                           : sourceCopyImage_ != nullptr                        ? sourceCopyImage_
                                                                                : context->GetTargetImage();
  state.sources[0] = colour;
  state.depthSource = depthSourceImage_ != nullptr ? depthSourceImage_ : context->GetTargetZBuffer();
  state.zBuffer = context->GetTargetZBuffer();
  state.sourcePrepared = true;
  state.outputs[0] = colour;
  // Slot 0 is the colour, so at most seven additional images fit: with nine available, seven are
  // taken and colourCount is 8.
  const size_t extra = std::min<size_t>(multiSourceImages_.size(), EffectState::kMaxImages - 1);
  for (size_t i = 0; i < extra; ++i) state.sources[1 + i] = state.outputs[1 + i] = multiSourceImages_[i];
  state.colourCount = 1 + extra;
  // Drawing still pending on the view has to be completed before its buffers are copied.
  context->Finish();

  // Bit 0 asks for a colour copy and bit 1 for a depth copy; when the sources are the targets
  // themselves, bits stays 0 and nothing is copied. Additional target i counts only if bit i + 1
  // of the active mask is set, since bit 0 stands for the colour.
  uint32_t bits = 0;
  if (context->GetTargetImage() != colour) bits |= 1;
  for (size_t i = 0; i < extra && i < multiTargetImages_.size(); ++i)
    if (multiTargetImages_[i] != nullptr && multiSourceImages_[i] != nullptr &&
        multiTargetImages_[i] != multiSourceImages_[i] && ((activeTargetMask_ >> (i + 1)) & 1) != 0)
      bits |= 1;
  if (context->GetTargetZBuffer() != state.depthSource) bits |= 2;
  S3DRenderContextInterface *work = workContext_.get();
  if (bits != 0) {
    work->AttachTargetImage(colour, state.depthSource, &lastViewPort_);
    if ((bits & 1) != 0) {
      std::vector<MGLImageObject *> sources(multiSourceImages_.begin(), multiSourceImages_.end());
      work->AttachMultiTargetImages(sources.data(), static_cast<uint32_t>(sources.size()));
    }
    work->CopyBufferFrom(context, bits, 0, 0, nullptr);
  }
  return work;
}

// Runs the effectors in the given order, each drawing straight into context. Null entries must be
// gone from the list. The outputs are saved and restored, so the swap of the colour image below
// lasts for this list alone.
void S3DScene::ApplyEffectorList(S3DRenderContextInterface *context, S3DRenderContextInterface *work,
                                 const std::vector<DrawLayerEffector *> &list, EffectState &state, uint32_t mask) {
  MGLImageObject *saved[EffectState::kMaxImages];
  std::copy(state.outputs, state.outputs + EffectState::kMaxImages, saved);
  MGLImageObject *workColour = workColorImage_;
  if ((mask & 1) != 0 && state.outputs[0] != workColour) {
    // When the two names share one image, work already has it as its target and can draw the
    // source into it. Otherwise the view's present colour is copied in through the copy context.
    if (workColorImage_ == alternateImage_) {
      const MGLPaintParam plain{};
      work->FillClearTarget(0, 1);
      work->DrawImage(&plain, state.sources[0], nullptr);
      work->Finish();
    } else {
      copyContext_->AttachTargetImage(workColorImage_, nullptr, &lastViewPort_);
      copyContext_->CopyBufferFrom(context, 1, 0, 0, nullptr);
    }
    state.outputs[0] = workColour;
  }
  for (DrawLayerEffector *effector : list)
    effector->Apply(this, context, state.outputs, static_cast<uint32_t>(state.colourCount), state.depthSource);
  std::copy(saved, saved + EffectState::kMaxImages, state.outputs);
}

// Group 0 draws root phase 16 and group 1 phase 17 into the work target, then puts the result on
// the view. A group whose phase the root space lacks costs nothing.
void S3DScene::RunLayeredGroup(S3DRenderContextInterface *context, S3DRenderContextInterface *work,
                               EffectState &state, const std::vector<MGLImageObject *> &views, int group) {
  const int32_t phase = 16 + group;
  if (((rootSpace_->effectivePhaseMask_ >> phase) & 1) == 0) return;
  // The additional targets are detached for the clear and attached again after it, so that their
  // contents survive.
  work->AttachMultiTargetImages(nullptr, 0);
  work->FillClearTarget(0, 1);
  work->Finish();
  work->AttachMultiTargetImages(views.data(), static_cast<uint32_t>(views.size()));
  BindScreenTextures(work, state.sources[0], workDepthImage_, screenColorModes_[1 + group],
                     screenSecondModes_[1 + group]);
  RenderRootPhase(work, phase, 0, 0);
  work->Finish();
  MGLImageObject *saved = state.outputs[0];
  // The layered effector reads workColorImage_, so a result drawn into a different image is copied
  // there first.
  if (work->GetTargetImage() != workColorImage_ && alternateImage_ != workColorImage_) {
    copyContext_->AttachTargetImage(workColorImage_, nullptr, &lastViewPort_);
    copyContext_->CopyBufferFrom(work, 1, 0, 0, nullptr);
  }
  state.outputs[0] = workColorImage_;
  if (LayeredEffector *layered = layeredEffectors_[group].Get()) {
    layered->Apply(this, context, state.outputs, static_cast<uint32_t>(state.colourCount), state.depthSource);
  } else {
    // Without a layered effector the group's picture is simply drawn over the view.
    const MGLPaintParam plain{};
    context->DrawImage(&plain, state.outputs[0], nullptr);
  }
  // Put back so that the next group starts from the view's source and not from this group's
  // result.
  state.outputs[0] = saved;
  context->Finish();
}

// Order matters, as each stage draws over the view left by the one before: effector spaces, then
// the first sorted list, then layered groups 0 and 1. Without a work colour image, or with none of
// these present, the view stays as drawn.
void S3DScene::RunPostEffects(S3DRenderContextInterface *context, EffectState &state,
                              const std::vector<MGLImageObject *> &views) {
  if (workColorImage_ == nullptr) return;
  if ((rootSpace_->effectivePhaseMask_ & kLayeredPhases) == 0 && sortedEffectors_[0].empty() &&
      effectorSpaces_.empty())
    return;
  S3DRenderContextInterface *work = PrepareEffectSource(state, context);
  // Layered drawing has state.zBuffer attached as its depth buffer while its shaders sample
  // workDepthImage_, so the depth is copied into that separate image first.
  if (workDepthImage_ != nullptr && workDepthImage_ != state.depthSource) {
    work->AttachTargetImage(workColorImage_, workDepthImage_, &lastViewPort_);
    work->CopyBufferFrom(context, 2, 0, 0, nullptr);
  }
  uint32_t listMask = 0;
  // Masks are joined over the list: glows with sources 1 and 3 give 2 | 8 = 10. ApplyEffectorList
  // looks only at bit 0, so that list would not cause a work copy.
  for (DrawLayerEffector *effector : sortedEffectors_[0]) listMask |= effector->GetLayerMask();

  SSystem::SCriticalSection::ScopedLock hold(&targetLock_);
  // Effects are meant for the view's colour, so its additional targets are taken off here and
  // attached again on the last line.
  context->AttachMultiTargetImages(nullptr, 0);
  work->SetRenderingBufferSize(renderingBufferSize_);
  work->AttachTargetImage(alternateImage_, state.zBuffer, &lastViewPort_);
  work->AttachMultiTargetImages(views.data(), static_cast<uint32_t>(views.size()));
  work->ResetTransformation();
  // The work context is given the view's projection, camera, lights and shadow maps, so layered
  // objects fall on the same pixels as the scene below them.
  const ProjectionScreen &screen = currentProjectionScreen_;
  const float centre[3] = {screen.centerX, screen.centerY, screen.focalDistance};
  work->SetProjectionScreen(centre, screen.depthScale, screen.horizontalAspect);
  work->SetZClipRange(screen.nearClip, screen.farClip);
  double camera[9], position[3];
  context->GetCamera(camera, position);
  work->SetCamera(camera, position);
  work->SetLightEntries(lightEntries_.data(), static_cast<uint32_t>(lightEntries_.size()));
  BindShadowMaps(work);
  ApplyEnvironmentSettings(work, false);
  work->Begin3DRenderer(0);
  // Unbinds the screen, depth and environment images and detaches the targets however the chain
  // ends, so none stays bound as a texture while a later pass draws into it.
  S3DSceneEndingScope workEnded([&] {
    work->End3DRenderer(0);
    work->SetEnvironmentMappingImage(nullptr, 0);
    work->SetEnvironmentMappingImage(nullptr, kDepthChannel);
    work->SetEnvironmentMappingImage(nullptr, kScreenTexture | kSecondChannel);
    work->DetachTargetImage();
    work->AttachMultiTargetImages(nullptr, 0);
    work->SetLightEntries(nullptr, 0);
    copyContext_->DetachTargetImage();
  });

  if (!effectorSpaces_.empty()) {
    BindScreenTextures(work, state.sources[0], workDepthImage_, screenColorModes_[0], screenSecondModes_[0]);
    // Remembers the modes last bound, so a run of spaces with equal modes binds the textures once.
    uint32_t bound[2] = {screenColorModes_[0], screenSecondModes_[0]};
    for (Space *space : effectorSpaces_) {
      if (space == nullptr || (space->ownFlags_ & sceneItemHidden) != 0) continue;
      work->AttachMultiTargetImages(nullptr, 0);
      work->FillClearTarget(0, 1);
      work->Finish();
      // A space without modes of its own takes the scene's modes for layered spaces, whatever
      // the space before it bound.
      const uint32_t modes[2] = {
          space->screenColorMode_ != 0 ? static_cast<uint32_t>(space->screenColorMode_) : screenColorModes_[0],
          space->screenDepthMode_ != 0 ? static_cast<uint32_t>(space->screenDepthMode_) : screenSecondModes_[0]};
      if (modes[0] != bound[0] || modes[1] != bound[1]) {
        BindScreenTextures(work, state.sources[0], workDepthImage_, modes[0], modes[1]);
        bound[0] = modes[0];
        bound[1] = modes[1];
      }
      work->AttachMultiTargetImages(views.data(), static_cast<uint32_t>(views.size()));
      RenderEffectorSpace(work, space, 0, 0);
      work->Finish();
      MGLImageObject *saved = state.outputs[0];
      // A space without effectors hands its own picture to space->Apply as the colour. One with
      // effectors runs them first, and as ApplyEffectorList restores the outputs, space->Apply
      // then gets the colour that was current before.
      if (space->Effectors().count == 0) {
        if (state.outputs[0] != workColorImage_ && alternateImage_ != workColorImage_) {
          copyContext_->AttachTargetImage(workColorImage_, nullptr, &lastViewPort_);
          copyContext_->CopyBufferFrom(work, 1, 0, 0, nullptr);
        }
        state.outputs[0] = workColorImage_;
      } else {
        work->AttachMultiTargetImages(nullptr, 0);
        // The list is copied because its null entries have to be dropped before ApplyEffectorList
        // calls each one; the space's order is kept.
        std::vector<DrawLayerEffector *> own(space->Effectors().items,
                                             space->Effectors().items + space->Effectors().count);
        own.erase(std::remove(own.begin(), own.end(), nullptr), own.end());
        ApplyEffectorList(context, work, own, state, listMask);
      }
      space->Apply(this, context, state.outputs, static_cast<uint32_t>(state.colourCount), state.depthSource);
      state.outputs[0] = saved;
    }
  }
  if (!sortedEffectors_[0].empty()) {
    work->AttachMultiTargetImages(nullptr, 0);
    ApplyEffectorList(context, work, sortedEffectors_[0], state, listMask);
  }
  RunLayeredGroup(context, work, state, views, 0);
  RunLayeredGroup(context, work, state, views, 1);

  // Ended by hand, ahead of the scope's exit, so that work lets go of the additional targets
  // before the view's context attaches the same images again.
  workEnded.End();
  context->AttachMultiTargetImages(views.data(), static_cast<uint32_t>(views.size()));
}

}  // namespace MovenaGL
