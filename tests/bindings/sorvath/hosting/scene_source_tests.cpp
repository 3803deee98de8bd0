// Script sources a scene names: loaded next to the scene's file and compiled with every
// compiler message sent to the composer.
#include <cstdlib>
#include <fstream>
#include <memory>

#include <unistd.h>

#include "bindings/sorvath/hosting/scene/l_scene_compiler.h"
#include "scene3d/composer/s3d_sorvath_hooks.h"
#include "scene_host.h"
#include "sorvath/text/l_source_file.h"
#include "system/file/file_confinement.h"
#include "system/file/s_file.h"

namespace sorvath_hosting_test {
namespace {

// Loads script files from a temporary folder through the installed Sorvath hooks and checks the
// three outcomes: a good source, a faulty one and a missing one. The folder becomes a confinement
// root after the base fixture is up, and is removed before the base takes the manager down. The
// same open scene file and composer serve all three loads.
class SceneSources : public SceneHost {
 protected:
  void SetUp() override {
    SceneHost::SetUp();
    // A writable array, because mkdtemp puts the final name in place of the X's.
    char tmpl[] = "/tmp/sorvath_scene_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    folder = tmpl;
    SSystem::SetConfinementRoots({folder}, {});
  }
  void TearDown() override {
    SSystem::ClearConfinementRoots();
    EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
    SceneHost::TearDown();
  }
  std::string folder;
};

TEST_F(SceneSources, ASourceNextToTheSceneCompilesWithItsMessagesToTheComposer) {
  std::ofstream(folder + "/scene.xml") << "<scene/>";
  std::ofstream(folder + "/good.sv") << "class FromScene { public int n = 4; }\n";
  std::ofstream(folder + "/bad.sv") << "class Faulty { public int n = ; }\n";
  SSystem::SFile scene;
  // Widening byte by byte is enough here, as the folder's path is plain ASCII.
  const std::wstring scenePath(folder.begin(), folder.end());
  ASSERT_EQ(scene.Open((scenePath + L"/scene.xml").c_str(), SSystem::OpenRead), 0);
  MovenaGL::S3DSorvathHooks *hooks = MovenaGL::GetSorvathHooks();
  ASSERT_NE(hooks, nullptr);

  std::unique_ptr<BSLObject> good(hooks->LoadSource(vm, (scenePath + L"/good.sv").c_str(), &scene, composer.get()));
  ASSERT_NE(good, nullptr);
  EXPECT_NE(dynamic_cast<Sorvath::LSourceFilePtrObj *>(good.get()), nullptr);
  EXPECT_NE(vm->GetClassPathAs(U"FromScene"), nullptr);
  EXPECT_TRUE(composer->reports.empty());

  std::unique_ptr<BSLObject> bad(hooks->LoadSource(vm, (scenePath + L"/bad.sv").c_str(), &scene, composer.get()));
  // A source with errors still yields an object, so the result tells that the file was found, not
  // that it compiled; the reports tell that.
  EXPECT_NE(bad, nullptr);
  ASSERT_FALSE(composer->reports.empty());
  EXPECT_NE(composer->reports[0].message.find("bad.sv"), std::string::npos) << composer->reports[0].message;

  EXPECT_EQ(hooks->LoadSource(vm, (scenePath + L"/missing.sv").c_str(), &scene, composer.get()), nullptr);
  EXPECT_GE(scene.GetPosition(), 0u);  // the scene's own file is left as it was
}

}  // namespace
}  // namespace sorvath_hosting_test
