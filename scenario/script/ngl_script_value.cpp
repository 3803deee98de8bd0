/*
 * Keeps one script value in either of two holders, a counted Calmeth object or an owned heap copy
 * of a Sorvath value, with the kind telling which one is in use. The makers choose the kind from
 * the context's language, and member and element lookups answer in the kind of the value asked.
 * New content is counted or copied before the old is released. WriteXML and ReadXML go by the kind
 * already set, not by the saved type, so a value of kind -1 writes and reads nothing.
 */
#include "scenario/script/ngl_script_value.h"

#include <cstdint>
#include <string>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/object/cm_object.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/objects/l_task_obj.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_value.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/xml/s_xml_document.h"

namespace SellundraGL {

namespace {

constexpr uint64_t kExpressionForSaving = 1;

SSystem::SString FromUnits(const Sorvath::LString &text) {
  SSystem::SString out;
  out.AssignWide(reinterpret_cast<const wchar_t *>(text.c_str()), static_cast<int64_t>(text.GetLength()));
  return out;
}

// Sorvath text of a wide text that may hold characters or the engine's UTF-16 units widened one
// by one (what SString::GetWideCharArray gives): a surrogate pair is its one character, so a
// saved string loads back as itself and a member name finds its entry in either form.
std::u32string ToCharacters(const wchar_t *text) {
  std::u32string out;
  for (const wchar_t *at = text; at != nullptr && *at != 0; ++at) {
    const auto unit = static_cast<uint32_t>(*at);
    // Reading one ahead stays inside the text: the current unit is not zero, so the next is at
    // worst the terminator.
    const auto next = static_cast<uint32_t>(at[1]);
    if (unit >= 0xD800 && unit < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
      // The units D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra step
      // below skips the second unit.
      out += static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
      ++at;
      continue;
    }
    // A surrogate without its partner is passed on unchanged, so no unit is lost.
    out += static_cast<char32_t>(unit);
  }
  return out;
}

Sorvath::LValue ObjectValue(Sorvath::LClass *cls, Sorvath::LObject *made) {
  // Takes over the count the new object was made with and drops it on return; from then on the
  // object lives by the returned value's reference.
  Sorvath::LObjPtr owned = Sorvath::LObjPtr::Adopt(made);
  return Sorvath::LValue(Sorvath::LType(Sorvath::LType::typeObject, 0, cls), owned.Get());
}

// The store takes a reference of its own and hands back what it replaced (or refused).
void StoreElement(Sorvath::LObject *target, const char32_t *name, Sorvath::LObject *object) {
  Sorvath::LObjPtr stored(object);
  Sorvath::LObjPtr::Adopt(target->SetElementAs(name, stored.Detach()));
}

// Every named element of the source stored into the target under its name.
void AssignMembers(Sorvath::LObject *target, Sorvath::LObject *source) {
  const uint64_t count = source->GetElementCount();
  for (uint64_t i = 0; i < count; ++i) {
    Sorvath::LString text;
    const char32_t *name = source->GetElementNameAt(text, i);
    if (name == nullptr) continue;
    // The key is a copy, so the name no longer depends on the source or the text buffer while the
    // store runs.
    const std::u32string key(name);
    Sorvath::LObjPtr element = Sorvath::LObjPtr::Adopt(source->GetElementAt(i));
    StoreElement(target, key.c_str(), element.Get());
  }
}

}  // namespace

NGLScriptValue::NGLScriptValue(const NGLScriptValue &other) : ScriptInstanceRef() {
  // Assign leaves the context alone, so it is copied here; ReleaseCalmeth later needs it to give
  // the object back through its context.
  calmethContext = other.calmethContext;
  Assign(other);
}

NGLScriptValue::~NGLScriptValue() {
  ReleaseSorvath();
  ReleaseCalmeth();
  // Both holders are empty and the kind is -1 by the time the base part is destroyed.
  language = -1;
}

void NGLScriptValue::ReleaseCalmeth() {
  Calmeth::CMObject *object = calmethObject;
  // Emptied before the count is dropped, so code reached through the release finds no stale
  // pointer in this value.
  calmethObject = nullptr;
  if (object == nullptr) return;
  if (calmethContext != nullptr) calmethContext->ReleaseObject(object);
  else Calmeth::CMObject::ReleaseDirect(object);
}

void NGLScriptValue::ReleaseSorvath() {
  delete sorvathValue;
  sorvathValue = nullptr;
}

// Also null for an empty value of kind 0, so callers fall through to their Sorvath branch and must
// test for that holder themselves.
Calmeth::CMObject *NGLScriptValue::CalmethTarget() const { return language == 0 ? calmethObject : nullptr; }

// The kind is set only once a value can be made: language 0 without a context, or language 1
// without a machine, gives kind -1. The Calmeth object goes straight into the field without a
// further count, as the value takes over the one it was created with.
NGLScriptValue NGLScriptValue::FromInteger(const NGLScriptContext &context, int64_t value) {
  NGLScriptValue made;
  if (context.language == 0 && context.calmeth != nullptr) {
    made.language = 0;
    made.calmethObject = context.calmeth->NewInteger(value, 7);
  } else if (context.language == 1) {
    if (Sorvath::LVirtualMachine *vm = context.GetSorvathMachine()) {
      made.AssignSorvath(ObjectValue(vm->m_pIntegerClass, new Sorvath::LIntegerObj(vm->m_pIntegerClass, value)));
    }
  }
  return made;
}

NGLScriptValue NGLScriptValue::FromString(const NGLScriptContext &context, const wchar_t *text) {
  NGLScriptValue made;
  if (context.language == 0 && context.calmeth != nullptr) {
    made.language = 0;
    made.calmethObject = context.calmeth->NewString(text != nullptr ? text : L"");
  } else if (context.language == 1) {
    if (Sorvath::LVirtualMachine *vm = context.GetSorvathMachine()) {
      // A null text becomes the empty string here, as it does in the Calmeth branch.
      const std::u32string characters = ToCharacters(text);
      made.AssignSorvath(ObjectValue(vm->m_pStringClass, new Sorvath::LStringObj(vm->m_pStringClass, characters.c_str())));
    }
  }
  return made;
}

NGLScriptValue NGLScriptValue::NewMap(const NGLScriptContext &context) {
  NGLScriptValue made;
  if (context.language == 0 && context.calmeth != nullptr) {
    made.language = 0;
    made.calmethObject = context.calmeth->NewObjectByClassName(L"HashMap");
  } else if (context.language == 1) {
    if (Sorvath::LVirtualMachine *vm = context.GetSorvathMachine()) {
      // In Sorvath a task object serves as the map; its named elements are what GetMember and
      // SetMember reach.
      made.AssignSorvath(ObjectValue(vm->m_pTaskClass, new Sorvath::LTaskObj(vm->m_pTaskClass)));
    }
  }
  return made;
}

// Both holders are carried over whatever the kind, and one that is empty in the other value is
// emptied here too, so nothing of the old content stays behind.
NGLScriptValue &NGLScriptValue::Assign(const NGLScriptValue &other) {
  if (this == &other) return *this;
  Calmeth::CMObject *shared = other.calmethObject;
  Calmeth::CMObject::AddRef(shared);
  ReleaseCalmeth();
  calmethObject = shared;
  if (other.sorvathValue != nullptr) {
    auto *copy = new Sorvath::LValue(*other.sorvathValue);
    ReleaseSorvath();
    sorvathValue = copy;
  } else {
    ReleaseSorvath();
  }
  language = other.language;
  return *this;
}

void NGLScriptValue::AssignCalmeth(Calmeth::CMObject *object) {
  // Counted first because the object may be the one already held: a count of 1 goes to 2 and back
  // to 1, where the opposite order would free it.
  Calmeth::CMObject::AddRef(object);
  ReleaseCalmeth();
  ReleaseSorvath();
  calmethObject = object;
  language = 0;
}

void NGLScriptValue::AssignSorvath(const Sorvath::LValue &value) {
  // Copied before the release because the argument may be this value's own content, as GetSorvath
  // hands it out.
  auto *copy = new Sorvath::LValue(value);
  ReleaseCalmeth();
  ReleaseSorvath();
  sorvathValue = copy;
  language = 1;
}

bool NGLScriptValue::IsNull() const {
  // A Calmeth pointer that leads to no object counts as null too, not just a missing one.
  if (Calmeth::CMObject *object = CalmethTarget()) return object->Dereference() == nullptr;
  if (language == 0 && calmethObject == nullptr && sorvathValue == nullptr) return true;
  if (sorvathValue == nullptr) return true;
  // Types below typeObject are held by value, so a number 0 is not null; from typeObject up the
  // object pointer decides.
  if (sorvathValue->m_type.m_type < Sorvath::LType::typeObject) return false;
  return !sorvathValue->m_pObject;
}

void NGLScriptValue::Clear() {
  ReleaseCalmeth();
  ReleaseSorvath();
}

SSystem::SString NGLScriptValue::ToString() const {
  SSystem::SString text;
  if (Calmeth::CMObject *object = CalmethTarget()) {
    // A failed conversion may have left part of a text, which is thrown away for an empty one.
    if (!object->ToText(text)) text = SSystem::SString();
    return text;
  }
  if (sorvathValue != nullptr) return FromUnits(sorvathValue->ToString(U""));
  return text;
}

bool NGLScriptValue::SetInteger(int64_t value) {
  if (Calmeth::CMObject *object = CalmethTarget()) return object->SetInteger(value) == 0;
  // Through a pointer, into an Integer object, or into a number held by value.
  return sorvathValue != nullptr && sorvathValue->SetInteger(value);
}

NGLScriptValue NGLScriptValue::GetMember(const NGLScriptContext &context, const wchar_t *name) const {
  NGLScriptValue found;
  if (Calmeth::CMObject *object = CalmethTarget()) {
    // Set before the lookup, so a missing member comes back as an empty value of kind 0 and not of
    // kind -1.
    found.language = 0;
    found.calmethObject = object->GetMember(context.calmeth, name);
    // A lookup that raised is treated as finding nothing; left pending, the exception would
    // surface in whatever runs next in this context.
    if (context.calmeth != nullptr && context.calmeth->GetPendingException() != nullptr) {
      context.calmeth->ClearPendingException();
    }
  } else if (language == 1 && sorvathValue != nullptr && sorvathValue->m_pObject) {
    const std::u32string characters = ToCharacters(name);
    Sorvath::LObjPtr member = Sorvath::LObjPtr::Adopt(sorvathValue->m_pObject->GetElementAs(characters.c_str()));
    Sorvath::LClass *cls = member ? member->GetClass() : nullptr;
    // A missing member still gives kind 1: an object type with no class and no object, for which
    // IsNull is true.
    found.AssignSorvath(Sorvath::LValue(Sorvath::LType(Sorvath::LType::typeObject, 0, cls), member.Get()));
  }
  return found;
}

NGLScriptValue NGLScriptValue::GetElement(const NGLScriptContext &context, int64_t index) const {
  NGLScriptValue found;
  // The Calmeth call takes 32 bits: without this bound an index of 4294967296 would narrow to 0
  // and give the first element.
  if (index < 0 || index > INT32_MAX) return found;
  if (Calmeth::CMObject *object = CalmethTarget()) {
    found.language = 0;
    found.calmethObject = object->GetElement(context.calmeth, static_cast<int32_t>(index));
    if (context.calmeth != nullptr && context.calmeth->GetPendingException() != nullptr) {
      context.calmeth->ClearPendingException();
    }
  } else if (language == 1 && sorvathValue != nullptr && sorvathValue->m_pObject) {
    Sorvath::LObjPtr element = Sorvath::LObjPtr::Adopt(sorvathValue->m_pObject->GetElementAt(static_cast<uint64_t>(index)));
    Sorvath::LClass *cls = element ? element->GetClass() : nullptr;
    found.AssignSorvath(Sorvath::LValue(Sorvath::LType(Sorvath::LType::typeObject, 0, cls), element.Get()));
  }
  return found;
}

SSystem::SString NGLScriptValue::GetElementName(int64_t index) const {
  SSystem::SString name;
  if (index < 0 || index > INT32_MAX) return name;
  if (Calmeth::CMObject *object = CalmethTarget()) {
    if (const wchar_t *text = object->GetElementName(static_cast<int32_t>(index))) name.AssignWide(text);
  } else if (language == 1 && sorvathValue != nullptr && sorvathValue->m_type.m_type >= Sorvath::LType::typeObject &&
             sorvathValue->m_pObject) {
    // Must outlive the name found, which may point into this buffer until AssignWide has run.
    Sorvath::LString text;
    if (const char32_t *found = sorvathValue->m_pObject->GetElementNameAt(text, static_cast<uint64_t>(index))) {
      // The cast is right only where wchar_t is 32 bits wide like char32_t.
      name.AssignWide(reinterpret_cast<const wchar_t *>(found));
    }
  }
  return name;
}

void NGLScriptValue::SetMember(const NGLScriptContext &context, const wchar_t *name, const NGLScriptValue &value) {
  if (Calmeth::CMObject *object = CalmethTarget()) {
    Calmeth::CMContext *ctx = context.calmeth;
    if (ctx == nullptr) return;
    // Only the holder of the target's own language is read, so a value of the other language is
    // stored as null.
    Calmeth::CMObject *stored = value.calmethObject;
    Calmeth::CMObject::AddRef(stored);  // the store takes this count
    ctx->ReleaseObject(object->SetMember(ctx, name, stored));
    if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
  } else if (language == 1 && sorvathValue != nullptr && sorvathValue->m_pObject) {
    const std::u32string characters = ToCharacters(name);
    StoreElement(sorvathValue->m_pObject.Get(), characters.c_str(),
                 value.sorvathValue != nullptr ? value.sorvathValue->m_pObject.Get() : nullptr);
  }
}

void NGLScriptValue::WriteXML(const NGLScriptContext &context, SSystem::SXMLDocument *element) const {
  if (element == nullptr) return;
  if (language == 1) {
    element->SetAttrString(L"type", L"sorvath");
    Sorvath::LString text;
    // Without an object, or when ToExpression fails, the word null is written, so the attribute is
    // there in every case.
    const bool written = sorvathValue != nullptr && sorvathValue->m_pObject &&
                         sorvathValue->m_pObject->ToExpression(text, kExpressionForSaving);
    SSystem::SString json = written ? FromUnits(text) : SSystem::SString(L"null");
    element->SetAttrString(L"json", json.GetWideCharArray());
  } else if (language == 0) {
    // Taken before the object is written, so it is the position of the child about to be added:
    // with two children present it is 2, the third. ReadXML finds the object by it.
    const uint32_t index = element->GetChildCount();
    Calmeth::CMContext::WriteObjectXML(calmethObject, context.calmeth, element);
    element->SetAttrString(L"type", L"calmeth");
    element->SetAttrInteger(L"calmeth", index);
  }
}

void NGLScriptValue::ReadXML(const NGLScriptContext &context, SSystem::SXMLDocument *element, bool update) {
  if (element == nullptr) return;
  if (language == 1) {
    Sorvath::LVirtualMachine *vm = context.GetSorvathMachine();
    if (vm == nullptr) return;
    SSystem::SString json = element->GetAttrString(L"json");
    const std::u32string characters = ToCharacters(json.GetWideCharArray());
    Sorvath::LStringParser source(characters.c_str());
    Sorvath::LValue result = Sorvath::LCompiler::EvaluateExpression(source, vm, nullptr, U"", 0);
    // Updating needs an object on both sides; otherwise the result replaces the content even when
    // an update was asked for.
    if (update && sorvathValue != nullptr && sorvathValue->m_pObject && result.m_pObject) {
      // Members the saved object had are put back into the one this value holds.
      AssignMembers(sorvathValue->m_pObject.Get(), result.m_pObject.Get());
    } else {
      AssignSorvath(result);
    }
  } else if (language == 0) {
    // An element without the attribute reads its first child.
    const int64_t index = element->GetAttrInteger(L"calmeth", 0);
    if (index < 0 || index >= element->GetChildCount()) return;
    SSystem::SXMLDocument *child = element->GetChildAt(static_cast<uint32_t>(index));
    if (update && calmethObject != nullptr) {
      // Updating in place keeps the object's identity, so others that share it see the loaded
      // state.
      calmethObject->ReadXML(context.calmeth, child);
    } else {
      Calmeth::CMObject *loaded = Calmeth::CMContext::LoadObjectFromXML(context.calmeth, child);
      // Assigning adds a count of its own, so the one from loading is given back below: 1 after
      // the load, 2 after the assignment, 1 at the end.
      AssignCalmeth(loaded);
      if (loaded != nullptr) {
        if (context.calmeth != nullptr) context.calmeth->ReleaseObject(loaded);
        else Calmeth::CMObject::ReleaseDirect(loaded);
      }
    }
    if (context.calmeth != nullptr && context.calmeth->GetPendingException() != nullptr) {
      context.calmeth->ClearPendingException();
    }
  }
}

}  // namespace SellundraGL
