/*
 * Compiles short scripts and compares the code listing, the constants, the console lines and the
 * log with what is expected. The fixture replaces the array and dictionary hooks with test objects
 * and registers a logger that keeps its lines in memory, both anew for each test. Most tests go
 * through the fixture's Compile, which returns the listing and the error; those that need the
 * block itself, for its constants or its error count, pass their own callback to CompileWith. The
 * last two tests feed in very large texts to bound the compile time and the nesting depth.
 */
#include <gtest/gtest.h>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "code_listing.h"
#include "compiler_test_support.h"
#include "rxs2/compiler/rxs_script_compiler.h"
#include "rxs2/core/rxs_custom_object.h"

using namespace RXS;
using rxs2test::Listing;
using rxs2test::U8;

namespace {

// Stand-ins for the built-in Array and Dictionary: the parser fills them through "add" and
// member writes.
class TestArray : public tRXSCustomObject {
 public:
  // Takes "add" with exactly one argument and appends a copy of it; any other call goes to the
  // base class. The null test comes first because a string cannot be built from a null name.
  int32_t FuncCall(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result, int32_t n,
                   tRXSVariant **params, iRXSDispatch2 *objthis) override {
    if (membername && std::u16string(membername) == u"add" && n == 1) {
      Elements.push_back(*params[0]);
      return Ok;
    }
    return tRXSCustomObject::FuncCall(flags, membername, hint, result, n, params, objthis);
  }
  // Lets go of the elements, which may themselves be arrays or dictionaries, before the base class
  // finalizes.
  void Finalize() override {
    Elements.clear();
    tRXSCustomObject::Finalize();
  }
  // Public so that the tests can look at the elements directly after a cast.
  std::vector<tRXSVariant> Elements;
  // Counts the arrays made through the hook, not the dictionaries. It is static and outlives each
  // test, so SetUp sets it back to zero.
  static int made;
};
int TestArray::made = 0;

iRXSDispatch2 *MakeTestArray() {
  ++TestArray::made;
  return new TestArray;
}
iRXSDispatch2 *MakeTestDictionary() { return new tRXSCustomObject; }

class ScriptGrammar : public rxs2test::CompilerWorld {
 protected:
  // The base class is set up first; then the current hooks are copied and two of them replaced, so
  // the others stay as they were.
  void SetUp() override {
    CompilerWorld::SetUp();
    tRXSHooks hooks = Hooks();
    hooks.CreateArrayObject = MakeTestArray;
    hooks.CreateDictionaryObject = MakeTestDictionary;
    InstallHooks(hooks);
    TestArray::made = 0;
    // Holds the last 64 lines. A test that counts lines by the growth of the buffer must stay
    // below that, since a full buffer drops an old line for each new one.
    sink_ = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
    spdlog::register_logger(std::make_shared<spdlog::logger>("rxs2", sink_));
  }
  // The logger has to be dropped after each test, because spdlog throws when a name is registered
  // a second time.
  void TearDown() override {
    spdlog::drop("rxs2");
    CompilerWorld::TearDown();
  }

