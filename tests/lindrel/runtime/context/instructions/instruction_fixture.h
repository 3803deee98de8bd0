// Running assembled legacy code through the real handler table, and reading what it left:
// the result object, the stack top, the argument array.
#pragma once

#include <cstring>
#include <string>

#include "context/context_fixture.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/strings/bvs_string.h"

namespace context_test {

// An opcode that no instruction has: it stops a run with the stack as the code left it.
constexpr uint8_t kStop = 30;

class InstructionTest : public ContextTest {
 protected:
  // Runs the code from 0; null, or the failure that ended it.
  const char *Run(const LegacyAssembler &code) {
    Bind(code);
    return CallMain();
  }
  // Runs code that ends with kStop and expects nothing else to end it.
  void RunToStop(const LegacyAssembler &code) {
    const char *result = Run(code);
    ASSERT_EQ(result, BVSContext::kInvalidOpcode) << (result != nullptr ? BVSContext::ResultText(result) : "");
  }
  BVSObject *TopOfStack() {
    ObjectList &elements = context.objectStack.Elements();
    return elements.count != 0 ? elements.items[elements.count - 1] : nullptr;
  }
  static int64_t IntegerOf(BVSObject *object) {
    auto *integer = dynamic_cast<BVSInteger *>(FollowReferences(object));
    EXPECT_NE(integer, nullptr);
    return integer != nullptr ? integer->GetValue() : INT64_MIN;
  }
  static std::string Text(const char *result) {
    return result != nullptr ? BVSContext::ResultText(result) : "<null>";
  }
};

}  // namespace context_test
