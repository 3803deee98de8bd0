/*
 * Draws a tracked hand controller and its pointing ray from state gathered once a frame.
 * PrepareFrameControllers runs the inherited hooks first and then UpdateTracking, which reads the
 * producer and stores visibility, render model and pointer frame for Draw. The model appears only
 * while tracked_ is set; the ray follows rayShown_ alone, which is set from outside. Setters
 * refuse unusable numbers and keep the former values, so DrawRay can build its triangle without
 * testing lengths.
 */
#include "scene3d/composer/vr/s3d_vr_controller_model_serializer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenaglx/sprite/multiview/mglx_vr_view_producer.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/scene/s3d_scene.h"

namespace MovenaGL {

namespace {

BSLObject *CreateVRControllerModel() { return static_cast<MGLObject *>(new S3DVRControllerModelSerializer); }

// Sums in double, so large or tiny float components neither overflow nor vanish when squared. The
// negated comparison also catches NaN. (3, 0, 4) gives (0.6, 0, 0.8); on false, out is not
// written.
bool Normalised(float out[3], const float v[3]) {
  const double length = std::sqrt(double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]);
  if (!(length > 1e-12) || !std::isfinite(length)) return false;
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(v[i] / length);
  return true;
}

// Applies the rotation only and skips the fourth column. out must not be v, since each row reads
// all of v after earlier rows have been written.
void Turn(float out[3], const float frame[12], const float v[3]) {
  for (int i = 0; i < 3; ++i) out[i] = frame[i * 4] * v[0] + frame[i * 4 + 1] * v[1] + frame[i * 4 + 2] * v[2];
}

bool Finite(const float *values, int count) {
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) return false;
  return true;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DVRControllerModelSerializer, "MovenaGL::S3DVRControllerModelSerializer",
                              CreateVRControllerModel, S3DSceneComposer::ModelSerializer)

S3DVRControllerModelSerializer::S3DVRControllerModelSerializer() {
  meshFlags_ = kRenderSettings;
  // Tracking is read every frame, controllers or not.
  itemFlags_ |= sceneItemUpdate;
}

void S3DVRControllerModelSerializer::SetProducer(MGLVRViewProducer *producer, uint32_t device, uint32_t input) {
  producer_ = producer;
  device_ = device;
  input_ = input;
  if (producer == nullptr) {
    // The render model pointer came from the producer, so it is dropped with the link and Draw
    // cannot reach it afterwards.
    tracked_ = false;
    renderModel_ = nullptr;
  }
}

void S3DVRControllerModelSerializer::SetRayLength(float length) {
  if (std::isfinite(length) && length >= 0) rayLength_ = length;
}

bool S3DVRControllerModelSerializer::SetRayShape(float width, float maxLength, float minSegment, float start) {
  const float values[4] = {width, maxLength, minSegment, start};
  for (float v : values)
    if (!std::isfinite(v) || v < 0) return false;
  rayWidth_ = width;
  rayMaxLength_ = maxLength;
  rayMinSegment_ = minSegment;
  rayStart_ = start;
  return true;
}

bool S3DVRControllerModelSerializer::SetRayAxes(const float direction[3], const float side[3]) {
  // d and s serve only as a test, made on both axes before either is stored. The axes are kept at
  // the length given, because DrawRay normalises them after turning them into the pointer frame.
  float d[3], s[3];
  if (!Normalised(d, direction) || !Normalised(s, side)) return false;
  std::memcpy(rayDirection_, direction, sizeof rayDirection_);
  std::memcpy(raySide_, side, sizeof raySide_);
  return true;
}

void S3DVRControllerModelSerializer::PrepareFrameControllers(S3DScene *scene, double elapsedMs) {
  ModelSerializer::PrepareFrameControllers(scene, elapsedMs);
  // The controllers draw through the item: the pass cleared the word, the item asks again.
  controllerFlags_ |= S3DSceneComposer::Controller::flagRenderModel;
  UpdateTracking();
}

void S3DVRControllerModelSerializer::UpdateTracking() {
  // Cleared first, so every early return below leaves the controller hidden for this frame.
  tracked_ = false;
  MGLVRViewProducer *producer = producer_;
  if (producer == nullptr) return;
  const uint32_t both = MGLVRViewProducer::poseRotationValid | MGLVRViewProducer::posePositionValid;
  // The lock spans just the two device reads; their results are copied out and judged after it is
  // released.
  producer->LockDevices();
  const uint32_t status = producer->GetDevicePose(device_).status;
  const uint32_t present = producer->GetControllerInput(input_).flags & MGLVRViewProducer::inputPresent;
  producer->UnlockDevices();
  if ((status & both) != both || present == 0) return;
  // Set before the pointer query, so a controller whose pointer info is unavailable still counts
  // as tracked and keeps its former frame, offset and render model.
  tracked_ = true;
  MGLVRViewProducer::PointerInfo info;
  if (producer->GetPointerInfo(&info, input_) != 0) return;
  if (info.kind == MGLVRViewProducer::pointerRenderModel) {
    renderModel_ = info.renderModel;
    // Hides the item's own model as well, since Draw tests tracked_ for both. The pointer frame is
    // still read below, because the ray does not depend on tracked_.
    if ((info.flags & MGLVRViewProducer::pointerShowModel) == 0) tracked_ = false;
  }
  // A pose the runtime could not give as numbers keeps the one before.
  if ((info.poseFlags & MGLVRViewProducer::pointerFrameGiven) != 0 && Finite(info.frame, 12))
    std::memcpy(pointerFrame_, info.frame, sizeof pointerFrame_);
  if ((info.poseFlags & MGLVRViewProducer::pointerOffsetGiven) != 0 && Finite(info.offset, 3))
    std::memcpy(pointerOffset_, info.offset, sizeof pointerOffset_);
}

