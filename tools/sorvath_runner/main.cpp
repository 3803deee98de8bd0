#include <cstdlib>

#include "bindings/sorvath/hosting/engine_hosting.h"
#include "tools/sorvath_runner/sorvath_runner.h"

int main(int argc, char **argv) {
  // Engine objects that need a display get a headless one, as under the test host: Mesa's
  // surfaceless EGL platform, unless the caller chose another.
  setenv("EGL_PLATFORM", "surfaceless", 0);
  // Scene scripts run from the command line reach the engine as a game's do.
  Sorvath::InstallEngineHosting();
  return SorvathRunner::Main(argc, argv);
}
