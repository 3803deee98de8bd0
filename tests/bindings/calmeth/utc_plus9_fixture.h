// Programs run with the local zone pinned nine hours east of UTC, so dates print the same on
// every machine.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

#include "bindings_fixture.h"

namespace CalmethBindingsTest {

class UtcPlus9ProgramTest : public ProgramTest {
 protected:
  UtcPlus9ProgramTest() {
    const char *old = std::getenv("TZ");
    hadZone_ = old != nullptr;
    if (hadZone_) oldZone_ = old;
    ::setenv("TZ", "JST-9", 1);
    ::tzset();
  }
  ~UtcPlus9ProgramTest() override {
    if (hadZone_) {
      ::setenv("TZ", oldZone_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  bool hadZone_ = false;
  std::string oldZone_;
};

}  // namespace CalmethBindingsTest
