// A scene item whose behaviour is a Sorvath class: a complete basic item whose script class's
// public properties follow its 19 own parameters, and which hands every driving event, after
// its controllers had it, to a script method of fixed name. Locks: onTimer is called after the
// serializer's lock of the controllers' pass is let go; no lock is held around a script call.
#pragma once

#include "bindings/sorvath/hosting/properties/s3d_scene_custom_property.h"
#include "bindings/sorvath/hosting/scene/script_handler_presence.h"
#include "bindings/sorvath/hosting/scene/script_method_call.h"
#include "scene3d/composer/serializer/s3d_item_basic_serializer.h"
#include <string>

#include "system/string/s_string.h"

namespace Sorvath {

class LContext;

class S3DSceneCustomItem : public MovenaGL::S3DSceneComposer::ItemBasicSerializer, public S3DSceneCustomProperty {
  BSL_DECLARE_RUNTIME_CLASS(S3DSceneCustomItem)

 public:
  using Composer = MovenaGL::S3DSceneComposer;
  static constexpr int64_t kOwnParameterCount = 19;

  S3DSceneCustomItem(LVirtualMachine &vm, LObject &object, const char32_t *tag);
  ~S3DSceneCustomItem() override;

  // Makes the item for a script object under construction and lets the object own it through
  // a reference to a counted holder of the item (what the binding constructor does).
  static S3DSceneCustomItem *CreateFor(LVirtualMachine &vm, LObject &object, const char32_t *tag);

  void UpdateInScene(MovenaGL::S3DScene *scene, double elapsed) override;
  void ProgressFrame(int32_t mode, double position) override;
  void ExtendNotifyControllers(const wchar_t *text, void *x, void *y, void *z) override;
  void OnCollectRenderResources(MovenaGL::S3DRenderDevice *device, uint64_t flags) override;
  void OnRenderPhase(MovenaGL::S3DScene *scene, int32_t phase) override;
  void OnPreRender(MovenaGL::S3DScene *scene, MovenaGL::S3DRenderBufferInterface *buffer) override;
  void OnDraw(MovenaGL::S3DScene *scene, MovenaGL::S3DRenderContextInterface *context, uint64_t drawFlags) override;
  void OnBeforeDraw(MovenaGL::S3DScene *scene, MovenaGL::S3DRenderContextInterface *context,
                    uint64_t drawFlags) override;
  void OnAfterDraw(MovenaGL::S3DScene *scene, MovenaGL::S3DRenderContextInterface *context,
                   uint64_t drawFlags) override;
  uint32_t CollectSequenceFlags(int32_t frame, uint32_t mask) override;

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
  MovenaGL::S3DSceneComposer *GetComposer() override;

 private:
  LValue SceneValue(MovenaGL::S3DScene *scene);
  void Call(const char32_t *name, const std::vector<LValue> &args);

  Composer::ParameterDescriptorTable m_table{&Composer::ItemCommonSerializer::kItemTable, 0, nullptr};
  SSystem::SString m_tag;
  std::wstring m_tagWide;
  LVirtualMachine *m_pVM;
  LClass *m_pRenderDeviceClass = nullptr;
  LClass *m_pRenderContextClass = nullptr;
  LClass *m_pCollisionClass = nullptr;
  LScriptCallGuard m_guard;
  ScriptHandlerPresence m_handlers;
};

}  // namespace Sorvath
