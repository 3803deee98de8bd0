#include "bindings/sorvath/hosting/sorvath_condition_hooks.h"

#include <memory>

#include "bindings/sorvath/hosting/compiled_expression.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/s3d_composition_manager.h"

namespace Sorvath {

namespace {

class SorvathCondition : public MovenaGL::S3DScriptCondition {
 public:
  LCompiledExpression expression;
};

// The value one run of a reference gave; reading it runs no code.
class SorvathHeldValue : public MovenaGL::S3DScriptCondition {
 public:
  LValue value;
};

// A variable that holds an object: no pointer leads to it, so each read runs the compiled
// reference again, which only loads the variable.
class SorvathHeldVariable : public MovenaGL::S3DScriptCondition {
 public:
  LCompiledExpression expression;
};

LVirtualMachine *MachineOf(MovenaGL::S3DSceneComposer::Composition *composition) {
  MovenaGL::S3DSceneComposer *composer = composition != nullptr ? composition->GetComposer() : nullptr;
  MovenaGL::S3DCompositionManager *manager = composer != nullptr ? composer->GetManager() : nullptr;
  return manager != nullptr ? manager->GetSorvathMachine() : nullptr;
}

}  // namespace

MovenaGL::S3DScriptCondition *LSorvathConditionHooks::Compile(MovenaGL::S3DSceneComposer::Composition *composition,
                                                              int32_t, const wchar_t *text,
                                                              SSystem::SParserErrorInterface *tracer) {
  LVirtualMachine *machine = MachineOf(composition);
  if (machine == nullptr) return nullptr;
  auto condition = std::make_unique<SorvathCondition>();
  if (!condition->expression.Compile(machine, text)) {
    ReportToTracer(tracer, condition->expression.GetMessage());
    return nullptr;
  }
  return condition.release();
}

int32_t LSorvathConditionHooks::Evaluate(MovenaGL::S3DScriptCondition &code, SSystem::SParserErrorInterface *tracer) {
  auto *condition = dynamic_cast<SorvathCondition *>(&code);
  return condition != nullptr ? condition->expression.Truth(tracer) : truthNone;
}

MovenaGL::S3DScriptCondition *LSorvathConditionHooks::EvaluateReference(
    MovenaGL::S3DSceneComposer::Composition *composition, int32_t, const wchar_t *text,
    SSystem::SParserErrorInterface *tracer) {
  LVirtualMachine *machine = MachineOf(composition);
  if (machine == nullptr) return nullptr;
  bool objectVariable = false;
  auto variable = std::make_unique<SorvathHeldVariable>();
  LCompiledExpression &expression = variable->expression;
  if (!expression.CompileReference(machine, text, &objectVariable)) {
    ReportToTracer(tracer, expression.GetMessage());
    return nullptr;
  }
  if (objectVariable) {
    // The first run reports what a bad text raises, as a held value's one run does.
    expression.Run(tracer);
    if (expression.Raised()) return nullptr;
    return variable.release();
  }
  auto held = std::make_unique<SorvathHeldValue>();
  held->value = expression.Run(tracer);
  // A text whose one run raised keeps nothing.
  if (expression.Raised()) return nullptr;
  return held.release();
}

int32_t LSorvathConditionHooks::ReadTruth(MovenaGL::S3DScriptCondition &held) {
  if (auto *variable = dynamic_cast<SorvathHeldVariable *>(&held)) {
    const LValue now = variable->expression.Run(nullptr);
    if (variable->expression.Raised()) return truthNone;
    return LInstantEvaluator::ValueAsBoolean(now) ? truthTrue : truthFalse;
  }
  auto *kept = dynamic_cast<SorvathHeldValue *>(&held);
  if (kept == nullptr) return truthNone;
  // The same reading as a condition's: a held pointer to a real variable reads it as a real.
  return LInstantEvaluator::ValueAsBoolean(kept->value) ? truthTrue : truthFalse;
}

}  // namespace Sorvath
