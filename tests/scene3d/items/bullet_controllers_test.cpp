// The bullet controllers read with a bullet item from scene-file text: the sprites they draw into
// a billboard, the particles they emit through a particle item, and the sound instances they
// place in sound items.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/composer/particles/s3d_particle_serializer.h"
#include "scene3d/items/billboards/s3d_billboard_serializer.h"
#include "scene3d/items/bullets/s3d_battery_item_serializer.h"
#include "scene3d/items/bullets/s3d_bullet_draw_controller.h"
#include "scene3d/items/bullets/s3d_bullet_item_serializer.h"
#include "scene3d/items/bullets/s3d_bullet_particle_controller.h"
#include "scene3d/items/bullets/s3d_bullet_render_controller.h"
#include "scene3d/items/bullets/s3d_bullet_sound_controller.h"
#include "scene3d/items/cameras/s3d_dynamic_camera.h"
#include "scene3d/items/sound/s3d_sound_item_serializer.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/s3d_scene.h"
#include "tests/scene3d/items/items_test_support.h"
#include "tests/scene3d/items/sound_test_support.h"

namespace {

using MovenaGL::S3DBillboardSerializer;
using MovenaGL::S3DBulletDrawController;
using MovenaGL::S3DBulletItemInterface;
using MovenaGL::S3DBulletItemSerializer;
using MovenaGL::S3DBulletParticleController;
using MovenaGL::S3DBulletSoundController;
using MovenaGL::S3DParticleSerializer;
using MovenaGL::S3DSceneComposer;
using MovenaGL::S3DSoundItemSerializer;
using Bullet = S3DBulletItemInterface::Bullet;

// With kControllerOrigin this is the matrix and translation handed to each ProgressBullets call
// below. Identity and zero add no placement, so the expected positions follow from where a bullet
// was fired, its velocity and the time stepped.
constexpr double kControllerIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr double kControllerOrigin[3] = {0, 0, 0};

// A target that draws instances with matrices, noting what it is handed.
class InstanceTarget : public S3DSceneComposer::ItemBasicSerializer, public S3DParticleSerializer::RenderTarget {
  BSL_DECLARE_RUNTIME_CLASS(InstanceTarget)

 public:
  InstanceTarget() : ItemBasicSerializer(L"instance_target", &S3DSceneComposer::ItemCommonSerializer::kItemTable) {}
  // One second and four frames make the frame arithmetic easy to follow: an age of 0.5 s is 0.5 x
  // 4 = frame 2.
  bool GetAnimationDuration(double *seconds) override {
    *seconds = 1.0;
    return true;
  }
  int32_t GetAnimationFrameCount() override { return 4; }
  // A point p comes out as turn x p - shift. The matrix is handed out as it stands, so a test sets
  // turn to the inverse it wants, while shift is negated here and is set as a plain position: with
  // shift[0] = 100 a point at x 0 lands at -100.
  void GetInverseTransformation(double matrix[9], double translation[3]) override {
    std::copy(turn, turn + 9, matrix);
    for (int i = 0; i < 3; ++i) translation[i] = -shift[i];
  }
  // Sprites are dropped without a note. A drawer that took this path in place of the instance path
  // would leave instances empty and fail the size checks.
  void AddParticleSprites(uint64_t, const float *, const int64_t *, const uint32_t *, const float *, const float *,
                          const float *) override {}
  bool IsInstanceTarget() override { return true; }
  void AddParticleInstances(uint64_t count, const float *positions, const S3DParticleSerializer::ParticleInstance *runs,
                            const int64_t *frameList, const uint32_t *, const float *matrixList) override {
    // Each call replaces what the one before left, so the vectors describe the latest batch alone.
    instances.assign(runs, runs + count);
    uint64_t points = 0;
    // The number of points is not passed, so it is taken from the run that reaches furthest. One
    // run starting at 0 with 3 points gives 3, and 12 floats are copied below.
    for (uint64_t i = 0; i < count; ++i) points = std::max<uint64_t>(points, runs[i].firstPosition + runs[i].positionCount);
    // Four floats belong to each point and the tests compare the first three, so the second point
    // begins at index 4. The parameter hides the member of the same name, hence this->.
    this->positions.assign(positions, positions + 4 * points);
    frames.assign(frameList, frameList + count);
    // Each instance has 12 floats, read by the tests as three rows of four. Indexes 2, 6 and 10
    // are then the third column, which is where the matrix carries +Z.
    matrices.assign(matrixList, matrixList + 12 * count);
  }

  double turn[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double shift[3] = {0, 0, 0};
  std::vector<S3DParticleSerializer::ParticleInstance> instances;
  std::vector<float> positions, matrices;
  std::vector<int64_t> frames;
};
// The class has two bases, and the cast names the path through Item by which the new object
// becomes a BSLObject.
BSLObject *CreateInstanceTarget() { return static_cast<MovenaGL::S3DScene::Item *>(new InstanceTarget); }
BSL_IMPLEMENT_CREATABLE_CLASS(InstanceTarget, "test::InstanceTarget", CreateInstanceTarget,
                              S3DSceneComposer::ItemBasicSerializer, S3DParticleSerializer::RenderTarget)

class BulletControllers : public items_test::ComposedItems {
 protected:
  // The bullet item "b" with the controllers given, beside the other items given.
  void Make(const std::string &controllers, const std::string &others, const std::string &settings = "") {
    // The other items follow the bullet item in the text, so a render_target or fire_sound names
    // an item that comes later than its controller. Calling Make again in one test destroys the
    // former composition, and pointers found in it must be looked up anew.
    composition = Build("<bullet id=\"b\">" + settings + "<controllers>" + controllers + "</controllers></bullet>" + others);
    // A failed ASSERT returns from Make alone; the test that called it carries on.
    ASSERT_NE(composition, nullptr);
    bullets = Find<S3DBulletItemSerializer>(*composition, L"b");
    ASSERT_NE(bullets, nullptr);
  }

  template <class T>
  T *Controller(uint64_t index = 0) {
    // Null comes back both for an index without a controller and for a controller of another
    // class, so one null check in the test covers the two.
    S3DSceneComposer::Controller *c = bullets->GetControllerAt(static_cast<int64_t>(index));
    return c != nullptr ? BSLCast<T>(static_cast<BSLObject *>(c)) : nullptr;
  }

