#include "bindings/sorvath/hosting/properties/sorvath_script_class_runtime.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bindings/sorvath/hosting/properties/s3d_scene_custom_property.h"
#include "common/movenagl/render/context/s3d_quaternion.h"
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
using Property = S3DSceneCustomProperty::Property;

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

// The scene's member kind of a property; none for what the scene cannot edit (4-vectors and
// references to engine objects).
int32_t MemberKindOf(const Property &p) {
  switch (p.kind) {
    case S3DSceneCustomProperty::kindMatrix3d:
    case S3DSceneCustomProperty::kindMatrix3: return Runtime::kindMatrix3D;
    case S3DSceneCustomProperty::kindQuaterniond:
    case S3DSceneCustomProperty::kindQuaternion: return Runtime::kindQuaternion;
    case S3DSceneCustomProperty::kindVector3d:
    case S3DSceneCustomProperty::kindVector3:
      if (p.parameterType == S3DSceneCustomProperty::paramDirection) return Runtime::kindVector3D;
      if (p.parameterType == S3DSceneCustomProperty::paramColor) return Runtime::kindRGBColor;
      return Runtime::kindVector3D4;
    case S3DSceneCustomProperty::kindMatrix4d:
    case S3DSceneCustomProperty::kindMatrix4: return Runtime::kindMatrix4D;
    case S3DSceneCustomProperty::kindVector2d:
    case S3DSceneCustomProperty::kindVector2: return Runtime::kindVector2D;
    case S3DSceneCustomProperty::kindARGB8: return Runtime::kindRGBColor;
    case S3DSceneCustomProperty::kindBoolean: return Runtime::kindBoolean;
    case S3DSceneCustomProperty::kindInteger: return Runtime::kindInteger;
    case S3DSceneCustomProperty::kindReal: return Runtime::kindReal;
    case S3DSceneCustomProperty::kindString: return Runtime::kindText;
    default: return Runtime::kindNone;
  }
}

void AppendEscaped(std::wstring &out, const char32_t *text) {
  for (const char32_t *p = text; p != nullptr && *p != 0; ++p) {
    switch (*p) {
      case U'&': out += L"&amp;"; break;
      case U'<': out += L"&lt;"; break;
      case U'>': out += L"&gt;"; break;
      case U'"': out += L"&quot;"; break;
      default: out += static_cast<wchar_t>(*p);
    }
  }
}

std::wstring NumberText(double value) {
  char text[40];
  std::snprintf(text, sizeof(text), "%.17g", value);
  return std::wstring(text, text + std::strlen(text));
}

// The definition the property was read from, in the annotation form the scene reads: caption,
// description, range, and the choices of an integer.
std::wstring AnnotationOf(const Property &p) {
  std::wstring out = L"<name>";
  AppendEscaped(out, p.caption.c_str());
  out += L"</name>";
  if (p.description.GetLength() != 0) {
    out += L"<desc>";
    AppendEscaped(out, p.description.c_str());
    out += L"</desc>";
  }
  if ((p.parameterFlags & S3DSceneCustomProperty::kRangeFlag) != 0) {
    out += L"<range min=\"" + NumberText(p.minimum) + L"\" max=\"" + NumberText(p.maximum) + L"\"/>";
  }
  if (p.kind == S3DSceneCustomProperty::kindInteger && p.selector != nullptr) {
    out += L"<selector>";
    for (const S3DSceneCustomProperty::ChoiceEntry &choice : p.choices) {
      out += L"<enum name=\"";
      AppendEscaped(out, choice.name.c_str());
      out += L"\" num=\"" + std::to_wstring(choice.num) + L"\"/>";
    }
    out += L"</selector>";
  }
  return out;
}

// The property set of one scene instance: the composer it reports to; it belongs to no
// composition of its own.
class InstancePropertySet : public S3DSceneCustomProperty {
 public:
  explicit InstancePropertySet(MovenaGL::S3DSceneComposer *composer) : composer_(composer) {}
  MovenaGL::S3DSceneComposer::Composition *GetComposition() override { return nullptr; }
  MovenaGL::S3DSceneComposer *GetComposer() override { return composer_; }

 private:
  MovenaGL::S3DSceneComposer *composer_;
};

// An object of the class and the property set over it; the set goes first.
struct MadeObject {
  LObjPtr object;
  std::unique_ptr<InstancePropertySet> properties;
  ~MadeObject() { properties.reset(); }
};

