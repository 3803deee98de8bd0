// A composition and its scripted item dying on another thread while a script thread looks
// them up through wrappers: each lookup sees the whole object or null, never one whose own
// parts are already gone (the thread sanitizer reports such a lookup as a race).
#include <atomic>
#include <thread>

#include "bindings/sorvath/hosting/l_reference.h"
#include "bindings/sorvath/hosting/scene/l_scene_item_creator.h"
#include "bindings/sorvath/hosting/scene/s3d_scene_custom_item.h"
#include "scene_host.h"

namespace sorvath_hosting_test {
namespace {

using Composer = MovenaGL::S3DSceneComposer;
using Sorvath::S3DSceneCustomItem;

class EngineObjectDeath : public SceneHost {
 protected:
  void SetUp() override {
    SceneHost::SetUp();
    Compile(U"class Lamp extends RuxalTez4.SceneCustomItem { public Lamp() : SceneCustomItem(\"lamp\") { } }\n");
    manager->RegisterItemCreator(L"Lamp", new Sorvath::LSceneItemCreator(vm->GetClassPathAs(U"Lamp")));
  }
};

TEST_F(EngineObjectDeath, ACompositionAndItsScriptedItemDyingOnAnotherThreadReadNullOrWhole) {
  for (int round = 0; round < 10; ++round) {
    Composer::Composition *made = Build("<Lamp id=\"lamp\"/>");
    ASSERT_NE(made, nullptr);
    auto *item = BSLCast<S3DSceneCustomItem>(made->FindItemByPath(L"lamp"));
    ASSERT_NE(item, nullptr);
    Sorvath::LObjPtr itemWrapper = Sorvath::WrapEngineObject(vm->m_pNativeObjectClass, Sorvath::EngineObjectPart(item));
    Sorvath::LObjPtr compositionWrapper =
        Sorvath::WrapEngineObject(vm->m_pNativeObjectClass, Sorvath::EngineObjectPart(made));
    std::atomic<bool> go{false};
    std::thread killer([&] {
      while (!go.load()) {
      }
      composition.reset();
    });
    go = true;
    bool itemSeen = true, compositionSeen = true;
    while (itemSeen || compositionSeen) {
      // The most derived parts are asked for: a lookup during the destructors would meet them gone.
      itemSeen = Sorvath::EngineObjectAs<S3DSceneCustomItem>(itemWrapper.Get()) != nullptr;
      compositionSeen = Sorvath::EngineObjectAs<Composer::Composition>(compositionWrapper.Get()) != nullptr;
    }
    killer.join();
    EXPECT_EQ(Sorvath::EngineObjectAs<S3DSceneCustomItem>(itemWrapper.Get()), nullptr);
  }
}

}  // namespace
}  // namespace sorvath_hosting_test
