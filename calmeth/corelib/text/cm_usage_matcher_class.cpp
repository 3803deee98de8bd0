#include "calmeth/corelib/text/cm_usage_matcher_class.h"

#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/text/cm_string_parser.h"
#include "calmeth/corelib/text/cm_usage_matcher.h"
#include "calmeth/interpreter/cm_context.h"
#include "system/string/s_parser_error_logger.h"
#include "system/string/s_string_array.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMUsageMatcherClass, "Calmeth::CMUsageMatcherClass", CMClass)

namespace {


CMUsageMatcher *This(CMContext *ctx, CMObject *self, const wchar_t *method) {
  auto *matcher = BSLCast<CMUsageMatcher>(self);
  if (matcher == nullptr) {
    if (method != nullptr) {
      RaiseWrongThis(ctx, L"UsageMatcher", method);
    } else {
      RaiseOnce(ctx, L"UsageMatcher 構築関数の this が UsageMatcher ではありません");
    }
  }
  return matcher;
}

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMUsageMatcher *matcher = This(ctx, self, nullptr);
  if (matcher == nullptr) return nullptr;
  SSystem::SString text;
  CMNativeArguments(arguments, count).GetText(0, text);
  // Errors of the constructor only go to the trace output.
  SSystem::SParserErrorTracer tracer;
  matcher->Compile(text, &tracer);
  return nullptr;
}

CMObject *SetUsage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMUsageMatcher *matcher = This(ctx, self, L"setUsage");
  if (matcher == nullptr) return nullptr;
  SSystem::SString text;
  CMNativeArguments(arguments, count).GetText(0, text);
  matcher->CompileOrRaise(ctx, text);
  return nullptr;
}

// The first logged message as a String (empty when none was logged).
CMObject *FailureText(CMContext *ctx, SSystem::SParserErrorLogger &logger) {
  if (logger.errors.GetLength() > 0 && logger.errors[0] != nullptr) {
    return ctx->NewString(logger.errors[0]->message.GetWideCharArray());
  }
  return ctx->NewString(L"");
}

void StoreParameters(CMContext *ctx, CMObject *target, SSystem::SStringArray &parameters) {
  for (uint32_t i = 0; i < parameters.GetLength() && i <= INT32_MAX; ++i) {
    SSystem::SString *parameter = parameters[i];
    StoreResultElement(ctx, target, static_cast<int32_t>(i),
                    ctx->NewString(parameter != nullptr ? parameter->GetWideCharArray() : L""));
  }
}

CMObject *Parse(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMUsageMatcher *matcher = This(ctx, self, L"parse");
  if (matcher == nullptr) return nullptr;
  if (!matcher->Matcher().HasUsage()) return ctx->NewString(L"");
  SSystem::SString text;
  CMNativeArguments(arguments, count).GetText(0, text);
  SSystem::SStringParser parser(text);
  SSystem::SParserErrorLogger logger;
  SSystem::SStringArray parameters;
  if (matcher->Matcher().ParseNext(parser, &parameters, &logger) != 0) return FailureText(ctx, logger);
  if (CMObject *target = CMNativeArguments(arguments, count).GetObject(1)) StoreParameters(ctx, target, parameters);
  return nullptr;
}

CMObject *ParseNext(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMUsageMatcher *matcher = This(ctx, self, L"parseNext");
  if (matcher == nullptr) return nullptr;
  auto *source = BSLCast<CMStringParser>(CMNativeArguments(arguments, count).GetObject(0));
  if (source == nullptr) {
    ctx->ThrowException(L"UsageMatcher.parseNext 関数の引数が null です", L"NullPointerException");
    return nullptr;
  }
  if (!matcher->Matcher().HasUsage()) return ctx->NewString(L"");
  SSystem::SParserErrorLogger logger;
  SSystem::SStringArray parameters;
  if (matcher->Matcher().ParseNext(source->Parser(), &parameters, &logger) != 0) return FailureText(ctx, logger);
  CMObject *target = CMNativeArguments(arguments, count).GetObject(1);
  if (target == nullptr) {
    ctx->ThrowException(L"UsageMatcher.parseNext 関数の引数が null です", L"NullPointerException");
    return nullptr;
  }
  StoreParameters(ctx, target, parameters);
  return nullptr;
}

CMObject *Find(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMUsageMatcher *matcher = This(ctx, self, L"find");
  if (matcher == nullptr) return nullptr;
  auto *source = BSLCast<CMStringParser>(CMNativeArguments(arguments, count).GetObject(0));
  if (source == nullptr) {
    ctx->ThrowException(L"UsageMatcher.find 関数の引数が null です", L"NullPointerException");
    return nullptr;
  }
  const auto kind = static_cast<int32_t>(CMNativeArguments(arguments, count).GetInteger(1, 0));
  return ctx->NewInteger(matcher->Matcher().Find(source->Parser(), kind), 7);
}

}  // namespace

void CMUsageMatcherClass::DeclareMembers(CMContext *ctx) {
  SetInstanceTemplate(ctx, new CMUsageMatcher(this));
  CMNativeDeclarer declare(ctx, this);
  declare.IntegerConstant(L"utWildCardToken", 4);
  declare.IntegerConstant(L"utWildCardUsage", 5);
  declare.IntegerConstant(L"utWildCardExpression", 6);
  declare.Constructor(L"String usage", &Construct);
  declare.Method(L"setUsage", nullptr, L"String usage", &SetUsage);
  declare.Method(L"parse", L"String", L"String text, String[] aParams = null", &Parse, kNativeConst);
  declare.Method(L"parseNext", L"String", L"StringParser parser, String[] aParams = null", &ParseNext, kNativeConst);
  declare.Method(L"find", L"int", L"StringParser parser, int typeWildCard = UsageMatcher.utWildCardToken", &Find,
                 kNativeConst);
}

}  // namespace Calmeth
