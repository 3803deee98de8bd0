// The "depth_func" controller as a scene file attaches it to an instancing item: the depth mode
// each kind of pass draws the item with, and the translucent instances of a batch drawn apart
// with a mode of their own.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "scene3d/composer/shaders/s3d_shadow_depth_func_controller.h"
#include "scene3d/items/instancing/s3d_instancing_interfaces.h"
#include "system/string/s_string_array.h"
#include "tests/scene3d/effects/effects_test_support.h"

namespace {

using MovenaGL::S3DScene;
using MovenaGL::S3DSceneComposer;

using MovenaGL::Color3D;
using MovenaGL::S3DInstanceMatrix;
using MovenaGL::S3DItemInstancingSerializer;
using MovenaGL::S3DShadowDepthFuncController;
using Ops = MovenaGL::S3DInstancingItemInterface;

// Starts at -1 so that a context which writes nothing back cannot be mistaken for mode 0, the
// value that "default" reads as.
int32_t DepthMode(MovenaGL::S3DRenderContextInterface &context) {
  int32_t mode = -1;
  context.GetOptionalFeature(MovenaGL::featureDepthMask, 0, &mode, sizeof(mode));
  return mode;
}

// Notes every instance placed with the depth mode it was drawn under.
class PlacementContext : public scene_test::FrameContext {
 public:
  // First the x of the position it was placed at, then the mode in force; in drawing order.
  std::vector<std::pair<double, int32_t>> placed;
  int32_t AppendMatrixTransformation(const double *matrix, const double *position, const Color3D *colour,
                                     uint32_t transparency) override {
    // The mode is read at the moment of placing, since the batch changes it between its parts and
    // has put it back by the time the draw call returns.
    placed.emplace_back(position[0], DepthMode(*this));
    return FrameContext::AppendMatrixTransformation(matrix, position, colour, transparency);
  }
};

class DepthFuncController : public effects_test::ComposedEffects {
 protected:
  // Builds a model "m" holding one controller with the given body and returns that controller,
  // setting item on the way. Null means that the model was not found, that no controller was
  // attached, or that it has another type, so a caller asserts on the result or on item before
  // going on.
  S3DShadowDepthFuncController *Controlled(const std::string &body) {
    Build("<model id=\"m\"><controllers><depth_func id=\"d\">" + body + "</depth_func></controllers></model>");
    item = Find<S3DSceneComposer::ItemSerializer>(L"m");
    if (item == nullptr || item->GetControllerCount() == 0) return nullptr;
    return dynamic_cast<S3DShadowDepthFuncController *>(item->GetControllerAt(0));
  }

  S3DSceneComposer::ItemSerializer *item = nullptr;
};

TEST_F(DepthFuncController, EachPassKindDrawsWithItsOwnModeAndDefaultLeavesTheRenderersChoice) {
  S3DShadowDepthFuncController *d = Controlled(
      "<main_depth value=\"default\"/><shadow_depth value=\"no_test\"/><environment_depth value=\"compare_gt\"/>"
      "<multi_pass_depth value=\"write\"/>");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetFlags(), 8u);
  // Only passes with a named setting change the mode. The main pass is "default" and kind 7 has no
  // setting at all, so both keep the 9 put in beforehand; kind 3 takes the multi-pass "write",
  // which is 1.
  const struct {
    int32_t stage;
    int32_t mode;
  } rows[] = {{S3DScene::stageMain, 9}, {S3DScene::stageShadowMap, 4}, {S3DScene::stageEnvironmentCube, 3},
              {3, 1},                   {7, 9}};
  for (const auto &row : rows) {
    SCOPED_TRACE("pass kind " + std::to_string(row.stage));
    // No target filter: any render class.
    scene.currentPhase_ = 19;
    scene.renderingStage_ = row.stage;
    // Put back for each row: 9 matches none of the five named modes (0 to 4), so a mode left over
    // from the row before cannot pass for one the controller left alone.
    context->SetOptionalFeature(MovenaGL::featureDepthMask, 9, nullptr, 0);
    item->OnBeforeDraw(&scene, context, 0);
    EXPECT_EQ(DepthMode(*context), row.mode);
  }
  // The main pass takes its own once set.
  d->SetStringValue(S3DShadowDepthFuncController::indexMainDepth, L"compare");
  scene.renderingStage_ = S3DScene::stageMain;
  item->OnBeforeDraw(&scene, context, 0);
  // The last row left 9 in the context and nothing has reset it since, so the 2 can only come from
  // the new main-pass setting.
  EXPECT_EQ(DepthMode(*context), 2);
}

