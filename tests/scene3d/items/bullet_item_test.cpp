// The bullet item and its engine: bullets read from scene-file settings, stepped frame by frame,
// tested against a collision set, and the budgets that hold against hooks and scene files.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/composer/s3d_calmeth_hooks.h"
#include "scene3d/composer/s3d_sorvath_hooks.h"
#include "scene3d/items/bullets/s3d_bullet_item_serializer.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/composer/composer_test_support.h"
#include "tests/scene3d/items/bullet_test_support.h"
#include "tests/scene3d/items/items_test_support.h"

namespace {

using bullet_test::Bullet;
using bullet_test::NotingListener;
using bullet_test::Point;
using MovenaGL::S3DBulletItemInterface;
using MovenaGL::S3DBulletItemSerializer;
using MovenaGL::S3DCollider;
using MovenaGL::S3DCollision;

// With an identity matrix and a zero origin the bullets' own space and the space of the collider
// coincide, so the coordinates below can be read the same way in both.
constexpr double kBulletSpaceIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr double kBulletSpaceOrigin[3] = {0, 0, 0};
constexpr double kBulletAlongX[3] = {1, 0, 0};

// A collider that answers nothing and notes the classes each query asked for.
class QueryNotingCollider : public S3DCollider {
 public:
  // One entry for each HitTestSphere or HitTestSegment call, in call order. An empty list
  // therefore proves that no hit test was made at all. The two other queries are not noted.
  std::vector<uint64_t> included;
  bool GetBoundingSphere(double[3], double &) override { return false; }
  bool IsHitSphere(const double[3], Result &, float) override { return false; }
  bool HitTestSphere(const double[3], Result &result, float) override {
    // The result is an in-out argument: the caller fills in the class mask before it asks, so the
    // mask has to be read here and not after the query.
    included.push_back(result.includeClasses);
    return false;
  }
  bool HitTestSegment(const double[3], const double[3], Result &result, float) override {
    included.push_back(result.includeClasses);
    return false;
  }
};

class BulletItem : public items_test::ComposedItems {
 protected:
  // Composes a scene holding one bullet item with the given settings as its child elements.
  // Returns null when the composition or the item can't be made, so each test asserts on the
  // pointer before using it.
  S3DBulletItemSerializer *Item(const std::string &body) {
    // Assigning here destroys the composition of an earlier call, and with it that item and its
    // bullets. Tests that loop over rows must not keep a pointer from the previous row.
    composition = Build("<bullet id=\"b\">" + body + "</bullet>");
    S3DBulletItemSerializer *item = composition != nullptr ? Find<S3DBulletItemSerializer>(*composition, L"b") : nullptr;
    // The listener joins only once the item is built. Its counts and hits are not reset here, so
    // they add up when a test calls this more than once.
    if (item != nullptr) item->AddBulletListener(&listener);
    return item;
  }

  // A wall: a sphere of radius 1 at x = 5.
  void BuildWall() {
    // Centre 5 and radius 1 put the surface at x = 4 and x = 6. A bullet flying along +x from the
    // origin meets it at 4, which is where the expected hit positions come from.
    const float centre[3] = {5, 0, 0};
    ASSERT_EQ(wall.AddSolidSphere(centre, 7, 1.0f), 0);
  }

