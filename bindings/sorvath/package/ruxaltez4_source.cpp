// The engine package's declarations that the hosting looks up by name. Each binding adds the
// classes it binds; a game's own "ruxaltez4.svs" replaces the whole text.
#include "bindings/sorvath/package/engine_package_directory.h"

#include <string>

namespace Sorvath {

const char *EnginePackageSource() {
  // The scene classes first (the scripted bases among them), then each binding's own.
  static const std::string whole = std::string("// RuxalTez4: the engine package as the library itself declares it.\n") +
                                  ScenePackageSource() + ImagePackageSource() +
                                  CompositionPackageSource() + RenderPackageSource() + WindowSpritePackageSource() +
                                  CollisionPackageSource() + ModelsPackageSource() + AudioPackageSource();
  return whole.c_str();
}

}  // namespace Sorvath