TEST_F(DepthFuncController, OnlyTheFiveExactNamesAreReadAndTheyAreWrittenBack) {
  S3DShadowDepthFuncController *d =
      Controlled("<shadow_depth value=\"No_Test\"/><transparent_depth value=\"compare\"/>");
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->GetStringValue(S3DShadowDepthFuncController::indexShadowDepth), L"default");
  EXPECT_STREQ(d->GetStringValue(S3DShadowDepthFuncController::indexTransparentDepth), L"compare");
  // Neither null nor a name cut short may select a mode; matching by prefix would take "no_tes"
  // for "no_test" and give 4 instead of 0.
  d->SetStringValue(S3DShadowDepthFuncController::indexShadowDepth, nullptr);
  d->SetStringValue(S3DShadowDepthFuncController::indexShadowDepth, L"no_tes");
  EXPECT_EQ(d->GetDepthMode(S3DShadowDepthFuncController::indexShadowDepth), 0);
  d->SetStringValue(S3DShadowDepthFuncController::indexEnvironmentDepth, L"compare_gt");
  // The settings are numbered 0 to 4, so 5 is the first index past the end.
  EXPECT_EQ(d->GetStringValue(5), nullptr);
  const std::string text = Written(*item);
  EXPECT_NE(text.find("compare_gt"), std::string::npos) << text;

  // The second array goes to the call that must fail, to show that a refused index adds no
  // choices.
  SSystem::SStringArray names, none;
  EXPECT_TRUE(d->ListValueChoices(S3DShadowDepthFuncController::indexTransparentDepth, names));
  // A name's place in the list is also its mode number: "default" is 0 and "no_test" is 4.
  ASSERT_EQ(names.count, 5u);
  EXPECT_STREQ(names.items[0]->GetWideCharArray(), L"default");
  EXPECT_STREQ(names.items[4]->GetWideCharArray(), L"no_test");
  EXPECT_FALSE(d->ListValueChoices(5, none));
  EXPECT_EQ(none.count, 0u);
  EXPECT_STREQ(d->GetParameterFriendlyName(4), L"半透明インスタンス深度処理");

  // By class name too, and seen as a batch renderer.
  MovenaGL::MGLClassFactory factory = MovenaGL::FindClassFactory(L"MovenaGL::S3DShadowDepthFuncController");
  ASSERT_NE(factory, nullptr);
  BSLObject *made = factory();
  // Starts from the plain object pointer, so the cast has to find the batch-renderer interface
  // through the runtime class alone.
  EXPECT_NE(BSLCast<S3DItemInstancingSerializer::MultiRenderer>(made), nullptr);
  delete made;
}

TEST_F(DepthFuncController, TranslucentInstancesBehindTheOpaqueRunDrawWithTheTransparentMode) {
  // One triangle is enough, as only the placements and their modes are looked at.
  MovenaGL::S3DRenderBuffer mesh;
  const float positions[12] = {0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0};
  const float normals[12] = {0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0};
  const uint32_t indices[3] = {0, 1, 2};
  mesh.AddIndexedPrimitiveList(nullptr, 0, 4, 3, 3, positions, normals, nullptr, nullptr, indices);
  using Placed = std::vector<std::pair<double, int32_t>>;
  // Instances count from 1. The leading run with alpha 254 or more stays in the batch under mode
  // 0; everything from the first lower alpha on is drawn before it, under the transparent mode.
  // With alphas 255, 100, 255 the run is instance 1 alone, so 2 and 3 go first although 3 is
  // opaque itself. "default" makes no split and keeps the order.
  const struct {
    const char *name;
    const char *mode;
    std::vector<uint32_t> alphas;
    Placed placed;
  } rows[] = {
      {"two opaque, two translucent", "no_test", {255, 255, 128, 0}, {{3, 4}, {4, 4}, {1, 0}, {2, 0}}},
      {"254 is opaque", "no_test", {254, 253}, {{2, 4}, {1, 0}}},
      {"translucent first: all apart", "compare", {253, 255, 255}, {{1, 2}, {2, 2}, {3, 2}}},
      {"a translucent one ends the run", "write", {255, 100, 255}, {{2, 1}, {3, 1}, {1, 0}}},
      {"all opaque", "no_test", {255, 255}, {{1, 0}, {2, 0}}},
      {"default leaves the batch", "default", {255, 0, 255}, {{1, 0}, {2, 0}, {3, 0}}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    Controlled(std::string("<transparent_depth value=\"") + row.mode + "\"/>");
    ASSERT_NE(item, nullptr);
    std::vector<S3DInstanceMatrix> matrices;
    std::vector<Color3D> colours;
    for (size_t i = 0; i < row.alphas.size(); ++i) {
      S3DInstanceMatrix m = MovenaGL::S3DInstanceIdentity();
      // Element 3 is the x translation, so instance i is placed at x = i + 1 and can be recognised
      // by it in the placements.
      m.m[3] = static_cast<float>(i + 1);
      matrices.push_back(m);
      // Alpha sits in the top byte over full white: 128 gives 0x80FFFFFF.
      colours.push_back(Color3D{row.alphas[i] << 24 | 0xFFFFFF, 0});
    }
    // Kept for comparison, because splitting the batch must leave the caller's colours as they
    // were.
    const std::vector<Color3D> before = colours;
    S3DItemInstancingSerializer record;
    PlacementContext placement;
    placement.PushTransformation();  // as the item's space does before its items draw
    Ops::DrawInstancedBuffer(record, nullptr, &placement, item, &mesh, 0, 0, 0, -1, matrices.size(), matrices.data(),
                             colours.data(), nullptr, nullptr);
    EXPECT_EQ(placement.placed, row.placed);
    EXPECT_EQ(DepthMode(placement), 0);  // the pass's mode again
    for (size_t i = 0; i < colours.size(); ++i) EXPECT_EQ(colours[i].rgbMul, before[i].rgbMul);
  }
}

}  // namespace
