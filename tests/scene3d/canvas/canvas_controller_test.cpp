// The canvas controller base: how its six parameters place a drawer's content in the canvas's
// image list, and what the list looks like afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "tests/scene3d/canvas/canvas_test_support.h"

namespace {

using canvas_test::CallLog;
using canvas_test::LoggingDrawer;
using MovenaGL::MGLAffine;
using MovenaGL::MGLDrawImageParamList;
using MovenaGL::S3DCanvasBasicController;
using MovenaGL::S3DCanvasSerializer;
using MovenaGL::S3DSceneComposer;
using Vector3 = S3DSceneComposer::Vector3;
using B = S3DCanvasBasicController;

// Applies the matrix to a point, with the third column as the shift, so the tests can check where
// a point lands instead of comparing matrix entries.
void PlaceBy(const MGLAffine &m, double x, double y, double out[2]) {
  out[0] = m.a11 * x + m.a12 * y + m.a13;
  out[1] = m.a21 * x + m.a22 * y + m.a23;
}

TEST(CanvasControllerPlacement, TransparencyDecidesWhetherAndHowOpaqueTheContentDraws) {
  CallLog log;
  LoggingDrawer drawer("d", log);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double transparency;
    bool visible;
    // The list counts in 256 steps, from 0 for opaque to 256 for invisible. The opacities
    // multiply: 0.5 over 128 leaves half of a half, 64 of 256, so 192 is drawn. 0.998 * 256 is
    // 255.5 and still draws as 255, while 0.999 does not draw. Negative and NaN values count as
    // opaque.
    int32_t listTransparency;
    int32_t drawn;  // -1: nothing drawn
  } rows[] = {
      {0.999, true, 0, -1}, {0.998, true, 0, 255}, {-0.5, true, 0, 0},    {nan, true, 0, 0},
      {0.5, true, 128, 192}, {0, false, 0, -1},    {0.25, true, 300, 256}, {1e300, true, 0, -1},
  };
  for (const auto &row : rows) {
    drawer.SetRealValue(B::indexTransparency, row.transparency);
    drawer.SetBooleanValue(B::indexVisible, row.visible);
    MGLDrawImageParamList list;
    list.baseTransparency = row.listTransparency;
    // The drawer is shared by the rows, so the marker for "not drawn" has to be set again each
    // time.
    drawer.drawnTransparency = -1;
    drawer.Draw(&list);
    EXPECT_EQ(drawer.drawnTransparency, row.drawn) << row.transparency << " over " << row.listTransparency;
    // The list gets its own transparency back after drawing, held to 256 at most, so 300 comes
    // back as 256.
    EXPECT_EQ(list.baseTransparency, std::min(row.listTransparency, 256));
  }
}

TEST(CanvasControllerPlacement, TheContentIsTurnedAndZoomedAboutItsCentreOntoThePosition) {
  CallLog log;
  LoggingDrawer drawer("d", log);
  drawer.SetRealValue(B::indexRotation, 90);
  drawer.SetVectorValue(B::indexZoom, Vector3{{2, 1, 1}});
  const double centre[2] = {10, 0};
  ASSERT_EQ(drawer.SetValue(B::indexCenter, centre, 16), 16u);
  drawer.SetVectorValue(B::indexPosition, Vector3{{100, 50, 7}});

  MGLDrawImageParamList list;
  drawer.Draw(&list);
  double at[2];
  PlaceBy(drawer.drawnAffine, 10, 0, at);
  EXPECT_NEAR(at[0], 100, 1e-4);
  EXPECT_NEAR(at[1], 50, 1e-4);
  // Point (11, 0) is 1 to the right of the centre. Zoomed first it becomes (2, 0), turned by 90
  // degrees (0, 2), and moved (100, 52). Turning first would leave the zoom without effect and
  // give 51.
  PlaceBy(drawer.drawnAffine, 11, 0, at);
  EXPECT_NEAR(at[0], 100, 1e-4);
  EXPECT_NEAR(at[1], 52, 1e-4);

  // Inside a list already placed, the two compose: the list's own frame comes last.
  MGLDrawImageParamList moved;
  moved.baseAffine = MGLAffine{0.5f, 0, 0, 0.5f, 3, 4};
  moved.baseTransparency = 17;
  const MGLAffine before = moved.baseAffine;
  drawer.Draw(&moved);
  // The list's frame halves (100, 52) and adds (3, 4), which gives (53, 30).
  PlaceBy(drawer.drawnAffine, 11, 0, at);
  EXPECT_NEAR(at[0], 53, 1e-4);
  EXPECT_NEAR(at[1], 30, 1e-4);
  // Compared byte by byte: the list has to get its exact former matrix back, not one worked out by
  // undoing the placement.
  EXPECT_EQ(std::memcmp(&moved.baseAffine, &before, sizeof(before)), 0);
  EXPECT_EQ(moved.baseTransparency, 17);
}

TEST(CanvasControllerPlacement, TheCentreTakesExactlyTwoRealsAndThePlainOperationsAnswerNothing) {
  CallLog log;
  LoggingDrawer drawer("d", log);
  double centre[2] = {1, 2};
  EXPECT_EQ(drawer.SetValue(B::indexCenter, centre, 8), 0u);
  EXPECT_EQ(drawer.SetValue(B::indexCenter, centre, 16), 16u);
  double read[2] = {0, 0};
  EXPECT_EQ(drawer.GetValue(read, 24, B::indexCenter), 0u);
  EXPECT_EQ(drawer.GetValue(read, 16, B::indexCenter), 16u);
  EXPECT_EQ(read[1], 2);
  // Another index answers the size without copying.
  double untouched[2] = {9, 9};
  // The size answer alone therefore doesn't prove that the buffer was filled.
  EXPECT_EQ(drawer.GetValue(untouched, 16, B::indexRotation), 16u);
  EXPECT_EQ(untouched[0], 9);

  EXPECT_EQ(drawer.GetParameterCount(), 6u);
  const wchar_t *keys[] = {L"position", L"center2d", L"zoom2d", L"rotation_z", L"transparency", L"visible"};
  for (int64_t i = 0; i < 6; ++i) EXPECT_STREQ(drawer.GetParameterKey(i), keys[i]);
  EXPECT_TRUE(drawer.IsKindOf(&S3DCanvasSerializer::ImageDrawer::kClassRecord));
  EXPECT_TRUE(drawer.IsKindOf(&S3DSceneComposer::Controller::kClassRecord));
  // The cast starts from the controller side and has to find the drawer side of the same object
  // through the runtime class.
  EXPECT_NE(BSLCast<S3DCanvasSerializer::ImageDrawer>(static_cast<S3DSceneComposer::Controller *>(&drawer)), nullptr);
  EXPECT_STREQ(S3DCanvasBasicController::kClassRecord.name, "S3DCanvasBasicController");
}

}  // namespace
