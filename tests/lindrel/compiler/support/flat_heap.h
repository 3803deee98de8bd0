// Leak checks of whole programs: a loop run for 2 and for 200 passes must leave the machine's
// heap with as many objects, so whatever one pass makes it also gives back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"

namespace compilertest {

// `loop(passes)` runs the program; both runs must succeed and, when `lastPass` is given, the
// trace must end with it. Gives the longer run back for further checks.
template <class Loop>
ProgramRun ExpectFlatHeap(const std::string &name, Loop loop, const std::vector<std::string> &lastPass = {}) {
  const ProgramRun few = loop(2);
  ProgramRun many = loop(200);
  EXPECT_TRUE(few.Ok()) << name << "\n" << few.Describe();
  EXPECT_TRUE(many.Ok()) << name << "\n" << many.Describe();
  if (!few.Ok() || !many.Ok()) return many;
  EXPECT_EQ(many.heapObjects, few.heapObjects) << name;
  const std::size_t tail = std::min(lastPass.size(), many.trace.size());
  EXPECT_EQ(std::vector<std::string>(many.trace.end() - static_cast<std::ptrdiff_t>(tail), many.trace.end()), lastPass)
      << name;
  return many;
}

}  // namespace compilertest
