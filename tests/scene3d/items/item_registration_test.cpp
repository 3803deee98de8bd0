// The scene item classes known by tag to every composition manager, and the curve maths the
// cyclic controllers share.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/items/billboards/s3d_billboard_serializer.h"
#include "scene3d/items/billboards/s3d_lens_flare_serializer.h"
#include "scene3d/items/billboards/s3d_string_billboard_serializer.h"
#include "scene3d/scene/s3d_scene_math.h"

namespace {

using MovenaGL::S3DCompositionManager;
using MovenaGL::S3DSceneComposer;

TEST(SceneItemRegistration, ItemTagsMakeTheirClassAndControllerTagsMakeNoItem) {
  S3DCompositionManager manager;
  const struct {
    const wchar_t *tag;
    const BSLClassRecord *cls;  // null: not an item
  } rows[] = {
      {L"billboard", &MovenaGL::S3DBillboardSerializer::kClassRecord},
      {L"string_billboard", &MovenaGL::S3DStringBillboardSerializer::kClassRecord},
      {L"lens_flare", &MovenaGL::S3DLensFlareSerializer::kClassRecord},
      {L"bullet_drawer", nullptr},
      {L"billboards", nullptr},
  };
  for (const auto &row : rows) {
    std::unique_ptr<S3DSceneComposer::ItemSerializer> item(manager.CreateItem(row.tag));
    if (row.cls == nullptr) {
      EXPECT_EQ(item, nullptr);
      continue;
    }
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->IsKindOf(row.cls));
    EXPECT_EQ(manager.CreateController(row.tag), nullptr);
  }
  // By class name too, through the process-wide registry.
  MovenaGL::MGLClassFactory factory = MovenaGL::FindClassFactory(L"MovenaGL::S3DBillboardSerializer");
  ASSERT_NE(factory, nullptr);
  BSLObject *made = factory();
  ASSERT_NE(made, nullptr);
  EXPECT_NE(BSLCast<MovenaGL::S3DBillboardSerializer>(made), nullptr);
  delete made;
}

TEST(SceneBezierCurve, PointsAreTakenFromTheSegmentThatHoldsT) {
  // Two segments along x: 0..3 and 3..6 with control points a third of the way.
  const float curve[7 * 3] = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 1, 0, 5, 1, 0, 6, 0, 0};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char *name;
    uint32_t count;
    double t;
    float x, y;
  } rows[] = {
      {"start", 7, 0, 0, 0},
      {"middle ends the first segment", 7, 0.5, 3, 0},
      {"a quarter", 7, 0.25, 1.5f, 0},
      {"three quarters", 7, 0.75, 4.5f, 0.75f},
      {"end", 7, 1, 6, 0},
      {"past the end stays on the last segment", 7, 2, 12, -18},
      {"not a number gives no point", 7, nan, nan, nan},
      {"four points at one", 4, 1, 3, 0},
      {"three points", 3, 0.5, 0, 0},
  };
  for (const auto &row : rows) {
    float p[3] = {-1, -1, -1};
    MovenaGL::EvaluateBezierCurve(p, curve, row.count, row.t);
    if (std::isnan(row.x)) {
      EXPECT_TRUE(std::isnan(p[0])) << row.name;
      continue;
    }
    EXPECT_NEAR(p[0], row.x, 1e-5) << row.name;
    EXPECT_NEAR(p[1], row.y, 1e-5) << row.name;
    EXPECT_EQ(p[2], 0) << row.name;
  }
}

}  // namespace
