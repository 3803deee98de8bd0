// Parameter lists, from a declaration's "(" group or from the prototype texts natives declare
// their methods with: "[type] name [= default]" separated by ",", optionally ending in "...".
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_function_prototype.h"
#include "calmeth/interpreter/code/cm_code.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_language_tables.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "calmeth/interpreter/code/cm_source_parser.h"
#include "calmeth/values/class/cm_class.h"
#include "system/string/s_parser_error_interface.h"
#include "system/thread/s_critical_section.h"

namespace Calmeth {

namespace {

constexpr uint32_t kWordVoid = 31;
constexpr uint32_t kOperatorComma = 44;

// Errors of the list itself carry no position.
int32_t Fail(SSystem::SParserErrorInterface *tracer, const wchar_t *message) {
  // Without a tracer the message is dropped, but the answer is still 1 and the parse is refused.
  if (tracer != nullptr) {
    CMSourceParser nowhere;
    tracer->ReportError(&nowhere, message);
  }
  return 1;
}

}  // namespace

void CMFunctionPrototype::ClearParameters() {
  classes_.clear();
  names_.clear();
  wideNames_.clear();
}

// A null text is an empty parameter list and succeeds with 0.
int32_t CMFunctionPrototype::ParseText(CMContext *ctx, const wchar_t *text,
                                       SSystem::SParserErrorInterface *tracer) {
  ClearParameters();
  if (text == nullptr) return 0;
  CMScript script;
  {
    CMVirtualMachine *machine = ctx->GetMachine();
    // The lock covers only the tokenising, which uses the machine's shared compile context. It is
    // let go before ParseStream, which may run script expressions for defaults.
    SSystem::SCriticalSection::ScopedLock lock(&machine->GetCompileLock());
    script.ParseString(machine->GetCompileContext(), SSystem::SString(text), tracer);
  }
  CMCodeStream stream(&script);
  return ParseStream(ctx, stream, tracer);
}

// Answers 0 for an accepted list and 1 for a refused one. Parameters are added as they are read,
// so a refused list can leave its first ones behind; the native declarations delete the prototype
// in that case.
int32_t CMFunctionPrototype::ParseStream(CMContext *ctx, CMCodeStream &stream,
                                         SSystem::SParserErrorInterface *tracer) {
  ClearParameters();
  CMCode *first = stream.Peek(0);
  if (first != nullptr && first->GetKind() == CMCode::kindControl &&
      static_cast<CMCodeControl *>(first)->GetCode() == kWordVoid) {
    stream.Next();
    // The word void must stand alone: it gives an empty list, and anything after it is an error.
    if (stream.Peek(0) == nullptr) return 0;
    return Fail(tracer, L"void 指定の書式が不正です");
  }
  for (uint32_t i = 0;; ++i) {
    CMCode *node = stream.Peek(0);
    if (node == nullptr) return 0;
    if (node->GetKind() == CMCode::kindSymbol &&
        static_cast<CMCodeSymbol *>(node)->GetName().Compare(L"...") == 0) {
      stream.Next();
      // For "a, ..." the list holds one parameter and the variadic flag; the dots themselves add
      // no entry.
      flags |= kProtoVariadic;
      if (stream.Peek(0) != nullptr) return Fail(tracer, L"引数が ... で終わっていません");
      return 0;
    }
    // The type is optional. In "x = 1" the x names no class, so the cursor goes back, the class is
    // null and x is read again as the name.
    CMClass *cls = ctx->ReadParameterType(stream);
    CMCode *name = stream.Peek(0);
    if (name == nullptr || name->GetKind() != CMCode::kindSymbol) {
      return Fail(tracer, L"引数名が指定されていません");
    }
    stream.Next();
    if (IsOperator(stream.Peek(0), kOperatorAssign)) {
      stream.Next();
      // A default is evaluated once, while the list is read, and not at each call. An exception in
      // it is reported to the tracer and leaves a null default, but the list goes on.
      CMObject *value = ctx->EvaluateExpression(stream, 1);
      if (ctx->GetPendingException() != nullptr) {
        ctx->ReportPendingException(tracer);
        ctx->ReleaseObject(value);
        value = nullptr;
      }
      SetDefaultValue(i, value);
    }
    CMCode *separator = stream.Peek(0);
    if (separator != nullptr) {
      if (!IsOperator(separator, kOperatorComma)) return Fail(tracer, L"引数が ',' で区切られていません");
      // The end of the stream is checked at the top of the loop, so a comma after the last
      // parameter is accepted.
      stream.Next();
    }
    // An untyped parameter still adds its null class, which keeps classes, names and default
    // indexes in step.
    classes_.push_back(cls);
    AddName(static_cast<CMCodeSymbol *>(name)->GetName());
  }
}

CMClass *CMContext::ReadParameterType(CMCodeStream &stream) {
  stream.SkipLineMarkers();
  // Taken after the line markers, so a rewind lands right on the word that was not a type.
  const int64_t start = stream.GetCursor();
  CMObject *type = ReadTypeName(stream);
  if (type == nullptr || type->GetKind() != kKindClass) {
    stream.SetCursor(start);
    ReleaseObject(type);
    return nullptr;
  }
  auto *cls = static_cast<CMClass *>(type);
  // Classes live as long as their machine; the reference taken by the read is not kept.
  ReleaseObject(type);
  // Dimensions after the type can turn the class into another one, so the caller must use this
  // answer.
  return ReadArrayDimensions(stream, cls);
}

}  // namespace Calmeth
