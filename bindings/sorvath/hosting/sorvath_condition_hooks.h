// The Sorvath table of the scene layer's script conditions: texts compiled on the machine of
// the composition's manager and evaluated on a task of their own.
#pragma once

#include "scene3d/composer/s3d_script_condition_hooks.h"

namespace Sorvath {

class LSorvathConditionHooks : public MovenaGL::S3DScriptConditionHooks {
 public:
  MovenaGL::S3DScriptCondition *Compile(MovenaGL::S3DSceneComposer::Composition *composition, int32_t language,
                                        const wchar_t *text, SSystem::SParserErrorInterface *tracer) override;
  int32_t Evaluate(MovenaGL::S3DScriptCondition &code, SSystem::SParserErrorInterface *tracer) override;
  // The text runs once as a reference: a variable gives a pointer to it, which each ReadTruth
  // reads without running code, and so sees the variable's present value.
  MovenaGL::S3DScriptCondition *EvaluateReference(MovenaGL::S3DSceneComposer::Composition *composition,
                                                  int32_t language, const wchar_t *text,
                                                  SSystem::SParserErrorInterface *tracer) override;
  int32_t ReadTruth(MovenaGL::S3DScriptCondition &held) override;
};

}  // namespace Sorvath
