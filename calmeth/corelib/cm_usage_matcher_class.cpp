#include "calmeth/corelib/cm_usage_matcher_class.h"

#include "calmeth/corelib/cm_native_arguments.h"
#include "calmeth/corelib/cm_string_parser.h"
#include "calmeth/corelib/cm_usage_matcher.h"
#include "system/string/s_parser_error_logger.h"
#include "system/string/s_string_array.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMUsageMatcherClass, "Calmeth::CMUsageMatcherClass", CMClass)

namespace {

namespace A = NativeArguments;

CMUsageMatcher *This(CMContext *ctx, CMObject *self, const wchar_t *method) {
  auto *matcher = BSLCast<CMUsageMatcher>(self);
  if (matcher == nullptr) A::RaiseWrongThis(ctx, L"UsageMatcher", method);
  return matcher;
}

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMUsageMatcher *matcher = This(ctx, self, nullptr);
  if (matcher == nullptr) return nullptr;
  SSystem::SString text;
  A::Text(arguments, count, 0, text);
  // Errors of the constructor only go to the trace output.
  SSystem::SParserErrorTracer tracer;
  matcher->Compile(text, &tracer);
  return nullptr;
}

CMObject *SetUsage(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMUsageMatcher *matcher = This(ctx, self, L"setUsage");
  if (matcher == nullptr) return nullptr;
  SSystem::SString text;
  A::Text(arguments, count, 0, text);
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
    A::StoreElement(ctx, target, static_cast<int32_t>(i),
                    ctx->NewString(parameter != nullptr ? parameter->GetWideCharArray() : L""));
  }
}

CMObject *Parse(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMUsageMatcher *matcher = This(ctx, self, L"parse");
  if (matcher == nullptr) return nullptr;
  if (!matcher->Matcher().HasUsage()) return ctx->NewString(L"");
  SSystem::SString text;
  A::Text(arguments, count, 0, text);
  SSystem::SStringParser parser(text);
  SSystem::SParserErrorLogger logger;
  SSystem::SStringArray parameters;
  if (matcher->Matcher().ParseNext(parser, &parameters, &logger) != 0) return FailureText(ctx, logger);
  if (CMObject *target = A::Object(arguments, count, 1)) StoreParameters(ctx, target, parameters);
  return nullptr;
}

CMObject *ParseNext(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMUsageMatcher *matcher = This(ctx, self, L"parseNext");
  if (matcher == nullptr) return nullptr;
  auto *source = BSLCast<CMStringParser>(A::Object(arguments, count, 0));
  if (source == nullptr) {
    ctx->ThrowException(L"UsageMatcher.parseNext 関数の引数が null です", L"NullPointerException");
    return nullptr;
  }
  if (!matcher->Matcher().HasUsage()) return ctx->NewString(L"");
  SSystem::SParserErrorLogger logger;
  SSystem::SStringArray parameters;
  if (matcher->Matcher().ParseNext(source->Parser(), &parameters, &logger) != 0) return FailureText(ctx, logger);
  CMObject *target = A::Object(arguments, count, 1);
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
  auto *source = BSLCast<CMStringParser>(A::Object(arguments, count, 0));
  if (source == nullptr) {
    ctx->ThrowException(L"UsageMatcher.find 関数の引数が null です", L"NullPointerException");
    return nullptr;
  }
  const auto kind = static_cast<int32_t>(A::Integer(arguments, count, 1, 0));
  return ctx->NewInteger(matcher->Matcher().Find(source->Parser(), kind), 7);
}

}  // namespace

void CMUsageMatcherClass::DeclareMembers(CMContext *ctx) {
  SetInstanceTemplate(ctx, new CMUsageMatcher(this));
  A::DefineInteger(ctx, this, L"utWildCardToken", 4);
  A::DefineInteger(ctx, this, L"utWildCardUsage", 5);
  A::DefineInteger(ctx, this, L"utWildCardExpression", 6);
  SSystem::SParserErrorTracer tracer;
  DeclareMethod(ctx, &tracer, L"<init>", nullptr, L"String usage", nullptr, &Construct, nullptr, 0, nullptr);
  DeclareMethod(ctx, &tracer, L"setUsage", nullptr, L"String usage", nullptr, &SetUsage, nullptr, 0, nullptr);
  DeclareMethod(ctx, &tracer, L"parse", L"String", L"String text, String[] aParams = null", nullptr, &Parse, nullptr,
                32, nullptr);
  DeclareMethod(ctx, &tracer, L"parseNext", L"String", L"StringParser parser, String[] aParams = null", nullptr,
                &ParseNext, nullptr, 32, nullptr);
  DeclareMethod(ctx, &tracer, L"find", L"int", L"StringParser parser, int typeWildCard = UsageMatcher.utWildCardToken",
                nullptr, &Find, nullptr, 32, nullptr);
}

}  // namespace Calmeth
