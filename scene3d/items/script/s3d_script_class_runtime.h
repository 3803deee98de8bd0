// What a script language installs at start-up so that scene objects can hold an instance of one
// of its classes and edit its data members: classes found by path or name, their members with a
// kind and annotation text, typed reads and writes of a member, and new instances. The scene
// layer lies below the languages, so each fills its slot of this table; Sorvath is asked first.
// A language whose instances describe their own parameters (types, flags, choices, precision
// the member table cannot carry) hands out a parameter set instead, and the scene forwards every
// typed access of those parameters to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"

namespace Calmeth {
class CMObject;
}
namespace Sorvath {
class LObject;
}
namespace SSystem {
class SStringArray;
}

namespace MovenaGL {

class S3DScriptClassRuntime {
 public:
  // The kinds of member a scene can edit; structures by the name of their structure class.
  enum Kind : int32_t {
    kindNone,
    kindBoolean,
    kindReal,
    kindInteger,
    kindText,
    kindVector3D4,  // four f32, the first three a position
    kindVector3D,   // three f32
    kindQuaternion, // four f32: w, x, y, z
    kindMatrix3D,   // nine f32 by rows
    kindRGBColor,   // four bytes: blue, green, red, a fourth
    kindVector2D,   // two f32
    kindMatrix4D,   // sixteen f32 by rows
  };
  struct Member {
    std::wstring name;
    int32_t kind = kindNone;
    std::wstring annotation;  // an XML text, empty when the member has none
  };
  struct Value {
    int32_t kind = kindNone;
    bool boolean = false;
    double real = 0;
    int64_t integer = 0;
    std::wstring text;
    std::vector<uint8_t> bytes;  // a structure's contents
  };

  // What a parameter set asks the controller that publishes it.
  class ParameterHost {
   public:
    // The composition of the item the controller is attached to, or null.
    virtual S3DSceneComposer::Composition *GetHostComposition() const = 0;

   protected:
    ~ParameterHost() = default;
  };

  // An instance's own parameters, by the set's own index (0 for the first). Reads of what a
  // parameter does not serve answer the neutral value; writes of it change nothing.
  class ParameterSet {
   public:
    using Matrix3 = S3DSceneComposer::Matrix3;
    using Vector3 = S3DSceneComposer::Vector3;
    virtual ~ParameterSet() = default;
    virtual uint64_t GetParameterCount() = 0;
    // Its texts belong to the set and live as long as it does; null past the count.
    virtual const S3DSceneComposer::ParameterDescriptor *GetParameterDescriptor(uint64_t index) = 0;
    virtual Matrix3 GetMatrixValue(uint64_t index) = 0;
    virtual Vector3 GetVectorValue(uint64_t index) = 0;
    virtual double GetRealValue(uint64_t index) = 0;
    virtual int64_t GetIntegerValue(uint64_t index) = 0;
    // Owned by the set until its next call; null for none.
    virtual const wchar_t *GetStringValue(uint64_t index) = 0;
    // Bytes written: the size asked for, or 0 when it does not match the parameter.
    virtual uint32_t GetValue(void *buffer, uint32_t size, uint64_t index) = 0;
    virtual void SetMatrixValue(uint64_t index, const Matrix3 &value) = 0;
    virtual void SetVectorValue(uint64_t index, const Vector3 &value) = 0;
    virtual void SetRealValue(uint64_t index, double value) = 0;
    virtual void SetIntegerValue(uint64_t index, int64_t value) = 0;
    virtual void SetStringValue(uint64_t index, const wchar_t *text) = 0;
    virtual void SetValue(uint64_t index, const void *buffer, uint32_t size) = 0;
    // False when the parameter offers no choices.
    virtual bool ListValueChoices(uint64_t index, SSystem::SStringArray &choices) = 0;
    // Resolves a reference to an engine object again from its text (resources and items may
    // have come or gone since).
    virtual void UpdateObjectProperty(uint64_t index) = 0;
  };

  class Instance {
   public:
    virtual ~Instance() = default;
    // False for a member the instance does not have or that cannot convert.
    virtual bool GetMember(const wchar_t *name, Value &value) = 0;
    virtual bool SetMember(const wchar_t *name, const Value &value) = 0;
    // The language's own object with one more count taken, which the caller drops through the
    // language; null for the other language.
    virtual Calmeth::CMObject *HoldCalmethObject() { return nullptr; }
    virtual Sorvath::LObject *HoldSorvathObject() { return nullptr; }
    // The instance's own parameters, owned by the instance, or null when its class is described
    // by its members. The host outlives the instance.
    virtual ParameterSet *OpenParameterSet(ParameterHost & /*host*/) { return nullptr; }
  };

  class Class {
   public:
    virtual ~Class() = default;
    virtual uint64_t GetMemberCount() = 0;
    virtual bool GetMemberAt(uint64_t index, Member &member) = 0;
    // A new instance the caller owns, or null.
    virtual Instance *NewInstance() = 0;
  };

  enum Slot : uint32_t { slotSorvath, slotCalmeth, kSlotCount };

  virtual ~S3DScriptClassRuntime() = default;
  // The class the text names (a dotted path or a plain name), owned by the caller; null when
  // the language has none of that name for the composer's machine.
  virtual Class *FindClass(S3DSceneComposer *composer, const wchar_t *name) = 0;
  // Appends the names of the classes a scene may choose.
  virtual void ListClassNames(S3DSceneComposer *composer, SSystem::SStringArray &names) = 0;
};

// Null uninstalls the slot.
void InstallScriptClassRuntime(uint32_t slot, S3DScriptClassRuntime *runtime);
S3DScriptClassRuntime *GetScriptClassRuntime(uint32_t slot);

}  // namespace MovenaGL
