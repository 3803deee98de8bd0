// The bullet sub-composition controller read with its bullet item and sub-composition items from
// scene text: warheads that ride their bullets, fire and hit effects handed back when they end,
// trails dropped at an interval, and items that go away under the instances.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/bullets/s3d_bullet_item_serializer.h"
#include "scene3d/items/bullets/s3d_bullet_sub_composition_controller.h"
#include "scene3d/items/subcomp/s3d_sub_composition_serializer.h"
#include "scene3d/scene/s3d_scene.h"
#include "scene_test_support.h"
#include "system/file/s_memory_reference_file.h"
#include "system/string/s_string_array.h"

namespace {

using MovenaGL::S3DBulletItemInterface;
using MovenaGL::S3DBulletItemSerializer;
using MovenaGL::S3DBulletSubCompositionController;
using MovenaGL::S3DSceneComposer;
using MovenaGL::S3DSubCompositionSerializer;
using Bullet = S3DBulletItemInterface::Bullet;
using Composition = S3DSceneComposer::Composition;
using Kind = S3DBulletSubCompositionController::Kind;

constexpr double kSubCompIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr double kSubCompOrigin[3] = {0, 0, 0};

// "spark" ends after 3 frames: one 50 ms update at 60 frames a second; "long" plays on.
std::string SubCompScene(const std::string &controller, const std::string &bulletSettings) {
  return "<scene><compositions>"
         "<composition id=\"spark\" total_frames=\"3\" frames_per_sec=\"60\" frame_scale=\"1\"><space id=\"\"/>"
         "</composition>"
         "<composition id=\"long\" total_frames=\"1000\" frames_per_sec=\"60\" frame_scale=\"1\"><space id=\"\"/>"
         "</composition>"
         "<composition id=\"range\" total_frames=\"1000\" frames_per_sec=\"60\" frame_scale=\"1\"><space id=\"\">"
         "<children>"
         "<sub_composition id=\"warhead\"><position value=\"0 5 0\"/><ref_composition value=\"long\"/>"
         "<comp_visible value=\"false\"/></sub_composition>"
         "<sub_composition id=\"flash\"><ref_composition value=\"spark\"/><comp_visible value=\"false\"/>"
         "</sub_composition>"
         "<sub_composition id=\"impact\"><ref_composition value=\"spark\"/><comp_visible value=\"false\"/>"
         "</sub_composition>"
         "<sub_composition id=\"trail\"><ref_composition value=\"long\"/><comp_visible value=\"false\"/>"
         "</sub_composition>"
         "<bullet id=\"b\">" +
         bulletSettings + "<controllers><bullet_subcomp id=\"c\">" + controller +
         "</bullet_subcomp></controllers></bullet>"
         "</children></space></composition>"
         "</compositions></scene>";
}

class BulletSubCompositions : public scene_test::SceneTest {
 protected:
  void Load(const std::string &controller, const std::string &bulletSettings = "") {
    range.reset();
    std::string text = SubCompScene(controller, bulletSettings);
    SSystem::SMemoryReferenceFile file(text.data(), text.size());
    ASSERT_EQ(composer.LoadStream(&file, nullptr), 0u);
    range.reset(composer.CreateComposition(composer.FindCompositionInfo(L"range", false), nullptr, 0));
    ASSERT_NE(range, nullptr);
    range->InitializeItems(&scene);
    range->Play();
    bullets = BSLCast<S3DBulletItemSerializer>(range->FindItemByPath(L"b"));
    ASSERT_NE(bullets, nullptr);
    S3DSceneComposer::Controller *c = bullets->GetControllerAt(0);
    controller_ = c != nullptr ? BSLCast<S3DBulletSubCompositionController>(static_cast<BSLObject *>(c)) : nullptr;
    ASSERT_NE(controller_, nullptr);
    for (const wchar_t *id : {L"warhead", L"flash", L"impact", L"trail"}) {
      ASSERT_NE(Item(id), nullptr);
    }
  }

  S3DSubCompositionSerializer *Item(const wchar_t *id) {
    BSLObject *found = range->FindItemByPath(id);
    return found != nullptr ? BSLCast<S3DSubCompositionSerializer>(found) : nullptr;
  }

