// Subscripts of data arrays in the frame, read and written in place by one bounds-checked word,
// against the same code through a pointer to the array (a pointer object): both must give the
// same values and the same exceptions, past either end of the array included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../compiler/machine_codegen_fixture.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_opcode.h"
#include "word_assembler.h"

namespace {

using namespace Sorvath;

struct Outcome {
  std::string value;
  std::u32string exception;
  bool operator==(const Outcome &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Outcome &o) {
  return out << "value " << o.value << " exception " << o.exception.size();
}

class FrameArrayWords : public sorvath_test::MachineCodegenTest {
 protected:
  // `body` with X standing for the array, as the function `name`: X is `a` itself or `p`,
  // a pointer to it.
  static std::string Function(const std::string &name, const std::string &declaration, const std::string &body,
                              const char *x) {
    std::string text = body;
    for (size_t at = text.find('X'); at != std::string::npos; at = text.find('X', at)) text.replace(at, 1, x);
    const std::string element = declaration.substr(0, declaration.find(' '));
    return "double " + name + "(long n) { " + declaration + "; " + element + "* p = a; " + text + " }\n";
  }
  // Compiles the helpers and `functions`; the function `name`.
  LFunctionObj *Compile(const std::string &functions, const char32_t *name) {
    std::string program = functions;
    if (!m_helpers) {
      program = "long g(long v) { return v * 3 + 1; }\n"
                "long sumOf(long* q, long n) { long s = 0; for (long i = 0; i < n; i++) s += q[i]; return s; }\n" +
                program;
      m_helpers = true;
    }
    m_sources.push_back(std::make_unique<LSourceFile>(std::u32string(program.begin(), program.end()).c_str()));
    Diagnostics().clear();
    m_compiler.CompileSource(*m_sources.back());
    for (const auto &d : Diagnostics()) {
      if (d.level == 0) ADD_FAILURE() << "diagnostic " << d;
    }
    return Find(name);
  }
  LFunctionObj *Find(const char32_t *name) {
    LFunctionVariation *functions = vm().GetGlobal()->GetFunctionListAs(name);
    if (functions == nullptr || functions->m_vecFunctions.empty()) return nullptr;
    return static_cast<LFunctionObj *>(functions->m_vecFunctions.back().Get());
  }
  Outcome Run(LFunctionObj *f, int64_t n) {
    LValue argument;
    argument.m_type = LType(LType::typeInt64);
    argument.SetInt(n);
    auto result = m_context->SyncCallFunction(f, &argument, 1);
    if (result.m_pException) return {"", result.m_pException->GetClass()->GetFullName().c_str()};
    return {std::to_string(result.m_valResult.GetDouble()), U""};
  }
  static int Count(const LFunctionObj &f, int opcode) {
    int n = 0;
    for (const auto &w : f.m_spCode->m_code) n += w.opcode == opcode;
    return n;
  }
  std::vector<std::unique_ptr<LSourceFile>> m_sources;
  bool m_helpers = false;
};

TEST_F(FrameArrayWords, SubscriptsGiveWhatAPointerToTheArrayGives) {
  struct Case {
    const char *name;
    std::string declaration;
    std::string body;
    std::vector<int64_t> ns;
  };
  const std::vector<Case> cases = {
      {"read-modify-write", "long a[16]",
       "for (long k = 0; k < 16; k++) X[k] = 0; for (long i = 1; i <= n; i++) { long k = i & 15; X[k] = X[k] + i; }"
       " return X[n & 15] * 1000 + X[15];",
       {0, 5, 100}},
      {"past either end", "int a[3]", "X[n] = 7; return X[n] + X[2 - n];", {0, 2, 3, -1, 4, 1 << 30}},
      {"a narrow element wraps", "byte a[4]", "X[n] = 255; X[n]++; X[n + 1] = X[n] + 258; return X[n] * 1000 + X[n + 1];",
       {0, 2, 3}},
      {"a short narrows", "short a[2]", "X[n] = 70000; return X[n] + X[1 - n];", {0, 1, 2}},
      {"doubles", "double a[4]", "X[0] = 1.5; for (long i = 1; i < 4; i++) X[i] = X[i - 1] * 0.5 + n; return X[n & 3];",
       {1, 3, 6}},
      {"subscripts inside subscripts", "long a[8]",
       "for (long k = 0; k < 8; k++) X[k] = k * 10; X[X[n] / 10 + 1] += X[g(n) & 7]; return X[n + 1] + X[7];",
       {0, 1, 6, 7}},
      {"the array passed on", "long a[4]",
       "for (long k = 0; k < 4; k++) X[k] = k + n; X[n] = 100; X[0] = X[0] * 2;"
       " return sumOf(a, 4) + X[n & 3];",
       {0, 3, 4}},
  };
  int index = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string suffix = std::to_string(index++);
    LFunctionObj *frame = Compile(Function("fa" + suffix, c.declaration, c.body, "a") +
                                      Function("fp" + suffix, c.declaration, c.body, "p"),
                                  std::u32string(U"fa" + std::u32string(suffix.begin(), suffix.end())).c_str());
    LFunctionObj *pointer = Find(std::u32string(U"fp" + std::u32string(suffix.begin(), suffix.end())).c_str());
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(pointer, nullptr);
    EXPECT_GT(Count(*frame, opFrameElementAddress), 0);
    EXPECT_EQ(Count(*pointer, opFrameElementAddress), 0);
    for (int64_t n : c.ns) {
      SCOPED_TRACE(n);
      EXPECT_EQ(Run(frame, n), Run(pointer, n));
    }
  }
}

TEST_F(FrameArrayWords, ALoopOverAFrameArrayMakesNoPointer) {
  LFunctionObj *f = Compile(Function("loop", "long a[1024]",
                                     "for (long k = 0; k < 1024; k++) a[k] = 0; for (long i = 1; i <= n; i++) "
                                     "{ long k = i & 1023; a[k] = a[k] + i; } long s = 0; for (long k = 0; k < 1024; k++) "
                                     "s += a[k]; return s;",
                                     "a") +
                                Function("past", "long a[1024]", "long k = n; a[k] = 1; return 0;", "a"),
                            U"loop");
  ASSERT_NE(f, nullptr);
  // The one pointer is `p`, made once before the loops.
  EXPECT_EQ(Count(*f, opNewLocalPointer), 1);
  EXPECT_EQ(Run(f, 5000).value, std::to_string(5000.0 * 5001 / 2));
  const Outcome past = Run(Find(U"past"), 1024);
  EXPECT_EQ(past.exception, U"PointerOutOfBoundsException");
}

using namespace sorvath_test;

class FrameElementWord : public ScriptFixture {
 protected:
  // A function of three locals, the first two an array of two longs holding 11 and 22.
  auto Run(const std::vector<Word> &body) {
    std::vector<Word> words = {Enter(3), W(opStoreLocalImmediate, 0, 11, 0, 0, 7),
                               W(opStoreLocalImmediate, 1, 22, 0, 0, 7)};
    words.insert(words.end(), body.begin(), body.end());
    words.insert(words.end(), {ResultLong(), Leave(), Ret()});
    return Call(Function(words));
  }
  // The address of element `index` of the array at `slot` of `bytes`, the index on top.
  static Word Address(int64_t slot, int64_t bytes, uint8_t align = 8) {
    return W(opFrameElementAddress, 0, slot | (bytes << 32), 0, 8, align);
  }
};

TEST_F(FrameElementWord, ChecksTheArrayAndAnAddressLeftOnTheStackStaysUsable) {
  // The address kept past the next word is a raw address, read later as any fetched one.
  auto kept = Run({Imm(8), Address(0, 16), W(opDuplicate), W(opLoadAddress, 0, 0, 0, 0, 7),
                   W(opStoreLocal, 4, 2, 0, 0, 7), W(opLoadLocal, 0, 2, 0, 0, 7)});
  ASSERT_FALSE(kept.m_pException);
  EXPECT_EQ(kept.m_valResult.GetInt(), 22);
  auto stored = Run({Imm(5), Imm(0), Address(0, 16), W(opStoreAddress, 0, 0, 0, 2, 7), W(opFreeStack, 3),
                     W(opLoadLocal, 0, 0, 0, 0, 7)});
  ASSERT_FALSE(stored.m_pException);
  EXPECT_EQ(stored.m_valResult.GetInt(), 5);
  const struct {
    const char *name;
    std::vector<Word> body;
    std::u32string exception;
  } faults[] = {
      {"past the end", {Imm(16), Address(0, 16), W(opLoadAddress, 0, 0, 0, 0, 7)}, U"PointerOutOfBoundsException"},
      {"below the start", {Imm(-8), Address(1, 8), W(opLoadAddress, 0, 0, 0, 0, 7)}, U"PointerOutOfBoundsException"},
      {"a wider load than the array", {Imm(4), Address(0, 8, 0), W(opLoadAddress, 0, 0, 0, 0, 7)},
       U"PointerOutOfBoundsException"},
      {"misaligned", {Imm(4), Address(0, 16), W(opLoadAddress, 0, 0, 0, 0, 5)}, U"AlignmentMismatchException"},
      {"an array past the stack", {Imm(0), Address(2, 64), W(opLoadAddress, 0, 0, 0, 0, 7)},
       U"IndexOutOfBoundsException"},
  };
  for (const auto &f : faults) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(ClassOf(Run(f.body).m_pException), f.exception);
  }
}

}  // namespace