  Bullet *Fire(std::initializer_list<double> at, std::initializer_list<double> velocity, float size = 1) {
    // The velocity is in units a second: 4 along y stepped by 0.25 s moves the bullet by 1. The
    // size is the thickness that the drawer multiplies by its zoom and that a particle count may
    // be scaled with. The bullet belongs to the item, and the pointer is good until the bullet is
    // removed.
    const std::vector<double> p(at), v(velocity);
    return bullets->FireBullet(p.data(), v.data(), nullptr, nullptr, size);
  }

  std::unique_ptr<S3DSceneComposer::Composition> composition;
  S3DBulletItemSerializer *bullets = nullptr;
};

TEST_F(BulletControllers, TagsMakeTheirClassesAndEveryBulletControllerListens) {
  struct Row {
    const wchar_t *tag;
    const BSLClassRecord *record;
  } items[] = {{L"bullet", &S3DBulletItemSerializer::kClassRecord},
               {L"battery", &MovenaGL::S3DBatteryItemSerializer::kClassRecord},
               {L"sound_item", &S3DSoundItemSerializer::kClassRecord}},
    controllers[] = {{L"bullet_drawer", &S3DBulletDrawController::kClassRecord},
                     {L"beam_renderer", &MovenaGL::S3DBulletRenderController::kClassRecord},
                     {L"bullet_particle", &S3DBulletParticleController::kClassRecord},
                     {L"bullet_sound", &S3DBulletSoundController::kClassRecord}};
  for (const Row &row : items) {
    std::unique_ptr<S3DSceneComposer::ItemSerializer> item(manager.CreateItem(row.tag));
    ASSERT_NE(item, nullptr) << static_cast<const void *>(row.tag);
    EXPECT_TRUE(static_cast<BSLObject *>(item.get())->IsKindOf(row.record));
  }
  for (const Row &row : controllers) {
    // Items and controllers are looked up by tag in separate sets, so a controller's tag must make
    // no item.
    EXPECT_EQ(manager.CreateItem(row.tag), nullptr);
    std::unique_ptr<S3DSceneComposer::Controller> controller(manager.CreateController(row.tag));
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(static_cast<BSLObject *>(controller.get())->IsKindOf(row.record));
    // The listener interface is reached by a cast at run time, from the BSLObject side of the
    // controller.
    EXPECT_NE(BSLCast<S3DBulletItemInterface::BulletListener>(static_cast<BSLObject *>(controller.get())), nullptr);
  }
  Make("<bullet_drawer id=\"d\"/><bullet_sound id=\"s\"/><collider_controller id=\"c\"/>", "");
  // Three controllers are read but two listen: the collider controller takes no part in bullet
  // events.
  EXPECT_EQ(bullets->GetListenerCount(), 2u);
  // Removal must also end the listening, or the item would go on calling a controller that is
  // gone.
  bullets->RemoveControllerAs(L"s");
  EXPECT_EQ(bullets->GetListenerCount(), 1u);
}

TEST_F(BulletControllers, TheDrawerQueuesOneWhiteSpriteABulletWithItsAlphaAndSize) {
  Make("<bullet_drawer id=\"d\"><render_target value=\"bb\"/><render_zoom value=\"2\"/></bullet_drawer>",
       "<billboard id=\"bb\"/>", "<max_track_count value=\"4\"/>");
  auto *drawer = Controller<S3DBulletDrawController>();
  ASSERT_NE(drawer, nullptr);
  auto *board = Find<S3DBillboardSerializer>(*composition, L"bb");
  ASSERT_EQ(drawer->GetRenderTarget(), static_cast<S3DParticleSerializer::RenderTarget *>(board));
  // Three bullets are fired and two sprites expected. The opaque one takes index 0 and the faded
  // one index 1, as sprites are queued in firing order.
  Bullet *opaque = Fire({1, 2, 3}, {0, 0, 1});
  Bullet *faded = Fire({0, 0, 0}, {0, 0, 1}, 0.5f);
  // The alpha becomes the top byte of the sprite's colour, 128 giving 0x80, while the other three
  // bytes stay white.
  faded->alpha = 128;
  Bullet *stopped = Fire({9, 9, 9}, {0, 0, 1});
  // A stopped bullet is still in the item but is not drawn, so its position 9, 9, 9 must not reach
  // the board.
  stopped->flags |= S3DBulletItemInterface::BulletStopped;
  bullets->DrawBullets(nullptr);
  ASSERT_EQ(board->GetCount(), 2u);
  EXPECT_EQ(board->colours_[0], 0xFFFFFFFFull);
  EXPECT_EQ(board->colours_[1], 0x80FFFFFFull);
  // The scale is the render zoom times the thickness: 2 x 1 = 2 here and 2 x 0.5 = 1 for the faded
  // bullet.
  EXPECT_FLOAT_EQ(board->scales_[0], 2);
  EXPECT_FLOAT_EQ(board->scales_[1], 1);
  EXPECT_EQ(std::vector<float>(board->positions_.begin(), board->positions_.begin() + 3),
            (std::vector<float>{1, 2, 3}));
  (void)opaque;
}

TEST_F(BulletControllers, TheDrawPositionIsReadAlongTheTrackAsARealBeforeItIsTruncated) {
  Make("<bullet_drawer id=\"d\"><render_target value=\"bb\"/></bullet_drawer>", "<billboard id=\"bb\"/>",
       "<max_track_count value=\"4\"/>");
  auto *drawer = Controller<S3DBulletDrawController>();
  auto *board = Find<S3DBillboardSerializer>(*composition, L"bb");
  Bullet *bullet = Fire({0, 0, 0}, {1, 0, 0});
  // Two steps of 1 s at 1 unit a second put the head at x 2 and leave older points at 1 and 0.
  for (int i = 0; i < 2; ++i) bullets->ProgressBullets(nullptr, kControllerIdentity, kControllerOrigin, 1.0f);  // track 2, 1, 0
  struct Row {
    // The whole part picks a point counted back from the head and the fraction blends towards the
    // next: 1.25 starts at x 1 and goes a quarter of the way to 0, giving 0.75. Truncating first
    // would give 1. A negative value or NaN reads the head, and anything past the end, infinity
    // included, reads the oldest point.
    double at;
    float x;
  } rows[] = {{0, 2},   {-1, 2},   {0.5, 1.5}, {1.25, 0.75}, {2, 0},
              {1e30, 0}, {std::numeric_limits<double>::quiet_NaN(), 2}, {std::numeric_limits<double>::infinity(), 0}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.at);
    // The sprite of the row before is dropped, so that the count and element 0 belong to this
    // row's draw.
    board->positions_.clear();
    drawer->SetRealValue(S3DBulletDrawController::indexRenderPosition, row.at);
    bullets->DrawBullets(nullptr);
    ASSERT_EQ(board->GetCount(), 1u);
    EXPECT_FLOAT_EQ(board->positions_[0], row.x);
  }
  // The head is not counted in trackCount: three points can be read, but the track holds two.
  // Drawing leaves it unchanged.
  EXPECT_EQ(bullet->trackCount, 2u);
}

TEST_F(BulletControllers, ADrawerWithoutARenderTargetDrawsNothingAndStaysUnresolved) {
  // The name does find an item, but a sound item is no render target, so the link stays null
  // rather than pointing at the wrong class.
  Make("<bullet_drawer id=\"d\"><render_target value=\"snd\"/></bullet_drawer>", "<sound_item id=\"snd\"/>");
  auto *drawer = Controller<S3DBulletDrawController>();
  EXPECT_EQ(drawer->GetRenderTarget(), nullptr);
  // Bit 2 is asked for and must still be reported, which is how the drawer shows that its target
  // remains to be resolved.
  EXPECT_EQ(drawer->CollectSequenceFlags(0, nullptr, 2) & 2, 2u);
  Fire({0, 0, 0}, {1, 0, 0});
  // There is nothing to compare after this call; the point is that drawing with a live bullet and
  // a null target returns.
  bullets->DrawBullets(nullptr);
  drawer->SetStringValue(S3DBulletDrawController::indexRotAxis, L"q");
  // An axis name that is not known is not stored as given: q reads back as w.
  EXPECT_STREQ(drawer->GetStringValue(S3DBulletDrawController::indexRotAxis), L"w");
}

TEST_F(BulletControllers, AMatrixTargetGetsOneRunABulletFacingAwayWithoutACamera) {
  // The tag has to be known to the manager before Make reads the text that uses it.
  manager.RegisterItemClass({L"instance_target", &InstanceTarget::kClassRecord});
  Make("<bullet_drawer id=\"d\"><render_target value=\"it\"/></bullet_drawer>", "<instance_target id=\"it\"/>",
       "<max_track_count value=\"4\"/>");
  auto *target = Find<InstanceTarget>(*composition, L"it");
  ASSERT_NE(target, nullptr);
  ASSERT_NE(Controller<S3DBulletDrawController>()->GetRenderTarget(), nullptr);
  target->shift[0] = 100;
  Fire({0, 0, 0}, {0, 4, 0}, 2);
  // Each step moves the bullet 4 x 0.25 = 1 along y, so the head ends at y 2 with track points at
  // 1 and 0, and the age is 0.5 s.
  for (int i = 0; i < 2; ++i) bullets->ProgressBullets(nullptr, kControllerIdentity, kControllerOrigin, 0.25f);
  bullets->DrawBullets(nullptr);
  ASSERT_EQ(target->instances.size(), 1u);
  // With one bullet its run begins at the first point of the shared position list.
  EXPECT_EQ(target->instances[0].firstPosition, 0);
  EXPECT_EQ(target->instances[0].positionCount, 3);  // the head and the two older track points
  EXPECT_EQ(target->frames[0], 2);                    // age 0.5 of a 1 s animation of 4 frames
  // The head in the target's space; the points that follow as the bullet has them.
  EXPECT_EQ(std::vector<float>(target->positions.begin(), target->positions.begin() + 3),
            (std::vector<float>{-100, 2, 0}));
  EXPECT_EQ(std::vector<float>(target->positions.begin() + 4, target->positions.begin() + 7),
            (std::vector<float>{0, 1, 0}));
  // +Z is carried onto (0, 0, -1), scaled by the thickness.
  EXPECT_NEAR(target->matrices[2], 0, 1e-6);
  EXPECT_NEAR(target->matrices[6], 0, 1e-6);
  // Without a scene there is no camera to face, and the direction falls back to (0, 0, -1). The
  // thickness of 2 makes that -2.
  EXPECT_NEAR(target->matrices[10], -2, 1e-6);
}

// Bullets that live in their item's own space are carried through the item's placement first and
// the target's transformation after it.
TEST_F(BulletControllers, BulletsInTheItemsSpaceAreDrawnThroughItsPlacementThenTheTargets) {
  manager.RegisterItemClass({L"instance_target", &InstanceTarget::kClassRecord});
  Make("<bullet_drawer id=\"d\"><render_target value=\"it\"/></bullet_drawer>", "<instance_target id=\"it\"/>",
       "<position value=\"10 0 0\"/><rotation value=\"0 -1 0 1 0 0 0 0 1\"/><enable_transform value=\"true\"/>");
  auto *target = Find<InstanceTarget>(*composition, L"it");
  ASSERT_NE(target, nullptr);
  const double halfX[9] = {0.5, 0, 0, 0, 1, 0, 0, 0, 1};
  // The target hands turn out unchanged as its inverse matrix, so the 0.5 halves x: the placed 10
  // becomes 5. Were the two steps swapped, x would be halved before the item's move and the result
  // would differ.
  std::copy(halfX, halfX + 9, target->turn);
  // The shift is subtracted from the point, so z comes out as 0 - 3 = -3.
  target->shift[2] = 3;
  Fire({1, 0, 0}, {0, 0, 1});
  bullets->DrawBullets(nullptr);
  ASSERT_EQ(target->instances.size(), 1u);
  // The item turns (1, 0, 0) to (0, 1, 0) and moves it to (10, 1, 0); the target halves x.
  EXPECT_EQ(std::vector<float>(target->positions.begin(), target->positions.begin() + 3),
            (std::vector<float>{5, 1, -3}));
}

// The frame is the age's share of the animation's frames, rounded half away from zero and
// wrapped at the frame count.
TEST_F(BulletControllers, AnimationFramesFollowTheAgeRoundedAndWrapped) {
  manager.RegisterItemClass({L"instance_target", &InstanceTarget::kClassRecord});
  Make("<bullet_drawer id=\"d\"><render_target value=\"it\"/></bullet_drawer>", "<instance_target id=\"it\"/>");
  auto *target = Find<InstanceTarget>(*composition, L"it");
  ASSERT_NE(target, nullptr);
  const struct {
    // Worked with the target's 4 frames in 1 s: 0.1 gives 0.4, rounded to 0; 0.125 gives exactly
    // 0.5, rounded up to 1; 0.75 gives 3; 1.0 gives 4, which wraps to 0; 1.4 gives 5.6, rounded to
    // 6 and wrapped to 2.
    float age;
    int64_t frame;
  } rows[] = {{0.1f, 0}, {0.125f, 1}, {0.75f, 3}, {1.0f, 0}, {1.4f, 2}};
  // The age is written straight after firing and no step follows, so the draw sees exactly the age
  // of the row.
  for (const auto &row : rows) Fire({0, 0, 0}, {0, 0, 1})->age = row.age;
  bullets->DrawBullets(nullptr);
  ASSERT_EQ(target->frames.size(), std::size(rows));
  // Frames are noted in firing order, one for each bullet, which lets row i be compared with frame
  // i.
  for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(target->frames[i], rows[i].frame) << "age " << rows[i].age;
}

// A dynamic camera turned a quarter about its top by its offset looks along +x this frame;
// its base view looks along +z.
constexpr const char *kTurnedCamera =
    "<dynamic_camera id=\"eye\"><controllers><camera_offset id=\"turn\">"
    "<offset_rotation value=\"0 0 1 0 1 0 -1 0 0\"/><offset_position value=\"30 5 0\"/></camera_offset>"
    "</controllers></dynamic_camera>";

TEST_F(BulletControllers, AMatrixTargetFacesTheLiveSightOfADynamicCamera) {
  manager.RegisterItemClass({L"instance_target", &InstanceTarget::kClassRecord});
  Make("<bullet_drawer id=\"d\"><render_target value=\"it\"/></bullet_drawer>",
       std::string("<instance_target id=\"it\"/>") + kTurnedCamera);
  auto *target = Find<InstanceTarget>(*composition, L"it");
  auto *camera = Find<MovenaGL::S3DDynamicCamera>(*composition, L"eye");
  ASSERT_NE(target, nullptr);
  ASSERT_NE(camera, nullptr);
  MovenaGL::S3DScene scene;
  // The scene takes a plain pointer and the fixture keeps ownership of the composition, so it has
  // to be detached again before the local scene is destroyed.
  scene.GetRootSpace().AddChildSpace(composition.get());
  scene.SetMainCamera(camera);
  // The offset counts for the frame being prepared. Without this call the camera would have no
  // live sight that differs from its base view.
  camera->PrepareInScene(&scene);
  Fire({0, 0, 0}, {0, 4, 0}, 2);
  bullets->ProgressBullets(nullptr, kControllerIdentity, kControllerOrigin, 0.25f);
  // The scene is passed here, unlike in the tests that draw with null, because the main camera is
  // reached through it. A drawer using the base view along +z would put the thickness of 2 in
  // matrices[10] instead of matrices[2].
  bullets->DrawBullets(&scene);
  ASSERT_EQ(target->instances.size(), 1u);
  // +Z is carried onto the live sight, scaled by the thickness.
  EXPECT_NEAR(target->matrices[2], 2, 1e-6);
  EXPECT_NEAR(target->matrices[6], 0, 1e-6);
  EXPECT_NEAR(target->matrices[10], 0, 1e-6);
  // The way out runs backwards: bullets first, then the scene's hold on a camera that lives in the
  // composition, then the composition itself.
  bullets->RemoveAllBullets();
  scene.SetMainCamera(nullptr);
  scene.GetRootSpace().DetachChildSpace(composition.get());
}

TEST_F(BulletControllers, WithRotationOnTheMatrixSpinsAboutItsAxisByTheBulletsAge) {
  manager.RegisterItemClass({L"instance_target", &InstanceTarget::kClassRecord});
  // 90 degrees a second over an age of 1 s: a quarter turn.
  struct Row {
    const wchar_t *axis;
    // A quarter turn about z makes the first row (cos, -sin, 0) = (0, -1, 0), and about y (cos, 0,
    // sin) = (0, 0, 1). A turn about x leaves the first row as it is, so x expects the same values
    // as w.
    float row0[3];
  } rows[] = {{L"w", {1, 0, 0}}, {L"z", {0, -1, 0}}, {L"y", {0, 0, 1}}, {L"x", {1, 0, 0}}};
  for (const Row &row : rows) {
    SCOPED_TRACE(static_cast<const void *>(row.axis));
    Make("<bullet_drawer id=\"d\"><render_target value=\"it\"/><enable_rot value=\"true\"/>"
         "<rot_speed value=\"90\"/></bullet_drawer>",
         "<instance_target id=\"it\"/>");
    // Each row builds a new composition, so the drawer and the target are looked up again inside
    // the loop.
    auto *drawer = Controller<S3DBulletDrawController>();
    drawer->SetStringValue(S3DBulletDrawController::indexRotAxis, row.axis);
    Bullet *bullet = Fire({0, 0, 0}, {0, 0, 0});
    bullet->age = 1;
    bullets->DrawBullets(nullptr);
    auto *target = Find<InstanceTarget>(*composition, L"it");
    // Twelve floats mean exactly one instance was drawn.
    ASSERT_EQ(target->matrices.size(), 12u);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(target->matrices[c], row.row0[c], 1e-6) << c;
  }
}

class BulletParticles : public BulletControllers {
 protected:
  // Builds one particle controller linked to one emitter and keeps pointers to both. They last
  // until the next call, which replaces the composition. Extra settings go inside the controller's
  // element, after the target.
  void MakeEmitter(const std::string &settings, const std::string &bulletSettings = "") {
    Make("<bullet_particle id=\"p\"><particle_target value=\"fx\"/>" + settings + "</bullet_particle>",
         "<particle_emitter id=\"fx\"/>", bulletSettings);
    controller = Controller<S3DBulletParticleController>();
    ASSERT_NE(controller, nullptr);
    emitter = Find<S3DParticleSerializer>(*composition, L"fx");
    ASSERT_NE(emitter, nullptr);
    ASSERT_EQ(controller->GetParticleTarget(), emitter);
    // A fixed seed makes the random rounding the same on each run, and the test that counts draws
    // starts its own sequence from this 1.
    emitter->SetSeed(1);
  }
  uint64_t Particles() {
    // The emitter's particle list is guarded by its lock, which is held here until the size has
    // been read.
    SSystem::SCriticalSection::ScopedLock hold(&emitter->GetParticleLock());
    return emitter->GetParticles().size();
  }

