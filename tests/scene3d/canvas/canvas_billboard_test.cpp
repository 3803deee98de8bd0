// The canvas billboard: sprites of 3D positions projected through the scene's view, scaled by
// the perspective and centred on their point, and sources that advance each frame and go
// when finished.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/items/canvas/s3d_canvas_billboard_controller.h"
#include "scene3d/scene/s3d_scene.h"
#include "tests/scene3d/canvas/canvas_test_support.h"

namespace {

using MovenaGL::MGLDrawImageParamList;
using MovenaGL::S3DCanvasBillboardController;
using MovenaGL::S3DScene;
using B = S3DCanvasBillboardController;

// A source at a fixed position with its own sprite entries, logging its advances.
class FixedSource : public B::Source {
 public:
  FixedSource(std::string name, std::vector<std::string> &log, float x, float y, float z)
      : name_(std::move(name)), log_(log), position_{x, y, z} {}
  ~FixedSource() override { log_.push_back(name_ + " gone"); }
  int32_t answer = 0;
  std::vector<B::SpriteEntry> sprites;

  int32_t Advance(B *, double, int64_t) override {
    log_.push_back(name_ + " advance");
    return answer;
  }
  void GetEntries(B *, B::Entries &entries, int64_t) override {
    entries = {position_[0], position_[1], position_[2], sprites.data(), static_cast<int64_t>(sprites.size())};
  }

 private:
  std::string name_;
  std::vector<std::string> &log_;
  float position_[3];
};

class CanvasBillboard : public canvas_test::CanvasTest {
 protected:
  void SetUp() override {
    CanvasTest::SetUp();
    AddImage(L"pic", 20, 10);
    canvas = BuildCanvas("<canvas id=\"c\"><controllers><canvas_billboard id=\"b\"/></controllers></canvas>");
    ASSERT_NE(canvas, nullptr);
    billboard = BSLCast<B>(static_cast<BSLObject *>(canvas->GetControllerAt(0)));
    ASSERT_NE(billboard, nullptr);
    composition->PrepareToRender(nullptr, &scene, 0);
    // Centre (100, 50), distance 100, scale 1, aspect 1, near 5 (which counts as 0.1).
    scene.currentProjectionScreen_ = {100, 50, 100, 1, 1, 5, 10000};
    picture = BSLCast<MovenaGL::MGLImageObject>(composer->GetResourceAssets().FindResource(L"pic")->GetObject());
    ASSERT_NE(billboard->AppendImage(picture, MovenaGL::MGLRect{0, 0, 20, 10}), -1);
  }
  // The sources log into the fixture as they go: the composition goes first.
  void TearDown() override {
    if (composition != nullptr) composition->PrepareToRender(nullptr, nullptr, 0);
    composition.reset();
    CanvasTest::TearDown();
  }
  FixedSource *AddSource(const std::string &name, float x, float y, float z) {
    auto *source = new FixedSource(name, log, x, y, z);
    source->sprites.push_back({0, 0, 0, 2, 2, 64});
    billboard->AddSource(source);
    return source;
  }
  std::vector<MovenaGL::MGLAffine> Drawn() {
    MGLDrawImageParamList list;
    canvas->BuildFormDrawList(&list);
    std::vector<MovenaGL::MGLAffine> out;
    for (uint32_t i = 0; i < list.GetCount(); ++i) {
      const MovenaGL::MGLPaintParam &entry = list.GetEntries()[i];
      out.push_back(entry.pAffine != nullptr ? *entry.pAffine : MovenaGL::MGLAffine{});
      EXPECT_EQ(entry.nTransparency, 64);
      EXPECT_EQ(list.GetSourceRects()[i].width, 20);
    }
    return out;
  }

