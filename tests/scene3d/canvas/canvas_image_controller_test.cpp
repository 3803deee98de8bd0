// The canvas image controller: the image it binds through the composer, the entry it adds to
// the canvas's list, and the command that moves its centre onto the image's origin.
#include <gtest/gtest.h>

#include "common/movenagl/paint/mgl_paint_types.h"
#include "scene3d/items/canvas/s3d_canvas_image_controller.h"
#include "system/string/s_string_array.h"
#include "tests/scene3d/canvas/canvas_test_support.h"

namespace {

using MovenaGL::MGLDrawImageParamList;
using MovenaGL::S3DCanvasImageController;
using MovenaGL::S3DCanvasSerializer;
using MovenaGL::S3DSceneComposer;
using Vector3 = S3DSceneComposer::Vector3;
using I = S3DCanvasImageController;

// Gives the tests one way to reach the image controller. Each canvas is built from scene-file
// text, ImageOf takes its first controller, and values are then set through the indexed
// properties.
class CanvasImage : public canvas_test::CanvasTest {
 protected:
  // Looks at controller 0 only, so the canvas text must list the image first. A null canvas or an
  // empty controller list gives null, which lets the caller's ASSERT_NE end the test before the
  // pointer is used.
  S3DCanvasImageController *ImageOf(S3DCanvasSerializer *canvas) {
    if (canvas == nullptr || canvas->GetControllerCount() == 0) return nullptr;
    return BSLCast<S3DCanvasImageController>(static_cast<BSLObject *>(canvas->GetControllerAt(0)));
  }
};

TEST_F(CanvasImage, TheSceneFileNamesAnAssetThatIsBoundAndDrawnWithItsEffect) {
  AddImage(L"pic", 20, 10);
  S3DCanvasSerializer *canvas = BuildCanvas(
      "<canvas id=\"c\"><controllers><canvas_image id=\"i\"><image value=\"pic\"/>"
      "<color_effect_type value=\"mul\"/><position value=\"5 6 0\"/></canvas_image></controllers></canvas>");
  S3DCanvasImageController *image = ImageOf(canvas);
  ASSERT_NE(image, nullptr);
  ASSERT_NE(image->GetImage(), nullptr);
  EXPECT_STREQ(image->GetStringValue(I::indexColorEffectType), L"mul");

  // Smoothing accounts for 0x10 in the flags (0x110 against 0x100), and "mul" differs from "add"
  // by 0x20000. Effect names are case-sensitive: "Mul" draws with the same flags and colour as
  // "no".
  const struct {
    const wchar_t *effect;
    bool smoothing;
    uint32_t flags, colour;
  } rows[] = {
      {L"mul", true, 0x820110, 0x808080}, {L"add", true, 0x800110, 0x808080}, {L"no", true, 0x110, 0},
      {L"no", false, 0x100, 0},           {L"Mul", false, 0x100, 0},
  };
  for (const auto &row : rows) {
    image->SetStringValue(I::indexColorEffectType, row.effect);
    image->SetBooleanValue(I::indexSmoothing, row.smoothing);
    // A new list for each row, so the count of 1 and entry 0 belong to this row's draw alone.
    MGLDrawImageParamList list;
    canvas->BuildFormDrawList(&list);
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetEntries()[0].nFlags, row.flags) << row.effect << row.smoothing;
    EXPECT_EQ(list.GetEntries()[0].rgbColorParam, row.colour) << row.effect << row.smoothing;
    EXPECT_EQ(list.GetImages()[0], image->GetImage());
  }

  // An unknown name draws nothing; a write keeps the name and the effect.
  image->SetStringValue(I::indexImage, L"absent");
  // The earlier picture is let go at once. Keeping it would go on drawing an image that the stored
  // name no longer refers to.
  EXPECT_EQ(image->GetImage(), nullptr);
  MGLDrawImageParamList none;
  canvas->BuildFormDrawList(&none);
  EXPECT_EQ(none.GetCount(), 0u);
  SSystem::SXMLDocument element;
  ASSERT_EQ(canvas->WriteXML(nullptr, element, false), 0u);
  const std::string text = composer_test::XmlText(element);
  EXPECT_NE(text.find("<canvas_image"), std::string::npos) << text;
  EXPECT_NE(text.find("absent"), std::string::npos) << text;
  EXPECT_EQ(text.find("cmd_ref_center"), std::string::npos) << text;
}