std::unique_ptr<MadeObject> MakeObject(LVirtualMachine &vm, LClass &cls, MovenaGL::S3DSceneComposer *composer) {
  auto made = std::make_unique<MadeObject>();
  made->object = LObjPtr::Adopt(cls.CreateInstance());
  if (!made->object) return nullptr;
  made->properties = std::make_unique<InstancePropertySet>(composer);
  made->properties->BuildProperties(vm, *made->object.Get());
  return made;
}

struct MemberRecord {
  Runtime::Member member;
  uint64_t property = 0;
};
using MemberTable = std::vector<MemberRecord>;

float FloatAt(const std::vector<uint8_t> &bytes, size_t i) {
  float f;
  std::memcpy(&f, bytes.data() + 4 * i, 4);
  return f;
}

void PutFloats(std::vector<uint8_t> &bytes, const double *values, size_t n) {
  bytes.assign(4 * n, 0);
  for (size_t i = 0; i < n; ++i) {
    const float f = static_cast<float>(values[i]);
    std::memcpy(bytes.data() + 4 * i, &f, 4);
  }
}

uint8_t ColourByte(double value) {
  if (!(value > 0)) return 0;
  return value >= 255 ? 255 : static_cast<uint8_t>(value + 0.5);
}

class SorvathInstance : public Runtime::Instance {
 public:
  SorvathInstance(std::unique_ptr<MadeObject> made, std::shared_ptr<const MemberTable> members)
      : made_(std::move(made)), members_(std::move(members)) {}

  bool GetMember(const wchar_t *name, Runtime::Value &value) override {
    const MemberRecord *record = Find(name);
    if (record == nullptr) return false;
    S3DSceneCustomProperty &set = *made_->properties;
    const uint64_t i = record->property;
    value = {};
    value.kind = record->member.kind;
    switch (value.kind) {
      case Runtime::kindBoolean: value.boolean = set.GetIntegerValue(i) != 0; return true;
      case Runtime::kindInteger: value.integer = set.GetIntegerValue(i); return true;
      case Runtime::kindReal: value.real = set.GetRealValue(i); return true;
      case Runtime::kindText: {
        const char32_t *text = set.GetStringValue(i);
        if (text == nullptr) return false;
        value.text = WideOf(text);
        return true;
      }
      case Runtime::kindMatrix3D: {
        double m[9];
        set.GetMatrixValue(m, i);
        PutFloats(value.bytes, m, 9);
        return true;
      }
      case Runtime::kindQuaternion: {
        double m[9];
        set.GetMatrixValue(m, i);
        MovenaGL::S3DQuaternion q{};
        MovenaGL::S3DQuaternion::FromMatrix(&q, m);
        const double wxyz[4] = {q.w, q.x, q.y, q.z};
        PutFloats(value.bytes, wxyz, 4);
        return true;
      }
      case Runtime::kindVector3D4:
      case Runtime::kindVector3D: {
        double v[3];
        set.GetVectorValue(v, i);
        PutFloats(value.bytes, v, 3);
        return true;
      }
      case Runtime::kindRGBColor: {
        double v[3];
        set.GetVectorValue(v, i);
        value.bytes = {ColourByte(v[2]), ColourByte(v[1]), ColourByte(v[0]), 0};
        return true;
      }
      case Runtime::kindVector2D:
      case Runtime::kindMatrix4D: {
        const size_t n = value.kind == Runtime::kindVector2D ? 2 : 16;
        double d[16];
        if (set.GetValue(d, 8 * n, i) != 8 * n) return false;
        PutFloats(value.bytes, d, n);
        return true;
      }
      default: return false;
    }
  }

