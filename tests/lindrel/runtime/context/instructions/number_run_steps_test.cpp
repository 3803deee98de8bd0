// Runs of number steps decoded from code bytes: the trace's readers find each step of a run from
// the one before it, so every step a run takes must end where the run's next one begins.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/context/instructions/number_groups.h"

namespace {

using namespace BVSLegacy;

struct Code {
  std::vector<uint8_t> bytes;
  Code &U8(uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  Code &I32(int32_t v) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    bytes.insert(bytes.end(), b, b + 4);
    return *this;
  }
  Code &Local(int32_t index) { return U8(kOpLoad).U8(kObjectStack).U8(kSelectIndex).I32(index); }
  Code &Member(int32_t index) { return U8(kOpElementReference).U8(kSelectIndex).I32(index); }
  Code &Integer(int32_t v) { return U8(kOpLoad).U8(kImmediate).U8(kTypeInt32).I32(v); }
  // An unnamed scope without parameters.
  Code &EnterScope() { return U8(kOpEnterNamespace).I32(0).I32(0); }
  // A local declared on the object stack, its name written out in the code.
  Code &Declare(uint8_t type, const char16_t *name) {
    U8(kOpCreateVariable).U8(kObjectStack).U8(type);
    uint32_t units = 0;
    while (name[units] != 0) ++units;
    I32(static_cast<int32_t>(units));
    for (uint32_t k = 0; k < units; ++k) U8(static_cast<uint8_t>(name[k])).U8(static_cast<uint8_t>(name[k] >> 8));
    return *this;
  }
};

}  // namespace

TEST(NumberRunSteps, EachStepEndsWhereTheRunsNextStepBegins) {
  struct Case {
    const char *name;
    Code code;
    uint32_t steps;
  };
  const Case cases[] = {
      // `n := n + 3`
      {"locals", Code().Local(0).Local(0).Integer(3).U8(kOpOperate).U8(0).U8(kOpStore).U8(0).U8(kOpDiscard), 6},
      // `p.x := p.x * k + 3`
      {"members of an object in a local",
       Code().Local(0).Member(1).Local(0).Member(1).Local(2).U8(kOpOperate).U8(2).Integer(3).U8(kOpOperate).U8(0)
           .U8(kOpStore).U8(0).U8(kOpDiscard),
       10},
      // `n += 3`, `Integer m := n`, `String s`: a declaration between two statements
      {"declarations",
       Code().Local(0).Integer(3).U8(kOpStore).U8(0).U8(kOpDiscard).Declare(kTypeInt32, u"m").Local(1).Local(0)
           .U8(kOpStore).U8(255).U8(kOpDiscard).Declare(kTypeString, u"s"),
       10},
      // `While i < n` into a body with a local of its own: `Integer m := i`, `i += 1`, its leave
      {"a scope entered and left",
       Code().Local(0).Local(1).U8(kOpCompare).U8(2).U8(kOpJumpIf).U8(0).I32(40).EnterScope()
           .Declare(kTypeInt32, u"m").Local(2).Local(0).U8(kOpStore).U8(255).U8(kOpDiscard).Local(0).Integer(1)
           .U8(kOpStore).U8(0).U8(kOpDiscard).U8(kOpLeaveNamespace),
       15},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> &code = c.code.bytes;
    const auto length = static_cast<uint32_t>(code.size());
    NumberGroups groups;
    const NumberGroup *run = groups.At(code.data(), length, 0);
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(run->count, c.steps);
    EXPECT_EQ(run->end, length);
    for (uint32_t k = 0; k < run->count; ++k) {
      const uint32_t next = k + 1 < run->count ? run->steps[k + 1].position : run->end;
      EXPECT_EQ(RunStepEnd(code.data(), length, run->steps[k].position), next) << "step " << k;
    }
  }
}
