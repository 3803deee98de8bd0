// A scene controller whose behaviour is a Sorvath class: its parameters are the class's
// properties, and every driving call the item serializer makes (the gates are the
// serializer's: flag 0x100 disables all but onExtendNotify, 0x001/0x002/0x004/0x008 ask for
// the render calls) becomes a call of a script method of fixed name. Locks: onTimer runs with
// the item serializer's lock held, as every controller's timer step does.
#pragma once

#include <string>

#include "bindings/sorvath/hosting/properties/s3d_scene_custom_property.h"
#include "bindings/sorvath/hosting/scene/script_handler_presence.h"
#include "bindings/sorvath/hosting/scene/script_method_call.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "system/string/s_string.h"

namespace Sorvath {

class SceneCustomController : public MovenaGL::S3DSceneComposer::Controller, public S3DSceneCustomProperty {
  BSL_DECLARE_RUNTIME_CLASS(SceneCustomController)

 public:
  using Composer = MovenaGL::S3DSceneComposer;

  SceneCustomController(LVirtualMachine &vm, LObject &object, const char32_t *tag);
  ~SceneCustomController() override;

  // Makes the controller for a script object under construction and lets the object own it
  // through a reference to a counted holder (what the binding constructor does).
  static SceneCustomController *CreateFor(LVirtualMachine &vm, LObject &object, const char32_t *tag);

  void OnExtendNotify(const wchar_t *notification, void *a, void *b, void *c) override;
  void PrepareFrame(MovenaGL::S3DScene *scene, Composer::ItemSerializer *item, double elapsedMs) override;
  void ProgressFrame(Composer::ItemSerializer *item, int32_t mode, double position) override;
  void OnPrepareToRender(void *device, void *value) override;
  void OnRenderEvent(void *scene, void *phase, Composer::ItemSerializer *item) override;
  void OnRenderCollision(void *scene, Composer::ItemSerializer *item, MovenaGL::S3DRenderBufferInterface *collision) override;
  void OnRenderModel(MovenaGL::S3DRenderContextInterface *context, int32_t phase, Composer::ItemSerializer *item,
                     void *scene, void *pass) override;
  void OnBeforeRenderModel(MovenaGL::S3DRenderContextInterface *context, int32_t phase, Composer::ItemSerializer *item,
                           void *scene, void *pass) override;
  void OnAfterRenderModel(MovenaGL::S3DRenderContextInterface *context, int32_t phase, Composer::ItemSerializer *item,
                          void *scene, void *pass) override;
  uint32_t CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) override;

  Composer::Matrix3 GetMatrixValue(int64_t index) override;
  Composer::Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  uint32_t GetValue(void *buffer, uint32_t size, int64_t index) override;
  void SetMatrixValue(int64_t index, const Composer::Matrix3 &value) override;
  void SetVectorValue(int64_t index, const Composer::Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  uint32_t SetValue(int64_t index, const void *buffer, uint32_t size) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;

  const wchar_t *GetTagName() const override;
  const wchar_t *GetScriptClassName() const override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;
  Composer::Composition *GetComposition() override;

 protected:
  LValue SceneValue(MovenaGL::S3DScene *scene);
  LValue ItemValue(Composer::ItemSerializer *item);
  // The part of the render context its wrappers refer to.
  static SSystem::SObject *ContextPart(MovenaGL::S3DRenderContextInterface *context);
  void Call(const char32_t *name, const std::vector<LValue> &args);
  // The four render-model arguments after the method's own.
  std::vector<LValue> ModelArguments(const CallScopedWrapper &context, int32_t phase, Composer::ItemSerializer *item,
                                     void *scene, void *pass);

  LVirtualMachine *m_pVM;

 private:
  SSystem::SString m_tag;
  std::wstring m_tagWide;
  LClass *m_pRenderDeviceClass = nullptr;
  LClass *m_pRenderContextClass = nullptr;
  LClass *m_pCollisionClass = nullptr;
  LScriptCallGuard m_guard;
  ScriptHandlerPresence m_handlers;
};

}  // namespace Sorvath
