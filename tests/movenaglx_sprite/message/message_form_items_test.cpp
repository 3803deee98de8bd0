// The forms' message and rich-text items, built through the form parser once registered.
#include <memory>
#include <string>
#include <vector>

#include "common/movenaglx/sprite/form/mglx_basic_form.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_parser.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_sprite_item.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_track_bar.h"
#include "common/movenaglx/sprite/message/mglx_sprite_message_form_items.h"
#include "common/movenaglx/sprite/text/mglx_sprite_smart_text_view.h"
#include "message/message_test_support.h"

namespace {

using MovenaGL::MGLBasicForm;
using MovenaGL::MGLBasicFormParser;

// The item builders are registered by static call, so they outlive the parser of the test that
// registered them. The fixture is shared by both tests here and undoes that registration after
// each one.
class MessageFormItemsTest : public message_test::MessageTest {
 protected:
  // Clears both names before the base fixture tears down, so the next test starts without them and
  // has to register them again.
  void TearDown() override {
    MGLBasicFormParser::RegisterItemBuilder(L"message", nullptr);
    MGLBasicFormParser::RegisterItemBuilder(L"rich_text", nullptr);
    MessageTest::TearDown();
  }
};

// Gives null when the name leads to no sprite item and also when the hosted sprite is not a T, so
// one null check in the caller covers both the look-up and the type.
template <class T>
T *HostedSprite(MGLBasicForm &form, const wchar_t *name) {
  auto *item = BSLCast<MGLBasicForm::Sprite>(form.FindItem(name));
  return item != nullptr ? dynamic_cast<T *>(item->GetSprite()) : nullptr;
}

// Registers the items, reads the document and builds its form "main" into form.
void BuildMainForm(const char *text, MGLBasicFormParser &parser, MGLBasicForm &form) {
  // Has to come before the document is loaded and built: the fixture clears the builders after
  // each test, and the message and rich_text tags rely on them.
  MovenaGL::mglxRegisterMessageFormItems();
  // Stays alive until BuildForm has returned, because the parser works from root, which was read
  // into it.
  SSystem::SXMLDocument document;
  const SSystem::SXMLDocument *root = message_test::ParseElementText(document, text, L"tez4_basic_form");
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(parser.LoadDocument(root, nullptr), 0);
  ASSERT_EQ(parser.BuildForm(&form, L"main", nullptr), 0);
}

TEST_F(MessageFormItemsTest, MessageAndRichTextItems) {
  MGLBasicFormParser parser;
  MGLBasicForm form;
  BuildMainForm(
      "<tez4_basic_form><styles>"
      "<message id='talk'><arrange left='0' top='0' width='300' height='100'/><action speed='20'/></message>"
      "<message id='boxed' buffered='1' width='64' height='32'/>"
      "<rich_text id='log' width='200' height='80' scroll_bar='bar'><font size='20'/></rich_text>"
      "<message id='vast'><arrange width='16384' height='16384'/></message>"
      "</styles><forms><form id='main'>"
      "<track_bar id='bar'/>"
      "<any id='v' style='vast'/><any id='m' style='talk'/><any id='b' style='boxed'/><rich_text id='r' style='log'/>"
      "</form></forms></tez4_basic_form>",
      parser, form);
  // A failed ASSERT inside BuildMainForm leaves just that helper, so the test has to stop here
  // itself before it looks into a half-built form.
  if (HasFatalFailure()) return;

  auto *talk = HostedSprite<MovenaGL::MGLSpriteMessage>(form, L"m");
  ASSERT_NE(talk, nullptr);
  EXPECT_EQ(talk->GetStyle().viewAction.msecPerChar, 20);
  ASSERT_NE(talk->GetAtlas(), nullptr);
  // The 300 by 100 box of style "talk" gives an atlas of 512 by 128, the next power of two on each
  // side.
  EXPECT_EQ(talk->GetAtlas()->width, 512);
  EXPECT_EQ(talk->GetAtlas()->height, 128);
  // A 1 GiB atlas passes the build's image budget: that message goes without one, and the
  // items after it keep theirs.
  auto *vast = HostedSprite<MovenaGL::MGLSpriteMessage>(form, L"v");
  // "v" stands first in the form, so the checks on the later items also show that its missing
  // atlas did not stop the build.
  ASSERT_NE(vast, nullptr);
  EXPECT_EQ(vast->GetAtlas(), nullptr);
  auto *boxed = HostedSprite<MovenaGL::MGLSpriteMessage>(form, L"b");
  ASSERT_NE(boxed, nullptr);
  // The size is given, yet buffered='1' leaves this message without an atlas.
  EXPECT_EQ(boxed->GetAtlas(), nullptr);
  EXPECT_TRUE(boxed->IsBuffered());

  auto *view = HostedSprite<MovenaGL::MGLSpriteSmartTextView>(form, L"r");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetViewWidth(), 200u);
  EXPECT_TRUE(view->IsBuffered());
  EXPECT_EQ(view->GetStyle().font.nSize, 20u);
  // The character references are line feeds, which makes six lines. If the text did not outgrow
  // the 80-pixel view, the subtraction below would go negative and the cast would turn it into a
  // huge range.
  view->SetText(SSystem::SString(L"a&#10;b&#10;c&#10;d&#10;e&#10;f"));
  // Brings the bar named by scroll_bar='bar' up to date with the new text before its range is
  // read.
  view->UpdateScrollBars();
  auto *bar = BSLCast<MGLBasicForm::TrackBar>(form.FindItem(L"bar"));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetRange(), static_cast<uint32_t>(view->GetContentHeight() - 80));
}

// The items' sizes and flags are decimals like every form attribute: a leading zero is no
// octal prefix and a hexadecimal prefix is no number.
TEST_F(MessageFormItemsTest, SizesAndFlagsReadAsDecimals) {
  MGLBasicFormParser parser;
  MGLBasicForm form;
  BuildMainForm(
      "<tez4_basic_form><forms><form id='main'>"
      "<rich_text id='r' width='010' height='012'/>"
      "<message id='m' buffered='0x1' width='64' height='32'/>"
      "</form></forms></tez4_basic_form>",
      parser, form);
  if (HasFatalFailure()) return;
  auto *view = HostedSprite<MovenaGL::MGLSpriteSmartTextView>(form, L"r");
  ASSERT_NE(view, nullptr);
  // Read as octal, "010" would be 8.
  EXPECT_EQ(view->GetViewWidth(), 10u);
  auto *message = HostedSprite<MovenaGL::MGLSpriteMessage>(form, L"m");
  ASSERT_NE(message, nullptr);
  // "0x1" does not count as 1, so the flag stays off. The message is then unbuffered and gets an
  // atlas, unlike "boxed" above with the same 64 by 32 size.
  EXPECT_FALSE(message->IsBuffered());
  EXPECT_NE(message->GetAtlas(), nullptr);
}

}  // namespace
