// The forms' "text" item: a text sprite hosted by a sprite item, in the style of the element
// that defines it, once the builder is registered.
#include <gtest/gtest.h>

#include <string>

#include "common/movenaglx/sprite/form/mglx_basic_form.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_parser.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_sprite_item.h"
#include "common/movenaglx/sprite/text/mglx_sprite_text.h"
#include "common/movenaglx/sprite/text/mglx_sprite_text_form_item.h"
#include "message/message_test_support.h"

namespace {

using MovenaGL::MGLBasicForm;
using MovenaGL::MGLBasicFormParser;
using MovenaGL::MGLSpriteText;

class TextFormItemTest : public message_test::MessageTest {
 protected:
  void TearDown() override {
    MGLBasicFormParser::RegisterItemBuilder(L"text", nullptr);
    MessageTest::TearDown();
  }
};

MGLSpriteText *HostedText(MGLBasicForm &form, const wchar_t *name) {
  auto *item = BSLCast<MGLBasicForm::Sprite>(form.FindItem(name));
  return item != nullptr ? dynamic_cast<MGLSpriteText *>(item->GetSprite()) : nullptr;
}

TEST_F(TextFormItemTest, TextItemHostsATextSpriteInItsStyle) {
  MovenaGL::mglxRegisterTextFormItem();
  SSystem::SXMLDocument document;
  const SSystem::SXMLDocument *root = message_test::ParseElementText(
      document,
      "<tez4_basic_form><styles>"
      "<text id='caption'><arrange left='4' top='2' width='120' height='30' align='center'/>"
      "<font face='Mincho' size='24' bold='true'/><text color='0xFF0000'/></text>"
      "</styles><forms><form id='main'>"
      "<any id='c' style='caption' x='10' y='20' width='130' height='40'/>"
      "<text id='plain'/>"
      "</form></forms></tez4_basic_form>",
      L"tez4_basic_form");
  ASSERT_NE(root, nullptr);
  MGLBasicFormParser parser;
  ASSERT_EQ(parser.LoadDocument(root, nullptr), 0);
  MGLBasicForm form;
  ASSERT_EQ(parser.BuildForm(&form, L"main", nullptr), 0);
  ASSERT_EQ(form.GetItemCount(), 2u);

  // The style element chose the class and gave the style; the item element the name and place.
  MGLSpriteText *caption = HostedText(form, L"c");
  ASSERT_NE(caption, nullptr);
  const MGLSpriteText::TextStyle style = caption->GetTextStyle();
  EXPECT_EQ(style.context.rectWritable.left, 4);
  EXPECT_EQ(style.context.rectWritable.top, 2);
  EXPECT_EQ(style.context.rectWritable.right, 123);
  EXPECT_EQ(style.context.rectWritable.bottom, 31);
  EXPECT_EQ(style.context.typeAlignment, 2);
  ASSERT_NE(style.font.strFace, nullptr);
  EXPECT_EQ(std::wstring(style.font.strFace), L"Mincho");
  EXPECT_EQ(style.font.nSize, 24u);
  EXPECT_NE(style.font.nStyles & MovenaGL::MGLFontStyle::styleBold, 0u);
  EXPECT_EQ(style.decoration.rgbaBody, 0xFFFF0000u);
  // Mouse events pass through the text to what lies below.
  EXPECT_NE(caption->GetUIFlags() & MovenaGL::MGLSprite::uiHitTransparent, 0u);
  const MGLBasicForm::Item *item = form.FindItem(L"c");
  EXPECT_EQ(item->x, 10);
  EXPECT_EQ(item->y, 20);
  EXPECT_EQ(item->width, 130);

  // A bare element keeps the default style.
  MGLSpriteText *plain = HostedText(form, L"plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetTextStyle().font.nSize, 16u);
  EXPECT_EQ(plain->GetTextStyle().context.rectWritable.right, -1);
  EXPECT_NE(plain->GetUIFlags() & MovenaGL::MGLSprite::uiHitTransparent, 0u);
}

}  // namespace
