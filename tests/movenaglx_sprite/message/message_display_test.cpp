// Message display: the display clock, fade-in entries, batches, the update rectangle and
// links under the mouse.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "message/message_test_support.h"
#include "sprite/sprite_test_support.h"
#include "system/platform/open_url.h"

namespace {

using MovenaGL::MGLSpriteMessage;

std::vector<std::string> g_openedUrls;

void RecordOpenedUrl(void *, const char *url) { g_openedUrls.emplace_back(url); }

class MessageDisplayTest : public message_test::MessageTest {
 protected:
  void SetUp() override {
    MessageTest::SetUp();
    g_openedUrls.clear();
    SSystem::SetOpenURLHook(RecordOpenedUrl, nullptr);
  }
  void TearDown() override {
    SSystem::SetOpenURLHook(nullptr, nullptr);
    MessageTest::TearDown();
  }

  // A message whose items start 100 ms apart and fade in over `fade` ms.
  static std::unique_ptr<MGLSpriteMessage> Revealing(int32_t fade, const wchar_t *text) {
    auto message = MakeMessage(16, 400, 400);
    MGLSpriteMessage::ViewActionStyle action;
    action.msecPerChar = 100;
    action.msecFade = fade;
    message->SetViewActionStyle(action);
    message->AddMessageXML(text);
    return message;
  }

  // Advances the clock by ms at normal speed.
  static void Advance(MGLSpriteMessage &message, uint32_t ms) {
    message.SetMessageSpeedRatio(256);
    message.OnTimer(ms);
  }
};

TEST_F(MessageDisplayTest, ClockRunsAtTheSpeedRatio) {
  struct ClockRow {
    int32_t ratio;
    uint32_t tick;
    uint32_t shown;
  } rows[] = {{512, 16, 32}, {256, 16, 16}, {0, 1000, 0}, {0x10000, 1, 400}, {256, 5000, 400}, {0xFFFF, 1000, 400}};
  for (const ClockRow &row : rows) {
    auto message = Revealing(0, L"ABCD");
    ASSERT_EQ(message->GetTimeEnd(), 400u);
    message->SetMessageSpeedRatio(row.ratio);
    message->OnTimer(row.tick);
    EXPECT_EQ(message->GetTimeShown(), row.shown) << row.ratio << " " << row.tick;
  }
}

// A message that ticks its own clock while a layout is drawing its run: the tick of a timer
// that comes while glyphs go into the atlas.
class TickingMessage : public MGLSpriteMessage {
 public:
  void RedrawLaidOutText() override {
    if (tickDuringLayout) {
      OnTimer(100);
      shownDuringLayout = GetTimeShown();
    }
    MGLSpriteMessage::RedrawLaidOutText();
  }
  bool tickDuringLayout = false;
  uint32_t shownDuringLayout = 0;
};

// The clock stands still while a layout fills the atlas, and only then.
TEST_F(MessageDisplayTest, ClockStandsStillWhileALayoutFillsTheAtlas) {
  for (const bool atlas : {false, true}) {
    TickingMessage message;
    message.SetTextStyle(Style(16, 400, 400));
    MGLSpriteMessage::ViewActionStyle action;
    action.msecPerChar = 100;
    action.msecFade = 0;
    message.SetViewActionStyle(action);
    if (atlas) message.SetCharacterAtlas(128, 128);
    message.AddMessageXML(L"ABCD");
    message.SetMessageSpeedRatio(256);
    message.tickDuringLayout = true;
    message.AddMessageXML(L"E");
    EXPECT_EQ(message.shownDuringLayout, atlas ? 0u : 100u) << atlas;
    message.tickDuringLayout = false;
    message.OnTimer(100);  // once the layout is done the clock runs again
    EXPECT_EQ(message.GetTimeShown(), atlas ? 100u : 200u) << atlas;
  }
}

TEST_F(MessageDisplayTest, EntriesFadeInWithTheViewAction) {
  auto message = Revealing(256, L"AB");
  MovenaGL::MGLDrawImageParamList list;
  message->BuildDrawList(&list);
  EXPECT_EQ(list.GetCount(), 0u);  // at 0 ms the first item is not drawn yet
  Advance(*message, 1);
  message->BuildDrawList(&list);
  ASSERT_EQ(list.GetCount(), 1u);
  EXPECT_EQ(list.GetEntries()[0].nTransparency, 255);
  EXPECT_EQ(list.GetEntries()[0].nFlags, 0x100u);

  list.Reset();
  Advance(*message, 299);
  message->BuildDrawList(&list);
  ASSERT_EQ(list.GetCount(), 2u);
  EXPECT_EQ(list.GetEntries()[0].pAffine, nullptr);  // fully shown: placed, untransformed
  EXPECT_EQ(list.GetEntries()[0].nTransparency, 0);
  EXPECT_EQ(list.GetEntries()[0].ptPaintX, 0);
  EXPECT_EQ(list.GetEntries()[1].nTransparency, 256 - 200 * 256 / 256 + 0);  // 200 ms into 256
  ASSERT_NE(list.GetEntries()[1].pAffine, nullptr);

  // A quarter turn over 400 ms is 22.5 degrees half-way; moves start vMove away.
  auto turning = Revealing(400, L"A");
  MGLSpriteMessage::ViewActionStyle action = turning->GetStyle().viewAction;
  action.zRotation = 90;
  action.vMove[0] = 40;
  turning->SetViewActionStyle(action);
  Advance(*turning, 200);
  list.Reset();
  turning->BuildDrawList(&list);
  ASSERT_EQ(list.GetCount(), 1u);
  const MovenaGL::MGLAffine &a = *list.GetEntries()[0].pAffine;
  EXPECT_NEAR(std::atan2(a.a21, a.a11) * 180.0 / 3.14159265358979, 22.5, 1e-4);
  EXPECT_NEAR(std::hypot(a.a11, a.a21), 1.0, 1e-6);
  EXPECT_EQ(list.GetEntries()[0].nTransparency, 128);
  // The glyph's centre (4, 8) sits 40 x 0.25 to the right.
  const double cx = a.a11 * 4 + a.a12 * 8 + a.a13, cy = a.a21 * 4 + a.a22 * 8 + a.a23;
  EXPECT_NEAR(cx, 14.0, 1e-4);
  EXPECT_NEAR(cy, 8.0, 1e-4);

  // No fade: everything shown is drawn at once.
  auto plain = Revealing(0, L"AB");
  Advance(*plain, 100);
  list.Reset();
  plain->BuildDrawList(&list);
  EXPECT_EQ(list.GetCount(), 2u);
}

TEST_F(MessageDisplayTest, UpdateRectangleCoversMotion) {
  auto message = Revealing(0, L"AB");
  MovenaGL::MGLSpriteRect rect{};
  ASSERT_TRUE(message->GetRectangle(&rect));
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.right, 16);
  EXPECT_EQ(rect.bottom, 16);
  MGLSpriteMessage::ViewActionStyle action;
  action.vZoom[0] = 2;
  action.vMove[0] = -10;
  action.vMove[1] = 5;
  action.zRotation = 10;
  message->SetViewActionStyle(action);
  ASSERT_TRUE(message->GetRectangle(&rect));
  EXPECT_EQ(rect.left, -32 - 10);
  EXPECT_EQ(rect.right, 16 + 32);
  EXPECT_EQ(rect.bottom, 16 + 32 + 5);