  S3DBulletParticleController *controller = nullptr;
  S3DParticleSerializer *emitter = nullptr;
};

TEST_F(BulletParticles, AFireBurstEmitsItsCountScaledByThickness) {
  MakeEmitter("");
  Fire({0, 0, 0}, {1, 0, 0});
  EXPECT_EQ(Particles(), 0u);  // a new controller emits nothing
  controller->SetIntegerValue(S3DBulletParticleController::indexGenCount, 3);
  Fire({0, 0, 0}, {1, 0, 0});
  EXPECT_EQ(Particles(), 3u);
  // With the thickness counting, 3 x 0.5 = 1.5 particles: 1 or 2 each time, about half of each.
  controller->SetRealValue(S3DBulletParticleController::indexGenCountByThickness, 1);
  int twos = 0;
  for (int i = 0; i < 400; ++i) {
    // Particles pile up over the loop, so each burst is measured as the difference it makes.
    const uint64_t before = Particles();
    Fire({0, 0, 0}, {1, 0, 0}, 0.5f);
    const uint64_t made = Particles() - before;
    ASSERT_TRUE(made == 1 || made == 2) << made;
    twos += made == 2 ? 1 : 0;
  }
  // With a chance of one half, 400 bursts give 200 twos with a standard deviation of the square
  // root of 400 x 0.25, which is 10. The margin of 40 is four of those.
  EXPECT_NEAR(twos, 200, 40);
}

TEST_F(BulletParticles, AnEmptyTargetNameUnlinksTheTargetEvenOutsideAComposition) {
  MakeEmitter("<gen_count value=\"2\"/>");
  // Taken off its item, the controller reaches no composition: a name it is given cannot be
  // looked up, but an empty one still lets the old target go.
  std::unique_ptr<S3DSceneComposer::Controller> detached(bullets->DetachControllerAs(L"p"));
  // Detaching hands over the controller itself, not a copy, so the pointer kept by the fixture
  // stays good while detached owns it.
  ASSERT_EQ(detached.get(), static_cast<S3DSceneComposer::Controller *>(controller));
  controller->SetStringValue(S3DBulletParticleController::indexParticleTarget, L"elsewhere");
  EXPECT_EQ(controller->GetParticleTarget(), emitter) << "a name that cannot be looked up keeps the link";
  controller->SetStringValue(S3DBulletParticleController::indexParticleTarget, L"");
  // An empty name is not kept as empty text: it reads back as null.
  EXPECT_EQ(controller->GetStringValue(S3DBulletParticleController::indexParticleTarget), nullptr);
  EXPECT_EQ(controller->GetParticleTarget(), nullptr);
  // Ownership goes back to the item with release(), and the controller hears bullet events again.
  bullets->AddController(detached.release());
  // The count is still 2, so this burst would show up if the old target were still linked.
  Fire({0, 0, 0}, {1, 0, 0});
  EXPECT_EQ(Particles(), 0u);
}

TEST_F(BulletParticles, AHitReflectsTheBulletOffTheNormalAndAFadedBulletTintsItsParticles) {
  // With the timing set to hit, the fire below emits nothing and the single particle comes from
  // the OnBulletHit call.
  MakeEmitter("<gen_count value=\"1\"/><timing value=\"hit\"/><face_dir_type value=\"hit_reflect\"/>");
  // With no emission scale the particle is born exactly on its source point, so its position can
  // be compared for equality.
  emitter->SetRealValue(emitter->FindParameter(L"emission_scale"), 0);
  Bullet *bullet = Fire({0, 0, 0}, {1, -1, 0});
  bullet->alpha = 128;
  // Reflection is d - 2(d.n)n: for d = (1, -1, 0) and n = (0, 1, 0) the product is -1, which gives
  // (1, 1, 0). The result keeps its length and is not normalised.
  const float at[3] = {1, 0, 0}, normal[3] = {0, 1, 0};
  // The controller is called directly, so no collision has to be set up. The hit point differs
  // from the bullet's own position at the origin, which shows which of the two places the
  // particle.
  controller->OnBulletHit(bullets, nullptr, nullptr, at, normal, bullet, 0);
  ASSERT_EQ(Particles(), 1u);
  const S3DParticleSerializer::Particle &p = emitter->GetParticles()[0];
  EXPECT_EQ(p.colorMul >> 24, 128u);
  EXPECT_EQ(std::vector<float>(p.faceDirection, p.faceDirection + 3), (std::vector<float>{1, 1, 0}));
  EXPECT_EQ(std::vector<float>(p.position, p.position + 3), (std::vector<float>{1, 0, 0}));  // on the hit point
  controller->SetStringValue(S3DBulletParticleController::indexTiming, L"no such timing");
  // An unknown timing falls back to fire; it does not keep the hit that was set before.
  EXPECT_STREQ(controller->GetStringValue(S3DBulletParticleController::indexTiming), L"fire");
}

TEST_F(BulletParticles, EmissionCountsFromTheSceneFileAreBounded) {
  struct Row {
    const char *settings;
    // An upper limit for one burst and, further down, for one second of flight. The checks compare
    // with at most, so emitting fewer also passes.
    uint64_t most;
  } rows[] = {
      {"<gen_count value=\"-1\"/>", 0},
      {"<gen_count value=\"1000000000\"/>", S3DBulletParticleController::kMaxEventParticles},
      {"<gen_count value=\"2147483647\"/><gen_count_by_thickness value=\"1\"/>",
       S3DBulletParticleController::kMaxEventParticles},
      {"<gen_count value=\"5\"/><flight_tracks value=\"-1\"/>", 5},
      {"<gen_count value=\"5\"/><flight_tracks value=\"1000000000\"/>", 5},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.settings);
    MakeEmitter(row.settings, "<max_track_count value=\"3\"/>");
    Bullet *bullet = Fire({0, 0, 0}, {1, 0, 0});
    EXPECT_LE(Particles(), row.most);
    // Three steps fill the track of 3 points, so that flight_tracks has older points to work with,
    // however large or negative it is.
    for (int i = 0; i < 3; ++i) bullets->ProgressBullets(nullptr, kControllerIdentity, kControllerOrigin, 0.1f);
    const uint64_t before = Particles();
    // The timing is switched only now, so one composition tests the fire burst first and the
    // flight emission after it.
    controller->SetStringValue(S3DBulletParticleController::indexTiming, L"flight");
    // In flight the count is a rate, and a step of a full second asks for all of it at once.
    bullets->ProgressBullets(nullptr, kControllerIdentity, kControllerOrigin, 1.0f);
    EXPECT_LE(Particles() - before, row.most);
    (void)bullet;
  }
}

