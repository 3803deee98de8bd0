#include "bindings/sorvath/hosting/properties/sorvath_script_class_runtime.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bindings/sorvath/hosting/properties/s3d_scene_custom_property.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_object_classes.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/string/s_string_array.h"

namespace Sorvath {

namespace {

using Runtime = MovenaGL::S3DScriptClassRuntime;

std::u32string Utf32Of(const wchar_t *text) {
  std::u32string out;
  for (const wchar_t *p = text; p != nullptr && *p != 0; ++p) out += static_cast<char32_t>(*p);
  return out;
}

std::wstring WideOf(const char32_t *text) {
  std::wstring out;
  for (const char32_t *p = text; p != nullptr && *p != 0; ++p) out += static_cast<wchar_t>(*p);
  return out;
}

// The property set of one scene instance: the composer it reports to, and the composition of
// the controller that holds it (scene-item references are looked up there).
class InstancePropertySet : public S3DSceneCustomProperty {
 public:
  InstancePropertySet(MovenaGL::S3DSceneComposer *composer, Runtime::ParameterHost *host)
      : composer_(composer), host_(host) {}
  MovenaGL::S3DSceneComposer::Composition *GetComposition() override {
    return host_ != nullptr ? host_->GetHostComposition() : nullptr;
  }
  MovenaGL::S3DSceneComposer *GetComposer() override { return composer_; }
  void SetHost(Runtime::ParameterHost *host) { host_ = host; }

 private:
  MovenaGL::S3DSceneComposer *composer_;
  Runtime::ParameterHost *host_;
};

// The scene's typed parameter calls on the property set, by property index: the set's own
// descriptors, types and conversions, so nothing passes through a narrower form.
class PropertyParameters : public Runtime::ParameterSet {
 public:
  explicit PropertyParameters(S3DSceneCustomProperty &set) : set_(set) {}

  uint64_t GetParameterCount() override { return set_.GetDescriptorCount(); }
  const MovenaGL::S3DSceneComposer::ParameterDescriptor *GetParameterDescriptor(uint64_t index) override {
    return index < set_.GetDescriptorCount() ? set_.GetDescriptors() + index : nullptr;
  }
  Matrix3 GetMatrixValue(uint64_t index) override {
    Matrix3 value;
    set_.GetMatrixValue(value.m, index);
    return value;
  }
  Vector3 GetVectorValue(uint64_t index) override {
    Vector3 value;
    set_.GetVectorValue(value.v, index);
    return value;
  }
  double GetRealValue(uint64_t index) override { return set_.GetRealValue(index); }
  int64_t GetIntegerValue(uint64_t index) override { return set_.GetIntegerValue(index); }
  const wchar_t *GetStringValue(uint64_t index) override {
    return reinterpret_cast<const wchar_t *>(set_.GetStringValue(index));
  }
  uint32_t GetValue(void *buffer, uint32_t size, uint64_t index) override {
    return static_cast<uint32_t>(set_.GetValue(buffer, size, index));
  }
  void SetMatrixValue(uint64_t index, const Matrix3 &value) override { set_.SetMatrixValue(index, value.m); }
  void SetVectorValue(uint64_t index, const Vector3 &value) override { set_.SetVectorValue(index, value.v); }
  void SetRealValue(uint64_t index, double value) override { set_.SetRealValue(index, value); }
  void SetIntegerValue(uint64_t index, int64_t value) override { set_.SetIntegerValue(index, value); }
  void SetStringValue(uint64_t index, const wchar_t *text) override {
    // The set compares a missing text as an empty one.
    set_.SetStringValue(index, text != nullptr ? reinterpret_cast<const char32_t *>(text) : U"");
  }
  void SetValue(uint64_t index, const void *buffer, uint32_t size) override { set_.SetValue(index, buffer, size); }
  bool ListValueChoices(uint64_t index, SSystem::SStringArray &choices) override {
    return set_.ListValueChoices(index, choices);
  }
  void UpdateObjectProperty(uint64_t index) override { set_.UpdateObjectProperty(index); }

