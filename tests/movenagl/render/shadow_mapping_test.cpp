/*
 * Checks how SetShadowMappingInfo turns a light, a target point and a map size into a
 * ShadowMapInfo record and a camera. RecordingContext stands where a renderer would and keeps the
 * screen, clip and camera values it is handed, so one call can be judged from both sides: the
 * record and the context. The cases cover spot, directional and point lights, the near distance,
 * the refusal codes and the start matrix used when a light gives no direction.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/movenagl/render/context/s3d_shadow_mapping.h"
#include "recording_context.h"

namespace {

using namespace MovenaGL;
using render_test::RecordingContext;

// The light starts zeroed, so an empty list leaves that vector at (0, 0, 0). The shadow mapping
// bit is added to each type here, so the tests pass the plain type.
Light MakeLight(uint32_t type, std::initializer_list<float> position, std::initializer_list<float> direction) {
  Light light{};
  light.typeLight = type | lightShadowMapping;
  std::copy(position.begin(), position.end(), light.vecPosition);
  std::copy(direction.begin(), direction.end(), light.vecDirection);
  return light;
}

// Width and height differ so that swapping them shows: the expected screen centre is (256, 128).
const int32_t kSize[2] = {512, 256};
const double kOrigin[3] = {0, 0, 0};

TEST(ShadowMapping, SpotLightLooksAlongItsDirection) {
  RecordingContext context;
  ShadowMapInfo info;
  const Light spot = MakeLight(lightTypeSpot, {0, 10, 0}, {0, -1, 0});
  // The gap arguments 3 and -2 come back as powers of two, 2^3 = 8 and 2^-2 = 0.25.
  ASSERT_EQ(SetShadowMappingInfo(&info, &context, &spot, kOrigin, kSize, 100, 0, 1, 1, 1000, 3, -2, 0, 0), 0);
  // Row 2 is the light's direction. Its product with the light position (0, 10, 0) is -10, the z
  // expected below.
  const double rows[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(context.camera[i], rows[i], 1e-12) << i;
  EXPECT_NEAR(context.position[0], 0, 1e-12);
  EXPECT_NEAR(context.position[1], 0, 1e-12);
  EXPECT_NEAR(context.position[2], -10, 1e-12);
  EXPECT_EQ(context.calls, (std::vector<std::string>{"screen", "clip", "camera"}));
  EXPECT_EQ(context.screen[0], 256.0f);
  EXPECT_EQ(context.screen[1], 128.0f);
  EXPECT_EQ(context.screen[2], 100.0f);
  EXPECT_FLOAT_EQ(info.vRay[1], -1.0f);
  EXPECT_FLOAT_EQ(info.vTarget[0], -256.0f) << "P - w/2 X - h/2 Y";
  EXPECT_FLOAT_EQ(info.vTarget[2], -128.0f);
  EXPECT_EQ(info.fpFixErrorGap, 8.0f);
  EXPECT_EQ(info.fpVarErrorGap, 0.25f);
  EXPECT_EQ(info.vLight[3], 0.0f);
}

TEST(ShadowMapping, DirectionalLightSitsBackFromTheTarget) {
  RecordingContext context;
  ShadowMapInfo info;
  const Light sun = MakeLight(lightTypeVector, {}, {0, -2, 0});
  const double target[3] = {1, 2, 3};
  ASSERT_EQ(SetShadowMappingInfo(&info, &context, &sun, target, kSize, 100, 50, 4, 1, 1000, 0, 0, 0, 0), 0);
  EXPECT_FLOAT_EQ(info.vLight[0], 1);
  // The direction (0, -2, 0) has length 2 but counts as a unit vector: 2 + 50 = 52, where the raw
  // vector would give 102.
  EXPECT_FLOAT_EQ(info.vLight[1], 52);
  EXPECT_FLOAT_EQ(info.vLight[2], 3);
  EXPECT_EQ(info.zPersScreen, 0.0f);
  EXPECT_EQ(info.zPersScale, 0.25f);
  EXPECT_EQ(context.zScale, 0.25);
}

TEST(ShadowMapping, NearDistanceFollowsTheLimit) {
  const struct {
    double nearLimit;
    // A limit of 30 gives way to 2.5, a quarter of the light's distance of 10, and NaN gives 25, a
    // quarter of the 100 passed in.
    float zNear;
  } cases[] = {{1, 1.0f}, {30, 2.5f}, {std::numeric_limits<double>::quiet_NaN(), 25.0f}};
  for (const auto &c : cases) {
    RecordingContext context;
    ShadowMapInfo info;
    const Light point = MakeLight(lightTypePoint, {0, 0, 10}, {});
    ASSERT_EQ(SetShadowMappingInfo(&info, &context, &point, kOrigin, kSize, 100, 0, 1, c.nearLimit, 1000, 0, 0, 0, 0),
              0);
    EXPECT_FLOAT_EQ(info.zPersNear, c.zNear) << c.nearLimit;
    EXPECT_EQ(context.zNear, double(info.zPersNear));
  }
}

TEST(ShadowMapping, OtherLightsAndMissingContextsAreRefused) {
  RecordingContext context;
  ShadowMapInfo info;
  const Light fog = MakeLight(lightTypeFog, {0, 1, 0}, {0, -1, 0});
  EXPECT_EQ(SetShadowMappingInfo(&info, &context, &fog, kOrigin, kSize, 100, 0, 1, 1, 1000, 0, 0, 0, 0), 1);
  EXPECT_TRUE(context.calls.empty());
  EXPECT_EQ(info.fpFixErrorGap, 0.0f) << "record zeroed";
  // The fog light would earn 1, so the 3 shows that a null context is reported ahead of the
  // light's type.
  EXPECT_EQ(SetShadowMappingInfo(&info, nullptr, &fog, kOrigin, kSize, 100, 0, 1, 1, 1000, 0, 0, 0, 0), 3);

  // A point light at its target keeps the tilted and turned start matrix.
  const Light point = MakeLight(lightTypePoint, {0, 0, 0}, {});
  ASSERT_EQ(SetShadowMappingInfo(&info, &context, &point, kOrigin, kSize, 100, 0, 1, 1, 1000, 0, 0, 90, 0), 0);
  EXPECT_NEAR(context.camera[4], 0, 1e-12);
  EXPECT_NEAR(context.camera[5], 1, 1e-12) << "Rx(90) row 1 = (0, cos, sin)";
}

// The camera turns toward a direction off the vertical too, and a turned and tilted start
// matrix is the turn times the tilt.
TEST(ShadowMapping, CameraRowsFromDirectionTurnAndTilt) {
  const struct {
    const char *name;
    double target[3];
    double tilt, turn;
    double rows[9];
  } cases[] = {
      {"looking along +x", {3, 0, 0}, 0, 0, {0, 0, -1, 0, 1, 0, 1, 0, 0}},
      {"turn 90 after tilt 90", {0, 0, 0}, 90, 90, {0, -1, 0, 0, 0, 1, -1, 0, 0}},
  };
  for (const auto &c : cases) {
    RecordingContext context;
    ShadowMapInfo info;
    const Light point = MakeLight(lightTypePoint, {0, 0, 0}, {});
    ASSERT_EQ(SetShadowMappingInfo(&info, &context, &point, c.target, kSize, 100, 0, 1, 1, 1000, 0, 0, c.tilt, c.turn),
              0);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(context.camera[i], c.rows[i], 1e-12) << c.name << " " << i;
  }
}

}  // namespace
