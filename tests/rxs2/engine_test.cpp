/*
 * Drives the engine without a real compiler: SetUp installs hooks whose Compile opens contexts
 * through the block, and MakeContext builds a TestContext that answers a fixed number when called.
 * Tests read g_compiles and TestContext::runs to tell a cached evaluation from a fresh one. The
 * hooks must be in place before an engine is made, since its class objects come from them. Each
 * test ends with TearEngineDown, because the string map and the reserved words are shared by live
 * engines and last until the final one goes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rxs2/compiler/rxs_compile_diagnostics.h"
#include "rxs2/core/rxs_code_context.h"
#include "rxs2/core/rxs_engine.h"
#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_global_string_map.h"
#include "rxs2/core/rxs_hooks.h"
#include "rxs2/core/rxs_native_class.h"
#include "rxs2/core/rxs_script_block.h"
#include "rxs_test_support.h"

using namespace RXS;
using rxs2test::ErrorText;
using rxs2test::U8;

namespace {

// Counted in globals because the hooks capture nothing and have no test object to reach; SetUp
// sets them back to zero.
int g_regexEnds = 0;
int g_compiles = 0;

// An Exception class whose instances keep the message given to "new".
int32_t ExceptionConstructor(tRXSVariant *, int32_t n, tRXSVariant **p, iRXSDispatch2 *objthis) {
  if (n >= 1) objthis->PropSet(MemberFlag::MemberEnsure, u"message", nullptr, p[0], objthis);
  return Ok;
}

// Taking the name as a template argument gives each class its own plain function to install. The
// argument must be an array with static storage; a string literal isn't allowed there, hence the
// constants below.
template <const char16_t *Name>
iRXSDispatch2 *MakeEmptyClass() {
  return new tRXSNativeClass(tRXSString(Name));
}

iRXSDispatch2 *MakeException() {
  auto *c = new tRXSNativeClass(tRXSString(u"Exception"));
  c->RegisterNCM(u"Exception", new tRXSNativeClassConstructor(ExceptionConstructor), u"Exception", 1, 0);
  return c;
}

// A compiled context whose call answers the length of its block's text as the result.
class TestContext : public tRXSCodeContextBase {
 public:
  // Enrols itself in the block here and leaves it in the destructor, so the block must still exist
  // when the context dies.
  TestContext(tRXSScriptBlock *block, int32_t value) : tRXSCodeContextBase(1), block_(block), value_(value) {
    block_->AddContext(this);
  }
  ~TestContext() override { block_->RemoveContext(this); }
  tRXSScriptBlock *GetBlock() const override { return block_; }
  // Ten source units per code position, so code position 1 is source position 10.
  int32_t SourcePositionOf(int32_t codePosition) override { return codePosition * 10; }
  tRXSString GetPositionText(int32_t codePosition) override {
    return block_->GetLineDescription(SourcePositionOf(codePosition));
  }
  int32_t FuncCall(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result, int32_t n,
                   tRXSVariant **params, iRXSDispatch2 *objthis) override {
    // A null name calls the context itself, which counts as a run; a named call is left to the
    // base class.
    if (membername) return tRXSCodeContextBase::FuncCall(flags, membername, hint, result, n, params, objthis);
    ++runs;
    if (result) result->SetInteger(value_);
    return Ok;
  }
  static int runs;

 private:
  tRXSScriptBlock *block_;
  int32_t value_;
};
int TestContext::runs = 0;

// Uses kind as the answer: Compile passes the text's length there, or 99 for the inner function.
tRXSCodeContextBase *MakeContext(tRXSCodeContextBase *, const char16_t *, tRXSScriptBlock *block, int32_t kind) {
  return new TestContext(block, kind);
}

// The front end: "#..." uses a directive, "f..." opens a function context as well, "!..." has
// two compile errors; the top level answers the text's length.
void Compile(tRXSScriptBlock *block, const char16_t *text, bool, bool) {
  ++g_compiles;
  std::u16string t(text);
  if (t[0] == u'!') {
    ReportCompileError(tRXSString(u"first"), block, 3);
    ReportCompileError(tRXSString(u"second"), block, 5);
    return;
  }
  if (t[0] == u'#') block->SetUsesConditionalCompiling();
  tRXSCodeContextBase *top = block->BeginContext(u"global", int32_t(t.size()));
  if (t[0] == u'f') {
    // The outer code keeps the function it made, as compiled code keeps its constants.
    tRXSCodeContextBase *inner = block->BeginContext(u"inner", 99);
    tRXSVariant keep;
    keep.SetObject(inner, nullptr);
    top->PropSet(MemberFlag::MemberEnsure, u"inner", nullptr, &keep, top);
    block->EndContext();
  }
  block->EndContext();
}

constexpr char16_t kArray[] = u"Array", kDictionary[] = u"Dictionary", kDate[] = u"Date", kMath[] = u"Math",
                   kRandom[] = u"RandomGenerator", kRegExp[] = u"RegExp";

class RxsEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    tRXSHooks hooks;
    hooks.CreateClass[kArrayClass] = MakeEmptyClass<kArray>;
    hooks.CreateClass[kDictionaryClass] = MakeEmptyClass<kDictionary>;
    hooks.CreateClass[kDateClass] = MakeEmptyClass<kDate>;
    hooks.CreateClass[kMathClass] = MakeEmptyClass<kMath>;
    hooks.CreateClass[kRandomGeneratorClass] = MakeEmptyClass<kRandom>;
    hooks.CreateClass[kExceptionClass] = MakeException;
    hooks.CreateClass[kRegExpClass] = MakeEmptyClass<kRegExp>;
    hooks.EndRegularExpressions = [] { ++g_regexEnds; };
    hooks.Compile = Compile;
    hooks.MakeContext = MakeContext;
    InstallHooks(hooks);
    g_regexEnds = 0;
    g_compiles = 0;
    TestContext::runs = 0;
  }
  void TearDown() override { InstallHooks(tRXSHooks{}); }

  // The owner's teardown: empty the global object, drop it and the cache, then release.
  static void TearEngineDown(tRXS *engine) {
    tRXSCustomObject *g = engine->TakeGlobal();
    g->ClearMembers();
    g->Release();
    engine->DeleteScriptCache();
    engine->Release();
  }
};

TEST_F(RxsEngine, GlobalsAndVersion) {
  auto *engine = new tRXS;
  tRXSCustomObject *g = engine->GetGlobal();
  for (const char16_t *name : {u"Array", u"Dictionary", u"Date", u"Math", u"Exception", u"RegExp"}) {
    tRXSVariant v;
    EXPECT_EQ(g->PropGet(0, name, nullptr, &v, g), Ok) << U8(name);
    EXPECT_EQ(v.Object()->IsInstanceOf(0, nullptr, nullptr, name, nullptr), True) << U8(name);
  }
  tRXSVariant v;
  EXPECT_EQ(g->PropGet(0, u"RandomGenerator", nullptr, &v, g), MemberNotFound);
  tRXSVariant math;
  g->PropGet(0, u"Math", nullptr, &math, g);
  EXPECT_EQ(math.Object()->PropGet(0, u"RandomGenerator", nullptr, &v, math.Object()), Ok);
  // These variants hold objects of the engine, so they let go before the teardown; as locals they
  // would otherwise last past it.
  math.Clear();
  v.Clear();
  EXPECT_EQ(engine->GetConditionalVariable(tRXSString(u"version")), 17170444);
  EXPECT_EQ(engine->GetConditionalVariable(tRXSString(u"unknown")), 0);
  engine->SetConditionalVariable(tRXSString(u"x"), 1);
  engine->SetConditionalVariable(tRXSString(u"x"), 2);
  EXPECT_EQ(engine->GetConditionalVariable(tRXSString(u"x")), 2);
  engine->WriteConsoleRepeated(u"-", 3);  // no console: nothing happens
  TearEngineDown(engine);
}

TEST_F(RxsEngine, TwoEnginesShareTheMapAndTheLastEndsRegularExpressions) {
  auto *a = new tRXS;
  auto *b = new tRXS;
  EXPECT_EQ(GlobalStringMapPointer()->EngineCount, 2u);
  tRXSCustomObject *words = ReservedWordObject();
  ASSERT_NE(words, nullptr);
  // Ending a leaves b counted, so the map and the very same reserved word object stay; ending b
  // drops both.
  TearEngineDown(a);
  EXPECT_NE(GlobalStringMapPointer(), nullptr);
  EXPECT_EQ(ReservedWordObject(), words);
  EXPECT_EQ(g_regexEnds, 0) << "the other engine still uses the library";
  TearEngineDown(b);
  EXPECT_EQ(GlobalStringMapPointer(), nullptr);
  EXPECT_EQ(ReservedWordObject(), nullptr);
  EXPECT_EQ(LiveEngineCount(), 0);
  EXPECT_EQ(g_regexEnds, 1);
}

TEST_F(RxsEngine, ReleaseCountsDown) {
  auto *engine = new tRXS;
  engine->AddRef();
  engine->Release();
  EXPECT_EQ(engine->RefCount(), 1);
  TearEngineDown(engine);
}

struct Console : iRXSConsole {
  void PrintLine(const char16_t *text) override { lines.push_back(U8(text)); }
  std::vector<std::string> lines;
};

TEST_F(RxsEngine, LineTableAndDescriptions) {
  auto *engine = new tRXS;
  Console console;
  engine->SetConsole(&console);
  engine->WriteConsoleRepeated(u"=-", 2);
  EXPECT_EQ(console.lines, std::vector<std::string>{"=-=-"});
  struct Row {
    std::u16string text;
    // In the first text the units are a 0, CR 1, LF 2, b 3, CR 4, c 5, LF 6: CR LF counts as one
    // break, a lone CR also breaks, and the final LF starts no fourth line. In the second text the
    // empty line has length 0.
    std::vector<int32_t> starts, lengths;
  } rows[] = {
      {u"a\r\nb\rc\n", {0, 3, 5}, {1, 1, 1}},
      {u"x\n\ny", {0, 2, 3}, {1, 0, 1}},
  };
  for (const Row &row : rows) {
    auto *block = new tRXSScriptBlock(engine);
    block->CompileAndRun(nullptr, row.text.c_str(), nullptr, true);
    EXPECT_EQ(block->LineStarts(), row.starts);
    EXPECT_EQ(block->LineLengths(), row.lengths);
    if (row.text[1] == u'\r') {
      char address[32];
      snprintf(address, sizeof address, "%p", static_cast<void *>(block));
      // An unnamed block is described by its address. Position 3 is the b on the second line, and
      // a negative position counts as the first line.
      EXPECT_EQ(U8(block->GetLineDescription(3)), std::string("anonymous@") + address + "(2)");
      EXPECT_EQ(U8(block->GetLineDescription(-4)), std::string("anonymous@") + address + "(1)");
      block->SetName(u"scene.rxs");
      block->SetLineOffset(10);
      // Position 5 lies on the third line, index 2; with the offset 10 and counting from one that
      // gives 13.
      EXPECT_EQ(U8(block->GetLineDescription(5)), "scene.rxs(13)");
    }
    block->Release();
  }
  engine->SetConsole(nullptr);
  TearEngineDown(engine);
}

TEST_F(RxsEngine, CacheCompilesOncePerTextAndResultWish) {
  auto *engine = new tRXS;
  tRXSScriptCache *cache = engine->GetScriptCache();
  tRXSVariant r;
  cache->EvaluateExpression(tRXSString(u"1+2"), &r, nullptr, nullptr, 0);
  // The 3 is the length of the text "1+2", not its sum.
  EXPECT_EQ(r.Integer(), 3);
  cache->EvaluateExpression(tRXSString(u"1+2"), &r, nullptr, nullptr, 0);
  EXPECT_EQ(g_compiles, 1);
  // The same text without a result is an entry of its own, so it compiles again. Runs reach 3
  // because a cache hit still runs the block.
  cache->EvaluateExpression(tRXSString(u"1+2"), nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(g_compiles, 2);
  EXPECT_EQ(cache->Count(), 2u);
  EXPECT_EQ(TestContext::runs, 3);

  // A directive or a second context keeps a block out of the cache: two texts, each evaluated
  // twice, add 4 compiles to the 2 so far.
  for (const char16_t *uncached : {u"#if x", u"f(){}"}) {
    cache->EvaluateExpression(tRXSString(uncached), &r, nullptr, nullptr, 0);
    cache->EvaluateExpression(tRXSString(uncached), &r, nullptr, nullptr, 0);
  }
  EXPECT_EQ(g_compiles, 6);
  EXPECT_EQ(cache->Count(), 2u);
  tRXSString name(u"named");
  cache->EvaluateExpression(tRXSString(u"1+2"), &r, nullptr, &name, 4);
  EXPECT_EQ(g_compiles, 7) << "named evaluations are never cached";
  EXPECT_EQ(engine->Blocks().size(), 2u) << "only the cached blocks are alive";
  TearEngineDown(engine);
}

TEST_F(RxsEngine, TheSixtyFifthDropsTheLeastRecent) {
  auto *engine = new tRXS;
  tRXSScriptCache *cache = engine->GetScriptCache();
  tRXSVariant r;
  // Text i is i + 1 letters e, so all differ and none starts with a character Compile treats
  // specially.
  auto text = [](int i) { return tRXSString(std::u16string(size_t(i) + 1, u'e').c_str()); };
  for (int i = 0; i < 64; ++i) cache->EvaluateExpression(text(i), &r, nullptr, nullptr, 0);
  cache->EvaluateExpression(text(0), &r, nullptr, nullptr, 0);  // 0 is now the most recent
  EXPECT_EQ(g_compiles, 64);
  // Adding the 65th text drops text 1, not text 0, which the hit just above refreshed. Text 0 is
  // then a hit at 65 compiles, and text 1 has to compile again.
  cache->EvaluateExpression(text(64), &r, nullptr, nullptr, 0);
  EXPECT_EQ(cache->Count(), 64u);
  cache->EvaluateExpression(text(0), &r, nullptr, nullptr, 0);
  EXPECT_EQ(g_compiles, 65);
  cache->EvaluateExpression(text(1), &r, nullptr, nullptr, 0);
  EXPECT_EQ(g_compiles, 66) << "1 was the least recent";
  TearEngineDown(engine);
}

TEST_F(RxsEngine, CompileErrorsCarryTheFirstMessageAndBlock) {
  auto *engine = new tRXS;
  tRXSVariant r;
  try {
    engine->GetScriptCache()->EvaluateExpression(tRXSString(u"!!"), &r, nullptr, nullptr, 0);
    FAIL();
  } catch (const eRXSScriptError &e) {
    EXPECT_STREQ(e.what(), "first");
    EXPECT_EQ(e.GetPosition(), 3);
    ASSERT_NE(e.GetBlock(), nullptr);
    EXPECT_EQ(e.GetBlock()->RefCount(), 1) << "the error holds the last reference";
  }
  // Checked after the catch, as the block lives until the exception object is destroyed.
  EXPECT_TRUE(engine->Blocks().empty());
  TearEngineDown(engine);
}

TEST_F(RxsEngine, TracesAndExceptionObjects) {
  auto *engine = new tRXS;
  auto *block = new tRXSScriptBlock(engine);
  block->SetName(u"t");
  block->CompileAndRun(nullptr, u"abc\ndef", nullptr, true);
  auto *context = block->TopLevel();
  eRXSScriptError error(tRXSString(u"boom"), block, 0);
  EXPECT_TRUE(error.AppendTrace(context, 0));
  EXPECT_TRUE(error.AppendTrace(context, 1));
  EXPECT_EQ(U8(error.GetTrace()), "t(1) <-- t(2)");
  try {
    ThrowScriptErrorAtCode(tRXSString(u"x"), context, 1);
  } catch (const eRXSScriptError &e) {
    EXPECT_EQ(e.GetPosition(), 10);
    EXPECT_EQ(e.GetBlock(), block);
  }
  eRXSScriptError full(tRXSString(u"full"), block, 0);
  std::u16string fill(1499, u'x');
  full.AppendTrace(nullptr, 0);
  EXPECT_TRUE(full.GetTrace().IsEmpty());
  eRXSScriptError at1499 = full;
  const_cast<tRXSString &>(at1499.GetTrace()) = tRXSString(fill.c_str());
  EXPECT_TRUE(at1499.AppendTrace(context, 0));
  fill += u'x';
  const_cast<tRXSString &>(full.GetTrace()) = tRXSString(fill.c_str());
  // The limit looks at the length already there: 1499 units still take another entry, 1500 are
  // left as they are.
  EXPECT_FALSE(full.AppendTrace(context, 0));
  EXPECT_EQ(full.GetTrace().Length(), 1500u);

  tRXSVariant message = tRXSVariant::FromText(u"bad"), trace = tRXSVariant::FromText(u"t(1)"), made;
  CreateExceptionObject(engine, &made, message, &trace);
  ASSERT_EQ(made.Type(), tRXSVariant::kObject);
  tRXSVariant got;
  made.Object()->PropGet(0, u"message", nullptr, &got, made.Object());
  EXPECT_EQ(U8(got.AsStringValue()), "bad");
  // ExceptionConstructor stores only the message, so this member comes from CreateExceptionObject.
  made.Object()->PropGet(0, u"trace", nullptr, &got, made.Object());
  EXPECT_EQ(U8(got.AsStringValue()), "t(1)");
  made.Clear();
  got.Clear();
  block->Release();
  TearEngineDown(engine);
}

}  // namespace
