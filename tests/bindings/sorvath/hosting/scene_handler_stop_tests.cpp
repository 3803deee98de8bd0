// The machine's stop (a host's, a runner's deadline) reaches a scene item's or a controller's
// handler whose script loops for ever: the engine's call returns once the stop is posted, not
// before, within a margin a starved test process still meets.
#include <atomic>
#include <string>

#include "bindings/sorvath/hosting/scene/l_scene_item_creator.h"
#include "scene3d/composer/serializer/s3d_item_common_serializer.h"
#include "scene_host.h"
#include "tests/support/stop_margin.h"

namespace sorvath_hosting_test {
namespace {

using Composer = MovenaGL::S3DSceneComposer;

constexpr char32_t kSpinners[] =
    U"class SpinItem extends RuxalTez4.SceneCustomItem {\n"
    U"  public SpinItem() : SceneCustomItem(\"spin_item\") { }\n"
    U"  public void onExtendNotify(String text, String second, Object data, ulong bytes) { while (true) { } }\n"
    U"}\n"
    U"class SpinController extends RuxalTez4.SceneCustomController {\n"
    U"  public SpinController() : SceneCustomController(\"spin_controller\") { }\n"
    U"  public void onExtendNotify(String a, String b, Object data, ulong n) { while (true) { } }\n"
    U"}\n";

class SceneHandlerStop : public SceneHost {
 protected:
  void SetUp() override {
    SceneHost::SetUp();
    Compile(kSpinners);
    manager->RegisterItemCreator(L"SpinItem", new Sorvath::LSceneItemCreator(vm->GetClassPathAs(U"SpinItem")));
    manager->RegisterControllerCreator(L"SpinController",
                                       new Sorvath::LSceneItemCreator(vm->GetClassPathAs(U"SpinController")));
  }
};

TEST_F(SceneHandlerStop, TheMachinesStopEndsAHandlerThatLoopsForEver) {
  constexpr int64_t kTimeoutMs = 150;
  struct Row {
    const char *name;
    const char *scene;
  } rows[] = {
      {"item", "<SpinItem id=\"x\"/>"},
      {"controller", "<light id=\"x\"><controllers><SpinController/></controllers></light>"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Composer::Composition *made = Build(row.scene);
    ASSERT_NE(made, nullptr);
    BSLObject *found = made->FindItemByPath(L"x");
    auto *item = found != nullptr ? static_cast<Composer::ItemSerializer *>(
                                        found->DynamicCast(BSL_RUNTIME_CLASS(Composer::ItemSerializer)))
                                  : nullptr;
    ASSERT_NE(item, nullptr);
    std::atomic<bool> posted{false};
    RuxalTest::DeadlineStop deadline(kTimeoutMs, [this, &posted] {
      posted.store(true);
      vm->RequestStop();
    });
    item->ExtendNotifyControllers(L"StartItem", nullptr, nullptr, nullptr);
    const int64_t took = deadline.Finish();
    // The handler ran until the stop reached it: a handler never called returns at once.
    EXPECT_TRUE(posted.load());
    EXPECT_GE(took, kTimeoutMs);
    EXPECT_LT(took, kTimeoutMs + RuxalTest::kStarvedStopMarginMs);
    // A stopped machine takes no further call. Should it take one, a second stop ends the loop
    // so that the check fails here instead of on the test's time-out.
    std::atomic<bool> again{false};
    RuxalTest::DeadlineStop none(RuxalTest::kStarvedStopMarginMs, [this, &again] {
      again.store(true);
      vm->RequestStop();
    });
    item->ExtendNotifyControllers(L"StartItem", nullptr, nullptr, nullptr);
    none.Finish();
    EXPECT_FALSE(again.load());
    vm->m_engineCalls.Open();
  }
}

}  // namespace
}  // namespace sorvath_hosting_test
