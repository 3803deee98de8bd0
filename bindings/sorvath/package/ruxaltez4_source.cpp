// The engine package's declarations that the hosting looks up by name. Each binding adds the
// classes it binds; a game's own "ruxaltez4.svs" replaces the whole text.
#include "bindings/sorvath/package/engine_package_directory.h"

#include <string>

namespace Sorvath {

namespace {

const char *HostingPackageSource() {
  return R"svs(// RuxalTez4: the engine package as the library itself declares it.
namespace RuxalTez4 {
  // What a scene hands its script items, controllers and queries.
  class SceneParameter extends NativeObject { }
  class SceneItem extends SceneParameter { }
  class SceneCommon extends SceneItem { }
  class SceneController extends SceneParameter { }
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
  static const std::string whole = std::string(HostingPackageSource()) + ImagePackageSource() +
                                  CompositionPackageSource() + RenderPackageSource() + WindowSpritePackageSource() +
                                  CollisionPackageSource() + ModelsPackageSource() + AudioPackageSource();
  return whole.c_str();
}

}  // namespace Sorvath
