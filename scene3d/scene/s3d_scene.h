// The run-time 3D scene: the root space of its graph, the render contexts it draws with, the
// collision sets and physics world that answer hit tests, and the scene-wide settings. Items
// and spaces read the view-camera data, the visible distances, the origin shift, the phase
// being drawn, the pass depth and the scene lock. The nested classes are defined in graph/,
// animation/, physics/ and collision/.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/opengl/view/s3d_matrix.h"
#include "common/movenagl/render/context/s3d_render_context_types.h"
#include "scene3d/scene/collision/s3d_collider.h"
#include "system/object/s_smart_reference.h"
#include "system/thread/s_critical_section.h"

namespace SSystem {
class SProcedureQueue;
class SSharableMutex;
}

namespace MovenaGL {

class MGLImage;
class MGLImageObject;
class MGLSecondaryViewProducer;
class S3DCollision;
class S3DCustomShader;
class S3DKeptTableShader;
class S3DRenderContextInterface;
class S3DRenderContext;
class S3DRenderDevice;
class S3DSceneTasks;

class S3DScene : public S3DCollider {
  BSL_DECLARE_RUNTIME_CLASS(S3DScene)

 public:
  struct SpaceInfo;
  class ItemEventListener;
  class DrawLayerEffector;
  class LocalShader;
  class Item;
  class Space;
  class PhysicsSceneItem;
  class ModelItem;
  class BillboardItem;
  class SoundItem;
  class ShadowMapBuffer;
  class Light;
  class Camera;
  struct ParallaxParam;
  class Timer;
  class Animation;
  class RotationBezier;
  class AngleBezier;
  class ZoomBezier;
  class MoveBezier;
  class TransparencyBezier;
  class ColorBezier;
  class LayeredParamBezier;
  class Effector;
  class LayeredEffector;
  class DepthOfFieldEffector;
  class EmissiveGlowEffector;
  class CurtainEffector;
  struct EffectState;
  class SpaceDelayRemoveProc;

  // What a pass draws: the main frame, a shadow map, a face of the environment cube.
  enum RenderingStage : int32_t { stageMain = 0, stageShadowMap = 1, stageEnvironmentCube = 2 };

  // Seven floats: centre x and y, focal distance, depth scale, horizontal aspect, near and far
  // clip distances.
  struct ProjectionScreen {
    float centerX;
    float centerY;
    float focalDistance;
    float depthScale;
    float horizontalAspect;
    float nearClip;
    float farClip;
  };
  static_assert(sizeof(ProjectionScreen) == 28);

  S3DScene();
  ~S3DScene() override;
  S3DScene(const S3DScene &) = delete;
  S3DScene &operator=(const S3DScene &) = delete;

  // Hit tests over the static, dynamic and physics collision sets.
  bool GetBoundingSphere(double centre[3], double &radius) override;
  bool IsHitSphere(const double point[3], Result &result, float radius) override;
  bool HitTestSphere(const double point[3], Result &result, float radius) override;
  bool HitTestSegment(const double start[3], const double end[3], Result &result, float radius) override;

