// Code generation seen through the words it writes: conditions, stores and addresses of
// memory, operators, scopes, calls and subscripts, each compiled on a machine and, where the
// words alone would not show a fault, run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sorvath/classes/builtin_operators.h"
#include "sorvath/compiler/operator_table.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var.h"
#include "sorvath/types/l_local_var_array.h"
#include "sorvath/vm/l_opcode.h"
#include "statement_run_fixture.h"

namespace {

using namespace Sorvath;
using sorvath_test::Diagnostic;
using sorvath_test::Line;

// S: a structure with a method; V: a class with its own "=="; C: two static overloads of f;
// K: a subscript operator and a method; D: a function whose String argument has a default;
// T: a structure with its own ":=" and "+=".
constexpr const char32_t *kDeclarations =
    U"struct S { long a; int b; int c; public long m() { return b; } }\n"
    U"class V { public long x; public boolean operator == (V o) { return true; } }\n"
    U"class C { public static long f(long a) { return a; } public static long f(String s) { return 2; } }\n"
    U"class K { public long operator [] (long i) { return i * 2; } public long m(long i) { return i; } }\n"
    U"long len(String s = \"abc\") { return s.length(); }\n"
    U"long twice(long x) { return x * 2; }\n"
    U"int* same(int* p) { return p; }\n"
    U"struct T { long a; void operator := (long v) { a = v; } void operator += (long v) { a = a + v; } }\n";

class SorvathCodegenCases : public sorvath_test::StatementRunTest {
 protected:
  void SetUp() override {
    StatementRunTest::SetUp();
    m_compiler.m_spContext.reset();
    m_declarations = LSourceFile(kDeclarations);
    m_compiler.CompileSource(m_declarations);
    for (const auto &d : Diagnostics()) ADD_FAILURE() << "declarations: " << d;
    Diagnostics().clear();
  }
  std::vector<Line> Words() { return sorvath_test::Listing(*m_code); }
  // The first word of the opcode from `from` on, or a word of opcode -1.
  Line Find(int opcode, size_t from = 0) {
    const std::vector<Line> words = Words();
    for (size_t i = from; i < words.size(); ++i) {
      if (words[i].opcode == opcode) return words[i];
    }
    return Line{-1};
  }
  size_t IndexOf(int opcode) {
    const std::vector<Line> words = Words();
    for (size_t i = 0; i < words.size(); ++i) {
      if (words[i].opcode == opcode) return i;
    }
    return words.size();
  }
  // A bare function context with the locals, for snippets compiled through ParseExpression.
  std::shared_ptr<LLocalVarArray> OpenFunction() {
    m_compiler.m_spContext = std::make_shared<LCompiler::Context>();
    m_compiler.m_spContext->m_spCode = std::make_shared<LCodeBuffer>();
    return m_compiler.OpenNest(LCompiler::nestFunction)->GetLocalVarArray();
  }
  std::shared_ptr<LExprValue> Parse(const char32_t *text) {
    m_source = LStringParser(text);
    LCurrentCompiler current(&m_compiler);
    return m_compiler.ParseExpression(m_source, nullptr, U";", 1);
  }
  LType PointerTo(int32_t kind) { return ClassType(vm().GetPointerClassAs(LType(kind))); }
  static int64_t Address(uint64_t (*f)(uint64_t, uint64_t, uint64_t)) {
    return static_cast<int64_t>(reinterpret_cast<uintptr_t>(f));
  }
  static std::string Name(const char32_t *text) {
    const std::u32string s = text;
    return std::string(s.begin(), s.end());
  }

