// The base of every concrete 3D render context: it keeps the whole rendering state callers set
// (target and viewport, the transformation stack, projection, camera, parallax, lights, shadow
// maps, fog, optional features, environment maps, views, temporary objects) and answers every
// operation that only sets or reads it. Drawing stays with the renderers derived from it; the
// geometric services (perspective, projection, parallax eyes, image meshes) work on the state.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/movenagl/image/mgl_image_end_watch.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/image/mgl_image_watch_list.h"
#include "common/movenagl/render/context/s3d_held_image.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "system/object/s_smart_reference.h"

namespace MovenaGL {

class S3DRenderParameterContext : public S3DRenderContextInterface {
  BSL_DECLARE_RUNTIME_CLASS(S3DRenderParameterContext)

 public:
  // One level of the transformation stack.
  struct TransformNode {
    TransformNode *next;
    MGLAffine affine;
    double matrix[9];
    double translation[3];
    uint32_t rgbMul;
    uint32_t rgbAdd;
    uint32_t transparency;
    OptionalContextSet saved;
  };

  // The maps' images are the program's or the scene's: an entry reads null once one ends.
  struct ShadowMapEntry {
    int32_t lightId = 0;
    S3DHeldImage depth;
    S3DHeldImage second;
    ShadowMapInfo info{};
  };

  S3DRenderParameterContext();
  ~S3DRenderParameterContext() override;

  // Paint interface.
  MGLImageObject *GetTargetImage() override { return target_; }
  MGLImageObject *GetTargetZBuffer() override { return zBuffer_; }
  int32_t GetViewPort(MGLRect *view) override;
  int32_t AttachTargetImage(MGLImageObject *target, MGLImageObject *zBuffer, const MGLRect *clip) override;
  int32_t DetachTargetImage() override;
  int32_t AppendTransformation(const MGLAffine &affine, uint32_t transparency) override;
  int32_t SetTransformation(const MGLAffine &affine, uint32_t transparency) override;
  int32_t CurrentAffine(MGLAffine *affine) override;
  int32_t CurrentTransparency() override;
  int32_t PushTransformation() override;
  int32_t PopTransformation() override;
  int32_t ResetTransformation() override;
  void SetPaintFlags(uint64_t flags) override { paintFlags_ = flags; }
  uint64_t GetPaintFlags() override { return paintFlags_; }
  int32_t DrawMesh(const float *dstMesh, const float *srcMesh, uint32_t widthMesh, uint32_t heightMesh,
                   const MGLPaintParam *param, MGLImageObject *image, const MGLRect *srcClip) override;
  int32_t DrawImageList(uint32_t count, const MGLPaintParam *params, MGLImageObject *const *images,
                        const MGLRect *rects) override;

  // Render-buffer interface.
  int32_t SetShadingFlag(uint64_t flags) override;
  uint64_t GetShadingFlag() override { return contextSet_.nShadingFlags; }
  int32_t AttachCustomShader(S3DCustomShader *shader) override;
  S3DCustomShader *GetCustomShader() override { return contextSet_.pShader; }
  int32_t AppendMatrixTransformation(const double *matrix, const double *position, const Color3D *colour,
                                     uint32_t transparency) override;
  int32_t SetMatrixTransformation(const double *matrix, const double *position, const Color3D *colour,
                                  uint32_t transparency) override;
  int32_t GetMatrixTransformation(double *matrix, double *position, Color3D *colour,
                                  uint32_t *transparency) override;
  int32_t SetCustomShaderUniform(const wchar_t *name, uint32_t kind, const void *data, uint64_t count) override;
  int32_t ResetCustomShaderUniform() override { return 1; }
  int32_t SetOffsetBorderColor(uint32_t colour) override;
  int32_t SetOffsetBorderCoefficient(float a, float b) override;
  int32_t SetOptionalFeature(int32_t feature, int32_t param1, const void *data, uint64_t size) override;
  int32_t GetOptionalFeature(int32_t feature, int32_t param1, void *out, uint64_t size) override;
  int32_t AddTemporaryObject(BSLObject *object) override;

