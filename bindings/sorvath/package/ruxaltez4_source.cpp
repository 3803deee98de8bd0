// The engine package's declarations that the hosting looks up by name. Each binding adds the
// classes it binds; a game's own "ruxaltez4.svs" replaces the whole text.
#include "bindings/sorvath/package/engine_package_directory.h"

namespace Sorvath {

const char *EnginePackageSource() {
  return R"svs(// RuxalTez4: the engine package as the library itself declares it.
namespace RuxalTez4 {
  // What a scene hands its script items, controllers and queries.
  class SceneParameter extends NativeObject { }
}
)svs";
}

}  // namespace Sorvath
