// Counted loops as the compiler finishes them: their tests, steps and bodies run as fused
// words, and give what the loops compute.
#include <gtest/gtest.h>

#include <set>

#include "machine_codegen_fixture.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_opcode.h"

namespace {

using namespace Sorvath;

// Looks at a compiled function from two sides: which opcodes its code holds, and what it returns
// when the machine runs it.
class SorvathFusedLoops : public sorvath_test::MachineCodegenTest {
 protected:
  // Gives the first function listed under the name in the global namespace, or null when there is
  // none, so callers must test it. The pointer comes without a reference of its own.
  LFunctionObj *CompileFunction(const char32_t *text, const char32_t *name) {
    m_source = LSourceFile(text);
    m_compiler.CompileSource(m_source);
    EXPECT_TRUE(Diagnostics().empty());
    LFunctionVariation *functions = vm().GetGlobal()->GetFunctionListAs(name);
    if (functions == nullptr || functions->m_vecFunctions.empty()) return nullptr;
    return static_cast<LFunctionObj *>(functions->m_vecFunctions[0].Get());
  }
  // A set tells whether an opcode occurs, not where or how often.
  static std::set<int> Opcodes(const LFunctionObj &f) {
    std::set<int> codes;
    for (const auto &w : f.m_spCode->m_code) codes.insert(w.opcode);
    return codes;
  }
  LSourceFile m_source;
};

TEST_F(SorvathFusedLoops, CountedLoopsRunAsFusedWords) {
  LFunctionObj *sum = CompileFunction(
      U"long step(long v) { return v + 1; }\n"
      U"long f(long n) { long s = 0; double x = 1.0; long c = 0;\n"
      U"  for (long i = 1; i <= n; i++) { s += i; x = x * 0.5 + 0.25; c = step(c); }\n"
      U"  for (int j = 5; j > 0; j--) s -= j;\n"
      U"  return s * 1000 + c + (x < 0.5 ? 0 : 1); }\n",
      U"f");
  ASSERT_NE(sum, nullptr);
  const std::set<int> codes = Opcodes(*sum);
  for (int fused : {opLocalCompareJump, opLocalBinary, opImmediateBinary, opIncrementLocal, opCallWithLocal,
                    opStoreResult}) {
    EXPECT_TRUE(codes.count(fused)) << "opcode " << fused;
  }
  // For n = 10 the first loop gives s = 55, the second takes off 5+4+3+2+1 = 15, c ends at 10 and
  // the test on x adds 1: 40 * 1000 + 11 = 40011. With n = 0 the first loop never runs, yet the
  // second still does, so the result is -14999.
  for (int64_t n : {0, 1, 10, 1000}) {
    SCOPED_TRACE(n);
    LValue argument;
    argument.m_type = LType(LType::typeInt64);
    argument.SetInt(n);
    auto result = m_context->SyncCallFunction(sum, &argument, 1);
    ASSERT_FALSE(result.m_pException);
    // x falls from 1.0 towards 0.5 and stays above it.
    EXPECT_EQ(result.m_valResult.GetInt(), (n * (n + 1) / 2 - 15) * 1000 + n + 1);
  }
}

}  // namespace