  Bullet *Fire(std::initializer_list<double> at, std::initializer_list<double> velocity, float size = 1) {
    const std::vector<double> p(at), v(velocity);
    return bullets->FireBullet(p.data(), v.data(), nullptr, nullptr, size);
  }

  void Step(float dt) { bullets->ProgressBullets(nullptr, kSubCompIdentity, kSubCompOrigin, dt); }

  // Every effect item plays its instances on by 50 ms.
  void PlayEffects() {
    for (const wchar_t *id : {L"flash", L"impact", L"trail"}) Item(id)->UpdateInScene(&scene, 50);
  }

  static std::vector<double> PositionOf(Composition *instance) {
    const double *p = instance->MovenaGL::S3DScene::Space::GetPosition();
    return {p[0], p[1], p[2]};
  }
  static std::vector<double> MatrixOf(Composition *instance) {
    const double *m = instance->MovenaGL::S3DScene::Space::GetMatrix();
    return std::vector<double>(m, m + 9);
  }

  MovenaGL::S3DCompositionManager manager;
  S3DSceneComposer composer{&manager};
  MovenaGL::S3DScene scene;
  std::unique_ptr<Composition> range;
  S3DBulletItemSerializer *bullets = nullptr;
  S3DBulletSubCompositionController *controller_ = nullptr;
};

TEST_F(BulletSubCompositions, AWarheadRidesItsBulletTurnedAlongItsMotionAndGoesWithIt) {
  Load("<bullet_subcomp value=\"warhead\"/><bullet_size value=\"1 2 3\"/>");
  S3DSubCompositionSerializer *warhead = Item(L"warhead");
  ASSERT_EQ(controller_->GetSubComposition(S3DBulletSubCompositionController::kindBullet), warhead);
  Bullet *bullet = Fire({1, 0, 0}, {0, 0, 2}, 2);
  ASSERT_EQ(warhead->GetDynamicInstanceCount(), 1u);
  ASSERT_EQ(bullet->attachedCount, 1u);
  Composition *instance = BSLCast<S3DBulletSubCompositionController::Container>(bullet->attached[0])->instance;
  ASSERT_NE(instance, nullptr);
  EXPECT_TRUE(instance->IsPlaying());
  // In the item's frame, scaled by size times thickness; along +Z nothing turns.
  EXPECT_EQ(PositionOf(instance), (std::vector<double>{1, -5, 0}));
  EXPECT_EQ(MatrixOf(instance), (std::vector<double>{2, 0, 0, 0, 4, 0, 0, 0, 6}));

  // Followed before each step; +Z is carried onto the new motion, +X stays level.
  Step(0.5f);
  bullet->velocity[0] = 3;
  bullet->velocity[2] = 0;
  Step(0.5f);
  EXPECT_EQ(PositionOf(instance), (std::vector<double>{1, -5, 1}));
  const std::vector<double> m = MatrixOf(instance);
  const double expected[9] = {0, 0, 6, 0, 4, 0, -2, 0, 0};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], expected[i], 1e-12) << i;

  // Released with its bullet.
  bullets->RemoveAllBullets();
  EXPECT_EQ(warhead->GetDynamicInstanceCount(), 0u);
}

TEST_F(BulletSubCompositions, BulletsInTheItemsOwnSpaceAreSpawnedWhereTheItemPutsThem) {
  Load("<fire_effect_subcomp value=\"flash\"/><fire_effect_matrix value=\"identity\"/>",
       "<enable_transform value=\"true\"/><position value=\"0 0 10\"/>");
  Fire({1, 0, 0}, {1, 0, 0});
  Composition *instance = controller_->GetRunningAt(S3DBulletSubCompositionController::kindFireEffect, 0);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(PositionOf(instance), (std::vector<double>{1, 0, 10}));
  EXPECT_EQ(MatrixOf(instance), std::vector<double>(kSubCompIdentity, kSubCompIdentity + 9));
}

