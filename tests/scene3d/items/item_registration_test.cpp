// The scene item classes known by tag to every composition manager and by name to the class
// registry, and the curve maths the cyclic controllers share.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/items/billboards/s3d_billboard_serializer.h"
#include "scene3d/items/billboards/s3d_lens_flare_serializer.h"
#include "scene3d/items/billboards/s3d_string_billboard_serializer.h"
#include "scene3d/items/bullets/s3d_battery_item_serializer.h"
#include "scene3d/items/bullets/s3d_bullet_draw_controller.h"
#include "scene3d/items/bullets/s3d_bullet_item_serializer.h"
#include "scene3d/items/bullets/s3d_bullet_particle_controller.h"
#include "scene3d/items/bullets/s3d_bullet_render_controller.h"
#include "scene3d/items/bullets/s3d_bullet_sound_controller.h"
#include "scene3d/items/bullets/s3d_bullet_sub_composition_controller.h"
#include "scene3d/items/script/s3d_scene_script_instance.h"
#include "scene3d/items/sound/s3d_sound_item_serializer.h"
#include "scene3d/items/subcomp/s3d_sub_comp_instance_serializer.h"
#include "scene3d/items/subcomp/s3d_sub_composition_serializer.h"
#include "scene3d/scene/s3d_scene_math.h"

namespace {

using MovenaGL::S3DCompositionManager;
using MovenaGL::S3DSceneComposer;

// Each tag goes to both creators of a fresh manager, so a row shows what the tag makes and that
// the other creator gives null for it. The test registers nothing itself, so the manager must know
// the tags from its construction.
TEST(SceneItemRegistration, EveryTagMakesItsClassOfItsKindAndNoOther) {
  S3DCompositionManager manager;
  using Controller = S3DSceneComposer::Controller;
  const BSLClassRecord *basic = &S3DSceneComposer::ItemBasicSerializer::kClassRecord;
  // Serves twice: as the expected base of the five bullet controllers and, further down, as the
  // mark of the rows that must also cast to BulletListener.
  const BSLClassRecord *bulletBase = &MovenaGL::S3DBulletItemInterface::BulletController::kClassRecord;
  // The last three rows are near misses that must stay unbound: a plural, a capital B, and a
  // longer spelling of bullet_subcomp. They show that the lookup takes the whole tag and minds
  // case.
  const struct {
    const wchar_t *tag;
    const BSLClassRecord *cls;   // null: bound to nothing
    const BSLClassRecord *base;  // the record's first base
    bool item;
  } rows[] = {
      {L"billboard", &MovenaGL::S3DBillboardSerializer::kClassRecord,
       &MovenaGL::S3DScene::BillboardItem::kClassRecord, true},
      {L"string_billboard", &MovenaGL::S3DStringBillboardSerializer::kClassRecord, basic, true},
      {L"lens_flare", &MovenaGL::S3DLensFlareSerializer::kClassRecord, basic, true},
      {L"sub_composition", &MovenaGL::S3DSubCompositionSerializer::kClassRecord, basic, true},
      {L"subcomp_instance", &MovenaGL::S3DSubCompInstanceSerializer::kClassRecord, basic, true},
      {L"sound_item", &MovenaGL::S3DSoundItemSerializer::kClassRecord, &MovenaGL::S3DScene::SoundItem::kClassRecord,
       true},
      {L"bullet", &MovenaGL::S3DBulletItemSerializer::kClassRecord, basic, true},
      {L"battery", &MovenaGL::S3DBatteryItemSerializer::kClassRecord, basic, true},
      {L"bullet_drawer", &MovenaGL::S3DBulletDrawController::kClassRecord, bulletBase, false},
      {L"bullet_particle", &MovenaGL::S3DBulletParticleController::kClassRecord, bulletBase, false},
      {L"bullet_sound", &MovenaGL::S3DBulletSoundController::kClassRecord, bulletBase, false},
      {L"bullet_subcomp", &MovenaGL::S3DBulletSubCompositionController::kClassRecord, bulletBase, false},
      {L"beam_renderer", &MovenaGL::S3DBulletRenderController::kClassRecord, bulletBase, false},
      // Both script tags make the one script instance controller.
      {L"script_obj_instance", &MovenaGL::S3DSceneScriptInstance::kClassRecord, &Controller::kClassRecord, false},
      {L"calmeth_instance", &MovenaGL::S3DSceneScriptInstance::kClassRecord, &Controller::kClassRecord, false},
      {L"billboards", nullptr, nullptr, false},
      {L"Bullet", nullptr, nullptr, false},
      {L"bullet_subcomposition", nullptr, nullptr, false},
  };
  for (const auto &row : rows) {
    const std::string name = row.cls != nullptr ? row.cls->name : "unbound";
    SCOPED_TRACE(name);
    // Each creator returns a new object or null. The unique_ptr deletes it at the end of the row,
    // even when an ASSERT leaves the test early.
    std::unique_ptr<S3DSceneComposer::ItemSerializer> item(manager.CreateItem(row.tag));
    std::unique_ptr<Controller> controller(manager.CreateController(row.tag));
    if (row.cls == nullptr) {
      EXPECT_EQ(item, nullptr);
      EXPECT_EQ(controller, nullptr);
      continue;
    }
    EXPECT_EQ(row.cls->base, row.base);
    // Both arms are cast to BSLObject so that the conditional has one type. Null stays null
    // through the cast, so a tag that made nothing stops at the ASSERT before made is used.
    BSLObject *made = row.item ? static_cast<BSLObject *>(item.get()) : static_cast<BSLObject *>(controller.get());
    ASSERT_NE(made, nullptr);
    // Compares the address of the record, not its name, so a class that still reported its
    // parent's record would fail.
    EXPECT_EQ(made->GetRuntimeClass(), row.cls);
    // What a save writes it under, to be made again by the same tag.
    if (row.item) {
      EXPECT_STREQ(item->GetTagName(), row.tag);
    }
    // An item tag makes no controller, a controller tag no item.
    EXPECT_EQ(row.item ? static_cast<void *>(controller.get()) : static_cast<void *>(item.get()), nullptr);
    if (row.base == bulletBase) {
      EXPECT_NE(BSLCast<MovenaGL::S3DBulletItemInterface::BulletListener>(made), nullptr);
    }
    // By class name too, through the process-wide registry.
    const std::wstring wide(name.begin(), name.end());
    // Widening char by char is enough for plain ASCII class names. The factory takes no arguments
    // and returns a new object that the caller owns.
    MovenaGL::MGLClassFactory factory = MovenaGL::FindClassFactory(wide.c_str());
    ASSERT_NE(factory, nullptr);
    std::unique_ptr<BSLObject> byName(factory());
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->GetRuntimeClass(), row.cls);
  }
}