  S3DScene scene;
  MovenaGL::S3DCanvasSerializer *canvas = nullptr;
  B *billboard = nullptr;
  MovenaGL::MGLImageObject *picture = nullptr;
  std::vector<std::string> log;
};

TEST_F(CanvasBillboard, TheNearLimitKeepsSourcesAtOrBehindItOut) {
  const struct {
    double clip, limit;
  } rows[] = {{0.05, 0.05}, {5, 0.1}, {0, 0.0001}, {-1, 0.0001}, {std::nan(""), 0.0001}, {0.0001, 0.0001}};
  for (const auto &row : rows) EXPECT_DOUBLE_EQ(B::NearLimit(row.clip), row.limit) << row.clip;

  // A near distance a float holds exactly.
  scene.currentProjectionScreen_.nearClip = 0.0625f;
  const struct {
    float z;
    bool drawn;
  } depths[] = {{0.0625f, false}, {0.07f, true}, {0, false}, {-200, false}, {200, true}, {std::nanf(""), false}};
  for (const auto &row : depths) {
    FixedSource *source = AddSource("s", 0, 0, row.z);
    EXPECT_EQ(Drawn().size(), row.drawn ? 1u : 0u) << row.z;
    source->answer = 1;
    billboard->PrepareFrame(nullptr, canvas, 16);
    ASSERT_EQ(billboard->GetSourceCount(), 0u);
  }
}

TEST_F(CanvasBillboard, ASpriteIsScaledByThePerspectiveAndCentredOnItsPoint) {
  // (10, 20, 200): k = 100 / 200, so the point lands at (105, 60) and a 2x sprite is 1:1.
  FixedSource *source = AddSource("s", 10, 20, 200);
  source->sprites.push_back({0, 0.5f, -1, 4, 4, 64});
  source->sprites.push_back({1, 0, 0, 1, 1, 64});   // the table's count: skipped
  source->sprites.push_back({-1, 0, 0, 1, 1, 64});  // no such index either
  std::vector<MovenaGL::MGLAffine> drawn = Drawn();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_FLOAT_EQ(drawn[0].a11, 1);
  EXPECT_FLOAT_EQ(drawn[0].a22, 1);
  EXPECT_FLOAT_EQ(drawn[0].a13, 95);
  EXPECT_FLOAT_EQ(drawn[0].a23, 55);
  // Offsets count in the sprite's scaled size: here 2 a side.
  EXPECT_FLOAT_EQ(drawn[1].a11, 2);
  EXPECT_FLOAT_EQ(drawn[1].a22, 2);
  EXPECT_FLOAT_EQ(drawn[1].a13, 105 + 0.5f * 2 - 20);
  EXPECT_FLOAT_EQ(drawn[1].a23, 60 - 2 - 10);

  // The view moves the point; the scale doubles every sprite.
  scene.viewEye_[0] = 10;
  billboard->SetScale(2, 2);
  drawn = Drawn();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_FLOAT_EQ(drawn[0].a11, 2);
  EXPECT_FLOAT_EQ(drawn[0].a22, 2);
  EXPECT_FLOAT_EQ(drawn[0].a13, 100 - 20);

  // Without a distance the projection is parallel: the same size at every depth.
  billboard->SetScale(1, 1);
  scene.viewEye_[0] = 0;
  scene.currentProjectionScreen_.focalDistance = 0;
  FixedSource *far = AddSource("far", 10, 20, 4000);
  far->sprites.clear();
  far->sprites.push_back({0, 0, 0, 2, 2, 64});
  drawn = Drawn();
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_FLOAT_EQ(drawn[0].a11, 2);
  EXPECT_FLOAT_EQ(drawn[2].a11, 2);
  EXPECT_FLOAT_EQ(drawn[2].a13, drawn[0].a13);

  // The screen's aspect narrows the horizontal only.
  scene.currentProjectionScreen_.horizontalAspect = 2;
  drawn = Drawn();
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_FLOAT_EQ(drawn[0].a11, 1);
  EXPECT_FLOAT_EQ(drawn[0].a22, 2);
}

TEST_F(CanvasBillboard, AFinishedSourceGoesThatFrameAndTheOthersStillAdvance) {
  AddSource("a", 0, 0, 100);
  FixedSource *b = AddSource("b", 0, 0, 100);
  AddSource("c", 0, 0, 100);
  b->answer = 1;
  billboard->PrepareFrame(nullptr, canvas, 16);
  EXPECT_EQ(log, (std::vector<std::string>{"a advance", "b advance", "b gone", "c advance"}));
  EXPECT_EQ(billboard->GetSourceCount(), 2u);
  log.clear();
  billboard->PrepareFrame(nullptr, canvas, 16);
  EXPECT_EQ(log, (std::vector<std::string>{"a advance", "c advance"}));
  EXPECT_EQ(Drawn().size(), 2u);

  // The sources go with the controller; without a scene nothing is drawn.
  composition->PrepareToRender(nullptr, nullptr, 0);
  EXPECT_TRUE(Drawn().empty());
  log.clear();
  canvas->RemoveControllerAt(0);
  EXPECT_EQ(log.size(), 2u);
}

}  // namespace
