#include <cstdlib>

#include "tools/sorvath_runner/sorvath_runner.h"

int main(int argc, char **argv) {
  // Engine objects that need a display get a headless one, as under the test host: Mesa's
  // surfaceless EGL platform, unless the caller chose another.
  setenv("EGL_PLATFORM", "surfaceless", 0);
  return SorvathRunner::Main(argc, argv);
}
