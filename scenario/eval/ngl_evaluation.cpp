/*
 * Supplies what evaluating script text in Sorvath or Calmeth needs: the "this" object, a task to
 * run on, a parsed script kept on its command, and the cutting of an expression out of surrounding
 * text. The thread's value goes before the kernel's default, and existing tasks and scripts are
 * reused before new ones are made.
 */
#include "scenario/eval/ngl_evaluation.h"

#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "scenario/module/ngl_code.h"
#include "sorvath/objects/l_task_obj.h"
#include "system/thread/s_critical_section.h"
#include "sorvath/types/l_value.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace SellundraGL {

// A value whose Sorvath part holds no object is passed over for the default. The pointer returned
// holds no reference, so the value has to outlive its use.
Sorvath::LObject *SorvathSelf(const NGLScriptValue &value, NGLKernel &kernel) {
  const NGLScriptValue *candidates[] = {&value, &kernel.GetDefaultValue()};
  for (const NGLScriptValue *candidate : candidates) {
    if (candidate->GetSorvath() != nullptr && candidate->GetSorvath()->m_pObject) {
      return candidate->GetSorvath()->m_pObject.Get();
    }
  }
  return nullptr;
}

Calmeth::CMObject *CalmethSelf(const NGLScriptValue &value, NGLKernel &kernel) {
  if (value.GetKind() == 0 && value.calmethObject != nullptr) return value.calmethObject;
  const NGLScriptValue &fallback = kernel.GetDefaultValue();
  return fallback.GetKind() == 0 ? fallback.calmethObject : nullptr;
}

// Widens unit by unit without decoding, so a surrogate pair stays two entries and indexes still
// match the source text.
std::u32string Units32(const SSystem::SString &text) {
  std::u32string units;
  for (uint32_t i = 0; i < text.GetLength(); ++i) units += static_cast<char32_t>(text.GetText()[i]);
  return units;
}

Sorvath::LTaskObj *KernelTask(NGLKernel &kernel, Sorvath::LObjPtr &made) {
  // Held by `made` for the call: a native of the evaluation may clear the kernel, which lets
  // the kernel's own hold go.
  if (auto *task = dynamic_cast<Sorvath::LTaskObj *>(kernel.GetScriptContext().sorvathObject.Get())) {
    made = kernel.GetScriptContext().sorvathObject;
    return task;
  }
  Sorvath::LVirtualMachine *vm = kernel.GetSorvathMachine();
  if (vm == nullptr) return nullptr;
  // The new task is not stored in the kernel: `made` holds it, and the pointer returned is good
  // only while something does.
  made = Sorvath::LObjPtr::Adopt(new Sorvath::LTaskObj(vm->m_pTaskClass));
  return static_cast<Sorvath::LTaskObj *>(made.Get());
}

Calmeth::CMScript *KeptCalmethScript(NGLKernel &kernel, NGLCode *command, const wchar_t *text) {
  // A kept script is returned without looking at `text`, which matters on first use only.
  if (auto *kept = BSLCast<Calmeth::CMScript>(command->GetAttachedObject())) return kept;
  auto *script = new Calmeth::CMScript;
  command->SetAttachedObject(script);
  Calmeth::CMVirtualMachine *machine = kernel.GetCalmethMachine();
  if (kernel.GetScriptContext().calmeth == nullptr || machine == nullptr) return script;
  SSystem::SCriticalSection::ScopedLock lock(&machine->GetCompileLock());
  if (script->ParseText(machine->GetCompileContext(), text != nullptr ? text : L"", kernel.GetCalmethTracer()) != 0) {
    // What parsed before the error is not the command's script: the element keeps an empty one.
    script = new Calmeth::CMScript;
    command->SetAttachedObject(script);
  }
  return script;
}

// The closers still awaited form a stack, and only a ')' met while it is empty ends the
// expression: "f(')')+1) x" yields "f(')')+1" and leaves `at` before " x".
std::wstring ReadEmbeddedExpression(const std::wstring &text, size_t &at) {
  while (at < text.size() && text[at] == L' ') ++at;
  const size_t start = at;
  std::wstring closers;
  while (at < text.size()) {
    const wchar_t c = text[at];
    if (c == L'"' || c == L'\'') {
      for (++at; at < text.size() && text[at] != c; ++at) {
        if (text[at] == L'\\') ++at;
      }
      if (at < text.size()) ++at;
      continue;
    }
    if (closers.empty() && c == L')') {
      std::wstring expression = text.substr(start, at - start);
      ++at;
      return expression;
    }
    if (c == L'(') closers += L')';
    else if (c == L'[') closers += L']';
    else if (c == L'{') closers += L'}';
    else if (!closers.empty() && c == closers.back()) closers.pop_back();
    ++at;
  }
  return text.substr(start);  // no closing ')': the rest is the expression
}

}  // namespace SellundraGL
