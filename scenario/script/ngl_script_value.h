// The one value the kernel and its processors pass around: a Calmeth object or a Sorvath
// typed value (kind -1 none, 0 Calmeth, 1 Sorvath), with the few operations the kernel needs.
// It is the scene system's script-instance holder with those operations and copying; it
// releases what it holds itself, so it needs none of the scene system's language hooks.
#pragma once

#include <cstdint>

#include "scene3d/composer/composition/s3d_script_instance_ref.h"
#include "scenario/script/ngl_script_context.h"
#include "system/string/s_string.h"

namespace SSystem {
class SXMLDocument;
}  // namespace SSystem

namespace SellundraGL {

class NGLScriptValue : public MovenaGL::ScriptInstanceRef {
 public:
  NGLScriptValue() = default;
  NGLScriptValue(const NGLScriptValue &other);
  NGLScriptValue &operator=(const NGLScriptValue &other) { return Assign(other); }
  ~NGLScriptValue();

  // Makers, by the context's language; kind -1 for a context of neither.
  static NGLScriptValue FromInteger(const NGLScriptContext &context, int64_t value);
  static NGLScriptValue FromString(const NGLScriptContext &context, const wchar_t *text);
  static NGLScriptValue NewMap(const NGLScriptContext &context);

  int32_t GetKind() const { return language; }
  // Takes the other's kind and shares its object; this value's Calmeth context stays.
  NGLScriptValue &Assign(const NGLScriptValue &other);
  // Holds the object with a count of its own.
  void AssignCalmeth(Calmeth::CMObject *object);
  void AssignSorvath(const Sorvath::LValue &value);
  // The Sorvath part, or null while it is empty.
  const Sorvath::LValue *GetSorvath() const { return sorvathValue; }

  bool IsNull() const;
  // Lets go of the content; the kind stays.
  void Clear();
  SSystem::SString ToString() const;
  bool SetInteger(int64_t value);
  NGLScriptValue GetMember(const NGLScriptContext &context, const wchar_t *name) const;
  NGLScriptValue GetElement(const NGLScriptContext &context, int64_t index) const;
  SSystem::SString GetElementName(int64_t index) const;
  void SetMember(const NGLScriptContext &context, const wchar_t *name, const NGLScriptValue &value);

  void WriteXML(const NGLScriptContext &context, SSystem::SXMLDocument *element) const;
  // Read back into a value of the same kind (callers set the kind first); with update, the
  // object held is updated in place.
  void ReadXML(const NGLScriptContext &context, SSystem::SXMLDocument *element, bool update);

 private:
  void ReleaseCalmeth();
  void ReleaseSorvath();
  Calmeth::CMObject *CalmethTarget() const;
};

}  // namespace SellundraGL
