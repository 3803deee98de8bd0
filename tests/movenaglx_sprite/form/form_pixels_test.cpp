// Real pixels: a form built from a document (an image, a button, a gauge and a stretch frame)
// lets its items fill a draw list, which the paint buffer renders in runs of shared sources;
// the result is compared with a golden PNG and spot-checked against colours worked out by hand.
//
// RUXAL_WRITE_FORM_GOLDEN=1 rewrites the golden file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_parser.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_sprite_item.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_sub_form.h"
#include "sprite/sprite_scene.h"
#include "system/file/s_memory_reference_file.h"
#include "system/string/s_parser_error_interface.h"
#include "system/xml/s_xml_document.h"
#include "tests/support/golden_png.h"

namespace {

using MovenaGL::MGLBasicForm;
using MovenaGL::MGLImage;

const std::string &FormGoldenPath() {
  static const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/images/form_scene_128.png";
  return path;
}

// Hands out the test's images by id.
class FormSceneImages : public MovenaGL::MGLResourceProducer {
 public:
  SSystem::SObject *GetResource(const wchar_t *name) override {
    for (auto &[id, image] : images) {
      if (id == name) return image.get();
    }
    return nullptr;
  }
  std::vector<std::pair<std::wstring, std::unique_ptr<MGLImage>>> images;
};

const char kFormSceneDocument[] =
    "<tez4_basic_form>"
    "<resources><image id='red'/><image id='green'/><image id='lime'/><image id='blue'/>"
    "<image id='corner'/><image id='edge'/><image id='side'/><image id='back'/></resources>"
    "<image_sets>"
    "<image_set id='button'><image ref_id='green' frame_id='normal'/><image ref_id='lime' frame_id='focus'/></image_set>"
    "<image_set id='frame'><image ref_id='corner' frame_id='upper_left'/><image ref_id='corner' frame_id='upper_right'/>"
    "<image ref_id='corner' frame_id='under_left'/><image ref_id='corner' frame_id='under_right'/>"
    "<image ref_id='edge' frame_id='upper_center'/><image ref_id='edge' frame_id='under_center'/>"
    "<image ref_id='side' frame_id='left'/><image ref_id='side' frame_id='right'/>"
    "<image ref_id='back' frame_id='back_frame'/></image_set>"
    "</image_sets>"
    "<forms><form id='scene' width='128' height='128'>"
    "<image id='picture' image='red' x='8' y='8'/>"
    "<button id='ok' imgset='button' x='48' y='8'/>"
    "<gauge_bar id='level' image='blue' x='8' y='48'/>"
    "<stretch_frame id='panel' imgset='frame' x='40' y='72' width='64' height='40'"
    " back_margin_left='4' back_margin_top='4' back_margin_right='4' back_margin_bottom='4'/>"
    "</form></forms></tez4_basic_form>";

using FormPixels = sprite_test::SpriteSceneTest;

TEST_F(FormPixels, FormDrawListMatchesTheGolden) {
  FormSceneImages images;
  const std::pair<const wchar_t *, std::array<uint32_t, 3>> made[] = {
      {L"red", {24, 24, 0xFFFF0000}},   {L"green", {32, 16, 0xFF00FF00}}, {L"lime", {32, 16, 0xFF80FF80}},
      {L"blue", {100, 8, 0xFF0000FF}},  {L"corner", {8, 8, 0xFFFFFF00}},  {L"edge", {4, 8, 0xFFFFFFFF}},  {L"side", {8, 4, 0xFFC0C0C0}},
      {L"back", {4, 4, 0x80808080}},
  };
  for (const auto &[id, spec] : made) {
    images.images.emplace_back(id, std::unique_ptr<MGLImage>(sprite_test::MakeSolidImage(spec[0], spec[1], spec[2])));
  }
  SSystem::SXMLDocument document;
  std::string bytes = kFormSceneDocument;
  SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
  SSystem::SParserErrorInterface quiet;
  ASSERT_EQ(document.ReadDocument(&file, &quiet, -1), 0);
  MovenaGL::MGLBasicFormParser parser;
  ASSERT_EQ(parser.LoadDocument(&document, &images), 0);
  MGLBasicForm form;
  ASSERT_EQ(parser.BuildForm(&form, L"scene", &images), 0);
  ASSERT_EQ(form.GetItemCount(), 4u);
  form.FindItem(L"level")->SetValue(64);  // a quarter of 100 pixels: 25

  MovenaGL::MGLDrawImageParamList list;
  form.DrawItems(&list);
  EXPECT_EQ(list.GetCount(), 12u);  // image, button, gauge, background and eight frame pieces
  std::unique_ptr<MGLImage> target = MakeTarget();
  MovenaGL::MGLPaintBuffer painter;
  ASSERT_EQ(painter.AttachTargetImage(target.get(), nullptr, nullptr), 0);
  MovenaGL::mglFormRenderDrawList(&painter, &list);
  painter.Finish();
  painter.DetachTargetImage();
  const std::vector<uint8_t> drawn = ReadRGBA(target.get());

  if (golden_png::RewriteRequested("RUXAL_WRITE_FORM_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteRGBA(FormGoldenPath(), kSceneSide, kSceneSide, drawn));
  }
  const std::vector<uint8_t> golden = golden_png::ReadRGBA(FormGoldenPath(), kSceneSide, kSceneSide);
  ASSERT_FALSE(golden.empty()) << FormGoldenPath();
  ExpectWithin(drawn, golden, 1, "form");

  // Colours worked out by hand, read from the golden itself.
  struct FormSpot {
    uint32_t x, y;
    uint32_t rgb;
  };
  const FormSpot spots[] = {
      {8, 8, 0xFF0000},    {31, 31, 0xFF0000},  {32, 32, 0x202020},  // the image and its edge
      {48, 8, 0x00FF00},   {79, 23, 0x00FF00},  {80, 8, 0x202020},   // the button's normal image
      {8, 48, 0x0000FF},   {32, 55, 0x0000FF},  {33, 48, 0x202020},  // 25 pixels of the gauge
      {40, 72, 0xFFFF00},  {103, 72, 0xFFFF00}, {40, 111, 0xFFFF00}, {103, 111, 0xFFFF00},  // corners
      {48, 72, 0xFFFFFF},  {95, 79, 0xFFFFFF},  {70, 110, 0xFFFFFF},  // the stretched edges
      {40, 80, 0xC0C0C0},  {103, 103, 0xC0C0C0},  // the side pieces stretched down the middle row
      {70, 90, 0x505050},  {104, 90, 0x202020},  {70, 112, 0x202020},  // background inset by 4
  };
  for (const FormSpot &s : spots) {
    const uint8_t *p = &golden[(s.y * kSceneSide + s.x) * 4];
    const uint32_t rgb = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    EXPECT_NEAR(static_cast<int>(p[0]), static_cast<int>(s.rgb >> 16), 2) << s.x << "," << s.y << " " << std::hex << rgb;
    EXPECT_NEAR(static_cast<int>(p[1]), static_cast<int>((s.rgb >> 8) & 0xFF), 2) << s.x << "," << s.y;
    EXPECT_NEAR(static_cast<int>(p[2]), static_cast<int>(s.rgb & 0xFF), 2) << s.x << "," << s.y;
  }
}

// A sprite item shows its hosted sprite inside the item's own place, zoom and transparency:
// a 10 x 10 white sprite at (4, 6) in an item at (20, 30) zoomed twice and half transparent
// covers (28..47, 42..61) with white mixed half with the background.
TEST_F(FormPixels, SpriteItemDrawsItsSpriteWithinTheItem) {
  std::unique_ptr<MGLImage> white(sprite_test::MakeSolidImage(10, 10, 0xFFFFFFFF));
  ASSERT_NE(white, nullptr);
  MGLBasicForm form;
  auto *item = new MGLBasicForm::Sprite();
  auto *hosted = new MovenaGL::MGLSprite();
  hosted->AttachImage(white.get(), nullptr);
  hosted->SetPosition(4, 6);
  item->SetSprite(hosted);
  item->position[0] = 20;
  item->position[1] = 30;
  item->zoom[0] = item->zoom[1] = 2;
  item->transparency = 128;
  form.AddItem(item, L"sprite");

  MovenaGL::MGLDrawImageParamList list;
  form.DrawItems(&list);
  std::unique_ptr<MGLImage> target = MakeTarget();
  MovenaGL::MGLPaintBuffer painter;
  ASSERT_EQ(painter.AttachTargetImage(target.get(), nullptr, nullptr), 0);
  MovenaGL::mglFormRenderDrawList(&painter, &list);
  painter.Finish();
  painter.DetachTargetImage();
  const std::vector<uint8_t> drawn = ReadRGBA(target.get());
  ASSERT_FALSE(drawn.empty());
  const int mixed = (0xFF + 0x20) / 2;
  const struct {
    uint32_t x, y;
    int value;
  } spots[] = {{28, 42, mixed}, {47, 61, mixed}, {37, 50, mixed}, {27, 50, 0x20}, {48, 50, 0x20},
               {37, 41, 0x20},  {37, 62, 0x20},  {24, 36, 0x20}};
  for (const auto &spot : spots) {
    for (int channel = 0; channel < 3; ++channel) {
      EXPECT_NEAR(drawn[(spot.y * kSceneSide + spot.x) * 4 + channel], spot.value, 3)
          << spot.x << "," << spot.y << " channel " << channel;
    }
  }
}

}  // namespace