  bool SetMember(const wchar_t *name, const Runtime::Value &value) override {
    const MemberRecord *record = Find(name);
    if (record == nullptr || record->member.kind != value.kind) return false;
    S3DSceneCustomProperty &set = *made_->properties;
    const uint64_t i = record->property;
    const std::vector<uint8_t> &b = value.bytes;
    switch (value.kind) {
      case Runtime::kindBoolean: set.SetIntegerValue(i, value.boolean ? 1 : 0); return true;
      case Runtime::kindInteger: set.SetIntegerValue(i, value.integer); return true;
      case Runtime::kindReal: set.SetRealValue(i, value.real); return true;
      case Runtime::kindText: {
        const std::u32string text = Utf32Of(value.text.c_str());
        set.SetStringValue(i, text.c_str());
        return true;
      }
      case Runtime::kindMatrix3D: {
        if (b.size() < 36) return false;
        double m[9];
        for (size_t k = 0; k < 9; ++k) m[k] = FloatAt(b, k);
        set.SetMatrixValue(i, m);
        return true;
      }
      case Runtime::kindQuaternion: {
        if (b.size() < 16) return false;
        // The property takes a rotation as its matrix and keeps the quaternion of it.
        const double w = FloatAt(b, 0), x = FloatAt(b, 1), y = FloatAt(b, 2), z = FloatAt(b, 3);
        const double m[9] = {1 - 2 * (y * y + z * z), 2 * (x * y - w * z),     2 * (x * z + w * y),
                             2 * (x * y + w * z),     1 - 2 * (x * x + z * z), 2 * (y * z - w * x),
                             2 * (x * z - w * y),     2 * (y * z + w * x),     1 - 2 * (x * x + y * y)};
        set.SetMatrixValue(i, m);
        return true;
      }
      case Runtime::kindVector3D4:
      case Runtime::kindVector3D: {
        if (b.size() < 12) return false;
        const double v[3] = {FloatAt(b, 0), FloatAt(b, 1), FloatAt(b, 2)};
        set.SetVectorValue(i, v);
        return true;
      }
      case Runtime::kindRGBColor: {
        if (b.size() < 4) return false;
        const double v[3] = {static_cast<double>(b[2]), static_cast<double>(b[1]), static_cast<double>(b[0])};
        set.SetVectorValue(i, v);
        return true;
      }
      case Runtime::kindVector2D:
      case Runtime::kindMatrix4D: {
        const size_t n = value.kind == Runtime::kindVector2D ? 2 : 16;
        if (b.size() < 4 * n) return false;
        double d[16];
        for (size_t k = 0; k < n; ++k) d[k] = FloatAt(b, k);
        set.SetValue(i, d, 8 * n);
        return true;
      }
      default: return false;
    }
  }

  LObject *HoldSorvathObject() override {
    LObject *object = made_->object.Get();
    if (object != nullptr) object->AddRef();
    return object;
  }

 private:
  // Keys may repeat; the first property of a key is the one the scene edits.
  const MemberRecord *Find(const wchar_t *name) const {
    if (name == nullptr) return nullptr;
    for (const MemberRecord &record : *members_) {
      if (record.member.name == name) return &record;
    }
    return nullptr;
  }

  std::unique_ptr<MadeObject> made_;
  std::shared_ptr<const MemberTable> members_;
};

class SorvathClass : public Runtime::Class {
 public:
  SorvathClass(LVirtualMachine &vm, LClass &cls, MovenaGL::S3DSceneComposer *composer)
      : vm_(&vm), class_(&cls), composer_(composer) {
    // The members are read from the first object, which the first instance then takes.
    first_ = MakeObject(vm, cls, composer);
    auto members = std::make_shared<MemberTable>();
    S3DSceneCustomProperty *set = first_ != nullptr ? first_->properties.get() : nullptr;
    for (uint64_t i = 0; set != nullptr && i < set->GetPropertyCount(); ++i) {
      const Property *p = set->GetProperty(i);
      if (p == nullptr) continue;
      MemberRecord record;
      record.member.kind = MemberKindOf(*p);
      if (record.member.kind == Runtime::kindNone) continue;
      record.member.name = WideOf(p->key.c_str());
      record.member.annotation = AnnotationOf(*p);
      record.property = i;
      members->push_back(std::move(record));
    }
    members_ = std::move(members);
  }

  uint64_t GetMemberCount() override { return members_->size(); }
  bool GetMemberAt(uint64_t index, Runtime::Member &member) override {
    if (index >= members_->size()) return false;
    member = (*members_)[index].member;
    return true;
  }
  Runtime::Instance *NewInstance() override {
    std::unique_ptr<MadeObject> made =
        first_ != nullptr ? std::move(first_) : MakeObject(*vm_, *static_cast<LClass *>(class_.Get()), composer_);
    return made != nullptr ? new SorvathInstance(std::move(made), members_) : nullptr;
  }

 private:
  LVirtualMachine *vm_;
  LObjPtr class_;  // one count while the scene holds the class
  MovenaGL::S3DSceneComposer *composer_;
  std::unique_ptr<MadeObject> first_;
  std::shared_ptr<const MemberTable> members_;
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
