// A context bound to a small image whose native list and function table a test chooses, with
// the runtime set up and an optional script environment.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/paths/bvs_environment.h"
#include "tests/lindrel/runtime/support/context_double.h"

namespace natives_test {

struct ImageFunction {
  std::u16string name;
  uint32_t address;
};

class NativesFixture {
 public:
  NativesFixture() = default;
  ~NativesFixture();

  // Reads an image with these natives and functions (and 16 bytes of code) and binds it.
  void Bind(const std::vector<std::u16string> &natives,
            const std::vector<ImageFunction> &functions = {});
  // Gives the image a script environment.
  void AttachEnvironment();

  // Puts objects (taken) into the argument array, replacing what was there.
  void SetArguments(std::initializer_list<BVSObject *> objects);
  // The object stack's top, taken off (the caller owns it); null when empty.
  BVSObject *Pop();
  int64_t PopInteger();

  ContextDouble runtime;  // sets the runtime up for the fixture's lifetime
  BVSExecutionImage image;
  BVSEnvironment environment;
  BVSContext context;
};

}  // namespace natives_test