void S3DVRControllerModelSerializer::Draw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) {
  if (tracked_ && scene != nullptr && context != nullptr && TakesPartIn(scene->currentPhase_)) {
    // The item's own model takes precedence. The runtime's model is tried only when there is none,
    // not when the own model is merely out of view.
    if (S3DVertexBufferInterface *model = GetModel()) {
      if (model->IsModelIntoView(context, 0.5, 1.0)) {
        ApplyRenderState(context, nullptr);
        RenderMeshRuns(context, model, materialMask_, meshFlags_ | drawFlags, firstMesh_, endMesh_);
        context->PopTransformation();
      }
    } else if (renderModel_ != nullptr && renderModel_->IsModelIntoView(context, 0.5, 1.0)) {
      double scale = producer_ != nullptr ? producer_->GetWorldScale() : 1.0;
      if (!std::isfinite(scale)) scale = 1.0;
      const double m[9] = {scale, 0, 0, 0, scale, 0, 0, 0, scale};
      const double zero[3] = {0, 0, 0};
      // The push and pop confine the world scale to the runtime's model, so the ray drawn later is
      // not scaled by it.
      context->PushTransformation();
      context->AppendMatrixTransformation(m, zero, nullptr, 0);
      renderModel_->RenderBufferTo(context, meshFlags_ | drawFlags, 0, -1, 0, nullptr, nullptr);
      context->PopTransformation();
    }
  }
  // Called whether or not anything was drawn, also with a null scene or context, so a listener has
  // to cope with both.
  if (S3DScene::ItemEventListener *listener = GetEventListener()) listener->OnDraw(scene, context, drawFlags);
  if (rayShown_ && scene != nullptr && context != nullptr && TakesPartIn(scene->currentPhase_)) DrawRay(context);
}

void S3DVRControllerModelSerializer::DrawRay(S3DRenderContextInterface *context) {
  float direction[3], side[3], d[3], s[3];
  Turn(direction, pointerFrame_, rayDirection_);
  Turn(side, pointerFrame_, raySide_);
  if (!Normalised(d, direction) || !Normalised(s, side)) return;
  // Keeps the ray from shrinking to nothing or pointing backwards. With start 0.05 and length 5
  // the reach is 4.95; with length 0.02 the difference is -0.03, so a minimum of 0.05 applies and
  // the tip lies at 0.1.
  const float reach = std::max(rayMinSegment_, rayLength_ - rayStart_);
  float start[3], end[3];
  for (int i = 0; i < 3; ++i) {
    start[i] = pointerOffset_[i] + d[i] * rayStart_;
    end[i] = start[i] + d[i] * reach;
  }
  const float half = rayWidth_ * 0.5f;
  const float normal[3] = {d[1] * s[2] - d[2] * s[1], d[2] * s[0] - d[0] * s[2], d[0] * s[1] - d[1] * s[0]};
  // The tip is the far end and the base is rayWidth_ wide at the start. The corner order turns
  // counter-clockwise about direction x side: direction (0, 0, 1) and side (1, 0, 0) give the
  // normal (0, 1, 0).
  const float positions[12] = {end[0], end[1], end[2], 0,
                               start[0] + half * s[0], start[1] + half * s[1], start[2] + half * s[2], 0,
                               start[0] - half * s[0], start[1] - half * s[1], start[2] - half * s[2], 0};
  const float normals[12] = {normal[0], normal[1], normal[2], 0, normal[0], normal[1], normal[2], 0,
                             normal[0], normal[1], normal[2], 0};
  const uint32_t indices[3] = {0, 1, 2};

  auto *material = new S3DMaterial;
  SurfaceAttribute attribute = material->GetSurfaceAttribute();
  attribute.flagsShading = kRayShadingFlags;
  attribute.colorBase.rgbMul = rayColor_;
  // Turns alpha into its complement and repeats that byte three times, as 65793 is 0x010101. Alpha
  // 0x80 gives 127 * 65793 = 0x7F7F7F; alpha 0xFF gives 0.
  attribute.nTransparency = static_cast<int32_t>((255u - (rayColor_ >> 24)) * 65793u);
  material->SetSurfaceAttribute(attribute);
  // The context keeps the material as long as what it recorded with it.
  const bool kept = context->AddTemporaryObject(static_cast<SSystem::SObject *>(material)) == 0;
  context->AddIndexedPrimitiveList(material, 2, primitiveTriangle, 3, 3, positions, normals, nullptr, nullptr, indices);
  // If the context did not take the material over, it still belongs to this method, and it is
  // freed only after the call that uses it.
  if (!kept) delete material;
}

}  // namespace MovenaGL
