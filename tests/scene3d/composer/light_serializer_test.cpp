/*
 * Checks that light settings, addressed by index, end up correctly converted in the record the
 * renderer uses. Setting a value through one index can change several derived fields of entry_, so
 * the tests set values in a chosen order and look at the record after each step. Further tests
 * cover which settings apply to which type, when shadow map images are made, and that a light
 * survives being written and read back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/movenagl/image/mgl_image_types.h"
#include "scene3d/composer/serializer/s3d_light_serializer.h"
#include "system/string/s_string_array.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace {

using composer_test::FirstElement;
using composer_test::XmlText;
using MovenaGL::S3DSceneComposer;
using Light = S3DSceneComposer::LightSerializer;
using Vector3 = S3DSceneComposer::Vector3;

// Packs the colour vector with its first component in the highest of three bytes: {10, 20, 30}
// gives 0x0A141E. The casts rely on the setter having limited the components to 0 to 255.
uint32_t PackedColor(Light &light) {
  const Vector3 v = light.GetVectorValue(20);
  return uint32_t(v.v[0]) << 16 | uint32_t(v.v[1]) << 8 | uint32_t(v.v[2]);
}

TEST(LightSerializer, AFreshLightIsAVectorLightWhoseKindCodeWaitsForASetting) {
  Light light;
  EXPECT_STREQ(light.GetStringValue(19), L"vector");
  EXPECT_EQ(PackedColor(light), 0xFFFFFFu);
  // The type already reads as "vector", but the kind code in the record stays 0 until the type is
  // set; the next test shows it becoming 2.
  EXPECT_EQ(light.entry_.typeLight, 0u);
  EXPECT_STREQ(light.GetStringValue(17), L"light");
  EXPECT_EQ(light.GetIntegerValue(18), 4);
  EXPECT_TRUE(light.IsVisible());
  EXPECT_EQ(light.shadowParameter_.flags, 1u);
  light.SetBooleanValue(31, true);
  // Setting 31 switches the bit of value 2 and leaves the bit of value 1 alone: 1 | 2 = 3.
  EXPECT_EQ(light.shadowParameter_.flags, 3u);
  light.SetBooleanValue(31, false);
  EXPECT_EQ(light.shadowParameter_.flags, 1u) << "bit 0 stays";
  SSystem::SStringArray choices;
  EXPECT_TRUE(light.ListValueChoices(19, choices));
  EXPECT_EQ(choices.GetLength(), 6u);
}

TEST(LightSerializer, TheTypeAndShadowMappingMakeTheKindCode) {
  // A name that is no type still writes the kind code of the type kept.
  Light unnamed;
  unnamed.SetStringValue(19, L"nonsense");
  EXPECT_EQ(unnamed.entry_.typeLight, 2u);
  Light light;
  light.SetStringValue(19, L"spot");
  EXPECT_EQ(light.entry_.typeLight, 6u);
  light.SetBooleanValue(26, true);
  // Shadow mapping is the top bit on top of the kind code, so switching it off must bring back
  // exactly 6.
  EXPECT_EQ(light.entry_.typeLight, 6u | 0x80000000u);
  light.SetBooleanValue(26, false);
  EXPECT_EQ(light.entry_.typeLight, 6u);

  // The rows share one light and build on each other: a refused name or number is expected to
  // leave the type of the row before. Their order must not change.
  struct Row {
    const char *name;
    bool byText;
    const wchar_t *text;
    int32_t number;
    const wchar_t *type;
    uint32_t kind;
  } rows[] = {
      {"ambient_mul by name", true, L"ambient_mul", 0, L"ambient_mul", 9},
      {"a capital keeps the type", true, L"Fog", 0, L"ambient_mul", 9},
      {"no text keeps the type", true, nullptr, 0, L"ambient_mul", 9},
      {"fog by number", false, nullptr, 5, L"fog", 8},
      {"six is refused", false, nullptr, 6, L"fog", 8},
      {"minus one is refused", false, nullptr, -1, L"fog", 8},
      {"point by number", false, nullptr, 3, L"point", 4},
  };
  for (const Row &row : rows) {
    if (row.byText) {
      light.SetStringValue(19, row.text);
    } else {
      light.SetIntegerValue(19, row.number);
    }
    EXPECT_STREQ(light.GetStringValue(19), row.type) << row.name;
    EXPECT_EQ(light.entry_.typeLight, row.kind) << row.name;
  }
}

// The gradation is the cosine of the angle less the softening, not below zero, minus the cosine of
// the angle itself. With 30 and 40 the inner angle stops at 0, giving 1 - cos 30. With 60 and 40
// it is 20, giving cos 20 - 0.5.
TEST(LightSerializer, TheSpotConeAndColoursConvertAsTheLightExpects) {
  Light light;
  light.SetRealValue(24, 30);
  light.SetRealValue(25, 40);
  const double c30 = std::cos(30 * M_PI / 180);
  EXPECT_FLOAT_EQ(light.entry_.fpAngle, float(c30));
  EXPECT_FLOAT_EQ(light.entry_.fpGradation, float(1 - c30));
  light.SetRealValue(24, 60);
  EXPECT_FLOAT_EQ(light.entry_.fpGradation, float(std::cos(20 * M_PI / 180) - 0.5));

  // Components are limited to 0 to 255 and rounded: 300 becomes 255, -5 becomes 0 and 127.6
  // becomes 128.
  light.SetVectorValue(20, Vector3{{300, -5, 127.6}});
  EXPECT_EQ(PackedColor(light), 0xFF0080u);
  EXPECT_EQ(light.entry_.rgbColor, 0xFF0080u);

  light.SetStringValue(19, L"ambient");
  light.SetRealValue(21, 0.5);
  light.SetVectorValue(20, Vector3{{255, 128, 64}});
  // For an ambient light the record holds the colour times the intensity, with fractions cut off:
  // 255 * 0.5 = 127.5 gives 0x7F.
  EXPECT_EQ(light.entry_.rgbColor, 0x7F4020u);
  light.SetRealValue(21, NAN);
  // An intensity that is not a number counts as zero, and one above 1 counts as 1, so 3 below
  // gives the full colour.
  EXPECT_EQ(light.entry_.rgbColor, 0u);
  light.SetRealValue(21, 3);
  EXPECT_EQ(light.entry_.rgbColor, 0xFF8040u);
}

TEST(LightSerializer, OnlyTheSettingsOfTheTypeAreActive) {
  struct Row {
    const wchar_t *type;
    int64_t index;
    bool active;
  } rows[] = {{L"vector", 1, false},     {L"vector", 17, false}, {L"vector", 0, true},    {L"ambient_mul", 21, false},
              {L"ambient", 21, true},    {L"fog", 22, true},     {L"point", 22, false},   {L"point", 23, true},
              {L"spot", 24, true},       {L"vector", 25, false}, {L"point", 27, true},    {L"ambient", 26, false},
              {L"point", 29, false},     {L"vector", 43, true},  {L"spot", 38, true},     {L"fog", 38, false}};
  Light light;
  // One light is reused, so the type must be set before each question; the answer depends on it,
  // as index 38 shows for spot and fog.
  for (const Row &row : rows) {
    light.SetStringValue(19, row.type);
    EXPECT_EQ(light.IsParameterActive(row.index), row.active) << composer_test::Utf8(row.type) << " " << row.index;
  }
}

// The number of frames is the cascade count plus one, at most eight: 2 gives 3, 6 gives 7, and
// both 7 and 9 give 8. A width of 100000, 0 or -5 yields no images at all.
TEST(LightSerializer, ShadowMapsAreMadePerCascadeOnlyForASideTheSceneHolds) {
  struct Row {
    int32_t cascades;
    int32_t width;
    uint32_t frames;  // 0: no maps
  } rows[] = {{2, 64, 3}, {9, 64, 8}, {7, 64, 8}, {6, 64, 7}, {-1, 64, 8}, {0, 100000, 0}, {0, 0, 0}, {0, -5, 0}};
  for (const Row &row : rows) {
    Light light;
    light.SetStringValue(19, L"spot");
    light.SetBooleanValue(26, true);
    light.SetIntegerValue(38, row.cascades);
    light.SetIntegerValue(27, row.width);
    light.SetIntegerValue(28, 32);
    // The images are made here from the settings above, so type, shadow switch, cascades and size
    // all have to be set first.
    light.OnCollectRenderResources(nullptr, 0);
    EXPECT_EQ(light.colorImage_.GetFrameCount(), row.frames) << row.cascades << " " << row.width;
    EXPECT_EQ(light.depthImage_.GetFrameCount(), row.frames) << row.cascades << " " << row.width;
    // Without frames there is no image to describe.
    if (row.frames == 0) continue;
    MovenaGL::MGLImageBufferInfo info{};
    ASSERT_EQ(light.depthImage_.GetImageInfo(&info), 0);
    EXPECT_EQ(info.format, 0x12005u);
    EXPECT_EQ(info.width, uint32_t(row.width));
    // The multi-image keeps the buffer kinds of 0x2140.
    EXPECT_EQ(light.colorImage_.GetBufferFlags() & 0x2100u, 0x2100u);
    EXPECT_EQ(std::u32string(light.colorImage_.GetImageName()), U"shadow map color");
    EXPECT_EQ(std::u32string(light.depthImage_.GetImageName()), U"shadow map depth");
  }
  // The same spot light without the shadow switch gets no images.
  Light unshadowed;
  unshadowed.SetStringValue(19, L"spot");
  unshadowed.OnCollectRenderResources(nullptr, 0);
  EXPECT_EQ(unshadowed.colorImage_.GetFrameCount(), 0u);
}

TEST(LightSerializer, ALightWritesItsActiveSettingsAndReadsBackTheSame) {
  Light light;
  light.SetStringValue(19, L"spot");
  light.SetRealValue(24, 45);
  light.SetVectorValue(20, Vector3{{10, 20, 30}});
  light.SetVectorValue(22, Vector3{{0, -1, 0}});
  SSystem::SXMLDocument element;
  ASSERT_EQ(light.WriteXML(nullptr, element, false), 0u);
  const std::string text = XmlText(element);
  EXPECT_NE(text.find("<light "), std::string::npos) << text;
  EXPECT_NE(text.find("light_angle"), std::string::npos) << text;
  EXPECT_EQ(text.find("shadowmap_pixel_density"), std::string::npos) << text;
  EXPECT_EQ(text.find("item_class"), std::string::npos) << text;

  Light copy;
  SSystem::SXMLDocument document;
  const SSystem::SXMLDocument *read = FirstElement(document, text);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(copy.ReadXML(nullptr, nullptr, nullptr, *read), 0u);
  // The record is checked besides the text, because reading has to update the derived fields too,
  // not just the stored settings.
  EXPECT_EQ(copy.entry_.typeLight, 6u);
  EXPECT_EQ(copy.entry_.rgbColor, 0x0A141Eu);
  EXPECT_FLOAT_EQ(copy.entry_.vecDirection[1], -1.0f);
  SSystem::SXMLDocument again;
  ASSERT_EQ(copy.WriteXML(nullptr, again, false), 0u);
  // Equal text on the second write shows that no setting was lost or altered on the way.
  EXPECT_EQ(XmlText(again), text);
}

}  // namespace
