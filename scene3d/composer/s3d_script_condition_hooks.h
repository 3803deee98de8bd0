// What the script languages install at start-up so that scene controllers can compile and
// evaluate short conditions and hold script values without depending on the languages, which
// lie above the scene layer. Until installed nothing compiles: conditions count as false and
// held values as empty.
#pragma once

#include <cstdint>

#include "scene3d/composer/s3d_scene_composer.h"

namespace SSystem {
class SParserErrorInterface;
}  // namespace SSystem

namespace MovenaGL {

// Compiled code, or a value kept from one evaluation; the language frees it.
class S3DScriptCondition {
 public:
  virtual ~S3DScriptCondition() = default;
  // The language whose table made it, so that its runs reach the same table.
  int32_t language = -1;
};

class S3DScriptConditionHooks {
 public:
  enum Language : int32_t { languageCalmeth = 0, languageSorvath = 1 };
  enum Truth : int32_t { truthNone = -1, truthFalse = 0, truthTrue = 1 };

  virtual ~S3DScriptConditionHooks() = default;

  // The text compiled in the composition's environment of the language; null after the error
  // went to the tracer (which may be null).
  virtual S3DScriptCondition *Compile(S3DSceneComposer::Composition *composition, int32_t language,
                                      const wchar_t *text, SSystem::SParserErrorInterface *tracer) = 0;
  // Runs compiled code once: its truth by the language's rule, truthNone without a value.
  virtual int32_t Evaluate(S3DScriptCondition &code, SSystem::SParserErrorInterface *tracer) = 0;
  // Evaluates the text once as a reference (normally to a variable) and keeps the value; null
  // when it gave none.
  virtual S3DScriptCondition *EvaluateReference(S3DSceneComposer::Composition *composition, int32_t language,
                                                const wchar_t *text, SSystem::SParserErrorInterface *tracer) = 0;
  // The present truth of a kept value (a variable's present value), truthNone when it leads
  // to no value any more.
  virtual int32_t ReadTruth(S3DScriptCondition &held) = 0;
};

// One table per language: a language's own table answers its texts; the table installed
// without a language answers the languages that have none. Null uninstalls.
void InstallScriptConditionHooks(S3DScriptConditionHooks *hooks);
void InstallScriptConditionHooks(int32_t language, S3DScriptConditionHooks *hooks);
// The table installed for the language (null: none, or a language out of range).
S3DScriptConditionHooks *GetScriptConditionHooks(int32_t language);
// The table callers use: it routes each text and each kept code to the table of its language.
// Null while no table is installed.
S3DScriptConditionHooks *GetScriptConditionHooks();

}  // namespace MovenaGL
