// The smart text view: paragraphs, building only what is seen, scrolling by bar, drag and
// wheel, and its saved body.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/object/mgl_object.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "common/movenaglx/sprite/text/mglx_sprite_smart_text_view.h"
#include "message/message_test_support.h"
#include "sprite/sprite_test_support.h"
#include "system/thread/s_thread.h"
#include "tests/support/golden_png.h"

namespace {

using MovenaGL::MGLSpriteMessage;
using MovenaGL::MGLSpriteSmartTextView;

// Shared set-up for the smart text view tests. A test makes a view with MakeView, gives it markup
// through SetText, then scrolls it or sends it mouse events, and reads the result from
// GetParagraph. A paragraph counts as built while its child pointer is set. It can also be
// measured without a child, so height and child are checked apart.
class SmartTextViewTest : public message_test::MessageTest {
 protected:
  // A view of 300 x height whose lines are `size` high.
  static std::unique_ptr<MGLSpriteSmartTextView> MakeView(uint32_t height, uint32_t size, int32_t pitchLine = 0) {
    auto view = std::make_unique<MGLSpriteSmartTextView>();
    EXPECT_EQ(view->SetViewSize(300, height, false), 0);
    MGLSpriteMessage::MessageStyle style;
    style.font.nSize = size;
    // The edges are inclusive: 0 to 299 is the 300 pixels of the view. The bottom of 32767 leaves
    // the text room to run far below the view, which is what gives the tests something to scroll.
    style.context.rectWritable = {0, 0, 299, 32767};
    style.context.pitchLine = pitchLine;
    view->SetMessageStyle(style);
    return view;
  }