 private:
  S3DSceneCustomProperty &set_;
};

// An object of the class and the property set over it.
class SorvathInstance : public Runtime::Instance {
 public:
  SorvathInstance(LObjPtr object, std::unique_ptr<InstancePropertySet> properties)
      : object_(std::move(object)), properties_(std::move(properties)), parameters_(*properties_) {}

  // Every member lives in the set; the member table stays empty.
  bool GetMember(const wchar_t *, Runtime::Value &) override { return false; }
  bool SetMember(const wchar_t *, const Runtime::Value &) override { return false; }

  LObject *HoldSorvathObject() override {
    LObject *object = object_.Get();
    if (object != nullptr) object->AddRef();
    return object;
  }
  Runtime::ParameterSet *OpenParameterSet(Runtime::ParameterHost &host) override {
    properties_->SetHost(&host);
    return &parameters_;
  }

 private:
  LObjPtr object_;  // declared first: the set, which points at it, goes before it
  std::unique_ptr<InstancePropertySet> properties_;
  PropertyParameters parameters_;
};

class SorvathClass : public Runtime::Class {
 public:
  SorvathClass(LVirtualMachine &vm, LClass &cls, MovenaGL::S3DSceneComposer *composer)
      : vm_(&vm), class_(&cls), composer_(composer) {}

  // The members are described by each instance's property set.
  uint64_t GetMemberCount() override { return 0; }
  bool GetMemberAt(uint64_t, Runtime::Member &) override { return false; }
  Runtime::Instance *NewInstance() override {
    LObjPtr object = LObjPtr::Adopt(static_cast<LClass *>(class_.Get())->CreateInstance());
    if (!object) return nullptr;
    auto properties = std::make_unique<InstancePropertySet>(composer_, nullptr);
    properties->BuildProperties(*vm_, *object.Get());
    return new SorvathInstance(std::move(object), std::move(properties));
  }

 private:
  LVirtualMachine *vm_;
  LObjPtr class_;  // one count while the scene holds the class
  MovenaGL::S3DSceneComposer *composer_;
};

LVirtualMachine *MachineOf(MovenaGL::S3DSceneComposer *composer) {
  MovenaGL::S3DCompositionManager *manager = composer != nullptr ? composer->GetManager() : nullptr;
  return manager != nullptr ? manager->GetSorvathMachine() : nullptr;
}

class SorvathClassRuntime : public Runtime {
 public:
  Class *FindClass(MovenaGL::S3DSceneComposer *composer, const wchar_t *name) override {
    LVirtualMachine *vm = MachineOf(composer);
    if (vm == nullptr || name == nullptr || name[0] == 0) return nullptr;
    const std::u32string path = Utf32Of(name);
    LClass *cls = vm->GetClassPathAs(path.c_str());
    return cls != nullptr ? new SorvathClass(*vm, *cls, composer) : nullptr;
  }

  // The structure classes at the top of the machine's namespace.
  void ListClassNames(MovenaGL::S3DSceneComposer *composer, SSystem::SStringArray &names) override {
    LVirtualMachine *vm = MachineOf(composer);
    LNamespace *global = vm != nullptr ? vm->GetGlobal() : nullptr;
    if (global == nullptr) return;
    std::vector<std::wstring> found;
    {
      // Script threads may define classes meanwhile.
      std::lock_guard<std::recursive_mutex> lock(global->m_mutex);
      for (const auto &entry : global->m_mapClasses) {
        if (dynamic_cast<LStructureClass *>(entry.second.Get()) != nullptr) found.push_back(WideOf(entry.first.c_str()));
      }
    }
    for (const std::wstring &name : found) names.AddCopy(SSystem::SString(name.c_str()));
  }
};

}  // namespace

MovenaGL::S3DScriptClassRuntime &SorvathScriptClassRuntime() {
  // Never destroyed: a scene thread may still ask it while the process ends.
  static SorvathClassRuntime *const runtime = new SorvathClassRuntime;
  return *runtime;
}

}  // namespace Sorvath
