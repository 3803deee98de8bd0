// Instances of generic types: one class per argument list, named from it, compiled once.
#include "sorvath/objects/l_generic_type_def.h"

#include <gtest/gtest.h>

#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/text/l_string_parser.h"
#include "../vm/word_assembler.h"

namespace {

using namespace Sorvath;

int g_compiled = 0;
uint64_t g_rangeLength = 0;
// Takes the place of the body compiler and records how often it is called and how much source it
// is given. The two namespaces it expects form the list in which names of the body are looked up.
void CountBody(LCompiler &, LNamespace *, const LGenericTypeDef &, LStringParser &source,
               const LNamespaceList &names) {
  ++g_compiled;
  g_rangeLength = source.m_end - source.m_index;
  EXPECT_EQ(names.m_vecNamespaces.size(), 2u);
}

class GenericInstances : public sorvath_test::ScriptFixture {
 protected:
  void TearDown() override {
    // The hook is a global, so it is cleared here to keep it from running in later tests.
    g_pfnCompileGenericBody = nullptr;
    ScriptFixture::TearDown();
  }
};

TEST_F(GenericInstances, APairOfIntAndDoubleIsMadeOnceAndCompiledOnce) {
  g_compiled = 0;
  g_pfnCompileGenericBody = &CountBody;
  LGenericTypeDef def;
  def.m_pNamespace = vm().m_pGlobal;
  def.m_vecParamNames = {LString(U"T1"), LString(U"T2")};
  def.m_name = U"Pair";
  def.m_spSource = std::make_shared<LStringParser>(U"struct { T1 a; T2 b; } trailing");
  // Index 7 is the position after "struct ", so the range starts at the opening brace.
  def.m_iStart = 7;
  def.m_iEnd = 500;  // clipped to the source
  LCompiler compiler(&vm());
  const std::vector<LType> args = {LType(LType::typeInt32), LType(LType::typeDouble)};
  LObjPtr first = LObjPtr::Adopt(def.Instantiate(compiler, args));
  ASSERT_TRUE(first);
  auto *cls = static_cast<LNamespace *>(first.Get());
  EXPECT_EQ(cls->GetFullName(), LString(U"Pair<int,double>"));
  EXPECT_EQ(cls->GetTypeDefAs(U"T2")->m_type, LType::typeDouble);
  LObjPtr second = LObjPtr::Adopt(def.Instantiate(compiler, args));
  // The same arguments lead to the class made before, as another reference to it, and the hook is
  // not called again.
  EXPECT_EQ(second.Get(), first.Get());
  EXPECT_EQ(g_compiled, 1);
  EXPECT_EQ(g_rangeLength, def.m_spSource->GetLength() - 7);
  // Instantiate works on the definition's own parser. The position must be restored, or a later
  // instance would start from the wrong place.
  EXPECT_EQ(def.m_spSource->m_index, 0u);  // the source's place comes back

  // One argument for two parameters: error 75 and nothing made.
  EXPECT_EQ(def.Instantiate(compiler, {LType(LType::typeInt32)}), nullptr);
  EXPECT_EQ(compiler.m_nErrorCount, 1u);
  // The arguments are counted before a class is registered, so a failed call leaves no half-made
  // "Pair<int>" to be found later.
  EXPECT_EQ(vm().GetGlobal()->FindClassAs(U"Pair<int>"), nullptr);
}

TEST_F(GenericInstances, AddUniqueKeepsOneEntryAndSkipsNull) {
  LNamespaceList list;
  list.AddUnique(vm().GetGlobal());
  list.AddUnique(vm().GetGlobal());
  list.AddUnique(nullptr);
  EXPECT_EQ(list.m_vecNamespaces.size(), 1u);
}

}  // namespace
