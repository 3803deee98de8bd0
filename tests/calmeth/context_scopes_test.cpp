// The context's scope stack as scripts rely on it: what a name finds, where a variable goes,
// what a closure keeps, and where an error is reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calmeth/interpreter/code/cm_script.h"
#include "calmeth/values/objects/cm_generic_object.h"
#include "calmeth_fixture.h"
#include "system/string/s_parser_error_logger.h"

namespace CalmethTest {
namespace {

using Calmeth::CMObject;

class ContextScopes : public CalmethTestBase {
 protected:
  CMObject *Space() { return ctx_->NewScopeLink(nullptr, 0, nullptr); }
  void Declare(CMObject *object, const wchar_t *name, int64_t value, uint32_t level = 0) {
    CMObject *member = ctx_->NewInteger(value, 7);
    member->SetDeclarationFlags(level);
    ctx_->ReleaseObject(object->DefineMember(ctx_, name, member));
  }
  // The integer a name finds; -1 for nothing.
  int64_t Find(const wchar_t *name) {
    CMObject *found = ctx_->FindSymbol(name);
    int64_t value = -1;
    if (found != nullptr) found->GetInteger(value);
    ctx_->ReleaseObject(found);
    return value;
  }
};

TEST_F(ContextScopes, NamesResolveInnermostFirstAndStopAtABoundary) {
  CMObject *outer = Space();
  CMObject *middle = Space();
  CMObject *inner = Space();
  Declare(outer, L"x", 1);
  Declare(outer, L"onlyOuter", 7);
  Declare(inner, L"x", 3);
  ctx_->PushScope(nullptr, outer, 0, 1, nullptr);
  ctx_->PushScope(nullptr, middle, 0, 0, nullptr);
  ctx_->PushScope(nullptr, inner, 0, 0, nullptr);
  EXPECT_EQ(Find(L"x"), 3);
  EXPECT_EQ(Find(L"onlyOuter"), 7);
  ctx_->PopScope();
  EXPECT_EQ(Find(L"x"), 1);
  // A call's frame hides the caller's locals.
  ctx_->PushScope(nullptr, Space(), 0, 1, nullptr);
  EXPECT_EQ(Find(L"onlyOuter"), -1);
  EXPECT_EQ(ctx_->GetPendingException(), nullptr);
  // Destruction pops what is left.
}

// A native's name of whole characters above U+FFFF finds the variable a script declared under
// the same text (stored as its pair), again through the lookup's memo, and the inner one once
// an inner scope declares it too; the next character's name is not found in its place.
TEST_F(ContextScopes, NamesAboveTheBasicPlaneResolveByTheirCharacters) {
  CMObject *outer = Space();
  CMObject *inner = Space();
  Declare(outer, L"\xD835\xDC53", 4);
  Declare(inner, L"y", 2);
  ctx_->PushScope(nullptr, outer, 0, 1, nullptr);
  ctx_->PushScope(nullptr, inner, 0, 0, nullptr);
  const wchar_t *name = L"\U0001D453";
  EXPECT_EQ(Find(name), 4);
  EXPECT_EQ(Find(name), 4);
  Declare(inner, L"\xD835\xDC53", 9);
  EXPECT_EQ(Find(name), 9);
  EXPECT_EQ(Find(L"\U0001D454"), -1);
  ctx_->ClearPendingException();
}

TEST_F(ContextScopes, MemberAccessAgainstTheRecordsLevel) {
  struct Row {
    int32_t level;
    int64_t found;
    const char *message;
  } rows[] = {
      {1, -1, "x はプライベートなメンバ参照です"},
      {2, 5, ""},
  };
  for (const Row &row : rows) {
    CMObject *scope = Space();
    Declare(scope, L"x", 5, 2);
    ctx_->PushScope(nullptr, scope, row.level, 1, nullptr);
    EXPECT_EQ(Find(L"x"), row.found) << row.level;
    EXPECT_EQ(PendingMessage(), row.message) << row.level;
    ctx_->ClearPendingException();
    ctx_->PopScope();
  }
}

TEST_F(ContextScopes, VariablesGoToTheInnermostScope) {
  ctx_->DefineVariable(L"v", ctx_->NewInteger(1, 7));
  EXPECT_EQ(PendingMessage(), "名前空間が存在しない為、変数を作成できません");
  ctx_->ClearPendingException();

  CMObject *outer = Space();
  ctx_->PushScope(nullptr, outer, 0, 1, nullptr);
  ctx_->PushScope(nullptr, Space(), 0, 0, nullptr);
  ctx_->DefineVariable(L"v", ctx_->NewInteger(4, 7));
  EXPECT_EQ(Find(L"v"), 4);
  ctx_->PopScope();
  EXPECT_EQ(Find(L"v"), -1) << "a block's variable ends with the block";
}

TEST_F(ContextScopes, CurrentThisFollowsPushAndPop) {
  auto *a = new Calmeth::CMGenericObject(nullptr);
  auto *b = new Calmeth::CMGenericObject(nullptr);
  a->AddRef();
  b->AddRef();  // the test keeps one of each
  ctx_->PushScope(a, nullptr, 0, 1, nullptr);
  EXPECT_EQ(ctx_->GetCurrentThis(), a);
  ctx_->PushScope(nullptr, Space(), 0, 1, nullptr);  // a static call keeps the caller's this
  EXPECT_EQ(ctx_->GetCurrentThis(), a);
  ctx_->PopScope();
  ctx_->PushScope(b, nullptr, 0, 1, nullptr);
  EXPECT_EQ(ctx_->GetCurrentThis(), b);
  ctx_->PopScope();
  EXPECT_EQ(ctx_->GetCurrentThis(), a);
  // Popping a block's this inside a static frame does not reach the method's this.
  ctx_->PushScope(nullptr, Space(), 0, 1, nullptr);
  b->AddRef();
  ctx_->PushScope(b, nullptr, 0, 0, nullptr);
  ctx_->PopScope();
  EXPECT_EQ(ctx_->GetCurrentThis(), nullptr);
  ctx_->PopScope();
  EXPECT_EQ(ctx_->GetCurrentThis(), a);
  ctx_->PopScope();
  EXPECT_EQ(ctx_->GetCurrentThis(), nullptr);
  EXPECT_EQ(a->GetReferenceCount(), 1);
  EXPECT_EQ(b->GetReferenceCount(), 1);
  ctx_->ReleaseObject(a);
  ctx_->ReleaseObject(b);
}

TEST_F(ContextScopes, ClosuresCaptureFromTheFrameInward) {
  EXPECT_EQ(ctx_->CaptureScope(), nullptr);
  CMObject *top = Space();
  Declare(top, L"t", 1);
  ctx_->PushScope(nullptr, top, 0, 1, nullptr);
  CMObject *same = ctx_->CaptureScope();
  EXPECT_EQ(same, top) << "a lone frame record is its own environment";
  ctx_->ReleaseObject(same);

  CMObject *block = Space();
  Declare(block, L"b", 2);
  Declare(block, L"t", 9);
  ctx_->PushScope(nullptr, block, 0, 0, nullptr);
  CMObject *chain = ctx_->CaptureScope();
  ASSERT_NE(chain, nullptr);
  EXPECT_NE(chain, block);
  ctx_->PopScope();
  ctx_->PopScope();
  // The captured chain outlives the records and still sees both, the block's first.
  ctx_->PushScope(nullptr, chain, 0, 1, nullptr);
  EXPECT_EQ(Find(L"b"), 2);
  EXPECT_EQ(Find(L"t"), 9);
  ctx_->PopScope();
}

TEST_F(ContextScopes, SourcePlacesOfAParsedText) {
  Calmeth::CMScript script;
  SSystem::SParserErrorLogger log;
  script.SetSourceName(SSystem::SString(L"Title.src"));
  ASSERT_EQ(script.ParseText(ctx_, L"a = 1;\r\n  b = 2;  \r\nc", &log), 0);
  struct Row {
    uint64_t at;
    uint64_t line;
    const char *text;
  } rows[] = {{0, 1, "a = 1;"}, {6, 1, "a = 1;"}, {7, 1, "a = 1;"}, {8, 2, "  b = 2;"},
              {12, 2, "  b = 2;"}, {500, 3, "c"}};
  for (const Row &row : rows) {
    SSystem::SString name, line;
    uint64_t index = 0, number = 0;
    EXPECT_FALSE(Calmeth::CMContext::LocateSourcePosition(name, line, index, number, &script, row.at));
    EXPECT_EQ(number, row.line) << row.at;
    EXPECT_EQ(Utf8(line), row.text) << row.at;
    EXPECT_EQ(Utf8(name), "Title.src");
    EXPECT_EQ(index, row.at);
  }
  // A lone carriage return or line feed ends a line too.
  Calmeth::CMScript lone;
  ASSERT_EQ(lone.ParseText(ctx_, L"x\ry\nz", &log), 0);
  const Row loneRows[] = {{2, 2, "y"}, {4, 3, "z"}};
  for (const Row &row : loneRows) {
    SSystem::SString name, line;
    uint64_t index = 0, number = 0;
    Calmeth::CMContext::LocateSourcePosition(name, line, index, number, &lone, row.at);
    EXPECT_EQ(number, row.line) << row.at;
    EXPECT_EQ(Utf8(line), row.text) << row.at;
  }
  SSystem::SString name, line;
  uint64_t index = 0, number = 9;
  EXPECT_TRUE(Calmeth::CMContext::LocateSourcePosition(name, line, index, number, nullptr, 4));
  EXPECT_EQ(number, 0u);
  EXPECT_EQ(index, 4u);
}

TEST_F(ContextScopes, PendingExceptionReportsWhereItWasRaised) {
  Calmeth::CMScript script;
  SSystem::SParserErrorLogger log;
  script.SetSourceName(SSystem::SString(L"Main.src"));
  ASSERT_EQ(script.ParseText(ctx_, L"x;\n(y z)", &log), 0);
  auto *group = static_cast<Calmeth::CMParenthesis *>(script.GetChildAt(2));
  ctx_->SetCurrentPosition(group, 6);
  ctx_->ThrowException(L"first", nullptr);
  ctx_->SetCurrentPosition(&script, 0);
  ctx_->ThrowException(L"second", nullptr);  // the first one stays
  ctx_->ReportPendingException(&log);
  EXPECT_EQ(ctx_->GetPendingException(), nullptr);
  ASSERT_EQ(log.errors.GetLength(), 1u);
  EXPECT_EQ(Utf8(log.errors[0]->message), "first");
  EXPECT_EQ(Utf8(log.errors[0]->file), "Main.src");
  EXPECT_EQ(log.errors[0]->line, 2);
  ctx_->ReportPendingException(&log);  // nothing pending: no report
  EXPECT_EQ(log.errors.GetLength(), 1u);

  // An index beyond the text reports at its end.
  ctx_->SetCurrentPosition(group, 1000);
  ctx_->ThrowException(L"late", nullptr);
  ctx_->ReportPendingException(&log);
  ASSERT_EQ(log.errors.GetLength(), 2u);
  EXPECT_EQ(log.errors[1]->line, 2);
}

TEST_F(ContextScopes, TokenizerBindsNamesTheContextKnows) {
  CMObject *scope = Space();
  Declare(scope, L"N", 3);
  ctx_->PushScope(nullptr, scope, 0, 1, nullptr);
  Calmeth::CMScript script;
  SSystem::SParserErrorLogger log;
  ASSERT_EQ(script.ParseText(ctx_, L"N + M", &log), 0);
  ASSERT_EQ(script.GetChildCount(), 3u);
  auto *literal = BSLCast<Calmeth::CMCodeLiteral>(script.GetChildAt(0));
  ASSERT_NE(literal, nullptr);
  int64_t value = 0;
  EXPECT_TRUE(literal->GetValue()->GetInteger(value));
  EXPECT_EQ(value, 3);
  EXPECT_NE(BSLCast<Calmeth::CMCodeSymbol>(script.GetChildAt(2)), nullptr);
}

}  // namespace
}  // namespace CalmethTest