  // Returns the indexes of the paragraphs that have a child sprite now, in rising order.
  // Paragraphs that are measured but no longer shown are left out.
  static std::vector<uint32_t> BuiltParagraphs(const MGLSpriteSmartTextView &view) {
    std::vector<uint32_t> built;
    for (uint32_t i = 0; i < view.GetParagraphCount(); ++i) {
      if (view.GetParagraph(i)->child != nullptr) built.push_back(i);
    }
    return built;
  }
};

// A break at the top level of the markup ends a paragraph, but one inside an element such as
// <font> does not. A break at the end opens an empty paragraph: "a&#10;&#10;b<br/>" gives a, an
// empty one, b and an empty one, so 4. Empty text still has one paragraph.
TEST_F(SmartTextViewTest, TextSplitsIntoParagraphs) {
  struct SplitRow {
    const wchar_t *markup;
    uint32_t paragraphs;
  } rows[] = {
      // Line feeds reach the text only as references: the parser joins the lines of a text.
      {L"a&#10;b", 2},   {L"a&#10;", 2}, {L"", 1}, {L"a<br/>b", 2}, {L"<font>a<br/>b</font>", 1},
      {L"a&#10;&#10;b<br/>", 4}, {L"a\nb", 1},
  };
  for (const SplitRow &row : rows) {
    auto view = MakeView(100, 20);
    view->SetText(SSystem::SString(row.markup));
    EXPECT_EQ(view->GetParagraphCount(), row.paragraphs) << std::wstring(row.markup);
  }
  auto view = MakeView(100, 20);
  view->SetText(SSystem::SString(L"a&#10;b"));
  const MGLSpriteSmartTextView::Paragraph *first = view->GetParagraph(0);
  ASSERT_EQ(first->nodes.GetChildCount(), 1u);
  // The line feed stays with the paragraph it closes, in the same text node. GetText returns the
  // markup as it was set, with the reference not decoded.
  EXPECT_EQ(std::wstring(first->nodes.GetChildAt(0)->contents.GetWideCharArray()), L"a\n");
  EXPECT_EQ(std::wstring(view->GetText().GetWideCharArray()), L"a&#10;b");
}

TEST_F(SmartTextViewTest, OnlyVisibleParagraphsAreBuilt) {
  auto view = MakeView(100, 40);
  view->SetText(SSystem::SString(L"A&#10;B&#10;C&#10;D&#10;E&#10;F"));
  ASSERT_EQ(view->GetParagraphCount(), 6u);
  // Paragraphs of 40 start at 0, 40, 80, 120 and so on. The view shows 0 to 99, so the one
  // starting at 80 is built although it is cut off, and the one at 120 is not.
  EXPECT_EQ(BuiltParagraphs(*view), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(view->GetChildCount(), 3u);
  EXPECT_EQ(view->GetParagraph(2)->top, 80);
  EXPECT_EQ(view->GetParagraph(2)->height, 40);
  EXPECT_FALSE(view->GetParagraph(3)->IsMeasured());
  // Three measured paragraphs give 120. The three not yet measured are estimated at one line of 40
  // each, so the total is 240 before they are laid out.
  EXPECT_EQ(view->GetContentHeight(), 120 + 3 * 40);

  view->SetScrollPos(50, MovenaGL::MGLSprite::scrollVert);
  // At scroll 50 the view shows 50 to 149. Paragraph 0 ends at 39 and loses its child, while
  // paragraph 3, from 120, comes into sight and is built.
  EXPECT_EQ(BuiltParagraphs(*view), (std::vector<uint32_t>{1, 2, 3}));
  // A child is placed at the paragraph's top less the scroll: 40 - 50 = -10.
  EXPECT_EQ(view->GetParagraph(1)->child->GetParameter().vDst[1], -10.0);
  EXPECT_EQ(view->GetParagraph(0)->height, 40);  // measured, no child
  view->SetScrollPos(0, MovenaGL::MGLSprite::scrollDefault);
  EXPECT_EQ(BuiltParagraphs(*view), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(view->GetParagraph(0)->child->GetParameter().vDst[1], 0.0);
  EXPECT_EQ(view->GetScrollRange(MovenaGL::MGLSprite::scrollHorz), 0);

  MovenaGL::MGLSpriteRect rect{};
  ASSERT_TRUE(view->GetRectangle(&rect));
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.right, 299);
  // Only a lower bound is checked, because the third paragraph spans 80 to 119 and may reach past
  // the view's last row, 99.
  EXPECT_GE(rect.bottom, 99);

  // A last line that holds text counts one line more than the pen's y.
  view->SetText(SSystem::SString(L"A&#10;B"));
  EXPECT_EQ(view->GetParagraph(0)->height, 40);
  EXPECT_EQ(view->GetParagraph(1)->height, 40);
  EXPECT_EQ(view->GetContentHeight(), 80);
}

TEST_F(SmartTextViewTest, WheelAndDragScrollWithinTheContent) {
  auto view = MakeView(100, 20, 24);
  std::wstring text;
  // Each round adds a line feed after its letter, so the text has 41 paragraphs, the last of them
  // empty.
  for (int i = 0; i < 40; ++i) text += L"A&#10;";
  view->SetText(SSystem::SString(text.c_str()));
  struct WheelRow {
    int32_t amount, moved;
  } rows[] = {{256, 24}, {100, 9}, {-100, -9}, {-512, -48}};
  for (const WheelRow &row : rows) {
    // Every row starts again from 200, far enough from both ends that no clamp can change the
    // distance moved.
    view->SetScrollPos(200, MovenaGL::MGLSprite::scrollDefault);
    EXPECT_TRUE(view->OnMouseWheel(0, 0, row.amount, 0));
    EXPECT_EQ(view->GetScrollPos(MovenaGL::MGLSprite::scrollVert), 200 + row.moved) << row.amount;
  }

  // Dragging down lowers the scroll; it stops at 0 and at content minus view.
  view->SetScrollPos(30, MovenaGL::MGLSprite::scrollDefault);
  EXPECT_TRUE(view->OnLButtonDown(10, 50, 0));
  view->OnMouseMove(10, 50.4, 0);  // rounds to nothing: the point is kept
  // Measured from the kept point 50, the pointer is now 0.8 down, which rounds to 1 and takes the
  // scroll from 30 to 29. Had 50.4 become the new point, this step would be 0.4 and slow drags
  // would never move the text.
  view->OnMouseMove(10, 50.8, 0);
  EXPECT_EQ(view->GetScrollPos(MovenaGL::MGLSprite::scrollVert), 29);
  view->OnMouseMove(10, 500, 0);
  EXPECT_EQ(view->GetScrollPos(MovenaGL::MGLSprite::scrollVert), 0);
  // The clamp uses the estimate of the paragraphs not yet measured; the next step uses what the
  // layout measured.
  view->OnMouseMove(10, -100000, 0);
  view->OnMouseMove(10, -100001, 0);
  EXPECT_EQ(view->GetScrollPos(MovenaGL::MGLSprite::scrollVert), view->GetContentHeight() - 100);
  // The 40 lettered paragraphs make 960, and the empty last one adds nothing once measured. The
  // furthest scroll is therefore 960 - 100 = 860.
  EXPECT_EQ(view->GetContentHeight(), 40 * 24);
  EXPECT_TRUE(view->OnLButtonUp(10, 0, 0));
  EXPECT_FALSE(view->IsDragging());

  // A press takes the key focus only for a focusable view.
  for (bool focusable : {false, true}) {
    MovenaGL::MGLSprite parent;
    parent.AddChild(view.get());
    const uint64_t focus = MovenaGL::MGLSprite::uiFocusable;
    // The first argument holds the flags to set and the second those to clear, so each round
    // passes the flag on one side and 0 on the other.
    view->ModifyUIFlags(focusable ? focus : 0, focusable ? 0 : focus);
    EXPECT_TRUE(view->OnLButtonDown(10, 50, 0));
    EXPECT_TRUE(view->OnLButtonUp(10, 50, 0));
    EXPECT_EQ(parent.GetKeyFocus(), focusable ? view.get() : nullptr) << focusable;
    // The view belongs to the unique_ptr and outlives this round's parent, so the tie is cut
    // before the parent goes out of scope.
    parent.DetachChild(view.get());
  }

  // A negative line pitch steps the wheel by itself; the estimate of unmeasured paragraphs
  // uses the font size.
  auto backwards = MakeView(100, 20, -10);
  backwards->SetText(SSystem::SString(text.c_str()));
  // This ends as the index of the last paragraph in the measured run from the top, not as a count.
  // That is why the number of unmeasured ones below takes off one more: with index 5 of 41
  // paragraphs, 41 - 1 - 5 = 35 remain.
  uint32_t measured = 0;
  while (backwards->GetParagraph(measured + 1)->IsMeasured()) ++measured;
  const MGLSpriteSmartTextView::Paragraph *last = backwards->GetParagraph(measured);
  const int32_t unmeasured = static_cast<int32_t>(backwards->GetParagraphCount() - 1 - measured);
  ASSERT_GT(unmeasured, 0);
  EXPECT_EQ(backwards->GetContentHeight(), last->top + last->height + unmeasured * 20);
  backwards->SetScrollPos(200, MovenaGL::MGLSprite::scrollDefault);
  EXPECT_TRUE(backwards->OnMouseWheel(0, 0, 256, 0));
  // One wheel step is the pitch with its sign, so the same 256 that raised the scroll above lowers
  // it here: 200 - 10 = 190.
  EXPECT_EQ(backwards->GetScrollPos(MovenaGL::MGLSprite::scrollVert), 190);

  auto shortView = MakeView(100, 20);
  shortView->SetText(SSystem::SString(L"A"));
  EXPECT_TRUE(shortView->OnMouseWheel(0, 0, 2560, 0));
  // The wheel asks for ten steps, but a single line is shorter than the view, so the clamp leaves
  // no position except 0.
  EXPECT_EQ(shortView->GetScrollPos(MovenaGL::MGLSprite::scrollVert), 0);
}

// A scroll bar double: remembers what it was told, answers a position it was given.
class SmartViewBarDouble : public MovenaGL::MGLSprite {
 public:
  // The setters drop their second argument, so the double keeps one range and one position
  // whatever direction it is told.
  void SetScrollRange(int32_t value, int32_t) override { range = value; }
  void SetScrollPos(int32_t value, int32_t) override { position = value; }
  int32_t GetScrollPos(int32_t) override { return position; }
  // Both start at -1, a value the tests never expect from the view, so a bar that was told 0
  // differs from one that was told nothing.
  int32_t range = -1, position = -1;
};

TEST_F(SmartTextViewTest, ScrollBarsFollowAndLead) {
  auto view = MakeView(100, 40);
  view->SetText(SSystem::SString(L"A&#10;B&#10;C&#10;D"));
  SmartViewBarDouble bar;
  MovenaGL::MGLBasicForm::TrackBar track;
  view->SetTrackBar(&track);
  view->AttachScrollBar(&bar);
  // Attaching tells the bar its range and position at once, with no scroll needed first. The range
  // is content less view: 4 * 40 - 100 = 60.
  EXPECT_EQ(bar.range, 160 - 100);
  EXPECT_EQ(bar.position, 0);
  EXPECT_EQ(track.GetRange(), 60u);
  EXPECT_EQ(track.GetValue(), 0u);
  bar.position = 70;  // unclamped, as the bar says
  // The view reads the position back from the bar and takes it as it is, even though 70 lies
  // beyond the range of 60. Clamping belongs to the wheel and the drag.
  EXPECT_FALSE(view->OnScroll(&bar, MovenaGL::MGLSpriteScrollListener::scrollDrag));
  EXPECT_EQ(view->GetScrollPos(MovenaGL::MGLSprite::scrollVert), 70);
  EXPECT_EQ(BuiltParagraphs(*view), (std::vector<uint32_t>{1, 2, 3}));
  auto *listener = BSLCast<MovenaGL::MGLSpriteScrollListener>(static_cast<MovenaGL::MGLSprite *>(view.get()));
  // The view is both a sprite and a listener, and the two bases may lie at different addresses.
  // The cast from the sprite side has to give the listener's own pointer.
  EXPECT_EQ(listener, static_cast<MovenaGL::MGLSpriteScrollListener *>(view.get()));
  // The bar and the track are declared after the view and so are destroyed before it. Both are
  // released here so that the view does not outlive something it still points to.
  view->DetachScrollBar(&bar);
  view->SetTrackBar(nullptr);
}

TEST_F(SmartTextViewTest, FacesCopiesAndSavedBody) {
  auto view = MakeView(100, 20);
  MGLSpriteMessage::MessageStyle style = view->GetStyle();
  style.fontRuby = {0, 0, L"RubyFace"};
  view->SetMessageStyle(style);
  // The ruby size was given as 0, and SetMessageStyle filled in a size of its own while keeping
  // the face.
  EXPECT_EQ(view->GetStyle().fontRuby.nSize, 8u);
  view->SetText(SSystem::SString(L"A&#10;B<br/>C"));
  // Three lines of 20 fit in the view of 100, yet the 5 is kept: SetScrollPos does not clamp. The
  // saved body must bring this value back, while the copy starts at 0.
  view->SetScrollPos(5, MovenaGL::MGLSprite::scrollDefault);
  view->SetPosition(30, 40);
  view->AddOwnedChild(new MovenaGL::MGLSprite);  // a child of its own, not a paragraph

  std::unique_ptr<MGLSpriteSmartTextView> copy(static_cast<MGLSpriteSmartTextView *>(
      static_cast<MovenaGL::MGLSprite *>(view->Duplicate())));
  EXPECT_EQ(std::wstring(copy->GetStyle().fontRuby.strFace), L"RubyFace");
  EXPECT_EQ(copy->GetParagraphCount(), 3u);
  EXPECT_EQ(copy->GetChildCount(), 4u);  // its own paragraphs, no copies of the source's
  EXPECT_EQ(copy->GetParameter().vDst[0], 30.0);
  EXPECT_EQ(copy->GetScrollPos(MovenaGL::MGLSprite::scrollVert), 0);

  sprite_test::MemoryStream out;
  // WriteObject also records which class was written, so ReadObject can create the object itself.
  // SaveObject and LoadObject, used in later tests, need an object of the right class at hand.
  ASSERT_EQ(MovenaGL::MGLObject::WriteObject(view.get(), &out.file), 0);
  const std::vector<uint8_t> written = out.Written();
  SSystem::SByteBuffer in;
  sprite_test::LoadStream(&in, written);
  std::unique_ptr<MovenaGL::MGLObject> loaded(MovenaGL::MGLObject::ReadObject(&in));
  auto *back = dynamic_cast<MGLSpriteSmartTextView *>(loaded.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::wstring(back->GetText().GetWideCharArray()), L"A&#10;B<br/>C");
  EXPECT_EQ(back->GetParagraphCount(), 3u);
  // Three paragraphs rebuilt from the text and the one plain child from the body. Had the
  // paragraph sprites been saved as well, they would be counted twice.
  EXPECT_EQ(back->GetChildCount(), 4u);
  EXPECT_EQ(view->GetChildCount(), 4u);  // saving put the shown paragraphs back
  EXPECT_EQ(back->GetScrollPos(MovenaGL::MGLSprite::scrollVert), 5);
  EXPECT_EQ(back->GetViewHeight(), 100u);
  EXPECT_EQ(std::wstring(back->GetStyle().fontRuby.strFace), L"RubyFace");

  // Cut bodies fail.
  for (size_t cut = 0; cut + 1 < written.size(); cut += 7) {
    std::vector<uint8_t> part(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(cut));
    sprite_test::LoadStream(&in, part);
    std::unique_ptr<MovenaGL::MGLObject> none(MovenaGL::MGLObject::ReadObject(&in));
    EXPECT_EQ(none, nullptr) << cut;
  }
  // A buffered view past what a saved sprite buffer may hold is refused before anything grows.
  MGLSpriteSmartTextView huge;
  EXPECT_EQ(huge.SetViewSize(0x7FFFFFFFu, 0x7FFFFFFFu, true), 3);
  EXPECT_EQ(huge.GetBuffer(), nullptr);
  // The refused call leaves the size unset as well, so the view never claims an area it has no
  // buffer for.
  EXPECT_EQ(huge.GetViewHeight(), 0u);

  view->SetTextFont(L"Hollow;Default", 0);
  // The first name of the list goes to the ruby face as well as the body face, replacing the
  // RubyFace set above.
  EXPECT_EQ(std::wstring(view->GetStyle().fontRuby.strFace), L"Hollow");
  EXPECT_EQ(std::wstring(view->GetStyle().font.strFace), L"Hollow");
}

TEST_F(SmartTextViewTest, AnyShortWriteFailsAndKeepsTheShownParagraphs) {
  auto view = MakeView(100, 20);
  view->SetText(SSystem::SString(L"A&#10;B<br/>C"));
  ASSERT_EQ(view->GetChildCount(), 3u);
  sprite_test::MemoryStream whole;
  ASSERT_EQ(view->SaveObject(&whole.file), 0);
  // The full save gives the exact length, so the loop can stop the writer after every possible
  // number of bytes, from 0 to one short of the whole.
  const size_t total = whole.Written().size();
  for (size_t limit = 0; limit < total; ++limit) {
    sprite_test::LimitedWriteBuffer out(limit);
    EXPECT_EQ(view->SaveObject(&out), 1) << limit;
    EXPECT_EQ(view->GetChildCount(), 3u) << "a failed save puts the paragraphs back too, at " << limit;
  }
  // Exactly the full length must pass, which shows that the failures above came from the limit and
  // not from the limited buffer.
  sprite_test::LimitedWriteBuffer enough(total);
  EXPECT_EQ(view->SaveObject(&enough), 0);
}

}  // namespace

namespace {

// The seeds of the saved-body fuzz target are written by our own writers (with
// RUXAL_WRITE_MESSAGE_FUZZ_SEEDS=1) and must keep reading back as their classes.
TEST_F(SmartTextViewTest, FuzzSeedsReadBack) {
  const std::string folder = std::string(RUXAL_SOURCE_DIR) + "/tests/fuzz/corpus/message_bodies/";
  auto message = MakeMessage(16, 200, 100);
  MGLSpriteMessage::ViewActionStyle action;
  action.msecPerChar = 30;
  action.msecFade = 60;
  message->SetViewActionStyle(action);
  message->AddMessageXML(L"A<br/>B <font size=\"200%\">C</font><ruby reading=\"r\">D</ruby><a href=\"http://a/\">e</a>"
                         L"<phrase>F</phrase><speed ms_per_char=\"5\">G</speed><wait time=\"9\"/>");
  // The step of 40 is past one character's 30 but short of the fade's 60, so the message is saved
  // in the middle of its show.
  message->OnTimer(40);
  auto view = std::make_unique<MGLSpriteSmartTextView>();
  view->SetViewSize(120, 60, false);
  view->SetText(SSystem::SString(L"one&#10;two<br/>three&#10;<font size=\"30\">four</font>"));
  view->SetScrollPos(12, MovenaGL::MGLSprite::scrollDefault);
  struct SeedRow {
    const char *file;
    MovenaGL::MGLObject *object;
  } rows[] = {{"gen_message", message.get()}, {"gen_smart_text_view", static_cast<MovenaGL::MGLSprite *>(view.get())}};
  for (const SeedRow &row : rows) {
    sprite_test::MemoryStream out;
    ASSERT_EQ(MovenaGL::MGLObject::WriteObject(row.object, &out.file), 0);
    const std::vector<uint8_t> bytes = out.Written();
    // Without the variable the fresh bytes are not used: the stored file is not compared with
    // them, only read back. With it, the file is replaced first and then goes through the same
    // read.
    if (golden_png::RewriteRequested("RUXAL_WRITE_MESSAGE_FUZZ_SEEDS")) {
      FILE *file = std::fopen((folder + row.file).c_str(), "wb");
      ASSERT_NE(file, nullptr);
      std::fwrite(bytes.data(), 1, bytes.size(), file);
      std::fclose(file);
    }
    FILE *file = std::fopen((folder + row.file).c_str(), "rb");
    ASSERT_NE(file, nullptr) << row.file;
    std::vector<uint8_t> stored(1 << 16);
    // The buffer holds 65536 bytes and shrinks to what was read, so a seed has to stay within that
    // size to be loaded whole.
    stored.resize(std::fread(stored.data(), 1, stored.size(), file));
    std::fclose(file);
    SSystem::SByteBuffer in;
    sprite_test::LoadStream(&in, stored);
    std::unique_ptr<MovenaGL::MGLObject> loaded(MovenaGL::MGLObject::ReadObject(&in));
    ASSERT_NE(loaded, nullptr) << row.file;
    EXPECT_EQ(loaded->GetRuntimeClass(), row.object->GetRuntimeClass()) << row.file;
  }
}

}  // namespace

namespace {

// A skin whose one style is a message style.
class SmartViewSkinDouble : public MovenaGL::MGLSkinManager {
 public:
  SmartViewSkinDouble() {
    message_test::ParseElementText(styles_, "<style><font size=\"20\"/><arrange left=\"4\"/></style>", L"style");
  }
  // Only the id "log" finds the style element; any other id gets null. The element belongs to
  // styles_, so it is valid as long as this skin lives.
  SSystem::SXMLDocument *FindStyle(const wchar_t *id) override {
    return std::wstring(id) == L"log" ? styles_.FindElement(SSystem::SXMLDocument::xmlTag, L"style") : nullptr;
  }

