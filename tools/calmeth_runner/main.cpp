#include <cstdlib>

#include "bindings/calmeth/cm_engine_hooks.h"
#include "tools/calmeth_runner/calmeth_runner.h"

int main(int argc, char **argv) {
  // Engine objects that need a display get a headless one, as under the test host: Mesa's
  // surfaceless EGL platform, unless the caller chose another.
  setenv("EGL_PLATFORM", "surfaceless", 0);
  // Every machine the runner starts builds the engine's classes, as a game's does.
  Calmeth::InstallEngineHooks();
  return CalmethRunner::Main(argc, argv);
}