  // Render-context interface.
  int32_t CopyBufferFrom(S3DRenderContextInterface *source, uint32_t flags, int32_t x, int32_t y,
                         const MGLRect *rect) override;
  int32_t AttachMultiTargetImages(MGLImageObject *const *images, uint32_t count) override;
  MGLImageObject **GetMultiTargetImages(uint64_t *count) override;
  int32_t SetProjectionScreen(const float screen[3], double zScale, double pixelAspect) override;
  int32_t GetProjectionScreen(float screen[3], double *zScale, double *pixelAspect) override;
  int32_t GetPerspectiveMatrix(S3DMatrix *matrix) override;
  int32_t SetPerspectiveMatrix(uint32_t view, const S3DMatrix *matrix, bool enable) override;
  int32_t EnablePerspectiveMatrix(bool enable) override;
  int32_t SetCamera(const double matrix[9], const double position[3]) override;
  int32_t GetCamera(double matrix[9], double position[3]) override;
  bool IsSphereIntoView(const double centre[3], double radius) override;
  bool GetProjectedPosition(double projected[2], const double point[3], double limit) override;
  int32_t SetParallax(double xParallax, double zFocusRate, double xScreenDelta) override;
  double GetParallax() override { return xParallax_; }
  int32_t SetZClipRange(double zNear, double zFar) override;
  int32_t SetLightEntries(const Light *entries, uint32_t count) override;
  int32_t SetShadowMap(int32_t lightId, MGLImageObject *depth, const ShadowMapInfo *info,
                       MGLImageObject *second) override;
  int32_t SetFog(uint32_t colour, double fogNear, double fogFar) override;
  int32_t EnableFog(bool enable) override;
  uint32_t SetRayTracingParameter(const RayTracingParam *param) override;
  int32_t SetEnvironmentMappingImage(MGLImageObject *image, uint32_t flags) override;
  int32_t SetEnvironmentMappingMatrix(const float matrix[12]) override;
  int32_t CurrentParallaxView() override { return selectedView_; }
  int32_t SelectParallaxView(int32_t view) override;
  int32_t SetRenderingBufferSize(uint32_t) override { return 0; }
  int32_t Begin3DRenderer(uint64_t) override { return 0; }
  int32_t End3DRenderer(uint64_t flags) override;
  int32_t FlushAndSignal(uint64_t flags, SSystem::SSignalEvent *event) override;
  int32_t ReservedOperation() override { return 0; }
  intptr_t CallRenderingFunction(RenderingFunction function, void *data) override;
  S3DRenderDevice *GetRenderDeviceObject() override { return nullptr; }
  int32_t AttachRenderDevice(S3DRenderDevice *) override { return 1; }

  // Draws one image triangle: the source triangle (three x, y pairs) of the image lands on the
  // destination triangle.
  virtual int32_t DrawTriangleImage(const float dst[6], const float src[6], const MGLPaintParam *param,
                                    MGLImageObject *image, const MGLRect *extra);

  // The stereo pair (index 0 the right eye, 1 the left); off forgets it.
  void SetStereoTargets(bool on, MGLImageObject *const targets[2], MGLImageObject *const zBuffers[2]);
  bool HasStereoTargets() const { return stereoTargetsSet_; }
  MGLImageObject *StereoTarget(int eye) const { return stereoTargets_[eye & 1]; }
  MGLImageObject *StereoZBuffer(int eye) const { return stereoZBuffers_[eye & 1]; }

  // The scope in which the images this context draws into or reads (shadow, environment and
  // refraction maps) are heard to end (every watch of it).
  void SetImageEndScope(const std::shared_ptr<MGLImageEndScope> &scope);
  const std::shared_ptr<MGLImageEndScope> &GetImageEndScope() const { return imageEndScope_; }

  // Hands the whole state to another context through its own operations.
  void CopyRenderParametersTo(S3DRenderContextInterface *target);
  // The images read while drawing (environment, refraction and viewport-depth images with
  // their flags, the shadow maps): whether another context's differ, and handing them over
  // alone through the target's own operations (its old shadow maps removed first).
  bool ReadImagesDiffer(const S3DRenderParameterContext &other) const;
  void CopyReadImagesTo(S3DRenderParameterContext *target) const;
  // The model-to-view transformation of the current level for the selected eye.
  void ComputeViewTransformation(double matrix[9], double vector[3]);
  // Sets the buffer's matrix transformation so that 2D pixel coordinates drawn into it land on
  // the same pixels, on a plane facing the camera. flags 0x6: the plane lies at depth.
  void SetScreenPlaneTransformation(S3DRenderBufferInterface *buffer, uint32_t flags, double depth);
  // Gives the target the camera and projection screen of one eye (0 right, 1 left).
  void ApplyParallaxView(S3DRenderContextInterface *target, int32_t eye);

