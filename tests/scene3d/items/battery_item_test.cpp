// The battery: its rhythm in composition frames, the scatter patterns it fires into a bullet
// item, and the counts a scene file cannot push past their bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/items/bullets/s3d_battery_item_serializer.h"
#include "scene3d/items/bullets/s3d_bullet_item_serializer.h"
#include "tests/scene3d/items/items_test_support.h"

namespace {

using MovenaGL::S3DBatteryItemSerializer;
using MovenaGL::S3DBulletItemSerializer;

// Builds a small composition from scene-file text, steps its battery by hand in 16 ms updates
// without a scene, and reads the outcome back from the bullet item it fires into. A test gives
// Make only the settings it cares about, may change some afterwards through the indexed setters,
// and then looks at the bullets, the countdown or the list of tracked beams. The random state
// belongs to the manager rather than to the battery, so it can be set after Make and read after
// the volley.
class BatteryItem : public items_test::ComposedItems {
 protected:
  // A battery "g" firing into the bullet item "b" of the same composition.
  void Make(const std::string &battery, const std::string &bullets = "") {
    // The bullet item has to carry the id the battery names, since GetBulletItem finds it by that
    // name. The caller's battery settings come after the link, so a test can leave everything else
    // at its default.
    composition = Build("<bullet id=\"b\">" + bullets + "</bullet><battery id=\"g\"><bullet_item value=\"b\"/>" +
                        battery + "</battery>");
    ASSERT_NE(composition, nullptr);
    gun = Find<S3DBatteryItemSerializer>(*composition, L"g");
    target = Find<S3DBulletItemSerializer>(*composition, L"b");
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(target, nullptr);
  }

  // The angles in the x-z plane, in degrees from +z towards +x, sorted.
  std::vector<double> Angles() const {
    // atan2 takes x first, so +z is 0 degrees and +x is 90. Rounding to a thousandth of a degree
    // lets a test compare whole lists for equality: 44.9999999 becomes 45.
    std::vector<double> angles;
    for (uint64_t i = 0; i < target->GetBulletCount(); ++i) {
      const double *v = target->GetBulletAt(i)->velocity;
      angles.push_back(std::round(std::atan2(v[0], v[2]) * 180 / 3.14159265358979323846 * 1000) / 1000);
    }
    // Sorted, so that the expected lists do not depend on the order in which a pattern fires its
    // directions.
    std::sort(angles.begin(), angles.end());
    return angles;
  }