  // Gives the three render contexts, the spaces and the items the device; 0 on success, else
  // the first failing context's code (main, work, copy).
  virtual int32_t AttachRenderDevice(S3DRenderDevice *device);
  virtual void GetProjectionScreen(ProjectionScreen *screen);
  virtual void GetCurrentProjectionScreen(ProjectionScreen *screen);
  // Copies the base screen; 3 when flag is non-zero, else 0.
  virtual int32_t QueryProjectionScreen(ProjectionScreen *screen, int32_t flag);
  // Sets the base and the current screen.
  virtual void SetProjectionScreen(const ProjectionScreen &screen);
  // Computed stereo views.
  virtual void SetParallax(double separation, double convergence, double shift);
  // Explicit eye records, view 0 (right) first.
  virtual void SetParallaxParam(const ParallaxParam &right, const ParallaxParam &left);
  // Releases the main and the listener camera where they are this camera (null matches an
  // empty reference). Takes the scene lock.
  virtual void DetachCamera(Camera *camera);
  virtual void SetMainCamera(Camera *camera);
  // Draw, then the automatic view into the context, then EndDraw; Draw's code when it fails.
  virtual int32_t Render(Camera *camera, S3DRenderContextInterface *context);
  // Prepares a frame: lights, exposure, shadow maps (flags bit 0 skips them), the environment
  // cube, collision and physics. 1 when neither the call nor the tree gives a camera.
  virtual int32_t Draw(Camera *camera, uint32_t flags);
  virtual int32_t EndDraw();
  // Draws one view (-1 automatic, 0 right eye, 1 left eye); a null context draws into the
  // scene's own target.
  virtual void DrawSecondaryViews(S3DRenderContextInterface *context, int32_t view);
  void SetViewCamera(Camera *camera);
  Camera *GetViewCamera() const { return viewCamera_; }
  // Draws the phases of the mask from a camera into the context (the cube faces use it).
  void RenderFromCamera(S3DRenderContextInterface *context, Camera *camera, bool clear, uint64_t drawFlags,
                        uint64_t phaseMask);
  // The direction from the eye through a screen point of the current projection.
  void ScreenPointToRay(double direction[3], double eye[3], const double point[2], Camera *camera);
  static void GetCameraFrame(double matrix[9], double position[3], Camera *camera);
  // Fog, environment maps, offset border and shading of a context.
  void ApplyEnvironmentSettings(S3DRenderContextInterface *context, bool environmentPass);
  // The effectors of the source lists, ascending by layer order; 0 or 1 picks the list.
  void AddEffector(int list, Effector *effector);
  void RemoveEffector(int list, Effector *effector);
  const std::vector<DrawLayerEffector *> &GetSortedEffectors(int list) const { return sortedEffectors_[list & 1]; }
  // Puts an effector into this frame's list (0 or 1) before the first entry of a higher layer
  // order, so equal orders keep their arrival; the next frame's start rebuilds the list.
  void InsertFrameEffector(int list, DrawLayerEffector *effector);
  // Guards the effector lists, the light total and the environment-cube request.
  SSystem::SCriticalSection &GetEffectorLock() { return effectorLock_; }
  void SetLayeredEffector(int group, LayeredEffector *effector);
  virtual const wchar_t *GetScriptClassName() { return L"RuxalTez4.Scene"; }

  // The extra targets the main pass draws into, and the list the post effects read (images
  // where sources is null). Neither is owned.
  void SetMultiTargetImages(MGLImage *const *images, uint32_t count, MGLImage *const *sources);
  // Images items of other kinds read; not owned.
  void SetExtraImages(MGLImage *const *images, uint32_t count);

  Space &GetRootSpace() { return *rootSpace_; }
  S3DCollision &GetStaticCollision() { return *staticCollision_; }
  S3DCollision &GetDynamicCollision() { return *dynamicCollision_; }
  PhysicsSceneItem &GetPhysicsWorld() { return *physicsWorld_; }
  S3DRenderContext &GetMainContext() { return *mainContext_; }
  S3DRenderContext &GetWorkContext() { return *workContext_; }
  S3DRenderContext &GetCopyContext() { return *copyContext_; }
  S3DRenderDevice *GetRenderDevice() const { return renderDevice_; }
  Camera *GetMainCamera() const;
  // The camera sound items prefer to the main one.
  Camera *GetListenerCamera() const;
  void SetListenerCamera(Camera *camera);
  const std::vector<MGLImage *> &GetMultiTargetImages() const { return multiTargetImages_; }
  const std::vector<MGLImage *> &GetMultiSourceImages() const { return multiSourceImages_; }
  const std::vector<MGLImage *> &GetExtraImages() const { return extraImages_; }

  // Called by a space after it ran a non-empty timer list; hosts override it to redraw.
  virtual void OnSpaceTimers() {}
  // Called after a composition played into another frame; hosts override it.
  virtual void OnFrameChanged() {}
  // The scene lock: the process-wide system mutex. 0 when taken.
  virtual int32_t Lock(int64_t timeout_ms);
  virtual int32_t Unlock();
  // How often the calling thread holds the lock.
  virtual int32_t GetLockCount();

  virtual SSystem::SSharableMutex *GetMutex();

