#include "calmeth/corelib/text/cm_usage_matcher.h"

#include "calmeth/interpreter/cm_context.h"
#include "system/file/s_file_interface.h"
#include "system/string/s_parser_error_logger.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMUsageMatcher, "Calmeth::CMUsageMatcher", CMObject)

int32_t CMUsageMatcher::Compile(const SSystem::SString &text, SSystem::SParserErrorInterface *errors) {
  SSystem::SString copy(text);
  const int32_t result = matcher_.SetUsage(copy.GetWideCharArray(), errors);
  if (result == 0) usage_ = text;
  return result;
}

void CMUsageMatcher::CompileOrRaise(CMContext *ctx, const SSystem::SString &text) {
  SSystem::SParserErrorLogger logger;
  if (Compile(text, &logger) == 0) return;
  SSystem::SString message;
  if (logger.errors.GetLength() > 0 && logger.errors[0] != nullptr) message = logger.errors[0]->message;
  ctx->ThrowException(message.GetWideCharArray(), nullptr);
}

const wchar_t *CMUsageMatcher::GetScriptClassName() { return L"UsageMatcher"; }
bool CMUsageMatcher::IsString() { return true; }

bool CMUsageMatcher::ToText(SSystem::SString &out) {
  out = usage_;
  return true;
}

void CMUsageMatcher::DumpText(SSystem::SFileInterface *file, int64_t, const wchar_t *) {
  if (file == nullptr) return;
  SSystem::SString dumped(L"usage \"");
  dumped += usage_;
  dumped += L"\"";
  SSystem::SByteArray bytes;
  dumped.GetUTF8(bytes);
  if (bytes.count > 0) file->Write(bytes.items, bytes.count);
}

void CMUsageMatcher::ResetForReuse(CMContext *ctx) {
  matcher_.ClearUsage();
  usage_ = SSystem::SString();
  CMObject::ResetForReuse(ctx);
}

CMObject *CMUsageMatcher::CloneDeep(CMContext *) {
  auto *copy = new CMUsageMatcher(GetClassField());
  // A copy of a matcher without usage text holds no template at all.
  if (!usage_.IsEmpty()) copy->Compile(usage_, nullptr);
  return copy;
}

CMObject *CMUsageMatcher::Assign(CMContext *ctx, CMObject *value) {
  SSystem::SString text;
  if (value == nullptr || !value->ToText(text)) {
    ctx->ThrowException(L"文字列へ変換できません", nullptr);
    return nullptr;
  }
  CompileOrRaise(ctx, text);
  AddRef();
  return this;
}

}  // namespace Calmeth