 private:
  SSystem::SXMLDocument styles_;
};

TEST_F(SmartTextViewTest, SkinBuildsViewsFromItems) {
  SmartViewSkinDouble skin;
  SSystem::SXMLDocument document;
  SSystem::SXMLDocument *item = const_cast<SSystem::SXMLDocument *>(message_test::ParseElementText(
      document, "<smart_text style=\"log\" width=\"200\" height=\"80\"><text>one<br/>two</text></smart_text>",
      L"smart_text"));
  ASSERT_NE(item, nullptr);
  std::unique_ptr<MovenaGL::MGLSprite> built(skin.CreateSmartTextItem(item));
  auto *view = dynamic_cast<MGLSpriteSmartTextView *>(built.get());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetViewWidth(), 200u);
  EXPECT_EQ(view->GetViewHeight(), 80u);
  // A view made from a skin item is buffered, unlike those of MakeView, which passes false.
  EXPECT_TRUE(view->IsBuffered());
  EXPECT_EQ(view->GetStyle().font.nSize, 20u);
  EXPECT_EQ(view->GetStyle().context.rectWritable.left, 4);
  // The style gives only the left edge, and the item's width supplies the rest: 4 + 200 - 1 = 203.
  EXPECT_EQ(view->GetStyle().context.rectWritable.right, 203);
  EXPECT_EQ(view->GetStyle().context.rectWritable.bottom, 32766);
  EXPECT_EQ(view->GetParagraphCount(), 2u);
  EXPECT_EQ(view->GetSkin(), &skin);