TEST_F(BulletSubCompositions, FireAndHitEffectsRunUntilTheyEndAndAreThenHandedBack) {
  Load("<fire_effect_subcomp value=\"flash\"/><hit_effect_subcomp value=\"impact\"/>"
       "<fire_effect_size value=\"2 2 2\"/>");
  S3DSubCompositionSerializer *flash = Item(L"flash"), *impact = Item(L"impact");
  Bullet *bullet = Fire({0, 0, 0}, {1, 0, 0});
  // No warhead and no trail: the bullet holds nothing.
  EXPECT_EQ(bullet->attachedCount, 0u);
  const float nowhere[3] = {0, 0, 0};
  controller_->OnBulletHit(bullets, nullptr, nullptr, nowhere, nowhere, bullet, 0);
  controller_->OnBulletHit(bullets, nullptr, nullptr, nowhere, nowhere, bullet, 0);
  EXPECT_EQ(controller_->GetRunningCount(S3DBulletSubCompositionController::kindFireEffect), 1u);
  EXPECT_EQ(controller_->GetRunningCount(S3DBulletSubCompositionController::kindHitEffect), 2u);
  EXPECT_EQ(flash->GetDynamicInstanceCount(), 1u);
  EXPECT_EQ(impact->GetDynamicInstanceCount(), 2u);

  // Still running: kept.
  Step(0.016f);
  EXPECT_EQ(impact->GetDynamicInstanceCount(), 2u);
  PlayEffects();
  Step(0.016f);
  EXPECT_EQ(controller_->GetRunningCount(S3DBulletSubCompositionController::kindFireEffect), 0u);
  EXPECT_EQ(controller_->GetRunningCount(S3DBulletSubCompositionController::kindHitEffect), 0u);
  EXPECT_EQ(flash->GetDynamicInstanceCount(), 0u);
  EXPECT_EQ(impact->GetDynamicInstanceCount(), 0u);
  EXPECT_EQ(impact->GetPooledInstanceCount(), 2u);
}

TEST_F(BulletSubCompositions, EffectsFaceTheirBulletOrKeepTheItemsAxesByTheirChoice) {
  Load("<fire_effect_subcomp value=\"flash\"/><hit_effect_subcomp value=\"impact\"/>");
  // The fire effect turns by default, the hit effect keeps the item's axes.
  Bullet *bullet = Fire({0, 0, 0}, {0, 0, -1});
  const float nowhere[3] = {0, 0, 0};
  controller_->OnBulletHit(bullets, nullptr, nullptr, nowhere, nowhere, bullet, 0);
  Composition *fired = controller_->GetRunningAt(S3DBulletSubCompositionController::kindFireEffect, 0);
  Composition *hit = controller_->GetRunningAt(S3DBulletSubCompositionController::kindHitEffect, 0);
  ASSERT_NE(fired, nullptr);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(MatrixOf(fired), (std::vector<double>{-1, 0, 0, 0, 1, 0, 0, 0, -1}));  // half a turn about Y
  EXPECT_EQ(MatrixOf(hit), std::vector<double>(kSubCompIdentity, kSubCompIdentity + 9));
  // Straight up: no heading to take, the pitch alone.
  bullet->velocity[2] = 0;
  bullet->velocity[1] = 5;
  controller_->SetStringValue(S3DBulletSubCompositionController::indexHitEffectMatrix, L"direction");
  controller_->OnBulletHit(bullets, nullptr, nullptr, nowhere, nowhere, bullet, 0);
  hit = controller_->GetRunningAt(S3DBulletSubCompositionController::kindHitEffect, 1);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(MatrixOf(hit), (std::vector<double>{1, 0, 0, 0, 0, 1, 0, -1, 0}));

  // A text that is no choice leaves the choice as it was.
  for (const wchar_t *text : {L"identity ", L"Direction", static_cast<const wchar_t *>(nullptr)}) {
    controller_->SetStringValue(S3DBulletSubCompositionController::indexHitEffectMatrix, text);
    EXPECT_STREQ(controller_->GetStringValue(S3DBulletSubCompositionController::indexHitEffectMatrix), L"direction");
  }
  SSystem::SStringArray choices;
  EXPECT_TRUE(controller_->ListValueChoices(S3DBulletSubCompositionController::indexBulletSubcomp, choices));
  EXPECT_EQ(choices.GetLength(), 4u);  // the four sub-composition items, not the bullet item
  EXPECT_FALSE(controller_->ListValueChoices(S3DBulletSubCompositionController::indexDropInterval, choices));
}