  // Growing from a point widens nothing and shrinks nothing.
  action = MGLSpriteMessage::ViewActionStyle{};
  action.vZoom[0] = 0;
  action.vZoom[1] = 0;
  message->SetViewActionStyle(action);
  ASSERT_TRUE(message->GetRectangle(&rect));
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.right, 16);
}

// Counts the batches a message draws in.
class BatchCountingContext : public sprite_test::RecordingPaintContext {
 public:
  int32_t DrawImageList(uint32_t count, const MovenaGL::MGLPaintParam *, MovenaGL::MGLImageObject *const *,
                        const MovenaGL::MGLRect *) override {
    batches.push_back(count);
    return 0;
  }
  std::vector<uint32_t> batches;
};

TEST_F(MessageDisplayTest, AtlasDrawsInOneBatch) {
  for (bool atlas : {false, true}) {
    auto message = MakeMessage(16, 400, 400);
    if (atlas) message->SetCharacterAtlas(128, 128);
    message->AddMessageXML(L"ABC");
    message->FlushMessage();
    BatchCountingContext context;
    message->Render(&context, -1);
    const std::vector<uint32_t> expected = atlas ? std::vector<uint32_t>{3} : std::vector<uint32_t>{1, 1, 1};
    EXPECT_EQ(context.batches, expected) << atlas;
  }
}

