// The canvas's locks against the scene lock: a scene pass takes the scene lock and then the
// canvas's, and the text, movie and composition tracks let go of their images under the scene
// lock while the canvas's are held. Whoever removes a controller must therefore hold the scene
// lock before the canvas's, or a pass and a removal wait for each other for ever.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/movenagl/font/mgl_font.h"
#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "platform/sdl/fonts/opentype_font.h"
#include "scene3d/items/canvas/s3d_canvas_text_controller.h"
#include "scene3d/scene/s3d_scene.h"
#include "tests/scene3d/canvas/canvas_test_support.h"

namespace {

using MovenaGL::S3DCanvasSerializer;

// Notes, as it is destroyed, whether its thread holds the scene lock.
class WatchedController : public MovenaGL::S3DCanvasBasicController {
 public:
  explicit WatchedController(int32_t &heldAtDestruction)
      : S3DCanvasBasicController(L"watched"), held_(heldAtDestruction) {}
  ~WatchedController() override { held_ = MovenaGL::GetSceneSystemLockCount(); }

 protected:
  void DrawContent(MovenaGL::MGLDrawImageParamList *) override {}

 private:
  int32_t &held_;
};

class CanvasLockOrder : public canvas_test::CanvasTest {
 protected:
  void TearDown() override {
    composition.reset();
    MovenaGL::MGLFont::ReleaseAllFonts();
    canvas_test::CanvasTest::TearDown();
  }
};

TEST_F(CanvasLockOrder, ARemovedControllerIsDestroyedUnderTheSceneLock) {
  S3DCanvasSerializer *canvas = BuildCanvas("<canvas id=\"c\"/>");
  ASSERT_NE(canvas, nullptr);
  const struct {
    const char *name;
    bool byId;
  } rows[] = {{"by index", false}, {"by id", true}};
  for (const auto &row : rows) {
    int32_t held = -1;
    auto *watched = new WatchedController(held);
    watched->SetID(L"w");
    canvas->AddController(watched);
    ASSERT_EQ(MovenaGL::GetSceneSystemLockCount(), 0) << row.name;
    EXPECT_EQ(row.byId ? canvas->RemoveControllerAs(L"w") : canvas->RemoveControllerAt(0), 0u) << row.name;
    EXPECT_GE(held, 1) << row.name;
    EXPECT_EQ(MovenaGL::GetSceneSystemLockCount(), 0) << row.name;
  }
}

// A stand-in of the render thread draws the canvas the way a pass does (scene lock, then the
// canvas's) while this thread removes lettered text controllers one by one.
TEST_F(CanvasLockOrder, RemovingTextsWhileAPassDrawsTheCanvasEnds) {
  auto bytes = kestrin::platform::sdl::ReadFontFile(L"/usr/share/fonts/truetype/konatu/Konatu.ttf",
                                                    kestrin::platform::sdl::OpenHostFontFile);
  ASSERT_NE(bytes, nullptr) << "fonts-konatu is missing (build.sh installs it)";
  MovenaGL::MGLFont::RegisterFontFace(L"Konatu", new kestrin::platform::sdl::OpenTypeFont(bytes, L"Konatu", false));
  constexpr int kTexts = 24;
  std::string texts;
  for (int i = 0; i < kTexts; ++i) {
    texts += "<canvas_text id=\"t" + std::to_string(i) + "\"><text value=\"字" + std::to_string(i) +
             "\"/><font value=\"Konatu\"/><font_size value=\"12\"/></canvas_text>";
  }
  S3DCanvasSerializer *canvas = BuildCanvas("<canvas id=\"c\"><controllers>" + texts + "</controllers></canvas>");
  ASSERT_NE(canvas, nullptr);
  ASSERT_EQ(canvas->GetControllerCount(), static_cast<uint64_t>(kTexts));
  {
    MovenaGL::MGLDrawImageParamList list;
    canvas->BuildFormDrawList(&list);  // every text holds its image now
    ASSERT_EQ(list.GetCount(), static_cast<uint32_t>(kTexts));
  }

  std::atomic<bool> removed{false};
  std::atomic<int> passes{0}, removals{0};
  std::thread pass([&] {
    while (!removed.load()) {
      MovenaGL::LockSceneSystem(-1);
      MovenaGL::MGLDrawImageParamList list;
      canvas->BuildFormDrawList(&list);
      MovenaGL::UnlockSceneSystem();
      passes.fetch_add(1);
    }
  });
  std::thread remover([&] {
    while (passes.load() == 0) std::this_thread::yield();
    for (int i = kTexts; i-- > 0;) {
      canvas->RemoveControllerAs((L"t" + std::to_wstring(i)).c_str());
      removals.fetch_add(1);
      // The next removal waits for a pass in between, so that the two keep meeting.
      const int seen = passes.load();
      while (passes.load() == seen) std::this_thread::yield();
    }
    removed.store(true);
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!removed.load()) {
    if (std::chrono::steady_clock::now() > deadline) {
      // The two threads wait for each other's locks: neither can be joined.
      std::fprintf(stderr, "deadlock: %d of %d texts removed after %d passes\n", removals.load(), kTexts,
                   passes.load());
      std::fflush(stderr);
      std::_Exit(1);
    }
    std::this_thread::yield();
  }
  remover.join();
  pass.join();
  EXPECT_EQ(canvas->GetControllerCount(), 0u);
}

}  // namespace