  // Members are destroyed in reverse order, so the composition declared last goes first, and the
  // item never outlives the listener it points to.
  NotingListener listener;
  S3DCollision wall;
  std::unique_ptr<MovenaGL::S3DSceneComposer::Composition> composition;
};

// With a limit of 2, three steps of one unit visit x = 1, 2 and 3. The track is stored newest
// first, so it ends as 3, 2 with the count held at 2.
TEST_F(BulletItem, APlainTrackKeepsItsNewestPointsAndMarksTheStepThatReachesTheLimit) {
  S3DBulletItemSerializer *item = Item("<max_track_count value=\"2\"/>");
  ASSERT_NE(item, nullptr);
  Bullet *bullet = item->FireBullet(kBulletSpaceOrigin, kBulletAlongX, nullptr, nullptr, 1);
  ASSERT_NE(bullet, nullptr);
  EXPECT_EQ(listener.fired, 1);
  // The first two entries are both zero: only the third step, the first one taken with two points
  // already in the track, is expected to raise the flag.
  const uint32_t changed[3] = {0, S3DBulletItemInterface::BulletTrackChanged * 0,
                               S3DBulletItemInterface::BulletTrackChanged};
  for (int step = 0; step < 3; ++step) {
    // BulletStepped must be cleared by hand because no frame runs here to do it, and a bullet
    // still carrying it refuses the next step. Clearing BulletTrackChanged too makes each check
    // see its own step alone. The braces make the value unsigned before it is inverted.
    bullet->flags &= ~uint32_t{S3DBulletItemInterface::BulletStepped | S3DBulletItemInterface::BulletTrackChanged};
    EXPECT_EQ(item->StepBullet(bullet, 1.0), 1u);
    EXPECT_EQ(bullet->flags & S3DBulletItemInterface::BulletTrackChanged, changed[step]) << "step " << step + 1;
  }
  EXPECT_EQ(bullet->trackCount, 2u);
  EXPECT_EQ(Point(bullet->track[0]), (std::vector<double>{3, 0, 0}));
  EXPECT_EQ(Point(bullet->track[1]), (std::vector<double>{2, 0, 0}));
  // This entry lies past trackCount. The record has room for one point more than the limit, and
  // the point that just dropped out of the count can still be read there.
  EXPECT_EQ(Point(bullet->track[2]), (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(Point(bullet->position), (std::vector<double>{3, 0, 0}));
  // A stepped bullet is not stepped again in the same frame.
  EXPECT_EQ(item->StepBullet(bullet, 1.0), 0u);
}

// A listener that leaves the item from its own callback.
class LeavingListener : public NotingListener {
 public:
  void OnBulletFired(S3DBulletItemInterface *bullets, Bullet *bullet) override {
    NotingListener::OnBulletFired(bullets, bullet);
    // The removal happens while the item is still going through its listeners for this very shot,
    // which is the case the test below is about.
    bullets->RemoveBulletListener(this);
  }
};

TEST_F(BulletItem, AListenerLeavingDuringAFireSkipsNoOtherListener) {
  S3DBulletItemSerializer *item = Item("");
  ASSERT_NE(item, nullptr);
  LeavingListener first;
  NotingListener second;
  // The fixture's own listener is taken out so that exactly one listener is left once the first
  // has gone.
  item->RemoveBulletListener(&listener);
  // The order matters: the leaving listener has to come before the other. If the list closed up
  // under a plain index loop, the second would slide into the slot just visited and miss the shot.
  item->AddBulletListener(&first);
  item->AddBulletListener(&second);
  ASSERT_NE(item->FireBullet(kBulletSpaceOrigin, kBulletAlongX, nullptr, nullptr, 1), nullptr);
  EXPECT_EQ(first.fired, 1);
  EXPECT_EQ(second.fired, 1);
  EXPECT_EQ(item->GetListenerCount(), 1u);
  // The second shot shows that the removal lasted: the first listener stays at 1 while the second
  // goes on to 2.
  ASSERT_NE(item->FireBullet(kBulletSpaceOrigin, kBulletAlongX, nullptr, nullptr, 1), nullptr);
  EXPECT_EQ(first.fired, 1);
  EXPECT_EQ(second.fired, 2);
}

// The count goes 5, 4, 3, and the third frame, which starts with three points, drops the bullet
// instead of shortening it again. The position must stay at the origin, since a stopped bullet no
// longer moves.
TEST_F(BulletItem, AStoppedBulletLosesATrackPointEachStepAndGoesBelowFour) {
  S3DBulletItemSerializer *item = Item("<max_track_count value=\"8\"/>");
  ASSERT_NE(item, nullptr);
  Bullet *bullet = item->FireBullet(kBulletSpaceOrigin, kBulletAlongX, nullptr, nullptr, 1);
  // The state is set by hand instead of being flown to. The limit of 8 leaves room for five points
  // in the record.
  bullet->trackCount = 5;
  bullet->flags |= S3DBulletItemInterface::BulletStopped;
  item->ProgressBullets(nullptr, kBulletSpaceIdentity, kBulletSpaceOrigin, 0.1f);
  EXPECT_EQ(bullet->trackCount, 4u);
  EXPECT_EQ(Point(bullet->position), (std::vector<double>{0, 0, 0}));
  item->ProgressBullets(nullptr, kBulletSpaceIdentity, kBulletSpaceOrigin, 0.1f);
  EXPECT_EQ(bullet->trackCount, 3u);
  item->ProgressBullets(nullptr, kBulletSpaceIdentity, kBulletSpaceOrigin, 0.1f);
  // Only the item's count is checked now. The bullet has left the list, so its pointer must not be
  // read any more.
  EXPECT_EQ(item->GetBulletCount(), 0u);
}

// A listener that steps a stopped bullet itself leaves the engine a stepped bullet, which still
// loses its own point that frame: two a frame, and it goes once three or fewer remain.
TEST_F(BulletItem, AStoppedBulletAListenerSteppedLosesASecondPointInTheSameFrame) {
  // In the first frame the listener's step takes 6 to 5 and the engine's own takes it to 4. In the
  // second the listener brings it to 3, and the engine then lets the bullet go.
  S3DBulletItemSerializer *item = Item("<max_track_count value=\"8\"/>");
  ASSERT_NE(item, nullptr);
  Bullet *bullet = item->FireBullet(kBulletSpaceOrigin, kBulletAlongX, nullptr, nullptr, 1);
  ASSERT_NE(bullet, nullptr);
  bullet->trackCount = 6;
  bullet->flags |= S3DBulletItemInterface::BulletStopped;
  listener.onProgress = [&](S3DBulletItemInterface *bullets) {
    // The lambda holds a plain pointer to the bullet, which is valid only while the bullet is
    // listed, so an empty list must be ruled out before stepping it.
    if (bullets->GetBulletCount() != 0) {
      EXPECT_EQ(bullets->StepBullet(bullet, 0.1), 1u);
    }
  };
  item->ProgressBullets(nullptr, kBulletSpaceIdentity, kBulletSpaceOrigin, 0.1f);
  EXPECT_EQ(bullet->trackCount, 4u);
  item->ProgressBullets(nullptr, kBulletSpaceIdentity, kBulletSpaceOrigin, 0.1f);
  EXPECT_EQ(item->GetBulletCount(), 0u);
}

// With many hits a bullet still tells one hit per collider object and frame: the sphere test
// that meets the object the segment met adds no second record.
TEST_F(BulletItem, ManyHitsTellEachColliderObjectOncePerFrame) {
  S3DBulletItemSerializer *item =
      Item("<enable_collider value=\"true\"/><enable_multi_hit value=\"true\"/><max_track_count value=\"8\"/>");
  ASSERT_NE(item, nullptr);
  BuildWall();
  // The start is one unit short of the wall's near side at x = 4, so a single frame is enough to
  // bring the bullet into contact.
  const double start[3] = {3, 0, 0}, velocity[3] = {2, 0, 0};
  ASSERT_NE(item->FireBullet(start, velocity, nullptr, nullptr, 1), nullptr);
  item->ProgressBullets(&wall, kBulletSpaceIdentity, kBulletSpaceOrigin, 0.5f);
  // Just one frame has run, so a second record could only come from the same object being told
  // twice within it.
  ASSERT_EQ(listener.hits.size(), 1u);
  EXPECT_EQ(listener.hits[0].trackIndex, 0u);
}

TEST_F(BulletItem, APlainBulletStopsAtTheWallAndTellsTheHitInItsOwnSpace) {
  S3DBulletItemSerializer *item = Item("<enable_collider value=\"true\"/><max_track_count value=\"8\"/>");
  ASSERT_NE(item, nullptr);
  BuildWall();
  const double velocity[3] = {10, 0, 0};
  Bullet *bullet = item->FireBullet(kBulletSpaceOrigin, velocity, nullptr, nullptr, 1);
  // The loop ends at the first hit instead of fixing the frame in which it falls. Running on would
  // shorten the stopped track and could free the bullet that is read below.
  for (int frame = 0; frame < 3 && listener.hits.empty(); ++frame) item->ProgressBullets(&wall, kBulletSpaceIdentity, kBulletSpaceOrigin, 0.5f);
  ASSERT_EQ(listener.hits.size(), 1u);
  EXPECT_NE(bullet->flags & S3DBulletItemInterface::BulletStopped, 0u);
  // The wall's surface is at x = 4, and the tolerance leaves room for the radius of the hit test.
  // The normal's negative x means that it points back against the flight.
  EXPECT_NEAR(listener.hits[0].position[0], 4, 0.2);
  EXPECT_LT(listener.hits[0].normal[0], 0);
  // Stopped with a short track, it is neither tested again nor kept.
  ASSERT_LT(bullet->trackCount, 4u);
  // A stopped bullet that enters a frame with fewer than four points is dropped in it, hence the
  // precondition above. The hit count staying at 1 shows that the wall was not reported again on
  // the way out.
  item->ProgressBullets(&wall, kBulletSpaceIdentity, kBulletSpaceOrigin, 0.5f);
  EXPECT_EQ(listener.hits.size(), 1u);
  EXPECT_EQ(item->GetBulletCount(), 0u);
}

// The length grows by the length of the velocity, here 2, on each step and not with the elapsed
// time: 0.016 s gives 2, and a whole second after it gives only 2 more.
TEST_F(BulletItem, ADirectedBeamGrowsByItsSpeedEachStepAndIsCutAtTheFirstHit) {
  S3DBulletItemSerializer *item = Item("<enable_collider value=\"true\"/><enable_direction value=\"true\"/>");
  ASSERT_NE(item, nullptr);
  const double velocity[3] = {2, 0, 0};
  Bullet *bullet = item->FireBullet(kBulletSpaceOrigin, velocity, nullptr, nullptr, 1);
  item->ProgressBullets(nullptr, kBulletSpaceIdentity, kBulletSpaceOrigin, 0.016f);
  EXPECT_FLOAT_EQ(bullet->beamLength, 2);
  item->ProgressBullets(nullptr, kBulletSpaceIdentity, kBulletSpaceOrigin, 1.0f);
  EXPECT_FLOAT_EQ(bullet->beamLength, 4);
  // The wall comes in only after the growth has been measured. The beam is already 4 long by then,
  // so it reaches the near side as soon as it is tested.
  BuildWall();
  // Without piercing the beam stops where it hit, and goes at a later step.
  for (int frame = 0; frame < 4 && listener.hits.empty(); ++frame) {
    item->ProgressBullets(&wall, kBulletSpaceIdentity, kBulletSpaceOrigin, 0.016f);
  }
  ASSERT_FALSE(listener.hits.empty());
  // The wall's near side less the hit radius.
  EXPECT_NEAR(bullet->beamLength, 3.9, 0.01);
  // The newest track point is the far end of the beam, and it has to be pulled back together with
  // the length. Otherwise the two would disagree about where the beam ends.
  EXPECT_NEAR(bullet->track[0][0], 3.9, 0.01);
}

// The shot is announced when the guide time is over, not when FireBullet returns. Until then the
// beam has a guide thickness and alpha of its own and sends no query to the collider.
TEST_F(BulletItem, ALaserIsNeitherToldNorTestedUntilItsGuideTimeEnds) {
  S3DBulletItemSerializer *item = Item(
      "<enable_collider value=\"true\"/><enable_laser value=\"true\"/><laser_pre_time value=\"1.0\"/>"
      "<laser_flash_time value=\"0.5\"/><laser_flash_thickness value=\"2\"/>");
  ASSERT_NE(item, nullptr);
  QueryNotingCollider scene;
  Bullet *bullet = item->FireBullet(kBulletSpaceOrigin, kBulletAlongX, nullptr, nullptr, 1);
  EXPECT_EQ(listener.fired, 0);
  EXPECT_FLOAT_EQ(bullet->thickness, 0.2f);
  EXPECT_EQ(bullet->alpha, 127u);
  // Three frames of 0.25 s bring the age to 0.75, still short of the guide time of 1.0.
  for (int frame = 0; frame < 3; ++frame) item->ProgressBullets(&scene, kBulletSpaceIdentity, kBulletSpaceOrigin, 0.25f);
  EXPECT_EQ(listener.fired, 0);
  EXPECT_TRUE(scene.included.empty());
  item->ProgressBullets(&scene, kBulletSpaceIdentity, kBulletSpaceOrigin, 0.25f);  // age 1.0
  EXPECT_EQ(listener.fired, 1);
  EXPECT_FLOAT_EQ(bullet->thickness, 2);
  EXPECT_EQ(bullet->alpha, 255u);
  item->ProgressBullets(&scene, kBulletSpaceIdentity, kBulletSpaceOrigin, 0.25f);  // narrowing: half-way through the flash
  EXPECT_FLOAT_EQ(bullet->thickness, 2);                     // laid out at age 1.0, t = 0
  // The thickness is laid out from the age before the frame, here 1.25. That gives t = (1.25 -
  // 1.0) / 0.5 = 0.5, and 1.5 is half-way from the flash thickness of 2 down to 1.
  item->ProgressBullets(&scene, kBulletSpaceIdentity, kBulletSpaceOrigin, 0.25f);
  EXPECT_FLOAT_EQ(bullet->thickness, 1.5f);
  ASSERT_FALSE(scene.included.empty());
  // The shift puts 0x41 at bits 22 and 28, and the second constant sets the top ten bits, 54 to
  // 63. The query must carry exactly this mask, so a change of the default classes shows up here.
  EXPECT_EQ(scene.included[0], (uint64_t{0x41} << 22) | 0xFFC0000000000000ull);
}

// A life of 1.5 s takes three frames of 0.5 s. A fade of 0.5 s adds a fourth, and a fade of zero
// adds none, so the bullet goes in the frame that ends its life.
TEST_F(BulletItem, ABulletFadesAfterItsLifeAndGoesWhenTheFadeEnds) {
  struct Row {
    double fadeout;
    int framesAlive;  // frames of 0.5 s it is still listed after
  } rows[] = {{0.5, 4}, {0.0, 3}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.fadeout);
    S3DBulletItemSerializer *item = Item("<bullet_life value=\"1.5\"/>");
    ASSERT_NE(item, nullptr);
    // The fade is set through the property index after the item is built, so this also covers a
    // value that doesn't come from the scene file.
    item->SetRealValue(S3DBulletItemSerializer::indexBulletFadeout, row.fadeout);
    item->FireBullet(kBulletSpaceOrigin, kBulletAlongX, nullptr, nullptr, 1);
    int frames = 0;
    // The loop counts the frames up to and including the one that removes the bullet. The cap of
    // 20 turns a bullet that never goes into a failed check instead of an endless loop.
    while (item->GetBulletCount() > 0 && frames < 20) {
      item->ProgressBullets(nullptr, kBulletSpaceIdentity, kBulletSpaceOrigin, 0.5f);
      ++frames;
    }
    EXPECT_EQ(frames, row.framesAlive);
  }
}

// A bullet's record is sized for the track count in force when it is fired, so changing the count
// drops the bullets already listed. Writing the value it already has must not cost any bullets.
TEST_F(BulletItem, ChangingTheTrackCountEmptiesTheListAndNewBulletsCarryTheNewSize) {
  S3DBulletItemSerializer *item = Item("<max_track_count value=\"2\"/>");
  ASSERT_NE(item, nullptr);
  item->FireBullet(kBulletSpaceOrigin, kBulletAlongX, nullptr, nullptr, 1);
  item->FireBullet(kBulletSpaceOrigin, kBulletAlongX, nullptr, nullptr, 1);
  item->SetIntegerValue(S3DBulletItemSerializer::indexMaxTrackCount, 2);  // the same: kept
  EXPECT_EQ(item->GetBulletCount(), 2u);
  item->SetIntegerValue(S3DBulletItemSerializer::indexMaxTrackCount, 8);
  EXPECT_EQ(item->GetBulletCount(), 0u);
  Bullet *bullet = item->FireBullet(kBulletSpaceOrigin, kBulletAlongX, nullptr, nullptr, 1);
  EXPECT_EQ(bullet->trackCapacity, 8u);
  // Twelve steps are more than the eight points allowed, so the count must stop at the limit and
  // not follow the number of steps.
  for (int i = 0; i < 12; ++i) item->ProgressBullets(nullptr, kBulletSpaceIdentity, kBulletSpaceOrigin, 0.1f);
  EXPECT_EQ(bullet->trackCount, 8u);
}

// The accepted range for the track count ends at 1024, tested on both sides with 1024 and 1025.
// 1000000000 still fits a 32-bit integer but is over the limit, while 2147483648 is one past the
// largest signed value and would turn negative if simply cut down.
TEST_F(BulletItem, SceneFileValuesOutOfRangeAreRefusedAndTheDefaultsKept) {
  struct Row {
    const char *body;
    int64_t index;
    int32_t kept;
  } rows[] = {
      {"<max_track_count value=\"0\"/>", S3DBulletItemSerializer::indexMaxTrackCount, 2},
      {"<max_track_count value=\"-1\"/>", S3DBulletItemSerializer::indexMaxTrackCount, 2},
      {"<max_track_count value=\"1025\"/>", S3DBulletItemSerializer::indexMaxTrackCount, 2},
      {"<max_track_count value=\"1000000000\"/>", S3DBulletItemSerializer::indexMaxTrackCount, 2},
      {"<max_track_count value=\"2147483648\"/>", S3DBulletItemSerializer::indexMaxTrackCount, 2},
      {"<max_track_count value=\"1024\"/>", S3DBulletItemSerializer::indexMaxTrackCount, 1024},
      {"<collider_track_count value=\"-1\"/>", S3DBulletItemSerializer::indexColliderTrackCount, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.body);
    S3DBulletItemSerializer *item = Item(row.body);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetIntegerValue(row.index), row.kept);
    // Whatever was refused, bullets still step within their records.
    item->FireBullet(kBulletSpaceOrigin, kBulletAlongX, nullptr, nullptr, 1);
    // Four steps are more than the two points kept in most rows, so the track has to drop old
    // points and not just fill up.
    for (int i = 0; i < 4; ++i) item->ProgressBullets(nullptr, kBulletSpaceIdentity, kBulletSpaceOrigin, 0.1f);
  }
}

TEST_F(BulletItem, BulletsAreDrawnInPhaseTwoAndTheIgnoredCommonSettingsAreNeitherReadNorWritten) {
  S3DBulletItemSerializer *item = Item("<zoom value=\"3 3 3\"/><hide_near value=\"true\"/><hide_far value=\"true\"/>");
  ASSERT_NE(item, nullptr);
  int draws = 0;
  // Draws are counted through the listener, so the test needs no render context and can pass null
  // to each phase.
  listener.onDraw = [&](S3DBulletItemInterface *) { ++draws; };
  for (int32_t phase : {0, 1, 3, 11, 12}) item->OnRenderPhase(nullptr, phase);
  EXPECT_EQ(draws, 0);
  item->OnRenderPhase(nullptr, 2);
  EXPECT_EQ(draws, 1);

  // These indices are settings common to items that the bullet item ignores. The next line checks
  // the others listed, so switching off too many would fail as well.
  for (int64_t index : {2, 3, 4, 5, 7, 8, 9, 10, 11, 15, 16}) EXPECT_FALSE(item->IsParameterActive(index)) << index;
  for (int64_t index : {0, 1, 6, 12, 13, 14, 17, 18, 19, 39}) EXPECT_TRUE(item->IsParameterActive(index)) << index;
  SSystem::SXMLDocument element;
  ASSERT_EQ(item->WriteXML(nullptr, element, false), 0u);
  const std::string text = composer_test::XmlText(element);
  // The quotes around zoom make it match only as a complete quoted name, not as part of a longer
  // one. The first three were given in the scene file above and must still not come back out.
  for (const char *absent : {"\"zoom\"", "hide_near", "hide_far", "color_mul", "use_collision"}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent << " in " << text;
  }
  // Without this check an empty document would pass all the searches above.
  EXPECT_NE(text.find("max_track_count"), std::string::npos) << text;
}

TEST_F(BulletItem, TheItemIsFoundAsItsEngineByClass) {
  S3DBulletItemSerializer *item = Item("");
  ASSERT_NE(item, nullptr);
  // The casts below start from a bare BSLObject pointer, so they have to find the engine part
  // through the class records at run time and not through static types.
  auto *object = static_cast<BSLObject *>(static_cast<MovenaGL::S3DSceneComposer::ItemSerializer *>(item));
  EXPECT_EQ(BSLCast<S3DBulletItemInterface>(object), static_cast<S3DBulletItemInterface *>(item));
  EXPECT_TRUE(object->IsKindOf(&S3DBulletItemInterface::kClassRecord));
  EXPECT_STREQ(S3DBulletItemInterface::kClassRecord.name, "MovenaGL::S3DBulletItemInterface");
  // The engine's record answers nothing else: the item still casts to its other parts.
  EXPECT_EQ(BSLCast<S3DBulletItemSerializer>(object), item);
}

// The values differ from one another within each group, so two settings wired to each other's
// field would be noticed. The fractions are sums of powers of two and thus exact in binary, which
// is why plain equality is enough.
TEST_F(BulletItem, EachSceneFileSettingReachesItsOwnEngineField) {
  S3DBulletItemSerializer *item = Item(
      "<enable_collider value=\"true\"/><collider_classes value=\"257\"/><collision_classes value=\"8\"/>"
      "<collider_track_count value=\"3\"/><collider_radius value=\"0.25\"/><enable_laser value=\"true\"/>"
      "<enable_transform value=\"true\"/><max_track_count value=\"5\"/><bullet_life value=\"4.5\"/>"
      "<beam_max_length value=\"50\"/><laser_pre_time value=\"0.75\"/><laser_pre_thickness value=\"0.125\"/>"
      "<laser_pre_alpha value=\"0.375\"/><laser_flash_time value=\"0.625\"/>"
      "<laser_flash_thickness value=\"1.5\"/><bullet_fadeout value=\"0.875\"/><hit_interval value=\"0.0625\"/>");
  ASSERT_NE(item, nullptr);
  // Three settings are switched on and exactly three bits must be set. Comparing the whole word
  // also catches a setting that raises a bit belonging to another.
  EXPECT_EQ(item->settingFlags, 0x1u | 0x400u | 0x1000u);
  // 257 needs more than eight bits, so a value cut down to one byte would arrive as 1.
  EXPECT_EQ(item->colliderClasses, 257u);
  EXPECT_EQ(item->collisionClasses, 8u);
  EXPECT_EQ(item->colliderTrackCount, 3u);
  EXPECT_EQ(item->colliderRadius, 0.25f);
  EXPECT_EQ(item->maxTrackCount, 5u);
  const struct {
    const char *name;
    double value, expected;
  } reals[] = {{"bullet_life", item->bulletLife, 4.5},
               {"beam_max_length", item->beamMaxLength, 50},
               {"laser_pre_time", item->laserPreTime, 0.75},
               {"laser_pre_thickness", item->laserPreThickness, 0.125},
               {"laser_pre_alpha", item->laserPreAlpha, 0.375},
               {"laser_flash_time", item->laserFlashTime, 0.625},
               {"laser_flash_thickness", item->laserFlashThickness, 1.5},
               {"bullet_fadeout", item->bulletFadeout, 0.875},
               {"hit_interval", item->hitInterval, 0.0625}};
  for (const auto &row : reals) EXPECT_EQ(row.value, row.expected) << row.name;
}

// Listeners may call back into the item while it steps or draws. Firing from a hook is capped by
// the list's budget, and emptying the list from a hook only marks the bullets, so the loop that is
// running keeps valid entries.
TEST_F(BulletItem, HooksThatFireOnEveryHitOrEmptyTheListAreBounded) {
  S3DBulletItemSerializer *item = Item("<enable_collider value=\"true\"/><enable_pierce value=\"true\"/>");
  ASSERT_NE(item, nullptr);
  BuildWall();
  // Every hit fires two more bullets into the wall: the list stops at its budget.
  listener.onHit = [](S3DBulletItemInterface *bullets, Bullet *) {
    // From 3.5 the bullet is heading for the near side at 4, so the new bullets hit as well and
    // each hit can lead to two more.
    const double at[3] = {3.5, 0, 0}, velocity[3] = {1, 0, 0};
    bullets->FireBullet(at, velocity, nullptr, nullptr, 1);
    bullets->FireBullet(at, velocity, nullptr, nullptr, 1);
  };
  const double at[3] = {3.5, 0, 0};
  item->FireBullet(at, kBulletAlongX, nullptr, nullptr, 1);
  item->ProgressBullets(&wall, kBulletSpaceIdentity, kBulletSpaceOrigin, 0.5f);
  EXPECT_EQ(item->GetBulletCount(), S3DBulletItemInterface::kMaxBullets);
  // At the budget FireBullet returns null and adds nothing. Code that uses the returned bullet has
  // to allow for that, as the hook above does by ignoring it.
  EXPECT_EQ(item->FireBullet(at, kBulletAlongX, nullptr, nullptr, 1), nullptr);

  // Emptied from a hook inside the step and inside the draw: marked, then freed by the step.
  listener.onHit = nullptr;
  listener.onProgress = [](S3DBulletItemInterface *bullets) { bullets->RemoveAllBullets(); };
  item->ProgressBullets(&wall, kBulletSpaceIdentity, kBulletSpaceOrigin, 0.5f);
  EXPECT_EQ(item->GetBulletCount(), 0u);
  // This hook is taken away so that the last frame below removes the bullet because of the mark
  // left by the draw and not because of a new call.
  listener.onProgress = nullptr;
  item->FireBullet(at, kBulletAlongX, nullptr, nullptr, 1);
  listener.onDraw = [](S3DBulletItemInterface *bullets) { bullets->RemoveAllBullets(); };
  item->DrawBullets(nullptr);
  // Drawing doesn't free anything: the bullet is still listed, carrying its removal mark, until
  // the next step takes it out.
  ASSERT_EQ(item->GetBulletCount(), 1u);
  EXPECT_NE(item->GetBulletAt(0)->flags & S3DBulletItemInterface::BulletRemove, 0u);
  item->ProgressBullets(&wall, kBulletSpaceIdentity, kBulletSpaceOrigin, 0.5f);
  EXPECT_EQ(item->GetBulletCount(), 0u);
}

TEST_F(BulletItem, BulletsAreColliderShapesOnlyWhileCollisionIsOn) {
  S3DBulletItemSerializer *item = Item("<collision_classes value=\"8\"/>");
  ASSERT_NE(item, nullptr);
  // The qualified name picks the function of the scene's Item base. The pre-render flag follows
  // the collision setting: clear here, set once collision is switched on.
  EXPECT_EQ(item->MovenaGL::S3DScene::Item::GetItemFlags() & MovenaGL::sceneItemPreRender, 0u);
  item->FireBullet(kBulletAlongX, kBulletAlongX, nullptr, nullptr, 1);
  S3DCollision set;
  item->AddBulletsToCollision(nullptr, &set);
  EXPECT_EQ(set.GetObjectCount(), 0u);
  // The bullet was fired while collision was off and still gives a shape now, so the setting is
  // looked at when the set is built and not when the bullet is fired.
  item->SetBooleanValue(S3DBulletItemSerializer::indexEnableCollision, true);
  EXPECT_NE(item->MovenaGL::S3DScene::Item::GetItemFlags() & MovenaGL::sceneItemPreRender, 0u);
  item->AddBulletsToCollision(nullptr, &set);
  ASSERT_EQ(set.GetObjectCount(), 1u);
  // The class number sits in the word from bit 22 upwards, so shifting it down gives back the 8
  // from the scene file.
  EXPECT_EQ(set.GetObjectAt(0)->classWord >> 22, 8u);
  EXPECT_EQ(set.GetUserClassesMask(), 1u);  // restored after the build
}

// A bullet is a sphere at its position while fewer than two track points are used, else a tube
// through its newest points; one marked to skip the next build is left out once.
TEST_F(BulletItem, ColliderShapesFollowTheTrackPointsUsedAndSkipOnceWhenAsked) {
  struct Row {
    int colliderPoints;
    uint32_t kind;
    float thickness;
  } rows[] = {{1, MovenaGL::S3DCollisionObject::kSphere, 0.0f}, {3, MovenaGL::S3DCollisionObject::kTubeStrip, 0.2f}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.colliderPoints);
    S3DBulletItemSerializer *item =
        Item("<enable_collision value=\"true\"/><max_track_count value=\"8\"/><collider_radius value=\"0.1\"/>"
             "<collider_track_count value=\"" + std::to_string(row.colliderPoints) + "\"/>");
    ASSERT_NE(item, nullptr);
    Bullet *bullet = item->FireBullet(kBulletSpaceOrigin, kBulletAlongX, nullptr, nullptr, 2);
    ASSERT_NE(bullet, nullptr);
    // Four frames give the track enough points for the three-point tube. The sphere row flies just
    // as far, so only the setting decides the shape.
    for (int frame = 0; frame < 4; ++frame) item->ProgressBullets(nullptr, kBulletSpaceIdentity, kBulletSpaceOrigin, 0.25f);
    S3DCollision set;
    item->AddBulletsToCollision(nullptr, &set);
    ASSERT_EQ(set.GetObjectCount(), 1u);
    EXPECT_EQ(set.GetObjectAt(0)->kind, row.kind);
    EXPECT_FLOAT_EQ(set.GetObjectAt(0)->thickness, row.thickness);

    // The build that leaves the bullet out also clears the mark, so the next one includes it
    // again. Each build gets a fresh set, otherwise the counts would add up.
    bullet->flags |= S3DBulletItemInterface::BulletNoCollisionOnce;
    S3DCollision skipped;
    item->AddBulletsToCollision(nullptr, &skipped);
    EXPECT_EQ(skipped.GetObjectCount(), 0u);
    EXPECT_EQ(bullet->flags & S3DBulletItemInterface::BulletNoCollisionOnce, 0u);
    S3DCollision again;
    item->AddBulletsToCollision(nullptr, &again);
    EXPECT_EQ(again.GetObjectCount(), 1u);
  }
}

}  // namespace

