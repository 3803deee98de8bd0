// The public members of a script object that stand for a scene item or controller, as typed
// scene parameters: each member whose documentation comment is an XML property definition
// becomes one, after the host's own parameters. A host mixes this in beside its composer base
// and forwards the parameter calls past its fixed ones here. Used on the composer's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/bsl_object.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "sorvath/classes/l_arrangement.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/l_spin_lock.h"
#include "sorvath/text/l_string.h"
#include "sorvath/types/l_type.h"

namespace SSystem {
class SStringArray;
}  // namespace SSystem

namespace Sorvath {

class LClass;
class LTaskObj;
class LVirtualMachine;
class LXMLDocument;

// Whether cls is base or derives from it (a chain that loops counts as no).
bool IsSameOrDerivedClass(const LClass *cls, const LClass *base);

class S3DSceneCustomProperty : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(S3DSceneCustomProperty)

 public:
  enum PropertyKind : int32_t {
    kindMatrix3d = 0,
    kindMatrix3,
    kindQuaterniond,
    kindQuaternion,
    kindVector3d,
    kindVector3,
    kindMatrix4d,
    kindMatrix4,
    kindVector4d,
    kindVector4,
    kindVector2d,
    kindVector2,
    kindARGB8,
    kindBoolean,
    kindInteger,
    kindReal,
    kindString,
    kindImage,
    kindAudioPlayer,
    kindModelBuffer,
    kindModelPose,
    kindSceneItem,
  };
  // The composer's parameter types this produces.
  enum ParameterType : int32_t {
    paramMatrix = 0,
    paramVector = 1,
    paramDirection = 2,
    paramZoom = 3,
    paramRotation = 4,
    paramColor = 5,
    paramReal = 6,
    paramInteger = 7,
    paramBoolean = 8,
    paramChoice = 9,
    paramText = 10,
    paramMatrix4 = 13,
    paramVector4 = 14,
    paramVector2 = 15,
  };
  static constexpr uint32_t kCategoryFlags = 0x7000;  // category 7, "プロパティ"
  static constexpr uint32_t kChoicesFlag = 0x4;
  static constexpr uint32_t kSelectorFlag = 0x8;
  static constexpr uint32_t kUnsignedFlag = 0x20;
  static constexpr uint32_t kRangeFlag = 0x40;

  struct ChoiceEntry {
    LString name;
    LString str;
    int64_t num = 0;
  };

  struct Property {
    LType::LComment *definition = nullptr;
    std::shared_ptr<LXMLDocument> selector;
    std::vector<ChoiceEntry> choices;
    LType memberType;
    int32_t kind = -1;
    int64_t elementIndex = -1;
    LArrangement::Desc layout{LType(LType::typeObject), 1, 0, 1};
    LString valueText;
    int32_t parameterType = -1;
    uint32_t parameterFlags = kCategoryFlags;
    double minimum = 0.0;
    double maximum = 0.0;
    LString key;
    LString caption;
    LString description;
  };

  S3DSceneCustomProperty();
  ~S3DSceneCustomProperty() override;
  S3DSceneCustomProperty(const S3DSceneCustomProperty &) = delete;
  S3DSceneCustomProperty &operator=(const S3DSceneCustomProperty &) = delete;

  // The composition the host belongs to, null when none.
  virtual MovenaGL::S3DSceneComposer::Composition *GetComposition() = 0;
  virtual MovenaGL::S3DSceneComposer *GetComposer();

  // Reads the object's class once more: a new task, records and descriptor table.
  void BuildProperties(LVirtualMachine &vm, LObject &object);
  // The record of a member, or null when it is not a property (no message: a member without a
  // definition is simply not one).
  std::unique_ptr<Property> ParsePropertyDefinition(const LType &type, const LString &name);
  // Reports a failed script call through the composer, with the thrown place when known.
  void ReportScriptException(LObject *exception);

