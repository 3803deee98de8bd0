// Source text through the whole compiler: the finished code of each context.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "code_listing.h"
#include "compiler_test_support.h"
#include "rxs2/compiler/rxs_inter_code_context.h"
#include "rxs2/compiler/rxs_script_compiler.h"
#include "rxs2/vm/rxs_code_checker.h"

using namespace RXS;
using rxs2test::Joined;
using rxs2test::CodeLines;
using rxs2test::U8;

namespace {

// Compiles a source without running it and keeps the listing of each context under its name, so a
// test can compare a single function, class or proxy.
class CompiledCode : public rxs2test::CompilerWorld {
 protected:
  struct Result {
    std::map<std::string, std::string> code;  // "global", "f", "C", "C proxy", ...
    std::string error;                        // the first compile error
    int64_t errors = 0;                       // how many were reported
  };

  // There are two ways to fail. An error thrown by the compiler leaves only its message, with no
  // code and a count of 0; errors reported to the block leave the first message, their number and
  // whatever code was made.
  Result Compile(const std::u16string &source) {
    Result result;
    CompileWith(u"test", source.c_str(), [&](tRXSScriptBlock *block) {
      try {
        CompileScript(block, source.c_str(), false, false);
      } catch (const eRXSError &e) {
        result.error = e.what();
        return;
      }
      if (block->ErrorCount() > 0) result.error = U8(block->FirstError());
      result.errors = block->ErrorCount();
      // Taken even when errors were reported: the row "f(...) at the top level" expects both a
      // message and a listing.
      if (auto *top = static_cast<tRXSInterCodeContext *>(block->TopLevel())) Collect(*top, "global", result);
      // Leaves before the block can run what it compiled, so sources may use names that nothing
      // defines. The result is filled in by now, as it lives outside the callback.
      if (block->ErrorCount() == 0) throw rxs2test::StopBeforeRun{};
    });
    return result;
  }