namespace {

// The languages' count operations, noted; nothing else is used by bullets.
class CountingCalmeth : public MovenaGL::S3DCalmethHooks {
 public:
  // One entry per call in order, with '+' for a retain and '-' for a release, next to the object's
  // address. Addresses are only compared, never followed.
  std::vector<std::pair<char, const void *>> counts;
  Calmeth::CMVirtualMachine *CreateMachine() override { return nullptr; }
  void TerminateThreads(Calmeth::CMVirtualMachine *) override {}
  void DestroyMachine(Calmeth::CMVirtualMachine *) override {}
  void InitializeMachine(Calmeth::CMVirtualMachine *, Calmeth::CMVirtualMachine *, void *, uint8_t) override {}
  Calmeth::CMContext *CreateContext(Calmeth::CMVirtualMachine *) override { return nullptr; }
  void DestroyContext(Calmeth::CMContext *) override {}
  bool FindScript(Calmeth::CMVirtualMachine *, const wchar_t *) override { return false; }
  void LoadScript(Calmeth::CMContext *, SSystem::SStringParser &, const wchar_t *) override {}
  bool TakePendingException(Calmeth::CMContext *, SSystem::SString &, SSystem::SString &, int64_t &,
                            SSystem::SString &) override {
    return false;
  }
  Calmeth::CMObject *CompileCode(Calmeth::CMVirtualMachine *, const wchar_t *, SSystem::SParserErrorInterface *,
                                 Calmeth::CMContext *&) override {
    return nullptr;
  }
  void ReleaseObject(Calmeth::CMObject *object, Calmeth::CMContext *) override { counts.push_back({'-', object}); }
  void RetainObject(Calmeth::CMObject *object) override { counts.push_back({'+', object}); }
};

class CountingSorvath : public MovenaGL::S3DSorvathHooks {
 public:
  // This side notes releases only. The data object is expected to be released once with its
  // bullet.
  std::vector<const void *> released;
  Sorvath::LVirtualMachine *CreateMachine(Sorvath::LVirtualMachine *) override { return nullptr; }
  void ReleaseMachine(Sorvath::LVirtualMachine *) override {}
  MovenaGL::S3DSorvathExpression *CompileExpression(Sorvath::LVirtualMachine *, const wchar_t *,
                                                    SSystem::SString &) override {
    return nullptr;
  }
  void EvaluateExpression(MovenaGL::S3DSorvathExpression &, Sorvath::LValue &) override {}
  void ParseLiteral(Sorvath::LVirtualMachine *, const wchar_t *, Sorvath::LValue &) override {}
  BSLObject *FindSource(Sorvath::LVirtualMachine *, const wchar_t *, const wchar_t *) override { return nullptr; }
  BSLObject *LoadSource(Sorvath::LVirtualMachine *, const wchar_t *, SSystem::SFileInterface *,
                        MovenaGL::S3DSceneComposer *) override {
    return nullptr;
  }
  void ReleaseValue(Sorvath::LValue *) override {}
  void ReleaseObject(Sorvath::LObject *object) override { released.push_back(object); }
};

// The first bullet is released by running past its life and the second by the destruction of its
// item. Both ways must give back exactly what the shot took.
TEST_F(BulletItem, OwnersAreCountedThroughTheLanguageHooksOnceFromFireToRelease) {
  CountingCalmeth calmeth;
  CountingSorvath sorvath;
  MovenaGL::InstallCalmethHooks(&calmeth);
  MovenaGL::InstallSorvathHooks(&sorvath);
  // The two integers only lend their addresses as distinct handles. Nothing may read through the
  // cast pointers, and the counting hooks don't.
  int ownerToken = 0, dataToken = 0;
  auto *owner = reinterpret_cast<Calmeth::CMObject *>(&ownerToken);
  auto *data = reinterpret_cast<Sorvath::LObject *>(&dataToken);
  {
    S3DBulletItemSerializer *item = Item("<bullet_life value=\"0.5\"/><bullet_fadeout value=\"0\"/>");
    ASSERT_NE(item, nullptr);
    item->FireBullet(kBulletSpaceOrigin, kBulletAlongX, owner, data, 1);
    ASSERT_EQ(calmeth.counts.size(), 1u);
    EXPECT_EQ(calmeth.counts[0], std::make_pair('+', static_cast<const void *>(owner)));
    item->ProgressBullets(nullptr, kBulletSpaceIdentity, kBulletSpaceOrigin, 1.0f);  // past its life: released
    ASSERT_EQ(calmeth.counts.size(), 2u);
    EXPECT_EQ(calmeth.counts[1], std::make_pair('-', static_cast<const void *>(owner)));
    EXPECT_EQ(sorvath.released, (std::vector<const void *>{data}));
    // One more, left to the item's destruction.
    item->FireBullet(kBulletSpaceOrigin, kBulletAlongX, owner, nullptr, 1);
    // The composition has to go while the counting hooks are still installed, or the release of
    // the last bullet would not reach them.
    composition.reset();
  }
  // Two shots with the same owner give +, -, +, -. A missing release would leave three entries and
  // a double one would make five.
  EXPECT_EQ(calmeth.counts.size(), 4u);
  EXPECT_EQ(calmeth.counts.back().first, '-');
  MovenaGL::InstallCalmethHooks(nullptr);
  MovenaGL::InstallSorvathHooks(nullptr);
}

}  // namespace