TEST_F(BulletSubCompositions, TrailsDropOneInstanceABulletAndFrameAtEachIntervalWithoutAWarhead) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char *name;
    double interval;
    float dt;
    std::vector<uint64_t> dropped;  // after each of five frames
  } rows[] = {
      {"ages 0, 0.2, 0.4 at frames of 0.1 s", 0.2, 0.1f, {1, 1, 2, 2, 3}},
      {"a long frame catches up one a frame", 0.2, 1.0f, {1, 2, 3, 4, 5}},
      {"interval 0 drops every frame", 0, 0.1f, {1, 2, 3, 4, 5}},
      {"a negative interval drops every frame, no more", -5, 0.1f, {1, 2, 3, 4, 5}},
      {"NaN never drops", nan, 0.1f, {0, 0, 0, 0, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Load("<drop_subcomp value=\"trail\"/>");
    controller_->SetRealValue(S3DBulletSubCompositionController::indexDropInterval, row.interval);
    Bullet *bullet = Fire({0, 0, 0}, {1, 0, 0});
    // The trail's count rides on a holder without an instance.
    ASSERT_EQ(bullet->attachedCount, 1u);
    EXPECT_EQ(BSLCast<S3DBulletSubCompositionController::Container>(bullet->attached[0])->instance, nullptr);
    bullet->lifeTime = 100;
    std::vector<uint64_t> dropped;
    for (int frame = 0; frame < 5; ++frame) {
      Step(row.dt);
      dropped.push_back(controller_->GetRunningCount(S3DBulletSubCompositionController::kindDrop));
    }
    EXPECT_EQ(dropped, row.dropped);
    EXPECT_EQ(Item(L"trail")->GetDynamicInstanceCount(), dropped.back());
  }
}

TEST_F(BulletSubCompositions, ATrailInstanceIsJitteredByTheScenesGeneratorFromItsFirstDraw) {
  Load("<drop_subcomp value=\"trail\"/><drop_matrix value=\"identity\"/><drop_rnd_pos value=\"1 0 0\"/>");
  EXPECT_EQ(controller_->GetRandomState(), 1);
  Fire({0, 0, 0}, {1, 0, 0});
  Step(0.1f);
  Composition *instance = controller_->GetRunningAt(S3DBulletSubCompositionController::kindDrop, 0);
  ASSERT_NE(instance, nullptr);
  // The first draw is 1 x 251 + 9685387; with no angle or zoom amplitude the matrix stays.
  EXPECT_DOUBLE_EQ(PositionOf(instance)[0], 9685638.0 / 2147483648.0);
  EXPECT_EQ(PositionOf(instance)[1], 0);
  EXPECT_EQ(MatrixOf(instance), std::vector<double>(kSubCompIdentity, kSubCompIdentity + 9));
  EXPECT_NE(controller_->GetRandomState(), 9685638);  // ten draws an instance

  // Angles and zoom turn and scale it, never shear it: columns stay orthogonal, of one length.
  controller_->SetVectorValue(S3DBulletSubCompositionController::indexDropRndAngle1, {{30, 60, 90}});
  controller_->SetVectorValue(S3DBulletSubCompositionController::indexDropRndAngle2, {{45, 45, 45}});
  controller_->SetRealValue(S3DBulletSubCompositionController::indexDropRndZoom, 0.5);
  for (int frame = 0; frame < 2; ++frame) Step(0.2f);  // the age reaches 0.2 in the second
  instance = controller_->GetRunningAt(S3DBulletSubCompositionController::kindDrop, 1);
  ASSERT_NE(instance, nullptr);
  const std::vector<double> m = MatrixOf(instance);
  auto dot = [&m](int a, int b) { return m[a] * m[b] + m[3 + a] * m[3 + b] + m[6 + a] * m[6 + b]; };
  const double scale = std::sqrt(dot(0, 0));
  EXPECT_GE(scale, 0.5);
  EXPECT_LE(scale, 1.5);
  EXPECT_NE(m, std::vector<double>(kSubCompIdentity, kSubCompIdentity + 9));
  EXPECT_NEAR(dot(1, 1), scale * scale, 1e-12);
  EXPECT_NEAR(dot(2, 2), scale * scale, 1e-12);
  EXPECT_NEAR(dot(0, 1), 0, 1e-12);
  EXPECT_NEAR(dot(1, 2), 0, 1e-12);

  // The very turn and scale: draws 11 to 20 (the first instance took ten), angles
  // Z(c2) Y(b2) X(a2) Z(c1) Y(b1) X(a1) by rows, then 1 + the zoom draw.
  int32_t state = 1;
  auto draw = [&state] {
    state = static_cast<int32_t>(static_cast<uint32_t>(state) * 251u + 9685387u);
    return static_cast<double>(state);
  };
  for (int i = 0; i < 13; ++i) draw();  // ten for the first instance, three for the offset
  const double unit = 1.0 / 2147483648.0, degree = 0.017453292519943295;
  const double amplitude[6] = {30, 60, 90, 45, 45, 45};
  double angle[6];
  for (int i = 0; i < 6; ++i) angle[i] = draw() * amplitude[i] * degree * unit;
  const double zoom = 1 + draw() * 0.5 * unit;
  using M3 = std::vector<double>;
  auto times = [](const M3 &a, const M3 &b) {
    M3 r(9, 0);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) r[i * 3 + j] += a[i * 3 + k] * b[k * 3 + j];
    return r;
  };
  auto x = [](double a) { return M3{1, 0, 0, 0, std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a)}; };
  auto y = [](double a) { return M3{std::cos(a), 0, std::sin(a), 0, 1, 0, -std::sin(a), 0, std::cos(a)}; };
  auto z = [](double a) { return M3{std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1}; };
  const M3 turn = times(times(times(times(times(z(angle[5]), y(angle[4])), x(angle[3])), z(angle[2])), y(angle[1])),
                        x(angle[0]));
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], turn[i] * zoom, 1e-12) << i;
}

