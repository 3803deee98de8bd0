// The lens flare item: four parameters a flare, the fade by screen distance and occlusion, and
// the flares placed on the line from the light through the screen centre.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "scene3d/items/billboards/s3d_lens_flare_serializer.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "tests/scene3d/items/items_test_support.h"

namespace {

using composer_test::FirstElement;
using composer_test::XmlText;
using MovenaGL::S3DScene;
using Flare = MovenaGL::S3DLensFlareSerializer;

// Flare k, counted from 0, has its image, position, zoom and offset at 21 + 4k to 24 + 4k, behind
// the 21 fixed parameters. Two flares so give 21 + 8 = 29.
TEST(LensFlareTable, EachFlareAddsFourParametersThatStayWhenTheCountFalls) {
  Flare flare;
  EXPECT_EQ(flare.GetParameterCount(), 21u);
  flare.SetIntegerValue(Flare::indexFlareCount, 2);
  ASSERT_EQ(flare.GetParameterCount(), 29u);
  const wchar_t *keys[8] = {L"flare_image1", L"flare_position1", L"flare_zoom1", L"flare_offset1",
                            L"flare_image2", L"flare_position2", L"flare_zoom2", L"flare_offset2"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(flare.FindParameter(keys[i]), 21 + i) << i;
  EXPECT_EQ(flare.GetRealValue(23), 1.0);  // a new flare's zoom
  // Index 26 is the second flare's position and 25 its image. Both get values here so that the
  // lower count below can be seen to hide them.
  flare.SetRealValue(26, 0.75);
  flare.SetStringValue(25, L"glow");
  // The table keeps its 29 entries, so indices handed out earlier stay in range, but entries
  // beyond the count read as zero or null.
  flare.SetIntegerValue(Flare::indexFlareCount, 1);
  EXPECT_EQ(flare.GetParameterCount(), 29u);
  EXPECT_EQ(flare.GetRealValue(26), 0);
  EXPECT_EQ(flare.GetStringValue(25), nullptr);
  flare.SetRealValue(26, 0.5);  // beyond the count: ignored
  EXPECT_EQ(flare.GetRealValue(26), 0);

  // Negative counts become 0 and large ones stop at kMaxFlares. The limit also keeps the index
  // sums small: four parameters for each of 1000000000 flares would not fit a signed 32-bit
  // number.
  const struct {
    int32_t set;
    uint64_t flares;
  } rows[] = {{-1, 0}, {INT32_MAX, Flare::kMaxFlares}, {INT32_MIN, 0}, {1000000000, Flare::kMaxFlares}};
  for (const auto &row : rows) {
    flare.SetIntegerValue(Flare::indexFlareCount, row.set);
    EXPECT_EQ(flare.GetFlareCount(), row.flares) << row.set;
  }
  // The largest count reached sets the size, whatever order the rows run in.
  EXPECT_EQ(flare.GetParameterCount(), 21u + 4u * Flare::kMaxFlares);
}

TEST(LensFlareTable, FlaresReadBackFromTheirElement) {
  Flare flare;
  flare.SetIntegerValue(Flare::indexFlareCount, 2);
  flare.SetRealValue(Flare::indexFadeRadius, 0.5);
  flare.SetRealValue(26, 2.0);
  // An offset is two doubles, 16 bytes, and index 28 is the second flare's. A write of only 8
  // bytes returns 0 and must leave the stored pair alone, which the values read back at the end
  // confirm.
  const double offset[2] = {3, -4};
  EXPECT_EQ(flare.SetValue(28, offset, 16), 16u);
  EXPECT_EQ(flare.SetValue(28, offset, 8), 0u);
  SSystem::SXMLDocument element;
  ASSERT_EQ(flare.WriteXML(nullptr, element, false), 0u);
  Flare copy;
  SSystem::SXMLDocument document;
  // Goes through text and a new parse, so names and number formats are tested along with the
  // values. The copy starts with no flares and must take the count from the element too.
  const SSystem::SXMLDocument *read = FirstElement(document, XmlText(element));
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(copy.ReadXML(nullptr, nullptr, nullptr, *read), 0u);
  EXPECT_EQ(copy.GetFlareCount(), 2u);
  EXPECT_EQ(copy.GetRealValue(Flare::indexFadeRadius), 0.5);
  EXPECT_EQ(copy.GetRealValue(26), 2.0);
  double back[2] = {};
  // The arguments run buffer, size, index here, while SetValue takes index, buffer, size.
  EXPECT_EQ(copy.GetValue(back, 16, 28), 16u);
  EXPECT_EQ(back[0], 3);
  EXPECT_EQ(back[1], -4);
}

// The fade runs from 0, fully drawn, to 256, not drawn. Outside the radius it grows with the
// distance: (135 - 90) / 90 * 256 = 128, held at 256 from 180 on. Hidden samples do not count
// evenly, since half of them give 16 and not 128.
TEST(LensFlareFade, TheFadeGrowsOffScreenAndWithHiddenSamples) {
  const struct {
    const char *name;
    double distance, radius, hidden;
    int32_t fade;
  } rows[] = {
      {"at the centre", 0, 90, 0, 0},
      {"within the centre distance", 90, 90, 0, 0},
      {"half way out", 135, 90, 0, 128},
      {"twice the centre distance", 180, 90, 0, 256},
      {"far out", 1e9, 90, 0, 256},
      {"half the samples hidden", 0, 90, 0.5, 16},
      {"all hidden", 0, 90, 1, 256},
  };
  for (const auto &row : rows) EXPECT_EQ(Flare::FadeOf(row.distance, row.radius, row.hidden), row.fade) << row.name;
}

// Notes each draw's transparency and then passes the call on, so the base class still fills the
// drawn list that the test reads by the same index.
class FlareContext : public scene_test::FrameContext {
 public:
  std::vector<int32_t> transparencies;
  int32_t DrawImage(const MovenaGL::MGLPaintParam *param, MovenaGL::MGLImageObject *image,
                    const MovenaGL::MGLRect *extra) override {
    transparencies.push_back(param->nTransparency);
    return scene_test::FrameContext::DrawImage(param, image, extra);
  }
};

class LensFlare : public items_test::ComposedItems {};

TEST_F(LensFlare, FlaresLieOnTheLineFromTheLightThroughTheCentre) {
  AddImage(L"glow", 10, 20);
  auto composition = Build("<lens_flare id=\"f\"/>");
  ASSERT_NE(composition, nullptr);
  Flare *flare = Find<Flare>(*composition, L"f");
  ASSERT_NE(flare, nullptr);
  // The count comes first because the flares' parameters are ignored until it covers them.
  flare->SetIntegerValue(Flare::indexFlareCount, 3);
  const double positions[3] = {0, 1, 2};
  for (int k = 0; k < 3; ++k) {
    flare->SetStringValue(21 + 4 * k, L"glow");
    flare->SetRealValue(22 + 4 * k, positions[k]);
  }
  ASSERT_NE(flare->GetFlare(2).image, nullptr);

  S3DScene scene;
  S3DScene::Camera camera;
  scene.SetMainCamera(&camera);
  scene.SetProjectionScreen(S3DScene::ProjectionScreen{64, 64, 0, 1, 1, 1, 1000});
  // The light 10 right and 5 down of the centre, in front of the eye.
  const double at[3] = {10, 5, 100};
  flare->SetPosition(at);
  FlareContext context;
  // Render is called on the item itself, so the composition need not be part of the scene.
  flare->Render(&scene, &context, 0);
  ASSERT_EQ(context.drawn.size(), 3u);
  // A flare lies at centre + (1 - position) * (light - centre): position 0 on the light at 64 + 10
  // = 74, 1 on the centre at 64, 2 mirrored at 54.
  const float expectedX[3] = {74, 64, 54}, expectedY[3] = {69, 64, 59};
  for (int k = 0; k < 3; ++k) {
    // The affine places the image's top left corner, so half of the 10 x 20 image is taken off:
    // the first flare starts at x = 69, y = 59.
    EXPECT_FLOAT_EQ(context.drawn[k].affine.a13, expectedX[k] - 5) << k;
    EXPECT_FLOAT_EQ(context.drawn[k].affine.a23, expectedY[k] - 10) << k;
    EXPECT_EQ(context.transparencies[k], 0) << k;
  }

  // Behind the eye, or a light twice the centre distance off, draws nothing.
  for (const double *light : {at, static_cast<const double *>(nullptr)}) {
    const double behind[3] = {10, 5, -100}, off[3] = {181, 0, 100};
    flare->SetPosition(light == nullptr ? off : behind);
    FlareContext none;
    flare->Render(&scene, &none, 0);
    EXPECT_TRUE(none.drawn.empty());
  }
  // A scene collider between the eye and the light hides it: without a fade radius nothing is
  // drawn.
  flare->SetPosition(at);
  // Half of the light's coordinates, so the sphere sits on the straight line from the origin to
  // the light.
  const float blocker[3] = {5, 2.5f, 50};
  scene.GetStaticCollision().AddSolidSphere(blocker, 1, 3.0f);
  FlareContext hidden;
  flare->Render(&scene, &hidden, 0);
  EXPECT_TRUE(hidden.drawn.empty());
  // Without a camera nothing is drawn.
  scene.SetMainCamera(nullptr);
  flare->SetPosition(at);
  FlareContext none;
  flare->Render(&scene, &none, 0);
  EXPECT_TRUE(none.drawn.empty());
}

}  // namespace
