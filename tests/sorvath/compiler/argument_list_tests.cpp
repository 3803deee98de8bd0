#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_listing.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_local_var_array.h"

namespace {

using namespace Sorvath;
using sorvath_test::Diagnostic;

using SorvathArgumentList = sorvath_test::CodegenTest;

TEST_F(SorvathArgumentList, DeclaredArgumentsFillThePrototype) {
  struct Row {
    const char32_t *text;
    std::vector<int32_t> kinds;
    std::vector<std::u32string> names;
    std::vector<int64_t> defaults;  // -1: none
    std::vector<int> errors;
    char32_t stoppedAt;
  };
  const Row rows[] = {
      {U")", {}, {}, {}, {}, U')'},
      {U"void)", {}, {}, {}, {}, U')'},
      {U"int)", {LType::typeInt32}, {U""}, {-1}, {}, U')'},
      {U"int a = 1, double b)", {LType::typeInt32, LType::typeDouble}, {U"a", U"b"}, {1, -1}, {}, U')'},
      {U"int a = 2 * 3)", {LType::typeInt32}, {U"a"}, {6}, {}, U')'},
      {U"int, int)", {LType::typeInt32}, {U""}, {}, {57}, U','},
      {U"int a int b)", {LType::typeInt32}, {U"a"}, {-1}, {79}, U'i'},
      {U"int while)", {LType::typeInt32}, {U""}, {}, {57}, U'w'},
      {U"int a = b)", {LType::typeInt32}, {U"a"}, {-1}, {56}, U')'},
  };
  for (const Row &row : rows) {
    Reset();
    m_compiler.m_spContext.reset();
    LPrototype prototype;
    LStringParser source(row.text);
    m_compiler.ParseArgumentList(source, prototype, nullptr, U")");
    const std::u32string text = row.text;
    const std::string name(text.begin(), text.end());
    std::vector<int32_t> kinds;
    std::vector<std::u32string> names;
    for (size_t i = 0; i < prototype.m_argList.m_vecArgTypes.size(); ++i) {
      kinds.push_back(prototype.m_argList.m_vecArgTypes[i].m_type);
      const auto &n = i < prototype.m_argList.m_vecArgNames.size() ? prototype.m_argList.m_vecArgNames[i] : nullptr;
      names.push_back(n ? n->Text() : U"");
    }
    EXPECT_EQ(kinds, row.kinds) << name;
    EXPECT_EQ(names, row.names) << name;
    if (!row.defaults.empty()) {
      ASSERT_EQ(prototype.m_vecDefaults.size(), row.defaults.size()) << name;
      for (size_t i = 0; i < row.defaults.size(); ++i) {
        const LValue &d = prototype.m_vecDefaults[i];
        const bool none = d.m_type.m_type == LType::typeObject && !d.m_pObject;
        EXPECT_EQ(none ? -1 : d.GetInt(), row.defaults[i]) << name << " default " << i;
      }
    }
    // The statement reports its first error only.
    std::vector<int> errors;
    if (!Diagnostics().empty()) errors.push_back(Diagnostics()[0].code);
    EXPECT_EQ(errors, row.errors) << name;
    EXPECT_EQ(source.CurrentChar(), row.stoppedAt) << name;
  }
}

}  // namespace

namespace {

TEST_F(SorvathArgumentList, ADefaultMustBeConstant) {
  auto locals = m_compiler.OpenNest(Sorvath::LCompiler::nestFunction)->GetLocalVarArray();
  locals->AddVarName(U"x", *locals->AllocVar(Sorvath::LType(Sorvath::LType::typeInt32)));
  Sorvath::LPrototype prototype;
  Sorvath::LStringParser source(U"int a = x)");
  m_compiler.ParseArgumentList(source, prototype, nullptr, U")");
  ASSERT_FALSE(Diagnostics().empty());
  EXPECT_EQ(Diagnostics()[0].code, 88);
}

}  // namespace