  const SSystem::SXMLDocument *flat = message_test::ParseElementText(
      document, "<smart_text width=\"0\" height=\"80\" text=\"x\"/>", L"smart_text");
  // A width of 0 yields no view at all, even with a height and a text given.
  EXPECT_EQ(skin.CreateSmartTextItem(const_cast<SSystem::SXMLDocument *>(flat)), nullptr);
}

}  // namespace

namespace {

TEST_F(SmartTextViewTest, LeavingEndsTheDragAndADetachedBarHearsNoMore) {
  auto view = MakeView(100, 20);
  std::wstring text;
  for (int i = 0; i < 20; ++i) text += L"A&#10;";
  view->SetText(SSystem::SString(text.c_str()));
  SmartViewBarDouble bar, other;
  view->AttachScrollBar(&bar);
  view->DetachScrollBar(&other);  // not the attached one: kept
  EXPECT_TRUE(view->OnLButtonDown(10, 50, 0));
  view->OnMouseMove(10, 40, 0);
  // The pointer went up from 50 to 40, which raises the scroll by 10; the attached bar hears of it
  // in the same step.
  EXPECT_EQ(view->GetScrollPos(MovenaGL::MGLSprite::scrollVert), 10);
  EXPECT_EQ(bar.position, 10);
  view->OnMouseLeave(0);
  EXPECT_FALSE(view->IsDragging());
  view->OnMouseMove(10, 0, 0);
  EXPECT_EQ(view->GetScrollPos(MovenaGL::MGLSprite::scrollVert), 10) << "no drag after the pointer left";

  view->DetachScrollBar(&bar);
  EXPECT_TRUE(view->OnMouseWheel(0, 0, 256, 0));
  // This view has a line pitch of 0, so a wheel step falls back to the font size: 10 + 20 = 30.
  EXPECT_EQ(view->GetScrollPos(MovenaGL::MGLSprite::scrollVert), 30);
  EXPECT_EQ(bar.position, 10) << "a detached bar is told nothing";
}

TEST_F(SmartTextViewTest, TheRectangleCoversTheViewAndWhatReachesBeyondIt) {
  // Nothing drawn: the view's area alone.
  MGLSpriteSmartTextView empty;
  ASSERT_EQ(empty.SetViewSize(300, 100, false), 0);
  // The odd start values show that GetRectangle sets every edge itself and does not extend the
  // rectangle it is handed.
  MovenaGL::MGLSpriteRect rect{7, 7, 7, 7};
  ASSERT_TRUE(empty.GetRectangle(&rect));
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, 299);
  EXPECT_EQ(rect.bottom, 99);
  // Text scrolled left reaches before the view's left edge.
  auto view = MakeView(100, 20);
  view->SetText(SSystem::SString(L"A"));
  view->SetScrollPos(10, MovenaGL::MGLSprite::scrollHorz);
  ASSERT_TRUE(view->GetRectangle(&rect));
  EXPECT_EQ(rect.left, -10);
  // The right edge stays at 299 although the text moved left, because the view's own area is
  // always part of the result.
  EXPECT_EQ(rect.right, 299);
}