// Each rounding of a count draws once from the target's generator, also when it comes to
// nothing: the emitter's later draws are then the same whatever the counts were.
TEST_F(BulletParticles, EveryRoundedCountTakesOneDrawEvenWhenItIsNothing) {
  // Repeats the emitter's generator: each draw multiplies by 251 and adds 9685387, with unsigned
  // wrap at 32 bits. From seed 1 the first draw is 9685638.
  auto draws = [](uint32_t seed, int n) {
    for (int i = 0; i < n; ++i) seed = seed * 251u + 9685387u;
    return seed;
  };
  struct Row {
    const char *name, *settings;
    bool fire;        // a bullet fired, else one step without bullets
    float thickness;  // of the bullet fired
    int draws;        // taken from the emitter by it
  } rows[] = {
      {"flight, nothing to emit, no bullet", "<timing value=\"flight\"/>", false, 0, 1},
      {"flight, a rate, no bullet", "<timing value=\"flight\"/><gen_count value=\"30\"/>", false, 0, 1},
      {"fire, a bullet without thickness scales the count to nothing",
       "<gen_count value=\"3\"/><gen_count_by_thickness value=\"1\"/>", true, 0, 1},
      {"fire, no count: no rounding at all", "", true, 1, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    MakeEmitter(row.settings);
    if (row.fire) {
      Fire({0, 0, 0}, {1, 0, 0}, row.thickness);
    } else {
      bullets->ProgressBullets(nullptr, kControllerIdentity, kControllerOrigin, 0.016f);
    }
    EXPECT_EQ(Particles(), 0u);
    // Reading the generator is itself a draw, hence the + 1: a row that took one draw leaves the
    // second value of the sequence, a row that took none the first.
    EXPECT_EQ(emitter->NextRandom(), draws(1, row.draws + 1));
  }
}

TEST_F(BulletParticles, AVolleyOfBurstsShareOneBudgetBetweenSteps) {
  MakeEmitter("<gen_count value=\"4096\"/>");
  // A hundred bursts of 4096 ask for 409600 particles without a step between them, and the total
  // stops at the shared budget.
  for (int i = 0; i < 100; ++i) Fire({0, 0, 0}, {1, 0, 0});
  EXPECT_EQ(Particles(), S3DBulletParticleController::kMaxFrameParticles);
  // A step opens a new budget, so the next burst is emitted in full on top of the particles
  // already there.
  bullets->ProgressBullets(nullptr, kControllerIdentity, kControllerOrigin, 0.016f);
  Fire({0, 0, 0}, {1, 0, 0});
  EXPECT_EQ(Particles(), S3DBulletParticleController::kMaxFrameParticles + 4096);
}

class BulletSounds : public BulletControllers {
 protected:
  // The composition shown in a scene whose main camera is eye (the fixture's own when none).
  void Show(MovenaGL::S3DScene::Camera *eye = nullptr) {
    // The scene gets a plain pointer; the fixture goes on owning the composition, and TearDown
    // takes it out again.
    scene.GetRootSpace().AddChildSpace(composition.get());
    scene.SetMainCamera(eye != nullptr ? eye : &camera);
    shown = true;
  }
  void TearDown() override {
    // A test that never called Show has put nothing in the scene, so there is nothing to undo.
    if (!shown) return;
    bullets->RemoveAllBullets();
    // The main camera can be an item of the composition, so the scene lets go of it before the
    // composition is detached.
    scene.SetMainCamera(nullptr);
    scene.GetRootSpace().DetachChildSpace(composition.get());
  }
  // As a member of the derived fixture the scene is destroyed before the composition in the base,
  // which is why TearDown has to part them first.
  MovenaGL::S3DScene scene;
  MovenaGL::S3DScene::Camera camera;
  bool shown = false;
  void AddSound(const wchar_t *id) {
    // Stores a test sound under the id that a sound item names in its sound setting. The tests
    // call this before Make, so the resource is there when the text is read.
    composer->GetResourceAssets().SetResource(
        id, new S3DSceneComposer::ResourceContainer(
                new SSystem::SSmartObject(static_cast<BSLObject *>(sound_test::MakeSound(&ledger))), L"audio",
                nullptr, nullptr, nullptr));
  }
  sound_test::Ledger ledger;
};

TEST_F(BulletSounds, FireAndHitSoundsArePlacedInTheSoundItemsSpace) {
  AddSound(L"se");
  Make("<bullet_sound id=\"s\"><fire_sound value=\"snd\"/><hit_sound value=\"snd\"/><hit_volume value=\"0.5\"/>"
       "</bullet_sound>",
       "<sound_item id=\"snd\"><sound value=\"se\"/><position x=\"10\" y=\"0\" z=\"0\"/></sound_item>");
  auto *sound = Find<S3DSoundItemSerializer>(*composition, L"snd");
  ASSERT_NE(sound, nullptr);
  sound->SetVectorValue(S3DSoundItemSerializer::indexPosition, {{10, 0, 0}});
  auto *controller = Controller<S3DBulletSoundController>();
  // Fire and hit name the same sound item, so the instances of both are counted together below.
  ASSERT_EQ(controller->GetSoundItem(S3DBulletSoundController::indexFireSound), sound);
  Bullet *bullet = Fire({3, 4, 5}, {1, 0, 0});
  ASSERT_EQ(sound->GetInstanceCount(), 1u);
  const S3DSoundItemSerializer::Instance *fired = sound->GetInstanceAt(0);
  // The bullet's x of 3 is taken relative to the sound item at 10: 3 - 10 = -7. The y and z are
  // unchanged.
  EXPECT_EQ(std::vector<double>(fired->position, fired->position + 3), (std::vector<double>{-7, 4, 5}));
  EXPECT_EQ(fired->volumeFactor, 1);
  EXPECT_EQ(fired->flags, 1u);
  const float nowhere[3] = {0, 0, 0};
  controller->OnBulletHit(bullets, nullptr, nullptr, nowhere, nowhere, bullet, 0);
  controller->OnBulletHit(bullets, nullptr, nullptr, nowhere, nowhere, bullet, 0);
  EXPECT_EQ(sound->GetInstanceCount(), 3u);
  // Index 0 held the fire sound at volume 1 before; now it holds a hit at 0.5, so newer instances
  // stand in front.
  EXPECT_EQ(sound->GetInstanceAt(0)->volumeFactor, 0.5);
  // A volume of zero starts no instance at all, rather than a silent one, so the count stays at 3.
  controller->SetRealValue(S3DBulletSoundController::indexFireVolume, 0);
  Fire({0, 0, 0}, {1, 0, 0});
  EXPECT_EQ(sound->GetInstanceCount(), 3u);
}

TEST_F(BulletSounds, BulletsInTheItemsOwnSpaceAreHeardWhereTheItemPutsThem) {
  AddSound(L"se");
  Make("<bullet_sound id=\"s\"><fire_sound value=\"snd\"/></bullet_sound>",
       "<sound_item id=\"snd\"><sound value=\"se\"/></sound_item>", "<enable_transform value=\"true\"/>");
  // The bullet is fired at the item's own origin, so being heard at y 5 shows that the item's
  // placement was applied.
  bullets->SetVectorValue(S3DBulletItemSerializer::indexPosition, {{0, 5, 0}});
  auto *sound = Find<S3DSoundItemSerializer>(*composition, L"snd");
  Fire({0, 0, 0}, {1, 0, 0});
  ASSERT_EQ(sound->GetInstanceCount(), 1u);
  const double *at = sound->GetInstanceAt(0)->position;
  EXPECT_EQ(std::vector<double>(at, at + 3), (std::vector<double>{0, 5, 0}));
  // A sound item that cannot be inverted hears everything at its origin.
  sound->SetVectorValue(S3DSoundItemSerializer::indexZoom, {{0, 0, 0}});
  Fire({3, 0, 0}, {1, 0, 0});
  at = sound->GetInstanceAt(0)->position;
  EXPECT_EQ(std::vector<double>(at, at + 3), (std::vector<double>{0, 0, 0}));
}

TEST_F(BulletSounds, AWindNoiseIsHeldByItsBulletAndNeverStartedWithoutAHolder) {
  AddSound(L"se");
  Make("<bullet_sound id=\"s\"><wind_noise_sound value=\"snd\"/></bullet_sound>",
       "<sound_item id=\"snd\"><sound value=\"se\"/><max_instance value=\"16\"/></sound_item>");
  auto *sound = Find<S3DSoundItemSerializer>(*composition, L"snd");
  Bullet *bullet = Fire({0, 0, 0}, {1, 0, 0});
  // The bullet holds the noise in one of its attached slots, which ties the life of the sound to
  // that of the bullet.
  ASSERT_EQ(bullet->attachedCount, 1u);
  EXPECT_EQ(sound->GetInstanceCount(), 1u);
  // Released with its bullet.
  bullets->RemoveAllBullets();
  EXPECT_EQ(sound->GetInstanceCount(), 0u);

  // A bullet with all eight slots taken gets no wind noise at all.
  auto *controller = Controller<S3DBulletSoundController>();
  // Allocating does not fire, so the slots can be filled before the controller hears of the
  // bullet.
  bullet = bullets->AllocateBullet();
  for (uint64_t i = 0; i < 8; ++i) bullet->attached[i] = new S3DSoundItemSerializer::Instance;
  bullet->attachedCount = 8;
  // With no free slot there would be nobody to stop the noise later, so none may be started.
  controller->OnBulletFired(bullets, bullet);
  EXPECT_EQ(sound->GetInstanceCount(), 0u);
  // This bullet was taken by hand and is given back by hand.
  bullets->ReleaseBullet(bullet);
}


TEST_F(BulletSounds, AWindNoiseTheSoundItemPushedOutLeavesTheInstanceInItsPlaceAlone) {
  AddSound(L"se");
  Make("<bullet_sound id=\"s\"><wind_noise_sound value=\"snd\"/></bullet_sound>",
       "<sound_item id=\"snd\"><sound value=\"se\"/><max_instance value=\"1\"/></sound_item>");
  auto *sound = Find<S3DSoundItemSerializer>(*composition, L"snd");
  ASSERT_NE(sound, nullptr);
  // Each fire pushes the one before out of the item; the third instance may take the first's
  // address, and only the third bullet holds it.
  Bullet *first = Fire({0, 0, 0}, {1, 0, 0});
  Fire({0, 0, 0}, {1, 0, 0});
  Fire({0, 0, 0}, {1, 0, 0});
  ASSERT_EQ(sound->GetInstanceCount(), 1u);
  S3DSoundItemSerializer::Instance *third = sound->GetInstanceAt(0);
  // The flag only marks the bullet; the step that follows takes it out and lets its hold on the
  // noise go.
  first->flags |= MovenaGL::S3DBulletItemInterface::BulletRemove;
  bullets->ProgressBullets(nullptr, kControllerIdentity, kControllerOrigin, 0.1f);
  ASSERT_EQ(bullets->GetBulletCount(), 2u);
  ASSERT_EQ(sound->GetInstanceCount(), 1u);
  // The first bullet's hold must know that its own instance is gone. Comparing addresses would not
  // do, as the third may stand at the same one.
  EXPECT_EQ(sound->GetInstanceAt(0), third);
}

TEST_F(BulletSounds, AWindNoiseFollowsTheLasersPointNearestTheCameraAndOutlivesNoSoundItem) {
  AddSound(L"se");
  Make("<bullet_sound id=\"s\"><wind_noise_sound value=\"snd\"/><wind_noise_volume value=\"0.5\"/></bullet_sound>",
       "<sound_item id=\"snd\"><sound value=\"se\"/></sound_item>",
       "<enable_laser value=\"true\"/><beam_max_length value=\"100\"/>");
  Show();
  auto *sound = Find<S3DSoundItemSerializer>(*composition, L"snd");
  Fire({0, 0, 0}, {1, 0, 0});
  ASSERT_EQ(sound->GetInstanceCount(), 1u);
  S3DSoundItemSerializer::Instance *noise = sound->GetInstanceAt(0);
  EXPECT_EQ(noise->volumeFactor, 0.5);
  // The noise can follow the beam only once the beam has points, so this step comes before the
  // camera rows.
  bullets->ProgressBullets(nullptr, kControllerIdentity, kControllerOrigin, 0.1f);  // lays the beam out
  struct Row {
    // The beam runs from x 0 to its greatest length of 100. A camera beside x 30 hears it at 30;
    // one at -7 is held to the near end, 0, and one at 250 to the far end, 100. Its distance to
    // the side does not matter.
    double camera[3];
    double heard;
  } rows[] = {{{30, 5, 0}, 30}, {{-7, 1, 0}, 0}, {{250, 0, 3}, 100}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.heard);
    camera.SetCameraPosition(row.camera);
    bullets->ProgressBullets(nullptr, kControllerIdentity, kControllerOrigin, 0.1f);
    EXPECT_NEAR(noise->position[0], row.heard, 1e-9);
    EXPECT_NEAR(noise->position[1], 0, 1e-9);
  }
  bullets->GetBulletAt(0)->alpha = 51;
  bullets->ProgressBullets(nullptr, kControllerIdentity, kControllerOrigin, 0.1f);
  // The volume follows the bullet's alpha: 0.5 x 51 / 255 = 0.1.
  EXPECT_NEAR(noise->volumeFactor, 0.1, 1e-12);

  // The sound item destroyed first: the bullet's hold lets go without reaching it.
  ASSERT_EQ(composition->RemoveChildObject(composition.get(), sound), 0u);
  // The sound and noise pointers are dead by now and are not read again; the step only has to get
  // past the bullet's hold on the missing item.
  bullets->ProgressBullets(nullptr, kControllerIdentity, kControllerOrigin, 0.1f);
}