namespace CalmethTest {
namespace {

TEST_F(ContextScopes, ExceptionsKeepTheirPlaceAndFallBackToTheEvaluatedText) {
  Calmeth::CMScript script;
  SSystem::SParserErrorLogger log;
  ASSERT_EQ(script.ParseText(ctx_, L"a\nb", &log), 0);
  ctx_->SetCurrentPosition(&script, 2);
  auto *made = BSLCast<Calmeth::CMExceptionValue>(ctx_->NewException(L"m"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetPositionGroup(), &script);
  EXPECT_EQ(made->GetPositionIndex(), 2u);
  ctx_->ReleaseObject(made);

  // A place outside any parsed script: reported at the start of the evaluated text.
  ctx_->SetCurrentPosition(nullptr, 7);
  ctx_->ThrowException(L"gone", nullptr);
  ctx_->ReportPendingExceptionTo(&log, L"1 +\n2");
  ASSERT_EQ(log.errors.GetLength(), 1u);
  EXPECT_EQ(log.errors[0]->line, 1);
  EXPECT_EQ(Utf8(log.errors[0]->lineText), "1 +\n");
  EXPECT_EQ(ctx_->GetPendingException(), nullptr);
}

}  // namespace
}  // namespace CalmethTest

namespace CalmethTest {
namespace {

TEST_F(ContextScopes, MachineMembersShowThroughATopLevelScope) {
  Declare(machine_, L"version", 5);
  machine_->AddRef();  // the link takes this one
  ctx_->PushScope(nullptr, ctx_->NewScopeLink(nullptr, 0, machine_), 0, 1, nullptr);
  EXPECT_EQ(Find(L"version"), 5);
  ctx_->DefineVariable(L"local", ctx_->NewInteger(1, 7));
  ctx_->PopScope();
  CMObject *leaked = machine_->GetMember(ctx_, L"local");
  EXPECT_EQ(leaked, nullptr) << "a run's variables stay in its own namespace";
  ctx_->ReleaseObject(leaked);
}

}  // namespace
}  // namespace CalmethTest