  // Runs a space task: inside a pass it is queued for the workers when the backlog allows,
  // otherwise it runs at once on the calling thread.
  template <class Task>
  void RunSpaceTask(Task &&task) {
    if (GetPassDepth() != 0) {
      std::function<void()> body(std::forward<Task>(task));
      if (!QueueSpaceTask(body)) body();
      return;
    }
    task();
  }
  int32_t GetPassDepth() const { return passDepth_.load(std::memory_order_relaxed); }
  // Every pass runs between these: the scene lock is held and workers may join it. EndPass
  // runs or waits for every task queued, and answers the pass's milliseconds.
  void BeginPass();
  double EndPass();
  double GetLastPassTime() const { return lastPassTime_; }
  S3DSceneTasks &GetTasks() { return *tasks_; }
  // With the flag set, objects a space removed are deleted by a procedure posted to the
  // scene's queue, which an owner serves; else the preparation walk deletes them at once.
  void SetQueueWorkers(bool on) { queueWorkers_.store(on); }
  bool GetQueueWorkers() const { return queueWorkers_.load(); }
  SSystem::SProcedureQueue &GetProcedureQueue() { return *procedureQueue_; }

  // The per-tick pass: rebuilds collision and steps physics first when no frame did since the
  // last update, banks the time for physics and updates the space tree. A nested call does
  // nothing.
  virtual void Update(uint32_t elapsed);
  // Once a frame: the tree's phase masks, the static collision set when it is dirty, the
  // dynamic set, and one physics step over the banked time.
  void RebuildCollisionAndStepPhysics();
  uint64_t GetPhysicsStepCount() const { return physicsStepCount_; }
  // A static item (render class 10 or lower) changed: the next rebuild builds the static set again.
  void MarkStaticCollisionDirty() { staticCollisionDirty_.store(true); }
  bool IsStaticCollisionDirty() const { return staticCollisionDirty_.load(); }

  // Prepares a space and its subtree for the frame: deletes what it removed, lets visible
  // items report their phases, collects lights and the first camera, and lists the spaces
  // that draw the layered phase themselves. Children go to the workers inside a pass.
  void PrepareSpace(Space *space, bool visible);
  // Adds what a collected light (R, p: its global frame) brings to the view camera, or to the
  // origin without one, to the light total.
  void AccumulateViewLight(const double matrix[9], const double position[3], Light *light);
  // The same for a light record that no light item holds; takes the effector lock.
  void AccumulateViewLight(const double matrix[9], const double position[3], const MovenaGL::Light &entry);
  double GetLightTotal() const { return lightTotal_; }
  // What the last preparation walk found; emptied with ResetPreparation.
  Camera *GetCurrentCamera() const { return currentCamera_; }
  const std::vector<Light *> &GetCollectedLights() const { return collectedLights_; }
  const std::vector<Space *> &GetEffectorSpaces() const { return effectorSpaces_; }
  void ResetPreparation();
  // The frame's light entries in world terms and the lights that rendered shadow layers.
  const std::vector<MovenaGL::Light> &GetLightEntries() const { return lightEntries_; }
  const std::vector<uint32_t> &GetShadowLights() const { return shadowLights_; }
  double GetIntensityFactor() const { return intensityFactor_; }
  double GetAmbientFactor() const { return ambientFactor_; }
  // Microseconds of the pass clock; tests replace it.
  static int64_t (*passClock)();

  // View-camera data of the frame being drawn.
  double viewMatrix_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // world to camera
  double viewEye_[3] = {0, 0, 0};                      // the view rotation applied to the eye
  double inverseViewMatrix_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // camera to world
  double worldEye_[3] = {0, 0, 0};
  double originOffset_[3] = {0, 0, 0};
  double visibleNear_ = 300.0;
  double visibleFar_ = 5000.0;
  int32_t currentPhase_ = 21;
  std::atomic<int32_t> passDepth_{0};