TEST(SceneBezierCurve, PointsAreTakenFromTheSegmentThatHoldsT) {
  // Two segments along x: 0..3 and 3..6 with control points a third of the way.
  const float curve[7 * 3] = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 1, 0, 5, 1, 0, 6, 0, 0};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Past the end the last segment is extended, not clamped: t = 2 gives a local 3, so x = 3 + 3 *
  // 3 = 12 and y = 36 - 54 = -18. With a count of 4 only the first segment exists, so t = 1 ends
  // at x = 3; three points make no segment and give zeros.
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
    // Starts at -1 so that the three-point row proves zeros are written, not that the output was
    // left alone.
    float p[3] = {-1, -1, -1};
    MovenaGL::EvaluateBezierCurve(p, curve, row.count, row.t);
    // No tolerance check can pass against NaN, so this row is tested apart and ends here.
    if (std::isnan(row.x)) {
      EXPECT_TRUE(std::isnan(p[0])) << row.name;
      continue;
    }
    EXPECT_NEAR(p[0], row.x, 1e-5) << row.name;
    EXPECT_NEAR(p[1], row.y, 1e-5) << row.name;
    EXPECT_EQ(p[2], 0) << row.name;
  }
  // Each term is rounded to single precision and the terms are added as such: 2^21 + 0.375 +
  // 0.375 rounds twice (to 2097152.5, then 2097153), where a sum in doubles would give .75.
  const float steep[12] = {16777216, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0};
  float q[3] = {};
  // At t = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8, so the first term is 16777216 / 8 = 2^21.
  // Floats there lie 0.25 apart, so each added 0.375 falls midway between two of them and goes to
  // the even one.
  MovenaGL::EvaluateBezierCurve(q, steep, 4, 0.5);
  EXPECT_EQ(q[0], 2097153.0f);
}

}  // namespace