// Names the one skin it knows.
class SmartViewMapper : public MovenaGL::MGLObjectSavingMapper {
 public:
  const wchar_t *GetObjectName(MovenaGL::MGLObject *object) override { return object == skin ? L"skin.xml" : nullptr; }
  SSystem::SObject *FindObjectByName(const wchar_t *name) override {
    // With known set to false the mapper still gives the name when saving but finds nothing when
    // loading. A null name is treated as an empty one.
    return known && std::wstring(name != nullptr ? name : L"") == L"skin.xml" ? skin : nullptr;
  }
  MovenaGL::MGLObject *skin = nullptr;
  bool known = true;
};

TEST_F(SmartTextViewTest, TheSkinTravelsByTheMappersName) {
  MovenaGL::MGLSkinManager skin;
  SmartViewMapper mapper;
  mapper.skin = &skin;
  // Saving and loading take no mapper argument; they find it in the thread's storage under this
  // name, so it must be in place before either call.
  SSystem::SThread::SetLocalStorage(MovenaGL::MGLObjectSavingMapper::kStorageName, static_cast<SSystem::SObject *>(&mapper));
  auto view = MakeView(100, 20);
  view->SetSkin(&skin);
  view->SetText(SSystem::SString(L"A"));
  sprite_test::MemoryStream out;
  ASSERT_EQ(view->SaveObject(&out.file), 0);
  const std::vector<uint8_t> written = out.Written();
  SSystem::SByteBuffer in;
  for (bool known : {true, false}) {
    mapper.known = known;
    MGLSpriteSmartTextView back;
    MovenaGL::MGLSkinManager before;
    back.SetSkin(&before);
    sprite_test::LoadStream(&in, written);
    ASSERT_EQ(back.LoadObject(&in), 0);
    // A saved name that leads to no object clears the skin to null; the skin set before loading is
    // not kept.
    EXPECT_EQ(back.GetSkin(), known ? &skin : nullptr) << known;
  }
  // The entry is taken out before the mapper goes out of scope, and the load below depends on its
  // absence.
  SSystem::SThread::SetLocalStorage(MovenaGL::MGLObjectSavingMapper::kStorageName, nullptr);
  // Without a mapper the skin stays as it was.
  MGLSpriteSmartTextView kept;
  MovenaGL::MGLSkinManager own;
  kept.SetSkin(&own);
  sprite_test::LoadStream(&in, written);
  ASSERT_EQ(kept.LoadObject(&in), 0);
  EXPECT_EQ(kept.GetSkin(), &own);
}

}  // namespace