  // Render settings.
  ProjectionScreen projectionScreen_ = {320, 240, 1000, 1, 1, 10, 10000};
  ProjectionScreen currentProjectionScreen_ = {320, 240, 1000, 1, 1, 10, 10000};
  double eyeSeparation_ = 0.0;
  double convergence_ = 0.0;
  double screenShift_ = 0.0;
  bool explicitEyes_ = false;
  std::unique_ptr<ParallaxParam[]> parallaxParams_;  // two: view 0, view 1
  int32_t shadingMethod_ = 4;  // given to render contexts with 0x400 added
  bool notifyViewProducer_ = false;
  bool clearWithBackground_ = false;
  uint32_t backgroundColor_ = 0;
  bool fogEnabled_ = false;
  uint32_t fogColor_ = 0;
  uint32_t fogCarried_ = 0;  // the fog record's second word, kept for scripts as they gave it
  double fogNear_ = 0.0;
  double fogFar_ = 10000.0;
  uint32_t renderingBufferSize_ = 0x10000;
  int32_t renderingStage_ = 0;
  int32_t currentView_ = -1;
  uint32_t collisionBuildPhaseMask_ = 0;

  // The view camera's world target, eye and top; the eye's frame (view rotation, position).
  double worldTarget_[3] = {0, 0, 1};
  double worldTop_[3] = {0, -1, 0};
  double viewPosition_[3] = {0, 0, 0};
  bool recentreOnCamera_ = false;
  S3DMatrix perspectiveMatrix_ = {};
  // Environment: an image with its mapping type and matrix, or a cube drawn around a centre.
  MGLImage *environmentImage_ = nullptr;
  uint32_t environmentType_ = 0;
  float environmentMatrix_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  bool cubeEnabled_ = false;
  bool cubeUpdateRequested_ = false;
  bool cubeOnRequestOnly_ = false;
  double cubeCentre_[3] = {0, 0, 0};
  int64_t cubeDrawFlags_ = 0x4000000;
  int64_t cubePhaseMask_ = 0x7C0;
  MGLImage *cubeImage_ = nullptr;
  MGLImage *cubeDepthImage_ = nullptr;
  // Screen-texture modes of the layered groups 15, 16 and 17: colour channel, second channel.
  uint32_t screenColorModes_[3] = {0, 0, 0};
  uint32_t screenSecondModes_[3] = {0, 0, 0};
  uint32_t offsetBorderColor_ = 0;
  float offsetBorderCoefficients_[2] = {0, 0};
  // Where the layered passes take their environment maps: per pair {reflection, refraction},
  // 0 the default source, 1 the viewport.
  int32_t mapSources_[2][2] = {{0, 0}, {0, 0}};
  // The scene's own target (used when a view is drawn without a context) and the images the
  // post effects work in; none owned.
  MGLImage *targetImage_ = nullptr;
  MGLImage *sourceCopyImage_ = nullptr;
  MGLImage *zBuffer_ = nullptr;
  MGLImage *depthSourceImage_ = nullptr;
  MGLRect viewPort_ = {0, 0, 0, 0};
  MGLRect lastViewPort_ = {0, 0, 0, 0};
  MGLImage *secondTargetImage_ = nullptr;
  MGLImage *secondSourceImage_ = nullptr;
  MGLImage *workColorImage_ = nullptr;
  MGLImage *alternateImage_ = nullptr;
  MGLImage *workDepthImage_ = nullptr;
  uint32_t requiredTargetMask_ = 0;
  uint32_t activeTargetMask_ = 0;
  // The physics step's margins and its time banked since the last step.
  float physicsMargins_[2] = {0.0001f, 0.001f};
  bool physicsPaused_ = false;
  float physicsTimePending_ = 0.0f;
  std::atomic<bool> staticCollisionDirty_{true};
  bool collisionDoneThisFrame_ = false;
  double physicsPeakStepTime_ = 0.0;  // milliseconds
  double physicsTotalStepTime_ = 0.0;
  uint64_t physicsStepCount_ = 0;

