// Typed declarations through whole programs: an initialiser is stored into the declared
// variable as "=" stores it, so the variable keeps its declared type and width.
#include <gtest/gtest.h>

#include "program_fixture.h"

namespace CalmethTest {
namespace {

class DeclarationPrograms : public ProgramTest {};

TEST_F(DeclarationPrograms, AnInitialValueTakesTheDeclaredType) {
  const Row rows[] = {
      {"byte b = 300; return b;", "44"},
      {"byte b; b = 300; return b;", "44"},
      {"short s = 70000; return s;", "4464"},
      {"long a = 1, b = 2.0, c = a; b += 1; return \"\" + a + b + c;", "131"},
      {"byte b = 255, c = b + 1; return \"\" + b + \",\" + c;", "-1,0"},
  };
  for (const Row &row : rows) EXPECT_EQ(Run(row.source), row.expected) << row.source;
}

}  // namespace
}  // namespace CalmethTest