TEST_F(CanvasImage, ChoicesAreTheImageAssetsSortedAndColoursAreRoundedAndClamped) {
  // Added out of order, so the sorted result can't be mistaken for the order of insertion; "a"
  // must also come before the longer "a2".
  AddImage(L"b", 2, 2);
  AddImage(L"a2", 2, 2);
  AddImage(L"a", 2, 2);
  S3DCanvasImageController *image =
      ImageOf(BuildCanvas("<canvas id=\"c\"><controllers><canvas_image id=\"i\"/></controllers></canvas>"));
  ASSERT_NE(image, nullptr);
  SSystem::SStringArray names;
  ASSERT_TRUE(image->ListValueChoices(I::indexImage, names));
  ASSERT_EQ(names.count, 3u);
  EXPECT_EQ(names[0]->Compare(L"a"), 0);
  EXPECT_EQ(names[1]->Compare(L"a2"), 0);
  EXPECT_EQ(names[2]->Compare(L"b"), 0);

  // 300 is clamped to 255, -5 to 0, and 127.5 is rounded to 128, which packs as 0xFF0080. Reading
  // back gives these stored whole numbers, not the ones that were set.
  image->SetVectorValue(I::indexEffectColor, Vector3{{300, -5, 127.5}});
  EXPECT_EQ(image->GetEffectColor(), 0xFF0080u);
  const Vector3 read = image->GetVectorValue(I::indexEffectColor);
  EXPECT_EQ(read.v[0], 255);
  EXPECT_EQ(read.v[2], 128);

  // A name read before its asset exists is bound when the sequence flags are collected.
  image->SetStringValue(I::indexImage, L"late");
  EXPECT_EQ(image->GetImage(), nullptr);
  AddImage(L"late", 2, 2);
  ASSERT_NE(image->GetOwner(), nullptr);
  // The name outlived the failed lookup, so this pass can look it up again without another
  // SetStringValue.
  image->GetOwner()->CollectAllSequenceFlags(0);
  EXPECT_NE(image->GetImage(), nullptr);

  // Without an owner there is nothing to list or bind.
  S3DCanvasImageController loose;
  SSystem::SStringArray nothing;
  EXPECT_TRUE(loose.ListValueChoices(I::indexImage, nothing));
  EXPECT_EQ(nothing.count, 0u);
  // An asset called "a" does exist in the fixture, so the null image comes from the missing owner
  // and not from an unknown name.
  loose.SetStringValue(I::indexImage, L"a");
  EXPECT_EQ(loose.GetImage(), nullptr);
}

TEST_F(CanvasImage, TheCentreMovesOntoTheImageOriginWithoutMovingTheImage) {
  AddImage(L"pic", 32, 16);
  S3DCanvasImageController *image = ImageOf(BuildCanvas(
      "<canvas id=\"c\"><controllers><canvas_image id=\"i\"><image value=\"pic\"/>"
      "<position value=\"100 50 0\"/></canvas_image></controllers></canvas>"));
  ASSERT_NE(image, nullptr);
  ASSERT_NE(image->GetImage(), nullptr);
  image->GetImage()->SetImageOrigin(16, 8);
  image->SetBooleanValue(I::indexRefCenter, false);  // any value runs it
  EXPECT_EQ(image->GetCenter()[0], 16);
  EXPECT_EQ(image->GetCenter()[1], 8);
  // Position and centre move by the same (16, 8): 100 + 16 = 116 and 50 + 8 = 58. Moving only one
  // of them would shift the picture on the canvas; z takes no part.
  EXPECT_EQ(image->GetPosition()[0], 116);
  EXPECT_EQ(image->GetPosition()[1], 58);
  EXPECT_EQ(image->GetPosition()[2], 0);
  // The property is a command and holds no state, so it reads false even after it has run.
  EXPECT_FALSE(image->GetBooleanValue(I::indexRefCenter));
}

}  // namespace