TEST_F(BulletSounds, TwoControllersPlayTheirOwnSoundsButABulletKeepsOnlyTheFirstWindNoise) {
  AddSound(L"se");
  Make("<bullet_sound id=\"s1\"><wind_noise_sound value=\"w1\"/></bullet_sound>"
       "<bullet_sound id=\"s2\"><fire_sound value=\"w2\"/><wind_noise_sound value=\"w2\"/></bullet_sound>",
       "<sound_item id=\"w1\"><sound value=\"se\"/></sound_item>"
       "<sound_item id=\"w2\"><sound value=\"se\"/></sound_item>",
       "<enable_direction value=\"true\"/>");
  Show();
  auto *first = Find<S3DSoundItemSerializer>(*composition, L"w1");
  auto *second = Find<S3DSoundItemSerializer>(*composition, L"w2");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  second->SetVectorValue(S3DSoundItemSerializer::indexPosition, {{0, 0, 4}});
  Bullet *bullet = Fire({0, 0, 0}, {1, 0, 0});
  // Both controllers offer a wind noise, but the bullet takes one, from the first controller. The
  // second still plays its fire sound.
  EXPECT_EQ(bullet->attachedCount, 1u);
  ASSERT_EQ(first->GetInstanceCount(), 1u);
  ASSERT_EQ(second->GetInstanceCount(), 1u);  // its fire sound only
  const S3DSoundItemSerializer::Instance *fired = second->GetInstanceAt(0);
  // A beam that is no laser is heard at its bullet, wherever the camera is.
  const double far[3] = {0, 0, 50};
  camera.SetCameraPosition(far);
  for (int frame = 0; frame < 3; ++frame) bullets->ProgressBullets(nullptr, kControllerIdentity, kControllerOrigin, 0.1f);
  // The bullet is moved by hand, so that following it cannot be mistaken for the noise staying
  // where it was or moving with the camera.
  bullet->position[0] = 7, bullet->position[1] = 2, bullet->position[2] = 0;
  bullets->ProgressBullets(nullptr, kControllerIdentity, kControllerOrigin, 0.1f);
  const double *heard = first->GetInstanceAt(0)->position;
  EXPECT_EQ(std::vector<double>(heard, heard + 3), (std::vector<double>{7, 2, 0}));
  // The fire sound stays where it was placed, at 0 - 4 = -4 along z in the second item's space,
  // although the bullet has moved on.
  EXPECT_EQ(std::vector<double>(fired->position, fired->position + 3), (std::vector<double>{0, 0, -4}));
}