 private:
  // The context and every finished context its constants and links reach.
  void Collect(tRXSInterCodeContext &c, const std::string &name, Result &result) {
    // Ends the recursion when contexts refer to each other. It also means that of two contexts
    // with the same name only the first is listed and checked, so a source should give its
    // functions different names.
    if (result.code.count(name)) return;
    result.code[name] = Joined(CodeLines(c, true));
    // Each listed context also goes through the checker, where an empty answer means no complaint;
    // a row can therefore fail here although its listing is as expected.
    EXPECT_EQ(CheckFinishedCode(c), "") << name << ": " << result.code[name];
    for (int32_t i = 0; i < c.ConstantCount(); ++i) {
      const tRXSVariant &v = c.ConstantAt(i);
      if (v.Type() != tRXSVariant::kObject) continue;
      // A constant can hold an object that is no code context; the cast then gives null and the
      // constant is passed over.
      if (auto *child = dynamic_cast<tRXSInterCodeContext *>(v.Object()))
        Collect(*child, U8(child->ContextName), result);
    }
    // These three hang on links of the context and not among its constants. They are named after
    // their owner, which is how a row asks for "C proxy".
    if (c.PropertyGetter) Collect(*c.PropertyGetter, name + " getter", result);
    if (c.PropertySetter) Collect(*c.PropertySetter, name + " setter", result);
    if (c.SuperClassProxy) Collect(*c.SuperClassProxy, name + " proxy", result);
  }
};

TEST_F(CompiledCode, SourcesCompileToTheirCode) {
  struct Row {
    const char *name;
    std::u16string source;
    const char *context;
    const char *code;
    const char *error;
  };
  // Arguments count down from %-3, and jump targets are word indices. In "if (a < b)" clt takes
  // words 0 to 2, jnf 3 and 4, const 5 to 7 and cp 8 to 10, so @11 is the srv after the body.
  const Row rows[] = {
      {"locals x = y", u"function f(x, y) { x = y; }", "f", "cp %-3, %-4; srv %0; ret", ""},
      {"a.b += 1", u"a.b += 1;", "global", "const %1, *0; gpd %2, %-2, *1; addpd %0, %2, *2, %1; srv %0; ret", ""},
      {"if (a < b)", u"function f(a, b) { if (a < b) a = 1; }", "f",
       "clt %-3, %-4; jnf @11; const %1, *0; cp %-3, %1; srv %0; ret", ""},
      {"a <= b", u"function f(a, b) { if (a <= b) a = 1; }", "f",
       "clt %-3, %-4; jf @21; cgt %-3, %-4; nf; jnf @27; cdeq %-3, %-3; jnf @27; cdeq %-4, %-4; jnf @27; "
       "const %1, *0; cp %-3, %1; srv %0; ret",
       ""},
      {"an empty function", u"function f() {}", "f", "srv %0; ret", ""},
      {"a function declared after its call", u"while (a) f();\nfunction f() {}", "global",
       "const %1, *2; chgthis %1, %-1; spds %-1, *1, %1; cl %1; gpd %1, %-2, *0; tt %1; jnf @27; "
       "calld %0, %-2, *1, args 0; jmp @12; srv %0; ret",
       ""},
      {"jf onto jnf is threaded past it", u"function f(a, b) { if (a || b) a = 1; }", "f",
       "tt %-3; jf @8; tt %-4; jnf @14; const %1, *0; cp %-3, %1; srv %0; ret", ""},
      {"a false a in if (a && b) goes straight to the else part", u"function f(a, b, c) { if (a && b) c = 1; else c = 2; }",
       "f",
       "tt %-3; jnf @16; tt %-4; jnf @16; const %1, *0; cp %-5, %1; jmp @22; const %1, *1; cp %-5, %1; srv %0; ret",
       ""},
      {"a conditional super class in the class", u"class C extends a ? A : B {}", "C",
       "const %1, *0; addci %-1, %1; cl %1; gpd %1, %-2, *1; tt %1; jnf @22; gpd %2, %-2, *2; jmp @26; "
       "gpd %2, %-2, *3; chgthis %2, %-1; call %0, %2, args 0; regmember; srv %0; ret",
       ""},
      {"and in its proxy", u"class C extends a ? A : B {}", "C proxy",
       "gpd %1, %-2, *0; tt %1; jnf @14; gpd %2, %-2, *1; jmp @18; gpd %2, %-2, *2; srv %2; ret", ""},
      {"for (;;) { continue; }", u"for (;;) { continue; }", "global", "jmp @0; jmp @0; srv %0; ret", ""},
      {"break in try", u"while (1) { try { break; } catch {} }", "global",
       "const %1, *0; tt %1; jnf @18; entry @0, %1; extry; jmp @18; extry; jmp @0; jmp @0; srv %0; ret", ""},
      {"a case in an inner block", u"switch (a) { case 1: { case 2: ; } }", "", "", "Cannot place \"case\" here"},
      {"f(...) at the top level", u"f(...);", "global", "calld %0, %-2, *0, ...; srv %0; ret",
       "\"...\" is used out of functions"},
      {"a class with two extends clauses", u"class C extends A, B { function m() { super.x(); } }", "", "",
       "Super class does not exist or cannot specify the super class"},
      {"7 \\ 0 fails at compile time", u"x = 7 \\ 0;", "", "", "Division by zero"},
      {"7 % 0 fails at compile time", u"x = 7 % 0;", "", "", "Division by zero"},
      {"7 / 0 is a constant", u"function f(x) { x = 7 / 0; }", "f", "const %1, *0; cp %-3, %1; srv %0; ret", ""},
      {"a default argument", u"function f(a = 2) {}", "f", "cdeq %-3, %0; jnf @11; const %1, *0; cp %-3, %1; srv %0; ret",
       ""},
  };
  for (const Row &row : rows) {
    Result r = Compile(row.source);
    // Compared for rows without an error too, where both sides are empty.
    EXPECT_EQ(r.error, row.error) << row.name;
    // An empty context marks a row that checks only the message. For other rows a context that was
    // not reached reads as an empty string and fails the comparison.
    if (*row.context) {
      EXPECT_EQ(r.code[row.context], row.code) << row.name;
    }
  }
}

TEST_F(CompiledCode, ExpressionsDeeperThan256LevelsAreASyntaxError) {
  // Builds x+x+... with the given number of terms. Addition groups to the left, so each further
  // term puts the tree one level deeper: 200 terms stay under the limit and 300 go over it.
  auto sum = [](int terms) {
    std::u16string s = u"function f(x) { return x";
    for (int i = 1; i < terms; ++i) s += u"+x";
    return s + u"; }";
  };
  Result ok = Compile(sum(200));
  EXPECT_EQ(ok.error, "");
  // Looks for one of the additions, to show that the long sum was turned into code and not merely
  // accepted.
  EXPECT_NE(ok.code["f"].find("add %1, %-3"), std::string::npos);
  Result deep = Compile(sum(300));
  EXPECT_EQ(deep.error, "Syntax error (expression nested too deeply)");
}

// A swap has no value: one used as an operand of another is refused once, its own operands not
// written (each side is written twice, so nested swaps cost twice as much a level).
TEST_F(CompiledCode, ASwapUsedAsAnOperandIsRefusedOnce) {
  // The swap as a statement of its own is the permitted form, so the error below is due to the
  // nesting.
  Result plain = Compile(u"function f(x, y) { x <-> y; }");
  EXPECT_EQ(plain.error, "");
  std::u16string nested = u"x";
  // Twenty levels: if each level wrote its operands twice, the innermost would be written 2 to the
  // 20th times, about a million.
  for (int i = 0; i < 20; ++i) nested = u"(" + nested + u" <-> y)";
  Result deep = Compile(u"var x = 1, y = 2; " + nested + u";");
  EXPECT_NE(deep.error, "");
  // Allows for one further message, but not for one a level.
  EXPECT_LE(deep.errors, 2);
}

// A plain call given only numbers skips looking for references as its frame goes only where
// the code cannot put one there: by a text or other reference constant, by an instruction that
// makes a text, or through this or members. A call's result the machine looks at as it lands.
TEST_F(CompiledCode, CodeThatKeepsToNumbersIsToldApart) {
  // Each source has to define a function f, since that is the context looked for; other names in
  // it need no definition because the code is not run.
  struct Row {
    const char *name;
    const char16_t *source;
    bool keeps;
  } rows[] = {
      {"arithmetic, tests and jumps",
       u"function f(a) { var s = 0; for (var i = 0; i < a; i++) s += i * 2.5 - (i \\ 3) % 2; return -s; }", true},
      {"numeric conversions", u"function f(a) { var x = int(a) + real(a); return +x; }", true},
      {"a text constant", u"function f(a) { var t = 'n'; return a; }", false},
      {"a type name", u"function f(a) { var k = typeof a; return a; }", false},
      {"a text conversion", u"function f(a) { var k = string(a); return a; }", false},
      {"this", u"function f(a) { return this; }", false},
      {"a call by name on this", u"function f(a) { return f(a - 1); }", true},
      {"a class read by its name for new", u"function f(a) { var o = new Array(); return a; }", false},
      {"a call's argument of text", u"function f(a) { return f('x'); }", false},
      {"a member", u"function f(a) { return a.x; }", false},
      {"stores into members of this and elements",
       u"function f(a, b) { n = a; n += a; n++; b[0] = a; b[1] *= a; b.x = a; }", true},
      {"a compound assignment whose result is kept", u"function f(a) { var k = (n += a); return k; }", false},
      {"a store of a text constant", u"function f(a) { n = 'text'; }", false},
  };
  for (const Row &row : rows) {
    // Starts as the opposite of what is expected, so a row whose f is never examined cannot pass
    // by chance.
    bool found = false, keeps = !row.keeps;
    CompileWith(u"test", row.source, [&](tRXSScriptBlock *block) {
      CompileScript(block, row.source, false, false);
      auto *top = static_cast<tRXSInterCodeContext *>(block->TopLevel());
      // The code of a function declared at the top level is a constant of the top-level context,
      // so f is found by going through those constants. A null top level skips the loop and leaves
      // found false.
      for (int32_t i = 0; top && i < top->ConstantCount(); ++i) {
        const tRXSVariant &v = top->ConstantAt(i);
        auto *f = v.Type() == tRXSVariant::kObject ? dynamic_cast<tRXSInterCodeContext *>(v.Object()) : nullptr;
        if (f && U8(f->ContextName) == "f") {
          found = true;
          // The answer is about f's own code. The row that calls f by name keeps to numbers
          // although it reaches f through this, while a row that returns this does not.
          keeps = KeepsToScalars(*f);
        }
      }
      // Thrown whether f was found or not, so that no source is run; found is judged after the
      // compilation.
      throw rxs2test::StopBeforeRun{};
    });
    EXPECT_TRUE(found) << row.name;
    EXPECT_EQ(keeps, row.keeps) << row.name;
  }
}

// A call the loop runs lends its arguments uncounted only to code that reads them where they
// stand: as holders and keys of reads, in stores, compares, tests, calls and the return value.
// Any write of one, or any other value made from one in the frame, needs counted copies.
TEST_F(CompiledCode, CodeThatOnlyReadsItsArgumentsIsToldApart) {
  // The last column is true only where the arguments may be lent. A function without arguments
  // gives false, as there is nothing to lend, although it writes none either.
  struct Row {
    const char *name;
    const char16_t *source;
    bool reads;
  } rows[] = {
      {"members, elements, stores, tests and calls",
       u"function f(p, a, k) { var d = p.x - a[k]; a[k] = p; p.y = k; if (p === null || !k) return a;\n"
       u" if (p.x < k) g(p, a); return p.m(k); }", true},
      {"no arguments", u"function f() { return 1; }", false},
      {"a copy of one", u"function f(p) { var q = p; return q.x; }", false},
      {"an operation on one", u"function f(p) { var q = 1 + p; return q; }", false},
      {"a write of one", u"function f(p) { p = p.next; return p; }", false},
      {"a step of one", u"function f(p) { p++; return 0; }", false},
      {"a compound assignment to one", u"function f(p) { p += 2; return 0; }", false},
      {"a text conversion of one", u"function f(p) { return string(p); }", false},
      {"one as a with's object", u"function f(p) { with (p) return .x; }", false},
      {"one as a call's result", u"function f(p) { p = g(); return 0; }", false},
  };
  for (const Row &row : rows) {
    // Set against the expected answer as in the test above, so only a real answer for f can match.
    bool found = false, reads = !row.reads;
    CompileWith(u"test", row.source, [&](tRXSScriptBlock *block) {
      CompileScript(block, row.source, false, false);
      auto *top = static_cast<tRXSInterCodeContext *>(block->TopLevel());
      for (int32_t i = 0; top && i < top->ConstantCount(); ++i) {
        const tRXSVariant &v = top->ConstantAt(i);
        auto *f = v.Type() == tRXSVariant::kObject ? dynamic_cast<tRXSInterCodeContext *>(v.Object()) : nullptr;
        if (f && U8(f->ContextName) == "f") {
          found = true;
          // One use is enough to turn the answer: `var q = p` makes a second value of the argument
          // in the frame, even though q is only read from then on.
          reads = OnlyReadsItsArguments(*f);
        }
      }
      throw rxs2test::StopBeforeRun{};
    });
    EXPECT_TRUE(found) << row.name;
    EXPECT_EQ(reads, row.reads) << row.name;
  }
}

TEST_F(CompiledCode, CodeThatOnlyReadsItsThisIsToldApart) {
  // Unlike the check on arguments, a function that has no this at all gives true here: nothing in
  // it copies or converts the value. Reading members through this and returning it are allowed,
  // while `var me = this` is not.
  struct Row {
    const char *name;
    const char16_t *source;
    bool reads;
  } rows[] = {
      {"members by name and through this, stores, tests, calls and the return",
       u"function f(k) { var d = x - this.y; this.z = k; n = d; if (this === null) return this;\n"
       u" g(this); return this.m(k); }", true},
      {"no this at all", u"function f(k) { return k + 1; }", true},
      {"a copy of this", u"function f() { var me = this; return me.x; }", false},
      {"this as a with's object", u"function f() { with (this) return .x; }", false},
      {"this converted to a text", u"function f() { return string(this); }", false},
      {"a call's result into a member of this", u"function f() { x = g(); return 0; }", true},
  };
  for (const Row &row : rows) {
    // Again the opposite of the expected answer until f has been examined.
    bool found = false, reads = !row.reads;
    CompileWith(u"test", row.source, [&](tRXSScriptBlock *block) {
      CompileScript(block, row.source, false, false);
      auto *top = static_cast<tRXSInterCodeContext *>(block->TopLevel());
      for (int32_t i = 0; top && i < top->ConstantCount(); ++i) {
        const tRXSVariant &v = top->ConstantAt(i);
        auto *f = v.Type() == tRXSVariant::kObject ? dynamic_cast<tRXSInterCodeContext *>(v.Object()) : nullptr;
        if (f && U8(f->ContextName) == "f") {
          found = true;
          // Storing into a member of this, as `x = g()` does, leaves the value of this itself
          // unchanged and so counts as reading it.
          reads = OnlyReadsItsThis(*f);
        }
      }
      throw rxs2test::StopBeforeRun{};
    });
    EXPECT_TRUE(found) << row.name;
    EXPECT_EQ(reads, row.reads) << row.name;
  }
}

TEST_F(CompiledCode, MemberReadsReachTheRegistersTheirValuesAreWrittenInto) {
  // Whether the argument's value is among those a member read may leave a reference in: only
  // where the read's value is copied or combined into it, not where it is only read beside it.
  struct Row {
    // Every source reads the member n into t and has k as its only argument; the last column says
    // whether the value of n can end up in the register of k.
    const char *name;
    const char16_t *source;
    bool reached;
  } rows[] = {
      {"an operation and a compare that read the argument",
       u"function f(k) { var t = n; var d = t - k; if (t > k) d = 0; if (t == k) d++; return k * 2; }", false},
      {"the argument as an operation's source", u"function f(k) { var t = n, u = 1; u += k; u *= t; return u; }", false},
      {"a copy into the argument", u"function f(k) { var t = n; k = t; return k; }", true},
      {"an operation into the argument", u"function f(k) { var t = n; k += t; return k; }", true},
      {"through a copy of a copy", u"function f(k) { var t = n, u = t; k = -u; return k; }", true},
  };
  for (const Row &row : rows) {
    // keeps starts as false because it has to come out true in every row, while reached starts as
    // the opposite of its own column.
    bool found = false, keeps = false, reached = !row.reached;
    CompileWith(u"test", row.source, [&](tRXSScriptBlock *block) {
      CompileScript(block, row.source, false, false);
      auto *top = static_cast<tRXSInterCodeContext *>(block->TopLevel());
      for (int32_t i = 0; top && i < top->ConstantCount(); ++i) {
        const tRXSVariant &v = top->ConstantAt(i);
        auto *f = v.Type() == tRXSVariant::kObject ? dynamic_cast<tRXSInterCodeContext *>(v.Object()) : nullptr;
        if (f && U8(f->ContextName) == "f") {
          found = true;
          std::vector<int32_t> slots;
          // The list must not be empty: each source has a member read whose value lands in a
          // register, and an empty list would make every "not reached" row pass without proving
          // anything.
          keeps = KeepsToScalarsBut(*f, slots) && !slots.empty();
          // Turns the argument's register number into the index used in slots. Registers below
          // zero hold the arguments and variables, so the two counts are added to shift the first
          // of them, k, to its place in the frame.
          const int32_t argument = f->ReservedRegisterCount + f->VariableCount + kFirstLocalRegister;
          // A linear search, so the order in which the slots were collected does not matter.
          reached = std::find(slots.begin(), slots.end(), argument) != slots.end();
        }
      }
      throw rxs2test::StopBeforeRun{};
    });
    EXPECT_TRUE(found) << row.name;
    // Checked apart from reached, so a failure shows whether the code was rejected as a whole or
    // the list of registers was wrong.
    EXPECT_TRUE(keeps) << row.name;
    EXPECT_EQ(reached, row.reached) << row.name;
  }
}

}  // namespace
