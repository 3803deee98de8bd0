// The script value "UsageMatcher": a compiled usage template and the text it came from.
#pragma once

#include "calmeth/values/object/cm_object.h"
#include "system/string/s_string.h"
#include "system/string/s_usage_matcher.h"

namespace SSystem {
class SParserErrorInterface;
}

namespace Calmeth {

class CMUsageMatcher : public CMObject {
  BSL_DECLARE_RUNTIME_CLASS(CMUsageMatcher)

 public:
  explicit CMUsageMatcher(CMClass *cls) : CMObject(kKindOther, cls) {}

  SSystem::SUsageMatcher &Matcher() { return matcher_; }
  const SSystem::SString &GetUsage() const { return usage_; }
  // Compiles the text; the usage text changes only on success. 0 on success.
  int32_t Compile(const SSystem::SString &text, SSystem::SParserErrorInterface *errors);
  // Compiles with a logger and raises its first message on failure.
  void CompileOrRaise(CMContext *ctx, const SSystem::SString &text);

  const wchar_t *GetScriptClassName() override;
  bool IsString() override;
  bool ToText(SSystem::SString &out) override;
  void DumpText(SSystem::SFileInterface *file, int64_t depth, const wchar_t *indent) override;
  void ResetForReuse(CMContext *ctx) override;
  CMObject *CloneDeep(CMContext *ctx) override;
  CMObject *Assign(CMContext *ctx, CMObject *value) override;

 private:
  SSystem::SUsageMatcher matcher_;
  SSystem::SString usage_;
};

}  // namespace Calmeth
