// The host's ways into a context: a parsed script's statements, an expression text with and
// without a this object, a text in the scopes as they stand, and a function object with
// arguments. Each leaves the scope stack and the current this as they were, its result for
// the host and an exception pending at its place (or with a tracer, reported and cleared).
#include <gtest/gtest.h>

#include <functional>

#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "program_fixture.h"
#include "system/string/s_parser_error_logger.h"

namespace CalmethTest {
namespace {

using Calmeth::CMContext;
using Calmeth::CMObject;

class EntryPoints : public ProgramTest {
 protected:
  CMContext *Ctx() { return machine_->GetMainContext(); }
  CMObject *Integer(int64_t v) { return Ctx()->NewInteger(v, 7); }
  std::string Text(CMObject *value) {
    SSystem::SString text;
    if (value == nullptr || value->Dereference() == nullptr || !value->ToText(text)) return "null";
    return Utf8(text);
  }
  std::string Pending() {
    CMObject *pending = Ctx()->GetPendingException();
    return pending == nullptr ? "" : "!" + Text(pending);
  }
  // Parsed and kept by the machine; with run, its top level runs with the machine as scope.
  Calmeth::CMScript *Parse(const wchar_t *text, bool run = false) {
    return machine_->CompileScript(run ? Ctx() : nullptr, text, L"entry.cm");
  }
  Calmeth::CMFunctionObject *Function(const wchar_t *name) {
    CMObject *member = machine_->GetMember(Ctx(), name);
    CMObject *target = member != nullptr ? member->Dereference() : nullptr;
    Ctx()->ReleaseObject(member);  // the machine keeps it
    return target != nullptr && target->GetKind() == Calmeth::kKindFunction
               ? static_cast<Calmeth::CMFunctionObject *>(target)
               : nullptr;
  }
  uint64_t ExceptionLine() {
    SSystem::SString name, line;
    uint64_t index = 0, lineNumber = 0;
    return Ctx()->GetExceptionPosition(name, line, index, lineNumber) ? 0 : lineNumber;
  }
};

TEST_F(EntryPoints, EachRunLeavesItsResultAndTheScopesAsTheyWere) {
  ASSERT_NE(Parse(L"function add(a, b) { return a + b; }\nfunction fail(m) {\n  throw new Exception(m);\n}", true),
            nullptr);
  auto *self = new Calmeth::CMGenericObject(nullptr);
  Ctx()->ReleaseObject(self->DefineMember(Ctx(), L"v", Integer(21)));
  Calmeth::CMScript *statements = Parse(L"var x = 2;\nx = x * 21;\nreturn x;");
  Calmeth::CMScript *throwing = Parse(L"var a = 1;\nthrow new Exception(\"boom\");");
  ASSERT_NE(statements, nullptr);
  ASSERT_NE(throwing, nullptr);
  struct Row {
    const char *name;
    std::function<CMObject *()> run;
    const char *result;   // the value's text ("null" for none)
    const char *pending;  // "" or "!" and the message left pending
    uint64_t line;        // of the pending exception's place; 0 for none known
  };
  const Row rows[] = {
      {"script", [&] {
         Calmeth::CMCodeStream stream(statements);
         Ctx()->ExecuteScript(stream, nullptr);
         CMObject *value = Ctx()->TakeReturnValue();
         Ctx()->SetCompletionCode(0);
         return value;
       },
       "42", "", 0},
      {"script that throws", [&] {
         Calmeth::CMCodeStream stream(throwing);
         Ctx()->ExecuteScript(stream, nullptr);
         return static_cast<CMObject *>(nullptr);
       },
       "null", "!boom", 2},
      {"expression", [&] { return Ctx()->EvaluateSource(L"add(40, 2)", nullptr, nullptr); }, "42", "", 0},
      {"expression with this", [&] { return Ctx()->EvaluateSource(L"this.v * 2", self, nullptr); }, "42", "", 0},
      {"expression that fails", [&] { return Ctx()->EvaluateSource(L"missing + 1", nullptr, nullptr); }, "null",
       "!未定義シンボル 'missing'", 0},
      {"function", [&] {
         CMObject *arguments[] = {Integer(40), Integer(2)};
         CMObject *value = Ctx()->CallEntryFunction(Function(L"add"), nullptr, arguments, 2, nullptr);
         for (CMObject *each : arguments) Ctx()->ReleaseObject(each);
         return value;
       },
       "42", "", 0},
      {"function that throws", [&] {
         CMObject *arguments[] = {Ctx()->NewString(L"bad")};
         CMObject *value = Ctx()->CallEntryFunction(Function(L"fail"), nullptr, arguments, 1, nullptr);
         Ctx()->ReleaseObject(arguments[0]);
         return value;
       },
       "null", "!bad", 3},
  };
  for (const Row &row : rows) {
    const uint32_t scopes = Ctx()->GetScopeCount();
    CMObject *thisBefore = Ctx()->GetCurrentThis();
    CMObject *value = row.run();
    EXPECT_EQ(Text(value), row.result) << row.name;
    EXPECT_EQ(Pending(), row.pending) << row.name;
    EXPECT_EQ(ExceptionLine(), row.line) << row.name;
    EXPECT_EQ(Ctx()->GetScopeCount(), scopes) << row.name;
    EXPECT_EQ(Ctx()->GetCurrentThis(), thisBefore) << row.name;
    Ctx()->ReleaseObject(value);
    Ctx()->ClearPendingException();
  }
  // The statements' top-level variable lived in the run's own namespace, not the machine.
  CMObject *x = machine_->GetMember(Ctx(), L"x");
  EXPECT_EQ(x, nullptr);
  Ctx()->ReleaseObject(x);
  Ctx()->ClearPendingException();
  Ctx()->ReleaseObject(self);
}

TEST_F(EntryPoints, ATextRunsInTheScopesAsTheyStandAndATracerTakesTheError) {
  Ctx()->PushBlockScope();
  Ctx()->DefineVariable(L"local", Integer(5));
  CMObject *inside = Ctx()->EvaluateText(L"local + 1", nullptr);
  EXPECT_EQ(Text(inside), "6");
  Ctx()->ReleaseObject(inside);
  EXPECT_EQ(Ctx()->GetScopeCount(), 1u);
  // A source text's record is a frame of its own: the block's variable is out of its sight.
  SSystem::SParserErrorLogger logger;
  CMObject *outside = Ctx()->EvaluateSource(L"local + 1", nullptr, &logger);
  EXPECT_EQ(outside, nullptr);
  EXPECT_EQ(Pending(), "");
  ASSERT_EQ(logger.errors.GetLength(), 1u);
  EXPECT_EQ(Utf8(logger.errors[0]->message), "未定義シンボル 'local'");
  EXPECT_EQ(Ctx()->GetScopeCount(), 1u);
  Ctx()->PopScope();

  ASSERT_NE(Parse(L"function fail() { throw new Exception(\"traced\"); }", true), nullptr);
  SSystem::SParserErrorLogger calls;
  CMObject *result = Ctx()->CallEntryFunction(Function(L"fail"), nullptr, nullptr, 0, &calls);
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(Pending(), "");
  ASSERT_EQ(calls.errors.GetLength(), 1u);
  EXPECT_EQ(Utf8(calls.errors[0]->message), "traced");
  EXPECT_EQ(Ctx()->GetScopeCount(), 0u);
}

}  // namespace
}  // namespace CalmethTest