 private:
  bool QueueSpaceTask(std::function<void()> &body);
  void SortEffectors(std::vector<DrawLayerEffector *> &sorted, std::vector<SSystem::SSmartReference<Effector>> &source);
  void PrepareLightEntries(uint32_t capacity, bool shadows);
  uint64_t RenderShadowMaps(Light *light, uint32_t index, uint32_t layers);
  void RenderEnvironmentCube();
  void RenderRootPhase(S3DRenderContextInterface *context, int32_t phase, uint32_t inherited, uint64_t drawFlags);
  void RenderEffectorSpaces(S3DRenderContextInterface *context, uint32_t inherited, uint64_t drawFlags);
  void RenderEffectorSpace(S3DRenderContextInterface *context, Space *space, uint32_t inherited, uint64_t drawFlags);
  void NotifyPhase(int32_t phase);
  void BindShadowMaps(S3DRenderContextInterface *context);
  void BindScreenTextures(S3DRenderContextInterface *context, MGLImageObject *colour, MGLImageObject *depth,
                          uint32_t colourMode, uint32_t secondMode);
  void BindEnvironment(S3DRenderContextInterface *context, uint32_t takenChannels);
  S3DRenderContextInterface *PrepareEffectSource(EffectState &state, S3DRenderContextInterface *context);
  void ApplyEffectorList(S3DRenderContextInterface *context, S3DRenderContextInterface *work,
                         const std::vector<DrawLayerEffector *> &list, EffectState &state, uint32_t mask);
  void RunPostEffects(S3DRenderContextInterface *context, EffectState &state, const std::vector<MGLImageObject *> &views);
  void RunLayeredGroup(S3DRenderContextInterface *context, S3DRenderContextInterface *work, EffectState &state,
                       const std::vector<MGLImageObject *> &views, int group);

  // Written by the preparation walk under the effector lock.
  SSystem::SCriticalSection effectorLock_;
  Camera *currentCamera_ = nullptr;
  Camera *viewCamera_ = nullptr;
  std::vector<Light *> collectedLights_;
  double lightTotal_ = 0.0;
  double previousLightTotal_ = 0.0;
  double intensityFactor_ = 1.0;
  double ambientFactor_ = 1.0;
  std::vector<MovenaGL::Light> lightEntries_;
  std::vector<uint32_t> shadowLights_;
  std::vector<SSystem::SSmartReference<Effector>> effectorSources_[2];
  std::vector<DrawLayerEffector *> sortedEffectors_[2];
  SSystem::SSmartReference<LayeredEffector> layeredEffectors_[2];  // phases 16 and 17
  SSystem::SCriticalSection targetLock_;
  std::vector<Space *> effectorSpaces_;  // highest layer order first

  std::atomic<bool> updating_{false};
  std::atomic<bool> queueWorkers_{false};
  std::unique_ptr<SSystem::SProcedureQueue> procedureQueue_;
  int64_t passStart_ = 0;
  double lastPassTime_ = 0.0;
  std::unique_ptr<S3DSceneTasks> tasks_;
  // Held apart so that the items and spaces including this header need not see them whole.
  std::unique_ptr<S3DCollision> staticCollision_;
  std::unique_ptr<S3DCollision> dynamicCollision_;
  std::unique_ptr<PhysicsSceneItem> physicsWorld_;
  std::unique_ptr<S3DRenderContext> mainContext_;
  std::unique_ptr<S3DRenderContext> workContext_;
  std::unique_ptr<S3DRenderContext> copyContext_;
  S3DRenderDevice *renderDevice_ = nullptr;
  // The device's shadow filter, and the one this frame's maps are filtered with.
  std::unique_ptr<S3DKeptTableShader> shadowFilter_;
  S3DCustomShader *shadowFilterShader_ = nullptr;
  std::vector<MGLImage *> multiTargetImages_;
  std::vector<MGLImage *> multiSourceImages_;
  std::vector<MGLImage *> extraImages_;
  SSystem::SSmartReference<Camera> mainCamera_;
  SSystem::SSmartReference<Camera> listenerCamera_;
  // Last: its back reference points at the scene.
  std::unique_ptr<Space> rootSpace_;
};

// True once the scene classes are registered by name. Calling it keeps the registrations in a
// link that does not take the library whole.
bool S3DSceneClassesRegistered();

// The lock of items and spaces outside any scene: the process-wide system mutex.
int32_t LockSceneSystem(int64_t timeout_ms);
int32_t UnlockSceneSystem();
int32_t GetSceneSystemLockCount();

}  // namespace MovenaGL
