/*
 * Checks how a 3x3 matrix is split into quaternion, zoom and residual, how two such splits are
 * blended, and how quaternions are interpolated. Rotation and Split supply the inputs, so most
 * expected values follow from one known turn or from simple half angles. A last test takes a
 * material record through XML attributes and back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "scene3d/model/s3d_matrix_decomposition.h"
#include "scene3d/model/s3d_phys_material_param.h"
#include "system/xml/s_xml_document.h"

namespace {

using MovenaGL::S3DMatrixDecomposition;

// A rotation of 0.7 rad about the unit axis (1, 2, 2) / 3.
void Rotation(double m[9], double q[4]) {
  // A quaternion holds half the turn, scalar part first. The axis (1, 2, 2) / 3 has length 1, so
  // the four values have unit length too.
  const double half = 0.35, s = std::sin(half);
  q[0] = std::cos(half);
  q[1] = s / 3;
  q[2] = 2 * s / 3;
  q[3] = 2 * s / 3;
  MovenaGL::S3DQuaternionToMatrix(m, q);
}

S3DMatrixDecomposition Split(const double m[9]) {
  S3DMatrixDecomposition d;
  S3DMatrixDecomposition::Decompose(d, m);
  return d;
}

TEST(MatrixDecomposition, SplitsRotationTimesZoomAndFlagsWhatItCannot) {
  double r[9], q[4];
  Rotation(r, q);
  double m[9];
  const double zoom[3] = {2, 3, 4};
  // i % 3 is the column of a row-major matrix, so column 0 is scaled by 2, column 1 by 3 and
  // column 2 by 4: the zoom acts before the rotation.
  for (int i = 0; i < 9; ++i) m[i] = r[i] * zoom[i % 3];
  const S3DMatrixDecomposition d = Split(m);
  EXPECT_EQ(d.isRotationZoom, 1);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(d.zoom[i], zoom[i], 1e-12);
  // q and -q are the same rotation and the split may return either, so the expected sign follows
  // the scalar part.
  const double sign = d.quaternion[0] * q[0] < 0 ? -1 : 1;
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(d.quaternion[i], sign * q[i], 1e-9) << i;

  const double shear[9] = {1, 0.5, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_EQ(Split(shear).isRotationZoom, 0);

  // The third column has length 0. Its zoom must come out as exactly 0, and normalising it must
  // not put NaN into the quaternion.
  const double flat[9] = {1, 0, 0, 0, 1, 0, 0, 0, 0};
  const S3DMatrixDecomposition f = Split(flat);
  EXPECT_EQ(f.zoom[2], 0.0);
  EXPECT_TRUE(std::isfinite(f.quaternion[0]));
}

TEST(MatrixDecomposition, SlerpTakesTheShortWayAndKeepsEqualEnds) {
  double r[9], q[4];
  Rotation(r, q);
  const double negated[4] = {-q[0], -q[1], -q[2], -q[3]};
  double out[4];
  for (double t : {0.0, 0.3, 1.0}) {
    MovenaGL::S3DQuaternionSlerp(out, q, negated, t);
    // The negated end is the same rotation, so the start must come back bit for bit, even at t =
    // 1, where the negated values would otherwise be expected.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], q[i]);
    MovenaGL::S3DQuaternionSlerp(out, q, q, t);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], q[i]);
  }
  // Halfway between identity and a half turn about z: a quarter turn.
  const double identity[4] = {1, 0, 0, 0}, halfTurn[4] = {0, 0, 0, 1};
  MovenaGL::S3DQuaternionSlerp(out, identity, halfTurn, 0.5);
  EXPECT_NEAR(out[0], std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(out[3], std::sqrt(0.5), 1e-12);
  // A turn of 1 rad about z given with the negated quaternion still goes the short way.
  const double negated1[4] = {-std::cos(0.5), 0, 0, -std::sin(0.5)};
  // The dot product of the ends is -cos(0.5), so one has to be negated first. Halving the half
  // angle 0.5 then gives 0.25; the long way round would give another rotation.
  MovenaGL::S3DQuaternionSlerp(out, identity, negated1, 0.5);
  const double sign = out[0] < 0 ? -1 : 1;
  EXPECT_NEAR(sign * out[0], std::cos(0.25), 1e-12);
  EXPECT_NEAR(sign * out[3], std::sin(0.25), 1e-12);
}

TEST(MatrixDecomposition, BlendCarriesTheFlagOnlyNearAnEnd) {
  double r[9], q[4];
  Rotation(r, q);
  double scaled[9];
  for (int i = 0; i < 9; ++i) scaled[i] = r[i] * 2;
  const S3DMatrixDecomposition a = Split(scaled);
  const double shear[9] = {1, 0.5, 0, 0, 1, 0, 0, 0, 1};
  const S3DMatrixDecomposition b = Split(shear);
  ASSERT_EQ(a.isRotationZoom, 1);
  ASSERT_EQ(b.isRotationZoom, 0);

  S3DMatrixDecomposition out;
  S3DMatrixDecomposition::Blend(out, a, a, 0.0);
  EXPECT_EQ(out.isRotationZoom, 1);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(out.matrix[i], scaled[i], 1e-9);

  struct Row {
    double t;
    uint8_t flag;
  };
  // At 0.005 the flag of a (1) is carried and at 0.995 that of b (0). In the middle it is 0
  // although a has it set.
  for (const Row row : {Row{0.005, 1}, Row{0.5, 0}, Row{0.995, 0}}) {
    S3DMatrixDecomposition::Blend(out, a, b, row.t);
    EXPECT_EQ(out.isRotationZoom, row.flag) << row.t;
  }
  // The residual brings the shear back at the end.
  S3DMatrixDecomposition::Blend(out, a, b, 1.0);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(out.matrix[i], shear[i], 1e-9) << i;
}

TEST(PhysMaterialParam, AbsentAttributesGiveTheDefaultsAndFlagsRoundTripInHex) {
  SSystem::SXMLDocument element;
  element.SetTag(L"phys_material");
  MovenaGL::S3DPhysMaterialParam record;
  // The element has no attributes yet, so each value checked below is a default.
  record.ReadXML(element);
  const MovenaGL::S3DPhysMaterialParam defaults;
  EXPECT_EQ(record.attenuation, 0.995);
  EXPECT_EQ(record.limited_angle, 120.0);
  EXPECT_EQ(record.frictional_resistance, 0.001);
  EXPECT_EQ(record.ex_flags1, 0u);

  record.ex_flags1 = 0x1A2B;
  record.hardness = 0.25;
  record.WriteXML(element);
  // Upper-case hex digits without a prefix; decimal output would read 6699.
  EXPECT_EQ(element.GetAttrString(L"ex_flags1").Compare(L"1A2B"), 0);
  EXPECT_EQ(element.GetAttrString(L"ex_flags2").Compare(L"0"), 0);
  MovenaGL::S3DPhysMaterialParam back;
  back.ReadXML(element);
  EXPECT_EQ(back.ex_flags1, 0x1A2Bu);
  EXPECT_EQ(back.hardness, 0.25);
  EXPECT_EQ(back.min_stretch, defaults.min_stretch);
}

}  // namespace