// A scene file may name an item before the controller stands in its composition: the re-link
// pass finds it then.
TEST_F(BulletSubCompositions, AnItemNamedBeforeTheControllerJoinsIsFoundByTheRelinkPass) {
  Load("");
  auto *late = new S3DBulletSubCompositionController;
  late->SetStringValue(S3DBulletSubCompositionController::indexDropSubcomp, L"trail");
  ASSERT_EQ(late->GetSubComposition(S3DBulletSubCompositionController::kindDrop), nullptr);
  bullets->AddController(late);
  late->CollectSequenceFlags(0, nullptr, 0);
  EXPECT_EQ(late->GetSubComposition(S3DBulletSubCompositionController::kindDrop), nullptr) << "only when asked";
  late->CollectSequenceFlags(0, nullptr, 2);
  EXPECT_EQ(late->GetSubComposition(S3DBulletSubCompositionController::kindDrop), Item(L"trail"));
}

TEST_F(BulletSubCompositions, ABulletWithEverySlotTakenStartsNoInstanceItCouldNotHold) {
  Load("<bullet_subcomp value=\"warhead\"/><drop_subcomp value=\"trail\"/><fire_effect_subcomp value=\"flash\"/>");
  Bullet *bullet = bullets->AllocateBullet();
  for (uint64_t i = 0; i < S3DBulletItemInterface::kAttachedSlots; ++i) bullet->attached[i] = new BSLObject;
  bullet->attachedCount = S3DBulletItemInterface::kAttachedSlots;
  bullet->thickness = 1;
  controller_->OnBulletFired(bullets, bullet);
  EXPECT_EQ(Item(L"warhead")->GetDynamicInstanceCount(), 0u);
  EXPECT_EQ(bullet->attachedCount, S3DBulletItemInterface::kAttachedSlots);
  // The fire effect is the controller's own to hold.
  EXPECT_EQ(controller_->GetRunningCount(S3DBulletSubCompositionController::kindFireEffect), 1u);
  bullets->ReleaseBullet(bullet);
}