  // Compiles `text` as a script; the listing of its top level ("" when it has none) and
  // the compile error ("" for none).
  struct Result {
    std::string code;
    std::string error;
  };
  // Lists the code when the compile succeeded and left a top level. A clean compile then leaves
  // the callback by throwing StopBeforeRun, which must come after the listing is stored; a failed
  // one returns normally.
  Result Compile(const char16_t *text, bool expression = false) {
    Result r;
    r.error = CompileWith(u"x", text, [&](tRXSScriptBlock *block) {
      CompileScript(block, text, expression, false);
      if (block->ErrorCount() == 0 && block->TopLevel())
        r.code = Listing(*static_cast<tRXSInterCodeContext *>(block->TopLevel()));
      if (block->ErrorCount() == 0) throw rxs2test::StopBeforeRun{};
    });
    return r;
  }
  std::vector<std::string> LogLines() { return sink_->last_formatted(); }

  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
};

TEST_F(ScriptGrammar, ConstructsParseAsTheyGroup) {
  struct Row {
    const char16_t *text;
    const char *code;
  };
  // Jump targets count one place for the instruction and one for each operand. In the first row
  // gpd takes 0 to 3, tt 4 and 5, jnf 6 and 7, the second gpd 8 to 11 and spd 12 to 15, so "jnf
  // @16" lands on srv, past the whole assignment. Any change to the code made for a row moves the
  // targets after it.
  const Row rows[] = {
      // The condition runs first and guards the whole assignment.
      {u"a = b if c;", "gpd %1 %-2 'c'; tt %1; jnf @16; gpd %2 %-2 'b'; spd %-2 'a' %2; srv %0; ret"},
      // The else belongs to the inner if: the outer one's jump passes both.
      {u"if (a) if (b) c; else d;",
       "gpd %1 %-2 'a'; tt %1; jnf @26; gpd %1 %-2 'b'; tt %1; jnf @22; gpd %1 %-2 'c'; jmp @26; "
       "gpd %1 %-2 'd'; srv %0; ret"},
      {u"x = a ? b : c ? d : e;",
       "gpd %1 %-2 'a'; tt %1; jnf @14; gpd %2 %-2 'b'; jmp @35; gpd %2 %-2 'c'; tt %2; jnf @28; "
       "gpd %3 %-2 'd'; jmp @32; gpd %3 %-2 'e'; cp %2 %3; spd %-2 'x' %2; srv %0; ret"},
      {u"x = new a.b(c);", "gpd %2 %-2 'c'; gpd %3 %-2 'a'; gpd %4 %3 'b'; new %1 %4 1 40; spd %-2 'x' %1; srv %0; ret"},
      {u"a instanceof b instanceof c;",
       "gpd %1 %-2 'a'; gpd %2 %-2 'b'; gpd %3 %-2 'c'; chkins %2 %3; chkins %1 %2; srv %0; ret"},
      {u"x = -a incontextof b;", "gpd %1 %-2 'a'; gpd %2 %-2 'b'; chgthis %1 %2; chs %1; spd %-2 'x' %1; srv %0; ret"},
      // An argument ending in "*" expands an array; a lone "*" the function's own arguments.
      {u"f(a*, b); f(*); f(,);",
       "gpd %1 %-2 'a'; gpd %2 %-2 'b'; calld %0 %-2 'f' -2 2 1 20 0 40; calld %0 %-2 'f' -2 1 2 0; "
       "calld %0 %-2 'f' 2 0 0; srv %0; ret"},
      {u"f(a * b);", "gpd %1 %-2 'a'; gpd %2 %-2 'b'; mul %1 %2; calld %0 %-2 'f' 1 20; srv %0; ret"},
      // Reserved words after "." are member names.
      {u"with (o) .if = 1; o.function = 2;",
       "gpd %1 %-2 'o'; const %2 1; spde %1 'if' %2; const %1 2; gpd %2 %-2 'o'; spde %2 'function' %1; srv %0; ret"},
      {u"x = /=a/;",
       "global %1; gpd %2 %1 'RegExp'; const %3 '///=a'; new %1 %2 0; calld %0 %1 '_compile' 1 60; "
       "spd %-2 'x' %1; srv %0; ret"},
      {u"var x : int = 1;", "const %1 1; spds %-1 'x' %1; srv %0; ret"},
      {u"try x(); catch (e) y();",
       "entry @11 %1; calld %0 %-2 'x' 0; extry; jmp @19; cp %-3 %1; calld %0 %-2 'y' 0; srv %0; ret"},
      {u"x = @'a&b;c';",
       "const %1 'a'; gpd %2 %-2 'b'; str %2; add %1 %2; const %3 'c'; add %1 %3; spd %-2 'x' %1; srv %0; ret"},
  };
  for (const Row &r : rows) {
    Result got = Compile(r.text);
    EXPECT_EQ(got.error, "") << U8(std::u16string(r.text));
    EXPECT_EQ(got.code, r.code) << U8(std::u16string(r.text));
  }
}

// The signs are folded into the elements, so +'3' is stored as the integer-like text "3" and -2 as
// one value, and the nested literals become objects inside the outer array.
TEST_F(ScriptGrammar, ConstantLiteralsAreBuiltOnceWhileParsing) {
  const char16_t *text = u"x = (const) [1, -2, +'3', void, (const) [4], (const) %['k', -1.5]];";
  std::string code;
  std::vector<std::string> elements;
  CompileWith(u"x", text, [&](tRXSScriptBlock *block) {
    CompileScript(block, text, false, false);
    // A failed assertion leaves only this callback. The checks after CompileWith still run, and
    // then fail on the empty code and element list.
    ASSERT_EQ(block->ErrorCount(), 0);
    auto *top = static_cast<tRXSInterCodeContext *>(block->TopLevel());
    code = Listing(*top);
    for (int32_t i = 0; i < top->ConstantCount(); ++i) {
      if (top->ConstantAt(i).Type() != tRXSVariant::kObject) continue;
      auto *array = dynamic_cast<TestArray *>(top->ConstantAt(i).Object());
      // The outer array is recognised by its six elements; the nested one has a single element and
      // is passed over if it is met among the constants.
      if (!array || array->Elements.size() != 6) continue;
      for (const tRXSVariant &v : array->Elements) elements.push_back(rxs2test::ConstantText(v));
      // Index 4 is the nested array and index 5 the dictionary, following the order in the text.
      auto *inner = dynamic_cast<TestArray *>(array->Elements[4].Object());
      ASSERT_NE(inner, nullptr);
      ASSERT_EQ(inner->Elements.size(), 1u);
      EXPECT_EQ(inner->Elements[0].Integer(), 4);
      auto *dictionary = dynamic_cast<tRXSCustomObject *>(array->Elements[5].Object());
      ASSERT_NE(dictionary, nullptr);
      tRXSVariant k;
      ASSERT_EQ(dictionary->PropGet(0, u"k", nullptr, &k, dictionary), Ok);
      EXPECT_EQ(k.Real(), -1.5);
    }
  });
  // The entire literal is loaded as one constant, with no code to build its elements when the
  // script runs.
  EXPECT_EQ(code, "const %1 object; spd %-2 'x' %1; srv %0; ret");
  EXPECT_EQ(elements, (std::vector<std::string>{"1", "-2", "3", "void", "object", "object"}));
  // One for the outer array and one for [4]; building either again would raise the count.
  EXPECT_EQ(TestArray::made, 2);
}

// Calls CompileScript directly because Compile fixes the last flag to false. With both flags set
// the listing ends in "srv %1", the register holding the sum, where the statements above give "srv
// %0".
TEST_F(ScriptGrammar, AnExpressionWithAResultReturnsIt) {
  std::string code;
  CompileWith(u"x", u"a + 1", [&](tRXSScriptBlock *block) {
    CompileScript(block, u"a + 1", true, true);
    ASSERT_EQ(block->ErrorCount(), 0);
    code = Listing(*static_cast<tRXSInterCodeContext *>(block->TopLevel()));
  });
  // Searching backwards from position 0 matches only at the very start, so whatever follows "srv
  // %1" is left open.
  EXPECT_EQ(code.rfind("gpd %1 %-2 'a'; const %2 1; add %1 %2; srv %1", 0), 0u) << code;
}

// Each text must give the same error, one console line and one critical log line. The console is
// cleared for each text, while the log is compared with its earlier length.
TEST_F(ScriptGrammar, SyntaxErrorsFailTheCompilation) {
  const char16_t *const texts[] = {
      u"new a;",
      u"try x(); catch (e + 1);",
      u"private x;",
      u"f(a;",
      u"x = (const) %[a: 1];",
      u"function f(a b) { }",
      u"class C extends { }",
      u"property p { getter( }",
      u"function f(a, b) { var x = 1; if (x) { ",
  };
  for (const char16_t *text : texts) {
    Console.Lines.clear();
    size_t logged = LogLines().size();
    EXPECT_EQ(Compile(text).error, "Syntax error (syntax error)") << U8(std::u16string(text));
    // The count is asserted before the line is read, so an empty list ends the test instead of
    // being indexed.
    ASSERT_EQ(Console.Lines.size(), 1u) << U8(std::u16string(text));
    EXPECT_EQ(Console.Lines[0], "Syntax error (syntax error) at line 1") << U8(std::u16string(text));
    ASSERT_EQ(LogLines().size(), logged + 1) << U8(std::u16string(text));
    // Searches within the line because the formatted text also carries the logger's own prefix.
    EXPECT_NE(LogLines().back().find("[critical] syntax error"), std::string::npos) << LogLines().back();
  }
  EXPECT_TRUE(Engine->Blocks().empty()) << "every context of a failed block is released";
}

TEST_F(ScriptGrammar, ErrorsAfterRecoveryAreReportedUntilTwentyOne) {
  // The correct second line gives no message, and the third is still checked. The error returned
  // is a single message, while the console gets one line for each error.
  EXPECT_EQ(Compile(u"a = ;\nb = 1;\nc = ;\n").error, "Syntax error (syntax error)");
  EXPECT_EQ(Console.Lines, (std::vector<std::string>{"Syntax error (syntax error) at line 1",
                                                     "Syntax error (syntax error) at line 3"}));
  std::u16string many;
  for (int i = 0; i < 40; ++i) many += u"a = ;\n";
  Console.Lines.clear();
  int32_t count = 0;
  CompileWith(u"x", many.c_str(), [&](tRXSScriptBlock *block) {
    CompileScript(block, many.c_str(), false, false);
    // The count is copied out here, while the callback still has the block.
    count = block->ErrorCount();
  });
  EXPECT_EQ(count, 21);
  EXPECT_EQ(Console.Lines.size(), 21u);
  EXPECT_EQ(Console.Lines.back(), "Syntax error (syntax error) at line 21");
}

TEST_F(ScriptGrammar, LexicalErrorsEndTheParse) {
  EXPECT_EQ(Compile(u"a = 1;\nb = 'open;\n").error, "Un-terminated string/regexp/octet literal");
  // Further messages are allowed, but the unterminated string must be the first one, reported on
  // its own line.
  ASSERT_GE(Console.Lines.size(), 1u);
  EXPECT_EQ(Console.Lines[0], "Un-terminated string/regexp/octet literal at line 2");
}

// The warning goes to the console alone: the error stays empty and code is still made.
TEST_F(ScriptGrammar, AnAssignmentAsAConditionWarnsAndCompiles) {
  Result r = Compile(u"if (a = b) c;");
  EXPECT_EQ(r.error, "");
  EXPECT_NE(r.code, "");
  EXPECT_EQ(Console.Lines,
            std::vector<std::string>{"Warning: Substitution in boolean context (use form of '(A=B)!=0' to compare to "
                                     "zero) at x line 1"});
}

TEST_F(ScriptGrammar, AFunctionIsKnownByBlockLineKindAndName) {
  std::u16string text(11, u'\n');
  text += u"function f() { return 1; }";
  std::string where;
  CompileWith(u"x", text.c_str(), [&](tRXSScriptBlock *block) {
    CompileScript(block, text.c_str(), false, false);
    auto *top = static_cast<tRXSInterCodeContext *>(block->TopLevel());
    for (int32_t i = 0; i < top->ConstantCount(); ++i) {
      const tRXSVariant &v = top->ConstantAt(i);
      if (v.Type() != tRXSVariant::kObject) continue;
      // A function's code is found as an object among the constants of the top level; constants of
      // other kinds are skipped by the type test and the cast.
      if (auto *f = dynamic_cast<tRXSInterCodeContext *>(v.Object())) where = U8(f->GetPositionDescription(0));
    }
  });
  EXPECT_EQ(where, "x(12)[(function) f]");
}

TEST_F(ScriptGrammar, ManyFunctionsCompileInLinearTime) {
  // Before, each finished function was looked for among all of the block's contexts, so eight
  // times the functions took sixty times as long (20 s for 200,000). The ratio of two sizes
  // is checked rather than a time, so a loaded machine or the address checker slows both alike;
  // each size's best of three, so that one run another process held up does not decide.
  const auto secondsFor = [&](int functions) {
    std::u16string text;
    for (int i = 0; i < functions; ++i) text += u"function f() {}\n";
    double best = 0;
    for (int run = 0; run < 3; ++run) {
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(Compile(text.c_str()).error, "");
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // The first run sets the starting value, since comparing with the initial 0 would never
      // replace it.
      if (run == 0 || seconds < best) best = seconds;
    }
    return best;
  };
  const double small = secondsFor(25000), large = secondsFor(200000);
  // The larger text has 8 times the functions. Linear work would take about 8 times as long and
  // quadratic work about 64 times, so 24 leaves room for noise and still catches the latter.
  EXPECT_LT(large, 24 * small) << small << " s for 25,000 functions, " << large << " s for 200,000";
  EXPECT_TRUE(Engine->Blocks().empty());
}

TEST_F(ScriptGrammar, DeepTextsCompileOrFailWithoutCrashing) {
  // Linear work: before, growing by one node at a time and summing every open scope made
  // these texts take minutes.
  const auto start = std::chrono::steady_clock::now();
  // The same count is used for all four texts. Nested parentheses and blocks must compile at this
  // depth, while prefix operators and array literals must end in the error for too deep nesting
  // rather than exhaust the stack.
  const int n = 100000;
  std::u16string parens = u"x = " + std::u16string(n, u'(') + u"1" + std::u16string(n, u')') + u";";
  EXPECT_EQ(Compile(parens.c_str()).error, "");
  std::u16string negations = u"x = " + std::u16string(n, u'!') + u"a;";
  EXPECT_EQ(Compile(negations.c_str()).error, "Syntax error (expression nested too deeply)");
  std::u16string arrays = u"x = " + std::u16string(n, u'[') + std::u16string(n, u']') + u";";
  EXPECT_EQ(Compile(arrays.c_str()).error, "Syntax error (expression nested too deeply)");
  std::u16string blocks = std::u16string(n, u'{') + std::u16string(n, u'}');
  EXPECT_EQ(Compile(blocks.c_str()).error, "");
  // The limit covers all four compiles together, along with building their texts.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