TEST_F(MessageDisplayTest, LinksFollowTheMouse) {
  auto message = MakeMessage(16, 400, 400);
  message->AddMessageXML(L"<a href=\"http://example.com/\u00E9\U0001F600\">ab</a><a href=\"http://two/\">cd</a>"
                         L"<a>ef</a><a href=\"javascript:alert(1)\">gh</a>");
  ASSERT_EQ(message->GetItemCount(), 4u);
  const auto *first = Item(*message, 0).link.get();
  const auto *second = Item(*message, 1).link.get();
  EXPECT_TRUE(message->IsHitSprite(3, 3));
  EXPECT_FALSE(message->IsHitSprite(3, 40));

  message->OnMouseMove(3, 3, 0);
  EXPECT_EQ(first->state, 1);
  message->OnMouseMove(20, 3, 0);  // straight onto the next link
  EXPECT_EQ(first->state, 0);
  EXPECT_EQ(second->state, 1);

  // Press, move off, release elsewhere: nothing.
  EXPECT_TRUE(message->OnLButtonDown(20, 3, 0));
  EXPECT_EQ(second->state, 2);
  message->OnMouseMove(200, 3, 0);
  EXPECT_EQ(second->state, 0);
  EXPECT_FALSE(message->OnLButtonUp(200, 3, 0));
  // Back onto it before releasing: focus, not pushing; the release clicks nothing.
  message->OnMouseMove(20, 3, 0);
  EXPECT_EQ(second->state, 1);
  EXPECT_FALSE(message->OnLButtonUp(20, 3, 0));
  EXPECT_TRUE(g_openedUrls.empty());

  // A click hands the href to the host as UTF-8.
  message->OnMouseMove(3.4, 2.6, 0);
  EXPECT_TRUE(message->OnLButtonDown(3, 3, 0));
  EXPECT_TRUE(message->OnLButtonUp(3, 3, 0));
  EXPECT_EQ(first->state, 1);
  ASSERT_EQ(g_openedUrls.size(), 1u);
  EXPECT_EQ(g_openedUrls[0], "http://example.com/\xC3\xA9\xF0\x9F\x98\x80");

  // Without href, or with a scheme the host does not open: nothing reaches the host.
  for (double x : {35.0, 51.0}) {
    message->OnMouseMove(x, 3, 0);
    EXPECT_TRUE(message->OnLButtonDown(x, 3, 0));
    EXPECT_TRUE(message->OnLButtonUp(x, 3, 0));
  }
  EXPECT_EQ(g_openedUrls.size(), 1u);

  message->OnMouseLeave(0);
  EXPECT_EQ(message->GetHoverLink(), nullptr);
  EXPECT_FALSE(message->OnLButtonDown(3, 3, 0));  // not in focus: no press
  message->ClearMessage();
  EXPECT_EQ(message->GetHoverLink(), nullptr);
}

// The host's open-URL hook runs inside the click. A host that answers by putting up a new page
// of text frees the clicked link: the click must not touch it, nor stamp the new link.
TEST_F(MessageDisplayTest, AClickWhoseHandlerReplacesTheMessageTouchesNoFreedLink) {
  auto message = MakeMessage(16, 400, 400);
  message->AddMessageXML(L"<a href=\"http://x/\">ab</a>");
  SSystem::SetOpenURLHook(
      [](void *data, const char *url) {
        g_openedUrls.emplace_back(url);
        auto *shown = static_cast<MGLSpriteMessage *>(data);
        shown->ClearMessage();
        shown->AddMessageXML(L"<a href=\"http://y/\">ab</a>");
      },
      message.get());
  message->OnMouseMove(3, 3, 0);
  ASSERT_TRUE(message->OnLButtonDown(3, 3, 0));
  EXPECT_TRUE(message->OnLButtonUp(3, 3, 0));
  EXPECT_EQ(g_openedUrls, std::vector<std::string>{"http://x/"});
  ASSERT_EQ(message->GetItemCount(), 1u);
  EXPECT_EQ(Item(*message, 0).link->state, 0) << "the new link is neither under the mouse nor pressed";
  EXPECT_EQ(message->GetHoverLink(), nullptr);
}

TEST_F(MessageDisplayTest, AClickBesideTheLinksTakesTheKeyFocusOnlyWhenFocusable) {
  for (bool focusable : {false, true}) {
    MovenaGL::MGLSprite parent;
    auto message = MakeMessage(16, 400, 400);
    message->AddMessageXML(L"<a href=\"http://x/\">ab</a>cd");
    parent.AddChild(message.get());
    if (focusable) message->ModifyUIFlags(MovenaGL::MGLSprite::uiFocusable, 0);
    EXPECT_FALSE(message->OnLButtonDown(40, 3, 0));
    EXPECT_EQ(parent.GetKeyFocus(), focusable ? message.get() : nullptr) << focusable;
    parent.DetachChild(message.get());
  }
}

}  // namespace