TEST_F(BulletSounds, AWindNoiseIsHeardFromTheLiveEyeOfADynamicCamera) {
  AddSound(L"se");
  // The offset carries the eye from the origin to (30, 5, 0) this frame.
  Make("<bullet_sound id=\"s\"><wind_noise_sound value=\"snd\"/></bullet_sound>",
       std::string("<sound_item id=\"snd\"><sound value=\"se\"/></sound_item>") + kTurnedCamera,
       "<enable_laser value=\"true\"/><beam_max_length value=\"100\"/>");
  auto *eye = Find<MovenaGL::S3DDynamicCamera>(*composition, L"eye");
  auto *sound = Find<S3DSoundItemSerializer>(*composition, L"snd");
  ASSERT_NE(eye, nullptr);
  ASSERT_NE(sound, nullptr);
  Show(eye);
  // Prepared before the bullet is stepped, so the eye already stands at its offset position when
  // the nearest point is sought.
  eye->PrepareInScene(&scene);
  Fire({0, 0, 0}, {1, 0, 0});
  ASSERT_EQ(sound->GetInstanceCount(), 1u);
  bullets->ProgressBullets(nullptr, kControllerIdentity, kControllerOrigin, 0.1f);  // lays the beam out
  bullets->ProgressBullets(nullptr, kControllerIdentity, kControllerOrigin, 0.1f);
  // The point of the beam nearest the live eye at (30, 5, 0) is x 30. Measured from the base eye
  // at the origin it would be 0.
  EXPECT_NEAR(sound->GetInstanceAt(0)->position[0], 30, 1e-9);
}

}  // namespace