TEST_F(BulletSubCompositions, InstancesOfAnItemDestroyedOrResetAreNeverFollowed) {
  Load("<bullet_subcomp value=\"warhead\"/><fire_effect_subcomp value=\"flash\"/><drop_subcomp value=\"trail\"/>"
       "<drop_interval value=\"0\"/>");
  Fire({0, 0, 0}, {1, 0, 0});
  Step(0.1f);
  ASSERT_EQ(controller_->GetRunningCount(S3DBulletSubCompositionController::kindDrop), 1u);
  // A new composition for the fire effect's item deletes the instances it made: the running
  // one is let go of without being read (under ASan, reading it is a use after free).
  S3DSubCompositionSerializer *flash = Item(L"flash");
  flash->SetStringValue(S3DSubCompositionSerializer::indexRefComposition, L"long");
  Step(0.1f);
  EXPECT_EQ(controller_->GetRunningCount(S3DBulletSubCompositionController::kindFireEffect), 0u);

  // The warhead's and the trail's items destroyed: the warhead stays still, the trail list
  // empties, and the bullet lets go of its hold without reaching the item.
  for (const wchar_t *id : {L"warhead", L"trail"}) {
    auto *item = BSLCast<S3DSceneComposer::ItemSerializer>(range->FindItemByPath(id));
    ASSERT_EQ(range->RemoveChildObject(range.get(), item), 0u);
  }
  EXPECT_EQ(controller_->GetSubComposition(S3DBulletSubCompositionController::kindDrop), nullptr);
  Step(0.1f);
  EXPECT_EQ(controller_->GetRunningCount(S3DBulletSubCompositionController::kindDrop), 0u);
  Fire({0, 0, 0}, {1, 0, 0});
  Step(0.1f);
  bullets->RemoveAllBullets();
}

TEST_F(BulletSubCompositions, AWarheadTheItemTookBackAndHandedToAnotherBulletStaysWithThatBullet) {
  // "flash" ends at once; released when it ends and kept in the pool, so the next bullet gets
  // the same instance.
  Load("<bullet_subcomp value=\"flash\"/>");
  S3DSubCompositionSerializer *flash = Item(L"flash");
  flash->SetBooleanValue(S3DSubCompositionSerializer::indexPoolInstance, true);
  flash->SetBooleanValue(S3DSubCompositionSerializer::indexAutoRelease, true);
  Bullet *first = Fire({0, 0, 0}, {1, 0, 0});
  PlayEffects();
  PlayEffects();
  ASSERT_EQ(flash->GetDynamicInstanceCount(), 0u);
  ASSERT_EQ(flash->GetPooledInstanceCount(), 1u);
  Bullet *second = Fire({7, 0, 0}, {1, 0, 0});
  ASSERT_EQ(flash->GetDynamicInstanceCount(), 1u);
  Composition *instance = BSLCast<S3DBulletSubCompositionController::Container>(second->attached[0])->instance;
  // Followed by its new bullet alone, and kept when the first bullet goes.
  Step(0.016f);
  EXPECT_EQ(PositionOf(instance)[0], 7);
  first->flags |= S3DBulletItemInterface::BulletRemove;
  Step(0.016f);
  ASSERT_EQ(bullets->GetBulletCount(), 1u);
  EXPECT_EQ(flash->GetDynamicInstanceCount(), 1u);
  EXPECT_TRUE(flash->IsDynamicInstance(instance));
}

TEST_F(BulletSubCompositions, RenamingAnEffectsItemHandsItsRunningInstancesBack) {
  Load("<fire_effect_subcomp value=\"flash\"/>");
  Fire({0, 0, 0}, {1, 0, 0});
  ASSERT_EQ(Item(L"flash")->GetDynamicInstanceCount(), 1u);
  controller_->SetStringValue(S3DBulletSubCompositionController::indexFireEffectSubcomp, L"impact");
  EXPECT_EQ(Item(L"flash")->GetDynamicInstanceCount(), 0u);
  EXPECT_EQ(controller_->GetRunningCount(S3DBulletSubCompositionController::kindFireEffect), 0u);
  // Re-resolving the same name keeps them.
  Fire({0, 0, 0}, {1, 0, 0});
  controller_->CollectSequenceFlags(0, nullptr, 2);
  EXPECT_EQ(Item(L"impact")->GetDynamicInstanceCount(), 1u);
  EXPECT_EQ(controller_->GetRunningCount(S3DBulletSubCompositionController::kindFireEffect), 1u);
}

}  // namespace