  LSourceFile m_declarations;
  LStringParser m_source;
};

TEST_F(SorvathCodegenCases, APointerConditionComparesItWithNull) {
  // A pointer is compared with null by identity, as other objects are.
  Compile(U"int* p = new int[2]; if (p) return 1; return 0;");
  EXPECT_TRUE(Diagnostics().empty());
  EXPECT_EQ(Count(opPointerAddress), 0);
  const Line test = Find(opBinaryOperator);
  EXPECT_EQ(test.op3, kOpNotSame);
  EXPECT_EQ(test.imm64, Address(&OpObjectNotIdentical));

  struct Row {
    const char32_t *text;
    int64_t a;
    int64_t result;
  };
  const Row rows[] = {
      {U"int* p = new int[2]; if (p) return 1; return 2;", 0, 1},
      {U"int* p = null; if (a == 1) p = new int[2]; if (p) return 1; return 2;", 0, 2},
      {U"int* p = null; if (a == 1) p = new int[2]; if (p) return 1; return 2;", 1, 1},
      // What the test leaves on the stack must be what the model counts.
      {U"int* p = null; long k = 5; if (p) k = 0; return k + 1;", 0, 6},
      {U"S* s = new S; S* t = null; return (s ? 1 : 0) + (t ? 10 : 0);", 0, 1},
  };
  for (const Row &row : rows) {
    const Outcome out = Run(row.text, row.a);
    EXPECT_FALSE(out.threw) << Name(row.text);
    EXPECT_EQ(out.result, row.result) << Name(row.text) << " with a = " << row.a;
  }
}

TEST_F(SorvathCodegenCases, StoresThroughMemoryTakeTheirShortestWord) {
  // Through a pointer local at a member's constant offset: one word, the slot in imm64.
  auto locals = OpenFunction();
  locals->AllocVar(LType(LType::typeInt64));
  auto p = locals->AllocVar(PointerTo(LType::typeInt32));
  auto member = std::make_shared<LExprValue>();
  member->m_type = PointerTo(LType::typeInt32);
  member->SetMemberOf(p, LExprValue::MakeInteger(8));
  m_compiler.CompileStoreThroughPointer(member, nullptr, LType::typeInt32,
                                        LExprValue::MakePrimitive(LType::typeInt32, 5, true));
  EXPECT_EQ(sorvath_test::Listing(*Ctx().m_spCode),
            (std::vector<Line>{{opPushImmediate, 0, 0, LType::typeInt32, 0, 5},
                               {opStoreLocalPointer, 0, 0, LType::typeInt32, 8, p->m_iSlot}}));
  EXPECT_TRUE(Diagnostics().empty());

  struct Row {
    const char32_t *text;
    int store;
    int32_t storeImm32;
    int address;  // the word right before the store
    std::vector<Diagnostic> diagnostics;
  };
  const Row rows[] = {
      {U"int* p = new int[8]; fetch_addr int* q = p; q[3] = 1; return p[3];", opStoreLocalAddress, 12,
       opPushImmediate, {}},
      {U"int* p = new int[8]; p[a] = 1; return p[2];", opStoreAddress, 0, opPointerAddressIndexed, {}},
      // Through a pointer a call returns: the pointer is on the stack, at the depth in op1.
      {U"int* p = new int[8]; same(p)[2] = 1; return p[2];", opStorePointer, 8, opPushImmediate, {}},
      // The raw address moves by the index.
      {U"int* p = new int[8]; fetch_addr int* q = p; q[a] = 1; return p[2];", opStoreAddress, 0,
       opBinaryOperator, {{162, 1}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(Name(row.text));
    Compile(row.text);
    EXPECT_EQ(Diagnostics(), row.diagnostics);
    const Line store = Find(row.store);
    ASSERT_EQ(store.opcode, row.store);
    EXPECT_EQ(store.imm32, row.storeImm32);
    const size_t at = IndexOf(row.store);
    ASSERT_GT(at, 0u);
    EXPECT_EQ(Words()[at - 1].opcode, row.address);
    // The pointer the call returned lies below the value pushed after it: its depth is op1.
    if (row.store == opStorePointer) {
      EXPECT_EQ(store.op1, 2);
      EXPECT_EQ(store.op2, 0);
    }
    if (row.store == opStoreLocalAddress) {
      // The fetch tests every byte the uses reach: 4 bytes at 12.
      EXPECT_GE(Find(opPointerAddress).imm32, 16);
    }
    const Outcome out = Run(row.text, 2);
    EXPECT_FALSE(out.threw);
    EXPECT_EQ(out.result, 1);
  }
}

TEST_F(SorvathCodegenCases, AddressesOfMemoryAreFetchedInOneWord) {
  // Constant member offsets fold into one PointerAddress.
  auto locals = OpenFunction();
  auto base = Push(true, LType::typeObject);
  base->m_type = PointerTo(LType::typeInt32);
  auto inner = std::make_shared<LExprValue>();
  inner->m_type = PointerTo(LType::typeInt32);
  inner->SetMemberOf(base, LExprValue::MakeInteger(4));
  auto outer = std::make_shared<LExprValue>();
  outer->m_type = PointerTo(LType::typeInt32);
  outer->SetMemberOf(inner, LExprValue::MakeInteger(8));
  auto raw = m_compiler.FetchAddress(outer, 0, 4, nullptr, true);
  EXPECT_EQ(sorvath_test::Listing(*Ctx().m_spCode), (std::vector<Line>{{opPointerAddress, 0, 0, 4, 4, 12}}));
  ASSERT_TRUE(raw);
  EXPECT_NE(raw->m_type.m_accMod & LType::modFetchAddr, 0u);
  EXPECT_TRUE(Diagnostics().empty());

  // A pointer local indexed at run time: its slot in op1.
  locals = OpenFunction();
  locals->AllocVar(LType(LType::typeInt64));
  auto p = locals->AllocVar(PointerTo(LType::typeInt32));
  auto index = Push(true, LType::typeInt64);
  auto element = std::make_shared<LExprValue>();
  element->m_type = PointerTo(LType::typeInt32);
  element->SetMemberOf(p, index);
  m_compiler.FetchAddress(element, 0, 4, nullptr, true);
  const auto indexed = sorvath_test::Listing(*Ctx().m_spCode);
  ASSERT_FALSE(indexed.empty());
  EXPECT_EQ(indexed.back().opcode, opLocalPointerAddressIndexed);
  EXPECT_EQ(indexed.back().op1, p->m_iSlot);
  EXPECT_EQ(indexed.back().imm32, 4);
  EXPECT_TRUE(Diagnostics().empty());

  // What has no address, or is no memory, is refused without a word.
  struct Row {
    const char *name;
    bool fetch;  // else a conversion to a pointer
    std::shared_ptr<LExprValue> value;
    Diagnostic diagnostic;
  };
  OpenFunction();
  const Row rows[] = {
      {"the address of an int", true, Push(true, LType::typeInt32), {113, 0, U"int"}},
      {"the constant 5 as a pointer", false, LExprValue::MakePrimitive(LType::typeInt32, 5, true), {119, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Diagnostics().clear();
    m_compiler.m_nPendingError = 0;
    const size_t before = Ctx().m_spCode->m_code.size();
    if (row.fetch) m_compiler.FetchAddress(row.value, 0, 4, nullptr, true);
    else m_compiler.ConvertToPointer(row.value);
    EXPECT_EQ(Diagnostics(), (std::vector<Diagnostic>{row.diagnostic}));
    EXPECT_EQ(Ctx().m_spCode->m_code.size(), before);
  }

  // A local int[4] is pointed at over its 16 bytes.
  Compile(U"int x[4]; x[1] = 7; int* p = x; return p[1];");
  const Line local = Find(opNewLocalPointer);
  ASSERT_EQ(local.opcode, opNewLocalPointer);
  EXPECT_EQ(local.imm32, 16);
  EXPECT_EQ(Run(U"int x[4]; x[1] = 7; int* p = x; return p[1];").result, 7);
}

TEST_F(SorvathCodegenCases, PointerOperatorsScaleByTheElementAndIdentityIgnoresTheClass) {
  struct Row {
    const char32_t *text;
    int opcode;
    int32_t imm32;
    int64_t imm64;
  };
  const Row rows[] = {
      // p + 1 moves by one int: the operator's register holds 4.
      {U"int* p = new int[2]; int* q = p + 1; return 0;", opSetOperatorData, 0, 4},
      // p[2] reads at 2 * 4 bytes.
      {U"int* p = new int[4]; return p[2];", opLoadPointer, 8, 0},
      // "===" is identity even where the class declares "==".
      {U"V v = new V; V w = new V; boolean same = v === w; return 0;", opBinaryOperator, 4,
       Address(&OpObjectIdentical)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(Name(row.text));
    Compile(row.text);
    EXPECT_TRUE(Diagnostics().empty());
    const Line word = Find(row.opcode);
    ASSERT_EQ(word.opcode, row.opcode);
    EXPECT_EQ(word.imm32, row.imm32);
    EXPECT_EQ(word.imm64, row.imm64);
  }
  EXPECT_EQ(Run(U"V v = new V; V w = new V; return (v === w ? 1 : 0) + (v == w ? 10 : 0);").result, 10);
}

TEST_F(SorvathCodegenCases, SizeofAndTheScopeOperatorNameWhatTheyFind) {
  auto locals = OpenFunction();
  locals->AddVarName(U"i", *locals->AllocVar(LType(LType::typeInt32)));
  auto size = Parse(U"sizeof i");
  ASSERT_TRUE(size->IsConstExpr());
  EXPECT_EQ(size->m_type.m_type, LType::typeUint8);
  EXPECT_EQ(size->GetInt(), 4);
  EXPECT_TRUE(Ctx().m_spCode->m_code.empty());

  // A class that is neither structure nor data array has no size.
  Diagnostics().clear();
  m_compiler.m_nPendingError = 0;
  auto none = Parse(U"sizeof V");
  EXPECT_EQ(Diagnostics().at(0).code, 49);
  EXPECT_EQ(none->GetInt(), 0);

  struct Row {
    const char32_t *text;
    size_t functions;
    std::u32string name;
    std::vector<int> codes;
  };
  const Row rows[] = {
      {U"C::f", 2, U"f", {}},
      {U"K::operator [ ]", 1, U"operator []", {}},
      // Without its "]" the name is looked up all the same.
      {U"K::operator [", 1, U"operator []", {66}},
      {U"K::m", 1, U"m", {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(Name(row.text));
    Diagnostics().clear();
    m_compiler.m_nPendingError = 0;
    auto reference = Parse(row.text);
    std::vector<int> codes;
    for (const auto &d : Diagnostics()) codes.push_back(d.code);
    EXPECT_EQ(codes, row.codes);
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->m_exprForm, LExprValue::exprFunction);
    const std::vector<LObjPtr> *list = reference->m_spFuncList ? reference->m_spFuncList.get() : reference->m_pFuncList;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), row.functions);
    EXPECT_EQ(static_cast<LFunctionObj *>((*list)[0].Get())->m_name.Text(), row.name);
  }

  // A method named through its class has no this to run on: no function type without one takes it.
  Compile(U"Function<long(long)> g = K::operator [ ]; return g(4);");
  EXPECT_EQ(Codes().at(0), 102);
  Compile(U"Function<long(long)> g = C::f; return g(3);");
  EXPECT_TRUE(Diagnostics().empty());
}

TEST_F(SorvathCodegenCases, CallsPushWhatTheCalleeNeeds) {
  // A structure's method through a pointer is called directly.
  const char32_t *method = U"S* p = new S; p.b = 3; return p.m();";
  Compile(method);
  EXPECT_EQ(Count(opCallVirtual), 0);
  EXPECT_EQ(Count(opCall), 1);
  EXPECT_EQ(Run(method).result, 3);

  // A missing argument is a clone of its default.
  Compile(U"return len() * 10 + len(\"ab\");");
  EXPECT_EQ(Count(opCloneObject), 2);
  EXPECT_EQ(Run(U"return len() * 10 + len(\"ab\");").result, 32);

  // A function object: the base, the arguments, the object, then the indirect call.
  const char32_t *indirect = U"Function<long(long)> g = C::f; return g(3);";
  Compile(indirect);
  const size_t base = IndexOf(opSetArgumentBase);
  const std::vector<Line> words = Words();
  ASSERT_LT(base + 4, words.size());
  EXPECT_EQ(words[base + 1], (Line{opPushImmediate, 0, 0, LType::typeInt64, 0, 3}));
  EXPECT_EQ(words[base + 2].opcode, opLoadLocal);
  EXPECT_EQ(words[base + 3], (Line{opCallIndirect}));
  EXPECT_EQ(Run(indirect).result, 3);

  // A parameter without default and no argument for it.
  OpenFunction();
  auto prototype = std::make_shared<LPrototype>();
  prototype->m_typeReturn = LType(LType::typeInt64);
  prototype->m_argList.SetArgTypeAt(0, LType(LType::typeInt64));
  m_compiler.PushCallArguments(*prototype, nullptr, {});
  EXPECT_EQ(Diagnostics(), (std::vector<Diagnostic>{{103, 0}}));
}

TEST_F(SorvathCodegenCases, CallsBesideAFetchedAddressAreWarnedAndNoMethodRunsOnOne) {
  struct Row {
    const char32_t *text;
    std::vector<Diagnostic> diagnostics;
  };
  const Row rows[] = {
      // A method or a function object called while a fetched address is in scope, here or
      // in an enclosing block: the memory it reads may move.
      {U"K k = new K; int* p = new int[4]; fetch_addr int* q = p; q[0] = 1; return k.m(1);", {{163, 1}}},
      {U"K k = new K; int* p = new int[4]; fetch_addr int* q = p; q[0] = 1; if (a == 0) return k.m(1); return 0;",
       {{163, 1}}},
      {U"int* p = new int[4]; fetch_addr int* q = p; q[0] = 1; Function<long(long)> g = C::f; return g(3);",
       {{163, 1}}},
      // Once the block holding it has closed, nothing is warned.
      {U"K k = new K; int* p = new int[4]; if (a == 0) { fetch_addr int* q = p; q[0] = 1; } return k.m(1);", {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(Name(row.text));
    Compile(row.text);
    EXPECT_EQ(Diagnostics(), row.diagnostics);
  }
  // A structure's method through a fetched address: refused before any conversion (the
  // statement's first error; its void result is refused after it).
  Compile(U"S* s = new S; fetch_addr S* t = s; return t.m();");
  ASSERT_FALSE(Diagnostics().empty());
  EXPECT_EQ(Diagnostics().front(), (Diagnostic{115, 0, U"fetch_addr S*"}));
}

TEST_F(SorvathCodegenCases, AMethodThatNoCandidateFitsListsEachCandidateOnALine) {
  std::vector<std::u32string> lines;
  LCompilerToReceiveOutput compiler(&vm(), nullptr, [&](const LString &line) { lines.push_back(line.Text()); });
  LSourceFile source(U"class W { public long m(long a) { return a; } public long m(String s) { return 1; } }\n"
                     U"W w = new W; w.m(1, 2);\n");
  compiler.CompileSource(source);
  // After the error, every overload in declaration order, each line ending with its "\n".
  std::vector<std::u32string> candidates;
  for (const auto &line : lines) {
    if (line.rfind(U"W.m: ", 0) == 0) candidates.push_back(line);
  }
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_NE(candidates[0].find(U"(long)"), std::u32string::npos);
  EXPECT_NE(candidates[1].find(U"(String)"), std::u32string::npos);
  for (const auto &line : candidates) EXPECT_EQ(line.back(), U'\n');
  EXPECT_EQ(compiler.m_nErrorCount, 1u);
}

TEST_F(SorvathCodegenCases, SubscriptsAndCopiesByTheirContainer) {
  // A StringBuf takes a character by subscript; a String does not.
  Compile(U"StringBuf b = new StringBuf; b += \"xy\"; b[0] = 65; return b[0];");
  EXPECT_TRUE(Diagnostics().empty());
  EXPECT_EQ(Count(opSetElement), 1);
  EXPECT_EQ(Run(U"StringBuf b = new StringBuf; b += \"xy\"; b[0] = 65; return b[0];").result, 65);

  // ":=" into a structure without its own operator calls the pointer's "copy" for its size.
  const char32_t *copy = U"S* p = new S; S* q = new S; q.c = 9; p := q; return p.c;";
  Compile(copy);
  EXPECT_TRUE(Diagnostics().empty());
  const size_t call = IndexOf(opCall);
  ASSERT_LT(call, Words().size());
  EXPECT_EQ(Words()[call - 1], (Line{opPushImmediate, 0, 0, LType::typeInt64, 0, 16}));
  EXPECT_EQ(Run(copy).result, 9);
}

TEST_F(SorvathCodegenCases, AnOperandADecidedConditionSkipsLeavesTheDepthsRight) {
  const Outcome out =
      Run(U"long x = 1; boolean b = false && twice(x) > 0; long y = x + 1; return y * 10 + (b ? 1 : 0);");
  EXPECT_FALSE(out.threw);
  EXPECT_EQ(out.result, 20);
  const Outcome other = Run(U"long x = 4; boolean b = true || twice(x) > 0; return x + (b ? 1 : 0);");
  EXPECT_EQ(other.result, 5);
}

// Each branch moves its own reference into the place, and the place is linked once, where the
// branches join, so the unwind neither frees what the place holds nor forgets it.
TEST_F(SorvathCodegenCases, AnObjectChosenByTheConditionalOperatorOwnsItsPlace) {
  const char32_t *text = U"String q = \"zz\"; String s = a == 0 ? q : \"y\" + a; return s.length() * 10 + q.length();";
  EXPECT_EQ(Run(text, 0).result, 22);
  EXPECT_EQ(Run(text, 1).result, 22);
  const std::vector<Line> words = Words();
  std::vector<size_t> moves;
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i].opcode == opMove) moves.push_back(i);
  }
  ASSERT_EQ(moves.size(), 2u);
  for (size_t m : moves) {
    EXPECT_EQ(words[m - 2], (Line{opAddRef, words[m].op1}));
    EXPECT_EQ(words[m - 1], (Line{opRelease, words[m].op2}));
  }
  ASSERT_LT(moves[1] + 1, words.size());
  EXPECT_EQ(words[moves[1] + 1].opcode, opLinkTopObject);
  EXPECT_NE(words[moves[0] + 1].opcode, opLinkTopObject);
}

}  // namespace

namespace {

// A deprecated function is warned of once where it is called, a constructor by its class's
// name.
TEST_F(SorvathCodegenCases, CallsOfDeprecatedFunctionsAreWarnedOnceByTheirPrintNames) {
  std::vector<std::u32string> lines;
  LCompilerToReceiveOutput compiler(&vm(), nullptr, [&](const LString &line) { lines.push_back(line.Text()); });
  LSourceFile source(U"class D { @deprecated public D() { } @deprecated public long old(long a) { return a; }\n"
                     U"  @deprecated public static long older(long a) { return a; } }\n"
                     U"D d = new D;\nlong x = d.old(2);\nlong y = D.older(3);\n");
  compiler.CompileSource(source);
  std::vector<std::u32string> warned;
  for (const auto &line : lines) {
    if (line.find(U"使用が推奨されない関数を呼び出しています") != std::u32string::npos) warned.push_back(line);
  }
  ASSERT_EQ(warned.size(), 3u);
  EXPECT_NE(warned[0].find(U"'D'"), std::u32string::npos);
  EXPECT_NE(warned[1].find(U"'old'"), std::u32string::npos);
  EXPECT_NE(warned[2].find(U"'older'"), std::u32string::npos);
  EXPECT_EQ(compiler.m_nErrorCount, 0u);
}

// A structure's ":=" refused on const memory compiles no call of it: the words are those of the
// statement's operands alone, as if the store were not there. Its "+=" is reported the same way
// and still compiled.
TEST_F(SorvathCodegenCases, AStoreOperatorRefusedOnConstMemoryIsNotCompiled) {
  Compile(U"T* p = new T[1]; const T* c = p; c; return 0;");
  const std::vector<Line> without = Words();
  Compile(U"T* p = new T[1]; const T* c = p; c := 5; return 0;");
  EXPECT_EQ(Diagnostics(), (std::vector<Diagnostic>{{94, 0, U":="}}));
  EXPECT_EQ(Words(), without);
  Compile(U"T* p = new T[1]; const T* c = p; c += 5; return 0;");
  ASSERT_FALSE(Diagnostics().empty());
  EXPECT_EQ(Diagnostics()[0], (Diagnostic{94, 0, U"+="}));
  EXPECT_GT(Words().size(), without.size());
}

}  // namespace
