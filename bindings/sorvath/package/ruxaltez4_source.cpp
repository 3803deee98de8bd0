// The engine package's declarations that the hosting looks up by name. Each binding adds the
// classes it binds; a game's own "ruxaltez4.svs" replaces the whole text.
#include "bindings/sorvath/package/engine_package_directory.h"

#include <string>

namespace Sorvath {

namespace {

const char *HostingPackageSource() {
  return R"svs(
// The bases of scripted scene objects, after the scene classes they extend.
namespace RuxalTez4 {
  // The bases of script items and controllers; a derived class calls the constructor with
  // its tag ("public Lamp() : RuxalTez4.SceneCustomItem(\"lamp\") { }").
  class SceneCustomItem extends SceneCommon {
    public native SceneCustomItem(String tag);
  }
  class SceneCustomController extends SceneController {
    public native SceneCustomController(String tag);
  }
  class ScenePoseController extends SceneCustomController {
    public native ScenePoseController(String tag);
  }
  class SceneMeshController extends SceneCustomController {
    public native SceneMeshController(String tag);
  }
}
)svs";
}

}  // namespace

const char *EnginePackageSource() {
  // Each binding's classes follow the hosting's, in namespaces of their own.
  static const std::string whole = std::string("// RuxalTez4: the engine package as the library itself declares it.\n") +
                                  ScenePackageSource() + HostingPackageSource() + ImagePackageSource() +
                                  CompositionPackageSource() + RenderPackageSource() + WindowSpritePackageSource() +
                                  CollisionPackageSource() + ModelsPackageSource() + AudioPackageSource();
  return whole.c_str();
}

}  // namespace Sorvath
