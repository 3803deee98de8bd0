#include "bindings/calmeth/scene/cm_scene_condition_hooks.h"

#include "bindings/calmeth/scene/cm_scene_machine_hooks.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/interpreter/machine/cm_engine_call.h"
#include "calmeth/values/object/cm_object.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/s3d_calmeth_hooks.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/s3d_script_condition_hooks.h"
#include "system/string/s_parser_error_interface.h"
#include "system/string/s_string.h"
#include "system/string/s_string_parser.h"

namespace Calmeth {

namespace {

using MovenaGL::S3DScriptCondition;
using MovenaGL::S3DScriptConditionHooks;

CMVirtualMachine *MachineOf(MovenaGL::S3DSceneComposer::Composition *composition) {
  MovenaGL::S3DSceneComposer *composer = composition != nullptr ? composition->GetComposer() : nullptr;
  MovenaGL::S3DCompositionManager *manager = composer != nullptr ? composer->GetManager() : nullptr;
  return manager != nullptr ? manager->GetCalmethMachine() : nullptr;
}

int32_t TruthOf(CMObject *value) {
  CMObject *target = value != nullptr ? value->Dereference() : nullptr;
  if (target == nullptr) return S3DScriptConditionHooks::truthNone;
  return target->GetBoolean() ? S3DScriptConditionHooks::truthTrue : S3DScriptConditionHooks::truthFalse;
}

// The function is parsed when it first runs: a text that does not parse reports at its first
// evaluation, which gives no truth.
// A function object and the context it runs on, which it owns; the context keeps the
// machine alive.
class CalmethCondition : public S3DScriptCondition {
 public:
  CalmethCondition(CMObject *function, CMContext *context) : function_(function), context_(context) {}
  ~CalmethCondition() override {
    context_->ReleaseObject(function_);
    delete context_;
  }
  CalmethCondition(const CalmethCondition &) = delete;
  CalmethCondition &operator=(const CalmethCondition &) = delete;

  // One run: its result with one reference, or null (a raised exception goes to the tracer).
  CMObject *Run(SSystem::SParserErrorInterface *tracer) {
    auto *function = BSLCast<CMFunctionObject>(function_->Dereference());
    if (function == nullptr) return nullptr;
    // Counted by the machine while it runs: its stop reaches a condition that never ends.
    CMEngineCall call(*context_);
    if (!call) return nullptr;
    CMObject *result = context_->CallEntryFunction(function, nullptr, nullptr, 0, nullptr);
    // A run the stop cut short gives no truth, whatever it left as its value.
    if (context_->GetCompletionCode() == 1) {
      context_->ReleaseObject(result);
      result = nullptr;
    }
    // Whatever came back with a raised exception is no value; the exception goes to the tracer.
    if (CMObject *pending = context_->GetPendingException()) {
      context_->ReleaseObject(result);
      result = nullptr;
      if (tracer != nullptr) {
        SSystem::SStringParser empty;
        SSystem::SString message = ExceptionMessageOf(pending);
        const wchar_t *wide = message.GetWideCharArray();
        tracer->ReportError(&empty, wide != nullptr ? wide : L"");
      }
    }
    context_->ClearPendingException();
    context_->SetCompletionCode(0);
    return result;
  }
  CMContext *Context() const { return context_; }

 private:
  CMObject *function_;
  CMContext *context_;
};

// Hands reports on to the tracer (which may be null) and notes that there was one.
class NotingTracer : public SSystem::SParserErrorInterface {
 public:
  explicit NotingTracer(SSystem::SParserErrorInterface *tracer) : tracer_(tracer) {}
  void ReportError(SSystem::SStringParser *parser, const wchar_t *message) override {
    reported = true;
    if (tracer_ != nullptr) tracer_->ReportError(parser, message);
  }
  void ReportWarning(SSystem::SStringParser *parser, const wchar_t *message) override {
    if (tracer_ != nullptr) tracer_->ReportWarning(parser, message);
  }
  bool reported = false;

 private:
  SSystem::SParserErrorInterface *tracer_;
};

// A value one evaluation gave, with the context that made it, which it owns.
class HeldValue : public S3DScriptCondition {
 public:
  HeldValue(CMObject *value, CMContext *context) : value_(value), context_(context) {}
  ~HeldValue() override {
    context_->ReleaseObject(value_);
    delete context_;
  }
  HeldValue(const HeldValue &) = delete;
  HeldValue &operator=(const HeldValue &) = delete;
  CMObject *Value() const { return value_; }

 private:
  CMObject *value_;
  CMContext *context_;
};

class SceneConditionHooks : public S3DScriptConditionHooks {
 public:
  S3DScriptCondition *Compile(MovenaGL::S3DSceneComposer::Composition *composition, int32_t, const wchar_t *text,
                              SSystem::SParserErrorInterface *tracer) override {
    CMVirtualMachine *machine = MachineOf(composition);
    if (machine == nullptr || text == nullptr) return nullptr;
    SSystem::SString code(L"function() { return (");
    code += text;
    code += L"); }";
    CMContext *context = nullptr;
    CMObject *function = SceneMachineHooksTable().CompileCode(machine, code.GetWideCharArray(), tracer, context);
    if (function == nullptr) return nullptr;
    return new CalmethCondition(function, context);
  }

  int32_t Evaluate(S3DScriptCondition &code, SSystem::SParserErrorInterface *tracer) override {
    auto *condition = dynamic_cast<CalmethCondition *>(&code);
    if (condition == nullptr) return truthNone;
    CMObject *result = condition->Run(tracer);
    const int32_t truth = TruthOf(result);
    condition->Context()->ReleaseObject(result);
    return truth;
  }

  // The text runs once, now; what it gave is kept and only read afterwards. A variable's own
  // value object changes as the script assigns it, so a flag naming it follows the variable.
  S3DScriptCondition *EvaluateReference(MovenaGL::S3DSceneComposer::Composition *composition, int32_t,
                                        const wchar_t *text, SSystem::SParserErrorInterface *tracer) override {
    CMVirtualMachine *machine = MachineOf(composition);
    if (machine == nullptr || text == nullptr) return nullptr;
    auto *context = new CMContext(machine, nullptr);
    CMObject *value = nullptr;
    NotingTracer noting(tracer);
    {
      // Counted by the machine while it runs: its stop reaches a text that never ends.
      CMEngineCall call(*context);
      if (call) value = context->EvaluateSource(text, nullptr, &noting);
    }
    if (context->GetPendingException() != nullptr) context->ReportPendingException(&noting);
    context->ClearPendingException();
    // A text the stop cut short gives no flag, whatever it left as its value, as a condition's
    // run gives no truth.
    const bool stopped = context->GetCompletionCode() == 1;
    context->SetCompletionCode(0);
    // Whatever a text that did not parse, or raised, left behind is no flag.
    if (stopped || noting.reported || TruthOf(value) == truthNone) {
      context->ReleaseObject(value);
      delete context;
      return nullptr;
    }
    return new HeldValue(value, context);
  }

  int32_t ReadTruth(S3DScriptCondition &held) override {
    auto *kept = dynamic_cast<HeldValue *>(&held);
    return kept != nullptr ? TruthOf(kept->Value()) : truthNone;
  }
};

}  // namespace

void InstallSceneConditionHooks() {
  static SceneConditionHooks hooks;
  MovenaGL::InstallScriptConditionHooks(S3DScriptConditionHooks::languageCalmeth, &hooks);
}

}  // namespace Calmeth