  // The host's composer adopts it: from now on the set keeps its script object alive.
  void AdoptScriptObject();

  // Values (by property index, the record's position).
  void GetMatrixValue(double matrix[9], uint64_t index);
  void SetMatrixValue(uint64_t index, const double matrix[9]);
  void GetVectorValue(double vector[3], uint64_t index);
  void SetVectorValue(uint64_t index, const double vector[3]);
  double GetRealValue(uint64_t index);
  void SetRealValue(uint64_t index, double value);
  int64_t GetIntegerValue(uint64_t index);
  void SetIntegerValue(uint64_t index, int64_t value);
  const char32_t *GetStringValue(uint64_t index);
  void SetStringValue(uint64_t index, const char32_t *text);
  uint64_t GetValue(void *buffer, uint64_t bytes, uint64_t index);
  void SetValue(uint64_t index, const void *buffer, uint64_t bytes);
  bool ListValueChoices(uint64_t index, SSystem::SStringArray &choices);
  void UpdateObjectProperty(uint64_t index);

  uint64_t GetPropertyCount() const { return m_properties.size(); }
  const Property *GetProperty(uint64_t index) const {
    return index < m_properties.size() ? m_properties[index].get() : nullptr;
  }
  const MovenaGL::S3DSceneComposer::ParameterDescriptor *GetDescriptors() const { return m_descriptors.data(); }
  uint64_t GetDescriptorCount() const { return m_descriptors.size(); }
  LTaskObj *GetTask() const;
  LObject *GetScriptObject() const { return m_pObject; }
  // The script object that stands for the host, with a count for the caller: the one scripts
  // made and configured, not a copy. Empty once the host let go of it or while it is going.
  LObjPtr ShareScriptObject();
  bool OwnsScriptObject() const { return m_bOwnsObject; }
  const LString &GetScriptClassNameText() const { return m_className; }

  // The capacity an array of `capacity` slots grows to so that it holds `needed`.
  static uint64_t GrownCapacity(uint64_t capacity, uint64_t needed);

 private:
  // The record's value address in the object's data buffer when `bytes` fit there; null
  // otherwise (outOfBounds tells a missing buffer window from no layout at all).
  uint8_t *LayoutAddress(const Property &property, uint64_t bytes, bool &outOfBounds, LObjPtr &hold);
  // A primitive layout member's address; outside the data buffer it raises
  // PointerOutOfBoundsException in the current script context and gives null.
  uint8_t *PrimitiveAddress(const Property &property, LObjPtr &hold);
  // The structure value's address (element or layout), null when it does not fit.
  uint8_t *StructureAddress(const Property &property, uint64_t bytes, LObjPtr &hold);
  Property *Record(uint64_t index) { return index < m_properties.size() ? m_properties[index].get() : nullptr; }
  LObject *ResolveObjectReference(const Property &property);
  // The script class an item names; when the machine has none of that name, the scene item
  // base (orSceneItem) or null.
  LClass *ItemScriptClass(BSLObject *item, bool orSceneItem);
  void ListSceneItemChoices(const Property &property, SSystem::SStringArray &choices);
  void ReleaseScriptObject();

  LObjPtr m_pTask;
  LObject *m_pObject = nullptr;
  bool m_bOwnsObject = false;
  // Guards m_pObject against a lookup on another thread while the host lets go of it.
  LSpinLock m_lockObject;
  LString m_className;
  LVirtualMachine *m_pVM = nullptr;
  LClass *m_pImageClass = nullptr;
  LClass *m_pAudioPlayerClass = nullptr;
  LClass *m_pModelBufferClass = nullptr;
  LClass *m_pModelPoseClass = nullptr;
  LClass *m_pSceneItemClass = nullptr;
  std::vector<MovenaGL::S3DSceneComposer::ParameterDescriptor> m_descriptors;
  std::vector<std::unique_ptr<Property>> m_properties;
};

}  // namespace Sorvath
