// The controller that holds an instance of a script class and publishes its data members as
// its own parameters: "prototype" names the class (Sorvath's first, then Calmeth's), every
// member the scene can edit becomes one parameter after it, reads come from the live instance
// and writes go there and into the parameter's sequencer, so keyframes drive script data.
// An instance that describes its own parameters publishes those, and every typed access past
// "prototype" goes to it as it is; the sequencer then only drives it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/controller/s3d_script_instance_lookup.h"
#include "scene3d/items/script/s3d_script_class_runtime.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DSceneScriptInstance : public S3DSceneComposer::Controller,
                               public S3DScriptInstanceLookup,
                               private S3DScriptClassRuntime::ParameterHost {
  BSL_DECLARE_RUNTIME_CLASS(S3DSceneScriptInstance)

 public:
  using Runtime = S3DScriptClassRuntime;
  using Matrix3 = S3DSceneComposer::Matrix3;
  using Vector3 = S3DSceneComposer::Vector3;
  static constexpr int64_t kPrototypeIndex = 0;
  static constexpr int64_t kFixedCount = 1;
  // Bounds on what a script class may bring: published members, and choices of one member.
  static constexpr uint64_t kMaxMembers = 4096;
  static constexpr uint64_t kMaxChoices = 4096;

  S3DSceneScriptInstance();
  ~S3DSceneScriptInstance() override;

  Matrix3 GetMatrixValue(int64_t index) override;
  Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  uint32_t GetValue(void *buffer, uint32_t size, int64_t index) override;
  void SetMatrixValue(int64_t index, const Matrix3 &value) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  uint32_t SetValue(int64_t index, const void *buffer, uint32_t size) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;
  // Bit 0x8 binds the class again, carrying every surviving member's value and sequencer over;
  // an instance's own references to engine objects are resolved again on every call.
  uint32_t CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) override;

  // The composition of the item the controller is attached to, or null.
  S3DSceneComposer::Composition *GetComposition() const;
  // The slot of the language whose class is bound, or kSlotCount when none is.
  uint32_t GetBoundRuntime() const { return boundSlot_; }
  Runtime::Instance *GetInstance() const { return instance_.get(); }
  const wchar_t *GetScriptClassText() const override { return prototype_.c_str(); }
  Calmeth::CMObject *HoldCalmethObject() override;
  Sorvath::LObject *HoldSorvathObject() override;

 private:
  struct MemberParameter {
    std::wstring key, caption, description;
    int32_t kind = Runtime::kindNone;
    bool enumeration = false;
    std::vector<std::pair<int64_t, std::wstring>> choices;  // value, name
  };

  // Looks the prototype up again and rebuilds the member part of the table.
  void Rebuild();
  void AppendMemberParameters();
  // Rebuilds, giving every key that survives its value and sequencer back.
  void CarryOverRebuild();
  S3DSceneComposer::Composition *GetHostComposition() const override { return GetComposition(); }
  // The set's index of a parameter the instance describes itself, or -1.
  int64_t SetIndexOf(int64_t index) const;
  // The member of a parameter index, or null.
  MemberParameter *MemberAt(int64_t index) const;
  bool Read(int64_t index, int32_t kind, Runtime::Value &value) const;
  bool Write(int64_t index, Runtime::Value &value);

  std::wstring prototype_;
  uint32_t boundSlot_ = Runtime::kSlotCount;
  std::unique_ptr<Runtime::Class> class_;
  std::unique_ptr<Runtime::Instance> instance_;
  Runtime::ParameterSet *set_ = nullptr;  // the instance's own, when it describes its parameters
  std::vector<std::unique_ptr<MemberParameter>> members_;  // one a parameter after "prototype"
  std::wstring textAnswer_;  // what the last string read answered
};

}  // namespace MovenaGL
