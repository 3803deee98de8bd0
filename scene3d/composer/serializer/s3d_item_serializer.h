// The reading, writing, animating and controller driving of one scene object (item or space):
// the item element of scene files, the parameter tracks, and the attached controllers with
// their pending additions and removals.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "scene3d/composer/parameter/s3d_parameter_descriptor_chain.h"
#include "scene3d/composer/parameter/s3d_parameter_property.h"
#include "scene3d/scene/graph/s3d_scene_item.h"
#include "system/thread/s_critical_section.h"

namespace Calmeth {
class CMObject;
}
namespace Sorvath {
class LObject;
}

namespace SSystem {
class SXMLDocument;
}

namespace MovenaGL {

class MGLSecondaryViewProducer;
class S3DCollision;
class S3DModelBuffer;

class S3DSceneComposer::ItemSerializer : public S3DSceneComposer::ParameterProperty,
                                         public S3DScene::ItemEventListener {
  BSL_DECLARE_RUNTIME_CLASS(ItemSerializer)

 public:
  // Makes the controller of an element name in place of the composer's manager (tests, tools).
  // Without it the manager's registry makes them; no class keeps the element for re-saving.
  using ControllerFactory = Controller *(*)(S3DSceneComposer *composer, const wchar_t *tag);
  static ControllerFactory controllerFactory;

  ItemSerializer(const wchar_t *tagName, const ParameterDescriptorTable *table);
  ~ItemSerializer() override;

  uint64_t GetParameterCount() const override { return chain_.GetCount(); }
  const ParameterDescriptor *GetParameterDescriptor(int64_t index) const override {
    return chain_.At(index);
  }
  int64_t FindParameter(const wchar_t *key) const override { return chain_.Find(key); }

  virtual uint32_t ReadXML(S3DSceneComposer *composer, void *x, void *y, const SSystem::SXMLDocument &element);
  virtual uint32_t ReadXMLBody(S3DSceneComposer *composer, void *x, void *y,
                               const SSystem::SXMLDocument &element);
  virtual uint32_t KeepUnknownElement(S3DSceneComposer *composer, void *x, void *y,
                                      const SSystem::SXMLDocument &element);
  virtual uint32_t ReadControllersXML(S3DSceneComposer *composer, void *x, void *y,
                                      const SSystem::SXMLDocument &element);
  virtual uint32_t WriteXML(void *x, SSystem::SXMLDocument &element, bool withSequence);
  virtual void ApplyInitialState() { ApplySequencers(3, 0); }
  virtual void ApplySequencers(int32_t mode, double position);
  virtual const wchar_t *GetStyleID() const;
  virtual const wchar_t *GetTagName() const { return tagName_; }

  // Controllers; out-of-range indices answer null, -1 or 1 and change nothing.
  uint64_t GetControllerCount();
  int64_t FindControllerID(const wchar_t *id);
  int64_t IndexOfController(const Controller *controller);
  int64_t FindNextControllerOfClass(const BSLClassRecord *cls, int64_t start);
  Controller *GetControllerAt(int64_t index);
  Controller *GetControllerAs(const wchar_t *id);
  // The first controller holding a script instance of the class named exactly (null: the first
  // with no class), and its instance's objects with one more count; null when there is none.
  virtual Controller *FindControllerByID(const wchar_t *className);
  virtual Calmeth::CMObject *FindControllerObjectByID(const wchar_t *className);
  Sorvath::LObject *FindControllerSorvathObjectByID(const wchar_t *className);
  virtual int64_t AddController(Controller *controller);
  virtual int64_t InsertControllerAt(int64_t index, Controller *controller);
  virtual uint32_t RemoveControllerAt(int64_t index);
  virtual uint32_t RemoveControllerAs(const wchar_t *id);
  virtual Controller *DetachControllerAt(int64_t index);
  virtual Controller *DetachControllerAs(const wchar_t *id);
  virtual void NotifyControllerAttached(Controller *controller, void *argument);
  virtual void NotifyControllerDetached(Controller *controller, void *argument);
  // Changes made while a pass may walk the array; applied by the next committing pass.
  void PostControllerAddition(Controller *controller);
  void PostControllerRemoval(uint32_t index);
  void CommitControllerChanges();
  uint64_t GetControllerFlags() const { return controllerFlags_; }
  // Whether a controller pass is walking the controllers now (any thread).
  bool IsInControllerPass() const { return controllerPasses_.load(std::memory_order_acquire) != 0; }

  // Scene links; the serializers joined with a scene object answer these.
  virtual ItemSerializer *GetParentSpaceItem() { return nullptr; }
  // The composition the object lies in, its composer and its scene, or null.
  virtual Composition *GetComposition() { return nullptr; }
  virtual S3DSceneComposer *GetComposer() { return nullptr; }
  virtual S3DScene *GetScene() { return nullptr; }
  // The model drawn and the object's own collision, for the classes that have them.
  virtual S3DModelBuffer *GetModelData() { return nullptr; }
  virtual S3DCollision *GetItemCollision() { return nullptr; }
  virtual void GetItemLinkTransformation(Matrix3 &m, Vector3 &v);
  virtual void GetGlobalTransformation(Matrix3 &m, Vector3 &v);
  virtual void GetItemTransformation(Matrix3 &m, Vector3 &v, ItemSerializer *other);
  // The frame (F, q) in this object's own coordinates; a singular frame gives zeros.
  virtual void GetViewTransformation(Matrix3 &m, Vector3 &v, const Matrix3 &f, const Vector3 &q);
  virtual uint32_t GetGlobalColorEffect(S3DSceneColorPair &pair);
  virtual uint64_t GetChildItemCount() { return 0; }
  virtual ItemSerializer *GetChildItemAt(int64_t) { return nullptr; }
  int64_t FindChildItem(const ItemSerializer *child);

  uint32_t CollectAllSequenceFlags(int32_t frame) { return CollectSequenceFlags(frame, 15); }
  virtual uint32_t CollectSequenceFlags(int32_t frame, uint32_t mask);

  // The controller passes. Every pass holds the serializer lock, so another thread's change
  // waits for the pass to end.
  virtual int32_t InitializeControllers(void *x, void *y, void *z);
  virtual void FinishControllers(void *x, void *y);
  virtual void ExtendNotifyControllers(const wchar_t *text, void *x, void *y, void *z);
  // A secondary view of the scene attached to or detached from the object: every controller
  // hears it; spaces pass it on to their children, holders of compositions to what they hold.
  virtual void AttachSecondaryView(S3DScene *scene, uint64_t key, MGLSecondaryViewProducer *producer);
  virtual void DetachSecondaryView(S3DScene *scene, MGLSecondaryViewProducer *producer);
  virtual void PrepareFrameControllers(S3DScene *scene, double elapsedMs);
  virtual void ProgressFrame(int32_t mode, double position);
  void AttachRenderDeviceControllers(S3DRenderDevice *device);
  void PrepareToRenderControllers(void *x, void *y);
  void RenderEventControllers(void *x, void *y);
  void RenderCollisionControllers(void *x, S3DRenderBufferInterface *collision);
  void RenderModelControllers(S3DRenderContextInterface *context, void *x, void *y);
  void BeforeRenderModelControllers(S3DRenderContextInterface *context, void *x, void *y);
  void AfterRenderModelControllers(S3DRenderContextInterface *context, void *x, void *y);

  // Scene events, each the pass of the same event.
  void OnAttachRenderDevice(S3DRenderDevice *device) override;
  void OnCollectRenderResources(S3DRenderDevice *device, uint64_t flags) override;
  void OnRenderPhase(S3DScene *scene, int32_t phase) override;
  void OnPreRender(S3DScene *scene, S3DRenderBufferInterface *buffer) override;
  void OnDraw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) override;
  void OnBeforeDraw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) override;
  void OnAfterDraw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) override;

  const wchar_t *GetScriptClassName() const override;
  // The composer's shared library, in which objects without a model of their own find poses.
  S3DModelPoseLibrary *GetPoseLibrary() override;
  uint64_t GetKeptElementCount() const { return kept_.size(); }
  SSystem::SCriticalSection &GetSerializerLock() { return lock_; }

 protected:
  // The phase the render context draws, for the model hooks.
  virtual int32_t CurrentRenderPhase(S3DScene *scene) const;
  // First in the destructor of an item whose locks a script may keep taken across calls on
  // another thread (the serializer lock with the instancing record's, a mesh lock): waits until
  // each is free in turn, so that the holder lets go before the memory does. The holder never
  // waits for the scene lock with them taken, so a removal under it sees the hold end.
  void WaitForLockHolders(SSystem::SCriticalSection *record, SSystem::SCriticalSection *more = nullptr);
  // The progress hook of every enabled controller whose flags hold all of want, as one pass.
  void ProgressFrameControllers(int32_t mode, double position, uint64_t want);

  uint64_t controllerFlags_ = 0;
  // Taken before any lock of the item's own data (an instancing item's instance lists).
  SSystem::SCriticalSection lock_;
  std::vector<Controller *> controllers_;  // owned, never null

  // A controller pass: the serializer lock, and the count of passes walking the controllers.
  // A controller removed while one runs (perhaps the one called) goes at the next commit, so a
  // pass that walks the list by index, as a call may also add to it, neither skips nor repeats
  // a controller nor reads past the list's end.
  class ControllerPass {
   public:
    explicit ControllerPass(ItemSerializer &item);
    ~ControllerPass();
    ControllerPass(const ControllerPass &) = delete;
    ControllerPass &operator=(const ControllerPass &) = delete;

   private:
    ItemSerializer &item_;
    SSystem::SCriticalSection::ScopedLock lock_;
  };

 private:
  void DestroyControllers();
  std::atomic<uint32_t> controllerPasses_{0};  // changed under lock_
  std::vector<Controller *> removedInPass_;     // still listed until the commit
  uint32_t RemoveControllerNow(int64_t index);
  void ForgetRemovalInPass(Controller *controller);

  const wchar_t *tagName_;
  ParameterDescriptorChain chain_;
  SSystem::SString styleID_;
  std::vector<std::unique_ptr<SSystem::SXMLDocument>> kept_;
  // Unknown controller elements, written back after the live ones.
  std::vector<std::unique_ptr<SSystem::SXMLDocument>> keptControllers_;
  std::vector<Controller *> pendingAdditions_;  // owned
  std::vector<uint32_t> pendingRemovals_;
};

}  // namespace MovenaGL
