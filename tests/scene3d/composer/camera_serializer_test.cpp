/*
 * Checks a camera's parameters by index: first the defaults of a fresh camera and which parameters
 * it counts as active, then a round trip. The round trip fills one camera through the typed
 * setters, writes it as an element, reads that into a second camera and compares fields and text.
 */
#include <gtest/gtest.h>

#include <string>

#include "scene3d/composer/serializer/s3d_camera_serializer.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace {

using composer_test::FirstElement;
using composer_test::XmlText;
using MovenaGL::S3DSceneComposer;
using Camera = S3DSceneComposer::CameraSerializer;
using Vector3 = S3DSceneComposer::Vector3;

TEST(CameraSerializer, AFreshCameraHearsAllRoundAndShowsItsDefaultsOnly) {
  Camera camera;
  EXPECT_NEAR(camera.GetRealValue(25), 180, 1e-9);
  EXPECT_DOUBLE_EQ(camera.GetRealValue(21), 90);
  EXPECT_STREQ(camera.GetStringValue(17), L"camera");
  camera.SetRealValue(25, 90);
  // The audible angle is held as its cosine, so 90 degrees is stored as 0. Reading it back has to
  // convert again, hence the tolerances instead of exact comparison.
  EXPECT_NEAR(camera.earAngleCosine_, 0, 1e-12);
  EXPECT_NEAR(camera.GetRealValue(25), 90, 1e-9);
  struct Row {
    int64_t index;
    bool active;
  } rows[] = {{0, true}, {1, false}, {6, false}, {11, false}, {12, true}, {13, false}, {17, false}, {18, true}, {26, true}};
  for (const Row &row : rows) EXPECT_EQ(camera.IsParameterActive(row.index), row.active) << row.index;
}

TEST(CameraSerializer, ACameraWritesItsViewAndEarsAndReadsBackTheSame) {
  Camera camera;
  camera.SetVectorValue(0, Vector3{{1, 2, -8}});
  camera.SetVectorValue(19, Vector3{{0, 1, 0}});
  camera.SetVectorValue(20, Vector3{{0, 0, -1}});
  camera.SetVectorValue(23, Vector3{{-0.5, 0, 1}});
  camera.SetVectorValue(24, Vector3{{0.5, 0, 2}});
  camera.SetRealValue(25, 120);
  camera.SetRealValue(21, 60);
  camera.SetBooleanValue(22, true);
  camera.SetRealValue(26, 0.25);
  SSystem::SXMLDocument element;
  ASSERT_EQ(camera.WriteXML(nullptr, element, false), 0u);
  const std::string text = XmlText(element);
  EXPECT_EQ(text.find("visible"), std::string::npos) << text;
  // The render class is parameter 17, which is inactive for a camera, so its tag must stay out of
  // the text.
  EXPECT_EQ(text.find("item_class"), std::string::npos) << text;

  Camera copy;
  SSystem::SXMLDocument document;
  const SSystem::SXMLDocument *read = FirstElement(document, text);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(copy.ReadXML(nullptr, nullptr, nullptr, *read), 0u);
  EXPECT_DOUBLE_EQ(copy.GetCameraPosition()[2], -8);
  EXPECT_DOUBLE_EQ(copy.GetCameraTarget()[1], 1);
  EXPECT_DOUBLE_EQ(copy.GetCameraTop()[2], -1);
  EXPECT_DOUBLE_EQ(copy.leftEar_[0], -0.5);
  EXPECT_DOUBLE_EQ(copy.rightEar_[2], 2);
  EXPECT_NEAR(copy.GetRealValue(25), 120, 1e-9) << "the audible angle travels as degrees";
  EXPECT_DOUBLE_EQ(copy.horizontalFov_, 60);
  // Parameter 22, set to true above, lands in bit 0 of the flags.
  EXPECT_EQ(copy.cameraFlags_ & 1u, 1u);
  EXPECT_DOUBLE_EQ(copy.backVolume_, 0.25);
  SSystem::SXMLDocument again;
  ASSERT_EQ(copy.WriteXML(nullptr, again, false), 0u);
  // Comparing whole texts also covers tags and attributes that the field checks don't look at.
  EXPECT_EQ(XmlText(again), text);
}

}  // namespace