  // Owns both items below. The two pointers are good only until the next Make, which replaces the
  // composition and looks them up again.
  std::unique_ptr<MovenaGL::S3DSceneComposer::Composition> composition;
  S3DBatteryItemSerializer *gun = nullptr;
  S3DBulletItemSerializer *target = nullptr;
};

// A 16 ms update is slightly less than a 60 Hz frame (16.67 ms), yet it counts as one whole frame
// of the interval.
TEST_F(BatteryItem, At60FramesASecondAndSixteenMillisecondUpdatesItFiresEveryTenUpdates) {
  // The long bullet life keeps bullets from running out during the 30 updates. The loop notices a
  // volley by a change in the bullet count, which an expiring bullet would disturb.
  Make("<interval value=\"10\"/>", "<bullet_life value=\"100\"/>");
  ASSERT_EQ(gun->GetBulletItem(), target);
  std::vector<int> firedAt;
  uint64_t before = 0;
  for (int update = 1; update <= 30; ++update) {
    gun->UpdateInScene(nullptr, 16);
    if (target->GetBulletCount() != before) firedAt.push_back(update);
    before = target->GetBulletCount();
  }
  // The first volley leaves the countdown at 9 (0 - 1 + 10); from then on every ten.
  EXPECT_EQ(firedAt, (std::vector<int>{1, 10, 20, 30}));
  // The bullets leave from the battery along its direction at its speed.
  const auto *bullet = target->GetBulletAt(0);
  EXPECT_EQ(bullet->velocity[2], 10);
  EXPECT_EQ(bullet->size, 1);
}

// If an empty volley wound the countdown up to the interval as a real one does, the bullet asked
// for later would have to wait; the countdown stays at 0 instead, so the very next update fires.
TEST_F(BatteryItem, AFireCountOfZeroResetsTheCountdownAndOneFiresAtTheNextUpdate) {
  Make("<fire_count value=\"0\"/>");
  for (int i = 0; i < 5; ++i) gun->UpdateInScene(nullptr, 16);
  EXPECT_EQ(target->GetBulletCount(), 0u);
  EXPECT_EQ(gun->GetCountdown(), 0);
  gun->SetIntegerValue(S3DBatteryItemSerializer::indexFireCount, 1);
  gun->UpdateInScene(nullptr, 16);
  EXPECT_EQ(target->GetBulletCount(), 1u);
}

// The two directions are 45 degrees apart. The odd fan uses whole multiples around the main
// direction, so five shots reach from -90 to 90 and a count of four drops to three. The other fan
// uses the odd multiples, 45 and 135 to both sides, and with a count of one has no pair to fire.
TEST_F(BatteryItem, FannedPatternsFireAtMultiplesOfTheAngleBetweenTheDirections) {
  struct Row {
    const char *type;
    int count;
    std::vector<double> angles;
  } rows[] = {
      {"odd_x_way", 5, {-90, -45, 0, 45, 90}},
      {"odd_x_way", 4, {-45, 0, 45}},
      {"odd_x_way", 1, {0}},
      {"event_x_way", 4, {-135, -45, 45, 135}},
      {"event_x_way", 1, {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.type) + " " + std::to_string(row.count));
    Make(std::string("<scatter_type value=\"") + row.type + "\"/><fire_count value=\"" + std::to_string(row.count) +
         "\"/><direction x=\"0\" y=\"0\" z=\"1\"/><sub_direction x=\"1\" y=\"0\" z=\"1\"/>");
    gun->SetVectorValue(S3DBatteryItemSerializer::indexSubDirection, {{1, 0, 1}});
    gun->UpdateInScene(nullptr, 16);
    std::vector<double> angles = Angles();
    // Straight back can come out of atan2 as -180 or 180 depending on the sign of a zero, so both
    // are written as 180.
    for (double &a : angles)
      if (a == -180) a = 180;
    EXPECT_EQ(angles, row.angles);
  }
}

TEST_F(BatteryItem, RandomPatternsStayWithinTheirAnglesAndShareTheManagersSequence) {
  Make("<scatter_type value=\"2d_random\"/><fire_count value=\"50\"/><scatter_angle value=\"3\"/>"
       "<sub_direction x=\"1\" y=\"0\" z=\"0\"/>");
  // A known state makes the sequence predictable. It is set after Make and before the only update,
  // so the fifty bullets are all that draws from it.
  manager.BatteryRandomState() = 12345;
  gun->UpdateInScene(nullptr, 16);
  ASSERT_EQ(target->GetBulletCount(), 50u);
  for (double a : Angles()) EXPECT_LE(std::fabs(a), 3.0);
  // Both directions lie in the x-z plane, so a scattered bullet must not gain any height beyond
  // rounding error.
  for (uint64_t i = 0; i < 50; ++i) EXPECT_NEAR(target->GetBulletAt(i)->velocity[1], 0, 1e-12);
  // The state stepped once a bullet: x' = 251 x + 9685387.
  int32_t expected = 12345;
  // The product is taken unsigned because it wraps at 32 bits, which would be undefined for a
  // signed integer; the cast then brings it back to the signed type of the state.
  for (int i = 0; i < 50; ++i) expected = static_cast<int32_t>(static_cast<uint32_t>(expected) * 251u + 9685387u);
  EXPECT_EQ(manager.BatteryRandomState(), expected);

  // With no scatter around the cone, the bullets differ only in their turn about the axis. At
  // speed 10 and 30 degrees, the part along +z is 10 x cos 30, about 8.66, for every one of them.
  Make("<scatter_type value=\"cone_3d_random\"/><fire_count value=\"20\"/><scatter_angle value=\"0\"/>"
       "<cone_angle value=\"30\"/>");
  gun->UpdateInScene(nullptr, 16);
  ASSERT_EQ(target->GetBulletCount(), 20u);
  for (uint64_t i = 0; i < 20; ++i) {
    const double *v = target->GetBulletAt(i)->velocity;
    EXPECT_NEAR(v[2], 10 * std::cos(30 * 3.14159265358979323846 / 180), 1e-9);  // on the cone
  }
}

TEST_F(BatteryItem, ABeamBatteryKeepsItsLiveBeamsAimedAndDropsTheGoneOnes) {
  // With an interval of 2 the first volley leaves the countdown at 1, so updates one and two fire
  // and the third does not: two beams after three updates.
  Make("<scatter_type value=\"1way_beam\"/><interval value=\"2\"/>", "<enable_direction value=\"true\"/>");
  gun->UpdateInScene(nullptr, 16);
  gun->UpdateInScene(nullptr, 16);
  gun->UpdateInScene(nullptr, 16);
  EXPECT_EQ(gun->GetTrackedBeamCount(), 2u);
  gun->SetVectorValue(S3DBatteryItemSerializer::indexDirection, {{1, 0, 0}});
  gun->SetVectorValue(S3DBatteryItemSerializer::indexPosition, {{0, 2, 0}});
  // The fourth update fires again, so the loop below sees the new beam as well as the two older
  // ones, which were fired along +z and have been turned to +x at full speed.
  gun->UpdateInScene(nullptr, 16);
  for (uint64_t i = 0; i < target->GetBulletCount(); ++i) {
    EXPECT_EQ(target->GetBulletAt(i)->velocity[0], 10);
  }
  target->RemoveAllBullets();
  // A beam is tracked from the update that fires it, so the zero below also needs an update
  // without a volley. The last volley left the countdown at 2, and the longer interval keeps later
  // volleys far off.
  gun->SetIntegerValue(S3DBatteryItemSerializer::indexInterval, 100);
  gun->UpdateInScene(nullptr, 16);
  EXPECT_EQ(gun->GetTrackedBeamCount(), 0u);
}

TEST_F(BatteryItem, ABeamListWaitsOutAnotherPatternAndIsDroppedWhenDirectedBeamsAreOff) {
  // The interval of 100 lets only the first update fire, so the single beam at index 0 is the one
  // that all the later checks read.
  Make("<scatter_type value=\"1way_beam\"/><interval value=\"100\"/>",
       "<enable_direction value=\"true\"/><bullet_life value=\"1000\"/>");
  gun->UpdateInScene(nullptr, 16);
  ASSERT_EQ(gun->GetTrackedBeamCount(), 1u);
  // Under another pattern the beam is neither aimed nor forgotten...
  gun->SetStringValue(S3DBatteryItemSerializer::indexScatterType, L"1way");
  gun->SetVectorValue(S3DBatteryItemSerializer::indexDirection, {{1, 0, 0}});
  gun->UpdateInScene(nullptr, 16);
  EXPECT_EQ(gun->GetTrackedBeamCount(), 1u);
  EXPECT_EQ(target->GetBulletAt(0)->velocity[2], 10);
  // ...and is aimed again once the pattern comes back.
  gun->SetStringValue(S3DBatteryItemSerializer::indexScatterType, L"1way_beam");
  gun->UpdateInScene(nullptr, 16);
  EXPECT_EQ(target->GetBulletAt(0)->velocity[0], 10);
  // Directed beams switched off: the list goes, though the bullet lives on.
  target->SetBooleanValue(S3DBulletItemSerializer::indexEnableDirection, false);
  gun->UpdateInScene(nullptr, 16);
  EXPECT_EQ(gun->GetTrackedBeamCount(), 0u);
  EXPECT_EQ(target->GetBulletCount(), 1u);
}

TEST_F(BatteryItem, ManyBeamsAreKeptAimedAndDroppedAsAFewAre) {
  // With an interval of 1 the countdown returns to 0 after a volley (0 - 1 + 1), so every one of
  // the 40 updates adds a beam.
  Make("<scatter_type value=\"1way_beam\"/><interval value=\"1\"/>",
       "<enable_direction value=\"true\"/><bullet_life value=\"1000\"/>");
  for (int update = 0; update < 40; ++update) gun->UpdateInScene(nullptr, 16);
  ASSERT_GT(gun->GetTrackedBeamCount(), 16u);
  gun->SetVectorValue(S3DBatteryItemSerializer::indexDirection, {{1, 0, 0}});
  // The next update still fires, as the countdown stands at 0, and winds it up to 999. The update
  // after RemoveAllBullets therefore adds nothing, and the list must come out empty.
  gun->SetIntegerValue(S3DBatteryItemSerializer::indexInterval, 1000);
  gun->UpdateInScene(nullptr, 16);
  for (uint64_t i = 0; i < target->GetBulletCount(); ++i) EXPECT_EQ(target->GetBulletAt(i)->velocity[0], 10) << i;
  target->RemoveAllBullets();
  gun->UpdateInScene(nullptr, 16);
  EXPECT_EQ(gun->GetTrackedBeamCount(), 0u);
}

// A refused value leaves the default in place. 2147483648 is one more than a signed 32-bit integer
// holds and must not wrap to a negative count.
TEST_F(BatteryItem, SceneFileCountsOutOfRangeAreRefusedOrBounded) {
  struct Row {
    const char *body;
    int64_t index;
    int32_t kept;
  } rows[] = {
      {"<interval value=\"-1\"/>", S3DBatteryItemSerializer::indexInterval, 10},
      {"<fire_count value=\"-1\"/>", S3DBatteryItemSerializer::indexFireCount, 1},
      {"<fire_count value=\"2147483648\"/>", S3DBatteryItemSerializer::indexFireCount, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.body);
    Make(row.body);
    EXPECT_EQ(gun->GetIntegerValue(row.index), row.kept);
  }
  // A huge count fires one bounded volley.
  Make("<fire_count value=\"1000000000\"/><scatter_type value=\"odd_x_way\"/>");
  gun->UpdateInScene(nullptr, 16);
  // The bound is even, and an odd fan drops one shot from an even count, just as a count of four
  // fires three.
  EXPECT_EQ(target->GetBulletCount(), S3DBatteryItemSerializer::kMaxVolley - 1);
  // An unknown pattern name leaves "1way".
  Make("<scatter_type value=\"spiral\"/>");
  EXPECT_STREQ(gun->GetStringValue(S3DBatteryItemSerializer::indexScatterType), L"1way");
  EXPECT_FALSE(gun->IsParameterActive(S3DBatteryItemSerializer::indexSubDirection));
  EXPECT_FALSE(gun->IsParameterActive(S3DBatteryItemSerializer::indexZoom));
}

// A saved battery writes the pattern settings only for the patterns that read them, and none of
// the common item's look, collision and class settings.
TEST_F(BatteryItem, ASavedBatteryWritesOnlyTheSettingsItsPatternReads) {
  // The flags say which optional settings the pattern reads: the second direction spans the fans
  // and the flat random spread, the scatter angle limits the random patterns, and the cone angle
  // serves the cone alone.
  struct Row {
    const char *pattern;
    bool subDirection, scatterAngle, coneAngle;
  } rows[] = {
      {"1way", false, false, false},     {"1way_beam", false, false, false}, {"odd_x_way", true, false, false},
      {"event_x_way", true, false, false}, {"2d_random", true, true, false},  {"3d_random", false, true, false},
      {"cone_3d_random", false, true, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.pattern);
    Make(std::string("<scatter_type value=\"") + row.pattern + "\"/>");
    // A new document for each row, as a tag left over from the row before would pass for one
    // written now.
    SSystem::SXMLDocument element;
    gun->WriteXML(nullptr, element, false);
    const auto written = [&element](const wchar_t *key) {
      return element.FindElement(SSystem::SXMLDocument::xmlTag, key) != nullptr;
    };
    EXPECT_EQ(written(L"sub_direction"), row.subDirection);
    EXPECT_EQ(written(L"scatter_angle"), row.scatterAngle);
    EXPECT_EQ(written(L"cone_angle"), row.coneAngle);
    for (const wchar_t *always : {L"bullet_item", L"scatter_type", L"direction", L"speed", L"thickness"}) {
      EXPECT_TRUE(written(always)) << always;
    }
    for (const wchar_t *never : {L"zoom", L"transparency", L"visible", L"use_collision", L"hide_near", L"hide_far",
                                 L"item_class"}) {
      EXPECT_FALSE(written(never)) << never;
    }
  }
}

TEST_F(BatteryItem, APathNamingNoBulletItemFiresNothingAndStaysUnresolved) {
  // Built without Make, which insists on finding a bullet item; target stays null here.
  composition = Build("<battery id=\"g\"><bullet_item value=\"nowhere\"/></battery><model id=\"m\"/>");
  ASSERT_NE(composition, nullptr);
  gun = Find<S3DBatteryItemSerializer>(*composition, L"g");
  ASSERT_NE(gun, nullptr);
  EXPECT_EQ(gun->GetBulletItem(), nullptr);
  // The bit 2 in the collected flags reports a link whose name has not led to a bullet item.
  EXPECT_EQ(gun->CollectSequenceFlags(0, 2) & 2, 2u);
  gun->SetStringValue(S3DBatteryItemSerializer::indexBulletItem, L"m");  // an item, but no bullet item
  EXPECT_EQ(gun->GetBulletItem(), nullptr);
  // There is no count to check, as there is nothing to fire into; the update only has to get
  // through with a null bullet item.
  gun->UpdateInScene(nullptr, 16);
}

}  // namespace
