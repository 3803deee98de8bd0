// What a script language installs at start-up so that scene objects can hold an instance of one
// of its classes and edit its data members: classes found by path or name, their members with a
// kind and annotation text, typed reads and writes of a member, and new instances. The scene
// layer lies below the languages, so each fills its slot of this table; Sorvath is asked first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

class S3DSceneComposer;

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