  // State the renderers read.
  const TransformNode *CurrentNode() const { return current_; }
  const OptionalContextSet &ContextSet() const { return contextSet_; }
  const std::vector<Light> &VectorLights() const { return vectorLights_; }
  const std::vector<Light> &PointLights() const { return pointLights_; }
  const std::vector<Light> &FogLights() const { return fogLights_; }
  const std::vector<ShadowMapEntry> &ShadowMaps() const { return shadowMaps_; }
  uint32_t AmbientColor() const { return ambientColor_; }
  uint32_t AmbientMultiplier() const { return ambientMultiplier_; }
  bool FogEnabled() const { return fogEnabled_; }
  uint32_t FogColor() const { return fogColor_; }
  bool SRGB() const { return sRGB_; }
  const RayTracingParam &RayTracing() const { return rayTracing_; }
  size_t TemporaryObjectCount() const { return temporaryObjects_.size(); }

 protected:
  static const OptionalContextSet kInitialContextSet;

  // The current node, made (as the only level) when there is none; null when out of memory.
  TransformNode *ObtainNode();
  TransformNode *TakeFreshNode();
  // Deletes the temporary objects; those appended meanwhile stay.
  void DeleteTemporaryObjects();
  // Lets go of every image drawn into (the end of the context).
  void ForgetTargetWatches();
  // Lets go of the shadow, environment and refraction maps.
  void ForgetHeldImages();
  // Drops the custom shader from the current set and from every set the stack would restore.
  void ForgetCustomShader();

  // The images drawn into, the caller's: the target or z-buffer ending detaches the context (its
  // most derived DetachTargetImage) before its pixels go; a further target ending leaves a null.
  MGLImageEndWatch target_{this, &MGLImageEndWatch::DetachOwner<S3DRenderParameterContext>};
  MGLImageEndWatch zBuffer_{this, &MGLImageEndWatch::DetachOwner<S3DRenderParameterContext>};
  MGLRect viewport_{0, 0, 0, 0};
  bool stereoTargetsSet_ = false;
  // An eye that ends is attached no more when its view is selected; the attached one is target_.
  MGLImageEndWatch stereoTargets_[2] = {{this, &MGLImageEndWatch::ClearOnly}, {this, &MGLImageEndWatch::ClearOnly}};
  MGLImageEndWatch stereoZBuffers_[2] = {{this, &MGLImageEndWatch::ClearOnly}, {this, &MGLImageEndWatch::ClearOnly}};
  MGLImageWatchList multiTargets_;
  TransformNode *current_ = nullptr;
  TransformNode *freeTransforms_ = nullptr;
  // The set ResetTransformation goes back to: the set at the push that started the stack, or
  // the initial set when a set or append operation started it.
  OptionalContextSet stackBaseSet_;
  uint64_t paintFlags_ = paintSmoothStretch;
  float screen_[3] = {320, 240, 512};
  double zScale_ = 1.0;
  double pixelAspect_ = 1.0;
  float baseScreenX_ = 320;
  bool explicitPerspective_ = false;
  S3DMatrix perspective_[2] = {};
  double cameraMatrix_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double cameraPosition_[3] = {0, 0, 0};
  double xParallax_ = 0.0;
  double zFocusRate_ = 1.0;
  double xScreenDelta_ = 0.0;
  double zMin_ = 0.1;
  double zMax_ = 3000.0;
  std::vector<Light> vectorLights_;
  std::vector<Light> pointLights_;
  std::vector<Light> fogLights_;
  uint32_t ambientColor_ = 0;
  uint32_t ambientMultiplier_ = 0x00FFFFFF;
  std::vector<ShadowMapEntry> shadowMaps_;
  bool fogEnabled_ = false;
  uint32_t fogColor_ = 0;
  double fogNear_ = 0;
  double fogFar_ = 0;
  OptionalContextSet contextSet_;
  RayTracingParam rayTracing_{0, 1000.0f, 10000.0f, 3, 1};
  // Images a caller set and still owns: each reads null once its image ends.
  S3DHeldImage envMapImage_;
  uint32_t envMapFlags_ = 0;
  float envMapMatrix_[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  S3DHeldImage envMapImage3_;
  S3DHeldImage refractionMapImage_;
  uint32_t refractionMapFlags_ = 0x103;
  float refractionMapMatrix_[12] = {};
  bool sRGB_ = false;
  int32_t selectedView_ = stereoViewAuto;
  std::vector<BSLObject *> temporaryObjects_;
  std::shared_ptr<MGLImageEndScope> imageEndScope_;
};

}  // namespace MovenaGL
