// The kernel's value evaluation and text expansion.
#include <string>

#include "bindings/sorvath/hosting/l_instant_evaluator.h"
#include "calmeth/interpreter/cm_context.h"
#include "scenario/eval/ngl_evaluation.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "sorvath/objects/l_task_obj.h"
#include "system/string/s_parser_error_tracer.h"

namespace SellundraGL {

// Gives out the wrapper, not the tracer behind it, so errors from either language's code gain the
// kernel's place and follow whichever tracer is set when they arrive.
SSystem::SParserErrorInterface *NGLKernel::GetCalmethTracer() { return &placedErrors_; }

namespace {

// Made on the first call and shared by all kernels; it takes the reports of a kernel whose tracer_
// is null.
SSystem::SParserErrorInterface &SystemTrace() {
  static SSystem::SParserErrorTracer systemTrace;
  return systemTrace;
}

// A null message still gives the place alone, so the caller can always take c_str() of the result.
std::wstring Placed(NGLKernel &kernel, const wchar_t *message) {
  return kernel.GetErrorPlace() + (message != nullptr ? message : L"");
}

}  // namespace

void NGLKernel::PlacedErrors::ReportError(SSystem::SStringParser *parser, const wchar_t *message) {
  // The tracer is looked up at each report, so a change of tracer_ counts from the next one on.
  // The text passed on is a temporary that lasts only for the call.
  SSystem::SParserErrorInterface *to = kernel_.tracer_ != nullptr ? kernel_.tracer_ : &SystemTrace();
  to->ReportError(parser, Placed(kernel_, message).c_str());
}

void NGLKernel::PlacedErrors::ReportWarning(SSystem::SStringParser *parser, const wchar_t *message) {
  SSystem::SParserErrorInterface *to = kernel_.tracer_ != nullptr ? kernel_.tracer_ : &SystemTrace();
  to->ReportWarning(parser, Placed(kernel_, message).c_str());
}

namespace {

// The type code of what the compiled expression gives, or -1.
int32_t ResultTypeOf(const Sorvath::LInstantEvaluator &evaluator) {
  auto *function = dynamic_cast<Sorvath::LFunctionObj *>(evaluator.function.Get());
  // An empty function, another class or a missing prototype all end as -1, which EvaluateValue
  // reads as "not a primitive".
  if (function == nullptr || function->m_spPrototype == nullptr) return -1;
  return function->m_spPrototype->m_typeReturn.m_type;
}

}  // namespace

NGLScriptValue NGLKernel::EvaluateValue(const wchar_t *text, NGLScriptValue &self, bool reference) {
  // The caller's value is changed here: a null self becomes the default value. Callers that must
  // keep their own value pass a copy.
  if (self.IsNull()) self.Assign(defaultValue_);
  const SSystem::SString source(text != nullptr ? text : L"");
  Sorvath::LVirtualMachine *vm = GetSorvathMachine();
  NGLScriptValue result;
  if (vm != nullptr && (scripting_.language == 1 || defaultValue_.GetKind() == 1)) {
    // As the Calmeth machine's gate: once stopped, no evaluation runs script.
    if (IsStopRequested()) return result;
    Sorvath::LInstantEvaluator evaluator(vm);
    // Without an object the class passed to the compiler is null too, so the expression is
    // compiled with no self.
    Sorvath::LObject *object = self.GetSorvath() != nullptr ? self.GetSorvath()->m_pObject.Get() : nullptr;
    const std::u32string units = Units32(source);
    if (!evaluator.CompileExpression(units.c_str(), object != nullptr ? object->GetClass() : nullptr, 0, nullptr)) {
      TraceError(SSystem::SString(evaluator.message).GetWideCharArray());
      return result;
    }
    // A reference to a primitive is the variable itself: compiled again to give its pointer.
    const int32_t type = ResultTypeOf(evaluator);
    // The first compilation only tells the type. Codes from 0 to typeDouble are compiled a second
    // time for a pointer; -1 and higher codes keep the function already made.
    if (reference && type >= 0 && type <= Sorvath::LType::typeDouble) {
      Sorvath::LClass *pointer = vm->GetPointerClassAs(Sorvath::LType(type));
      if (!evaluator.CompileExpression(units.c_str(), object != nullptr ? object->GetClass() : nullptr,
                                       Sorvath::LInstantEvaluator::resultObject, pointer)) {
        TraceError(SSystem::SString(evaluator.message).GetWideCharArray());
        return result;
      }
    }
    // Declared outside the call so that whatever KernelTask stores in it lasts until the result
    // has been assigned.
    Sorvath::LObjPtr made;
    result.AssignSorvath(evaluator.CallFunction(KernelTask(*this, made), object).m_valResult);
    return result;
  }
  RunCalmeth([&](Calmeth::CMContext &ctx) {
    Calmeth::CMObject *value = ctx.EvaluateSource(source.GetText() != nullptr ? SSystem::SString(source).GetWideCharArray() : L"",
                                                  self.GetKind() == 0 ? self.calmethObject : nullptr, GetCalmethTracer());
    result.calmethContext = &ctx;
    result.AssignCalmeth(value);
    // The evaluation's own reference goes back only after AssignCalmeth has seen the object;
    // earlier, the object could already be gone.
    ctx.ReleaseObject(value);
  });
  return result;
}

// Copies plain text and replaces each "%(...)" with its value; a '%' before any other character
// gives that character. "100%% %x" becomes "100% x": the first mark adds '%', the second adds 'x'.
SSystem::SString NGLKernel::ExpandText(const wchar_t *text, const NGLScriptValue &value) {
  if (text == nullptr) return SSystem::SString(L"");
  const NGLScriptValue &self = value.GetKind() == -1 ? defaultValue_ : value;
  Sorvath::LVirtualMachine *vm = GetSorvathMachine();
  // Any self not of kind 0, a null one included, goes to Sorvath when there is a machine; the rest
  // go to Calmeth.
  const bool sorvath = vm != nullptr && self.GetKind() != 0;
  const std::wstring source(text);
  std::wstring out;
  size_t at = 0;
  // An expression may load a game or clear the kernel (a native of the game's), retiring the
  // thread whose command expands: the expressions after it would run in the loaded game.
  NGLThread *const running = runningThread_;
  while (at < source.size() && (running == nullptr || !IsRetired(running))) {
    const size_t mark = source.find(L'%', at);
    if (mark == std::wstring::npos) break;
    out.append(source, at, mark - at);
    at = mark + 1;
    if (at >= source.size()) break;  // a '%' at the very end adds nothing
    if (source[at] != L'(') {
      out += source[at++];
      continue;
    }
    ++at;
    const std::wstring expression = ReadEmbeddedExpression(source, at);
    if (sorvath) {
      // The expression has already been read past, so a stop drops its value while the plain text
      // around it is still copied.
      if (IsStopRequested()) continue;
      Sorvath::LInstantEvaluator evaluator(vm);
      Sorvath::LObject *object = SorvathSelf(self, *this);
      std::u32string units(expression.begin(), expression.end());
      // Embedded expressions that do not compile are silent.
      if (evaluator.CompileExpression(units.c_str(), object != nullptr ? object->GetClass() : nullptr, 0, nullptr)) {
        Sorvath::LObjPtr made;
        SSystem::SString piece = evaluator.EvaluateString(KernelTask(*this, made), object);
        out += piece.GetWideCharArray();
      }
    } else {
      RunCalmeth([&](Calmeth::CMContext &ctx) {
        Calmeth::CMObject *result = ctx.EvaluateSource(expression.c_str(), CalmethSelf(self, *this), GetCalmethTracer());
        SSystem::SString piece;
        // A null result, or one that gives no text, adds nothing.
        if (result != nullptr && result->ToText(piece)) out += piece.GetWideCharArray();
        ctx.ReleaseObject(result);
      });
    }
  }
  const bool stopped = running != nullptr && IsRetired(running);
  // Adds what follows the last mark. For "abc%" the position already equals the size, so the
  // result is "abc"; a retired thread gets only what was built so far.
  if (at < source.size() && !stopped) out.append(source, at, std::wstring::npos);
  return SSystem::SString(out.c_str());
}

}  // namespace SellundraGL
