// Hit testing, mouse dispatch with hover and capture, listeners, key focus navigation,
// commands and XML attributes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sprite/sprite_test_support.h"

namespace {

using MovenaGL::MGLSprite;
using sprite_test::WatchedSprite;

class SpriteInput : public sprite_test::SpriteTest {};

// The child has no image, so its clickable rectangle is what makes it hittable. The object is a
// WatchedSprite behind a base pointer, which is why tests may static_cast the result to read its
// counters. The caller must hand it to AddOwnedChild or delete it.
MGLSprite *InputChild(int32_t priority, int32_t x, int32_t y, int32_t size, uint64_t uiFlags = 0) {
  auto *child = new WatchedSprite();
  child->ChangePriority(priority);
  child->SetClickableRect(0, 0, size, size);
  child->SetPosition(x, y);
  child->ModifyUIFlags(uiFlags, 0);
  return child;
}

// The smaller priority value is in front. The back child is added first, so the result shows that
// priority decides and not the order of insertion.
TEST_F(SpriteInput, FrontMostChildIsHitUnlessHitTransparent) {
  MGLSprite parent;
  MGLSprite *front = InputChild(1, 0, 0, 10);
  MGLSprite *back = InputChild(2, 0, 0, 10);
  parent.AddOwnedChild(back);
  parent.AddOwnedChild(front);
  double point[2] = {5, 5};
  EXPECT_EQ(parent.GetHitSpriteAt(point), front);
  front->ModifyUIFlags(MGLSprite::uiHitTransparent, 0);
  // GetHitSpriteAt takes a writable array, so the point is filled again in the parent's
  // coordinates before the second query, whatever the first call left in it.
  point[0] = point[1] = 5;
  EXPECT_EQ(parent.GetHitSpriteAt(point), back);
}

// The point (5, 5) misses the modal end, which covers 100 to 110 on both axes, yet the scan stops
// there and the sprite of priority 1 beneath the point is not reported.
TEST_F(SpriteInput, MissedModalEndStopsTheScan) {
  MGLSprite parent;
  parent.AddOwnedChild(InputChild(0, 100, 100, 10, MGLSprite::uiModalEnd));
  MGLSprite *later = InputChild(1, 0, 0, 10);
  parent.AddOwnedChild(later);
  double point[2] = {5, 5};
  EXPECT_EQ(parent.GetHitSpriteAt(point), nullptr);
  // Priority 0 puts the modal end at index 0. The second argument of ModifyUIFlags names the bits
  // to clear, the first the bits to set.
  parent.GetChildAt(0)->ModifyUIFlags(0, MGLSprite::uiModalEnd);
  point[0] = point[1] = 5;
  EXPECT_EQ(parent.GetHitSpriteAt(point), later);
}

// Pins both sides of the threshold: alpha 7 misses and alpha 8 hits. The half coordinates land
// inside a pixel, so (1.5, 1.5) reads pixel (1, 1).
TEST_F(SpriteInput, ImagePixelsHitFromAlphaEight) {
  std::unique_ptr<MovenaGL::MGLImage> image(sprite_test::MakeSolidImage(4, 4, 0x00000000));
  ASSERT_NE(image, nullptr);
  sprite_test::SetPixelAlpha(image.get(), 1, 1, 7);
  sprite_test::SetPixelAlpha(image.get(), 2, 1, 8);
  MGLSprite sprite;
  sprite.AttachImage(image.get(), nullptr);
  EXPECT_FALSE(sprite.IsHitSprite(1.5, 1.5));
  EXPECT_TRUE(sprite.IsHitSprite(2.5, 1.5));
  // The clickable rectangle hits even on transparent pixels.
  sprite.SetClickableRect(0, 0, 2, 2);
  EXPECT_TRUE(sprite.IsHitSprite(1.5, 1.5));
}

// The drawer's own threshold is 128, not the 8 that a sprite uses for its attached image.
TEST_F(SpriteInput, DrawerHitsFromAlphaHalfAndTruncatesTowardZero) {
  std::unique_ptr<MovenaGL::MGLImage> image(sprite_test::MakeSolidImage(4, 4, 0xFFFFFFFF));
  ASSERT_NE(image, nullptr);
  sprite_test::SetPixelAlpha(image.get(), 1, 0, 127);
  sprite_test::SetPixelAlpha(image.get(), 2, 0, 128);
  MovenaGL::MGLSpriteDrawer drawer;
  struct Row {
    double x, y;
    bool hit;
  };
  // Truncation toward zero makes -0.5 read column 0 and hit, while -1.0 stays -1 and falls
  // outside. On the right edge 3.9 becomes 3, the last column, and 4.0 is already past the 4-pixel
  // image.
  const Row rows[] = {{1.5, 0.5, false}, {2.5, 0.5, true}, {-0.5, 0.5, true}, {-1.0, 0.5, false},
                      {4.0, 0.5, false}, {3.9, 3.9, true}};
  for (const Row &row : rows) EXPECT_EQ(drawer.IsHitAt(row.x, row.y, image.get()), row.hit) << row.x << "," << row.y;
  EXPECT_FALSE(drawer.IsHitAt(0, 0, nullptr));
  // A 32-bit image without the alpha flag is hit at every pixel inside it, whatever its
  // alpha bytes hold (here 0).
  std::unique_ptr<MovenaGL::MGLImage> opaque(test_images::MakeBufferImage(MovenaGL::formatRGB, 32, 2, 1));
  ASSERT_NE(opaque, nullptr);
  EXPECT_TRUE(drawer.IsHitAt(1.5, 0.5, opaque.get()));
  // The image is 2 pixels wide, so x = 2.0 is the first position outside it.
  EXPECT_FALSE(drawer.IsHitAt(2.0, 0.5, opaque.get()));
  // An 8-bit image with the clipping flag misses exactly where a pixel holds the clip colour;
  // the same bytes without the flag are hit everywhere.
  for (const bool clipped : {true, false}) {
    MovenaGL::MGLImage keyed;
    MovenaGL::MGLImageBufferInfo info{};
    info.format = MovenaGL::formatGray | (clipped ? MovenaGL::formatFlagClipping : 0u);
    info.depth = 8;
    info.width = 3;
    info.height = 1;
    info.colorClip = 5;
    ASSERT_EQ(keyed.CreateBuffer(&info, 0, 1, 0), 0);
    MovenaGL::MGLImageBufferInfo described{};
    ASSERT_EQ(keyed.GetImageInfo(&described), 0);
    // Reading the colour back first makes sure the misses checked below depend on a clip colour
    // the image really kept.
    ASSERT_EQ(described.colorClip, 5u);
    // The three pixels get 4, 5 and 6, so only the middle one equals the clip colour 5. Its
    // neighbours on either side show that the comparison is for equality and not a threshold.
    for (int32_t i = 0; i < 3; ++i) sprite_test::SetPixelAlpha(&keyed, i, 0, static_cast<uint8_t>(4 + i));
    EXPECT_TRUE(drawer.IsHitAt(0.5, 0.5, &keyed));
    EXPECT_EQ(drawer.IsHitAt(1.5, 0.5, &keyed), !clipped);
    EXPECT_TRUE(drawer.IsHitAt(2.5, 0.5, &keyed));
  }
  // The sevens are markers: without an image the call reports failure and must leave x as the
  // caller set it.
  int32_t x = 7, y = 7, w = 7, h = 7;
  EXPECT_FALSE(drawer.GetDrawSize(&x, &y, &w, &h, nullptr));
  EXPECT_EQ(x, 7);
}

// A covers x from 0 to 10 and B from 20 to 30, both in the parent. Moving from 5 to 25 therefore
// leaves A and enters B in one call, and A has to hear of the leave although the pointer is no
// longer over it.
TEST_F(SpriteInput, HoverLeaveAndCapture) {
  MGLSprite parent;
  auto *a = static_cast<WatchedSprite *>(InputChild(0, 0, 0, 10));
  auto *b = static_cast<WatchedSprite *>(InputChild(0, 20, 0, 10));
  parent.AddOwnedChild(a);
  parent.AddOwnedChild(b);
  parent.OnMouseMove(5, 5, 0);
  EXPECT_EQ(a->moves, 1);
  parent.OnMouseMove(25, 5, 0);
  EXPECT_EQ(a->leaves, 1);
  EXPECT_EQ(b->moves, 1);
  EXPECT_EQ(parent.GetHoverChild(0), b);
  // A takes the capture: B gets nothing, A gets the moves in its own coordinates.
  EXPECT_EQ(a->SetMouseCapture(), 1);
  EXPECT_EQ(parent.GetMouseCapture(), a);
  parent.OnMouseMove(27, 6, 0);
  EXPECT_EQ(b->moves, 1);
  EXPECT_EQ(a->moves, 2);
  // A sits at x = 0, so the parent's 27 is also 27 in A's coordinates, even though that lies
  // outside A's rectangle and inside B's.
  EXPECT_DOUBLE_EQ(a->lastX, 27);
  // B takes the capture while A still holds it, and A must be told once that it lost it. Releasing
  // B then leaves the parent with no capture at all, not with A's old one.
  b->SetMouseCapture();
  EXPECT_EQ(a->captureReleased, 1);
  b->ReleaseMouseCapture();
  EXPECT_EQ(parent.GetMouseCapture(), nullptr);
}

// Counts left presses only. Both operations return false, which reports the press as not consumed,
// so one press can be counted in both phases.
class CountingMouseListener : public MovenaGL::MGLSpriteMouseListener {
 public:
  int downs = 0;
  int afters = 0;
  bool OnLButtonDown(MGLSprite *, uint64_t, double, double) override {
    ++downs;
    return false;
  }
  bool AfterLButtonDown(MGLSprite *, uint64_t, double, double) override {
    ++afters;
    return false;
  }
};

TEST_F(SpriteInput, NoListenerFlagSkipsListenersAndButtonsRouteByIndex) {
  MGLSprite parent;
  auto *child = static_cast<WatchedSprite *>(InputChild(0, 0, 0, 10));
  parent.AddOwnedChild(child);
  CountingMouseListener listener;
  parent.AttachMouseListener(&listener);
  parent.OnButtonDown(5, 5, MGLSprite::kMouseNoListener);
  EXPECT_EQ(listener.downs, 0);
  EXPECT_EQ(listener.afters, 0);
  EXPECT_EQ(child->buttonDowns, 1);
  parent.OnButtonDown(5, 5, 0);
  EXPECT_EQ(listener.downs, 1);
  EXPECT_EQ(listener.afters, 1);
  // The bits from 16 up hold the button index, so 0x10000 is button 1. It goes to the right-button
  // operations, which is why the left count stays at 1 below.
  parent.OnButtonDown(5, 5, 0x10000);  // right button
  EXPECT_EQ(child->rightDowns, 1);
  EXPECT_EQ(listener.downs, 1);
  // The listener is declared after the parent and so is destroyed before it. Detaching keeps the
  // parent from holding a pointer to a dead object.
  parent.DetachMouseListener(&listener);
  EXPECT_EQ(parent.GetMouseListener(), nullptr);
}

// The low 16 bits of the flags are the pointer id and the bits above them the button index:
// 0x00010005 is pointer 5 with button 1, the right one. Pointers are kept in order of first
// appearance, here 0, 1, 5, so pointer 5 is at index 2.
TEST_F(SpriteInput, MouseStateListenerKeepsPointersInOrder) {
  MovenaGL::MGLSpriteMouseStateListener listener;
  listener.OnMouseMove(nullptr, 0, 1, 1);
  listener.OnMouseMove(nullptr, 1, 2, 2);
  listener.OnButtonDown(nullptr, 0x00010005, 3, 3);
  EXPECT_EQ(listener.GetStateCount(), 3u);
  EXPECT_EQ(listener.GetStateAt(2)->right, 1);
  // Releasing the left button must not clear the right one still held by pointer 5, but the
  // position moves to the place of the release.
  listener.OnButtonUp(nullptr, 0x00000005, 4, 4);  // same pointer, left button
  EXPECT_EQ(listener.GetStateAt(2)->right, 1);
  EXPECT_DOUBLE_EQ(listener.GetStateAt(2)->x, 4);
  // Removing pointer 0 shifts the others down, so pointer 1 is now at index 0. An index is
  // therefore not a lasting handle for a pointer; the id is.
  listener.OnMouseLeave(nullptr, 0);
  ASSERT_EQ(listener.GetStateCount(), 2u);
  EXPECT_EQ(listener.GetStateAt(0)->id, 1u);
  EXPECT_FALSE(listener.OnButtonDown(nullptr, 0x00030001, 9, 9));  // button 3 routes nowhere
  // The press was not consumed because button 3 has no operation, yet pointer 1 still took its new
  // position.
  EXPECT_DOUBLE_EQ(listener.GetStateAt(0)->x, 9);
}

// Names the per-button operation each generic one reached.
class RoutingMouseListener : public MovenaGL::MGLSpriteMouseStateListener {
 public:
  std::string reached;
  // Returning true lets the caller see from the generic operation's result that an override ran.
  // Only the last name is kept; an empty string means none was reached.
  bool Note(const char *name) {
    reached = name;
    return true;
  }
  // Only the per-button operations are overridden. The generic ones stay those of the base class,
  // since their routing is what is under test.
  bool OnLButtonDown(MGLSprite *, uint64_t, double, double) override { return Note("OnLButtonDown"); }
  bool OnLButtonUp(MGLSprite *, uint64_t, double, double) override { return Note("OnLButtonUp"); }
  bool OnLButtonDblClk(MGLSprite *, uint64_t, double, double) override { return Note("OnLButtonDblClk"); }
  bool OnRButtonDown(MGLSprite *, uint64_t, double, double) override { return Note("OnRButtonDown"); }
  bool OnRButtonUp(MGLSprite *, uint64_t, double, double) override { return Note("OnRButtonUp"); }
  bool OnRButtonDblClk(MGLSprite *, uint64_t, double, double) override { return Note("OnRButtonDblClk"); }
  bool OnMButtonDown(MGLSprite *, uint64_t, double, double) override { return Note("OnMButtonDown"); }
  bool OnMButtonUp(MGLSprite *, uint64_t, double, double) override { return Note("OnMButtonUp"); }
  bool OnMButtonDblClk(MGLSprite *, uint64_t, double, double) override { return Note("OnMButtonDblClk"); }
  bool AfterLButtonDown(MGLSprite *, uint64_t, double, double) override { return Note("AfterLButtonDown"); }
  bool AfterLButtonUp(MGLSprite *, uint64_t, double, double) override { return Note("AfterLButtonUp"); }
  bool AfterLButtonDblClk(MGLSprite *, uint64_t, double, double) override { return Note("AfterLButtonDblClk"); }
  bool AfterRButtonDown(MGLSprite *, uint64_t, double, double) override { return Note("AfterRButtonDown"); }
  bool AfterRButtonUp(MGLSprite *, uint64_t, double, double) override { return Note("AfterRButtonUp"); }
  bool AfterRButtonDblClk(MGLSprite *, uint64_t, double, double) override { return Note("AfterRButtonDblClk"); }
  bool AfterMButtonDown(MGLSprite *, uint64_t, double, double) override { return Note("AfterMButtonDown"); }
  bool AfterMButtonUp(MGLSprite *, uint64_t, double, double) override { return Note("AfterMButtonUp"); }
  bool AfterMButtonDblClk(MGLSprite *, uint64_t, double, double) override { return Note("AfterMButtonDblClk"); }
};

TEST_F(SpriteInput, GenericButtonOperationsRouteByButtonIndex) {
  using Generic = bool (RoutingMouseListener::*)(MGLSprite *, uint64_t, double, double);
  struct Row { const char *name; Generic op; };
  const Row rows[] = {{"OnButtonDown", &RoutingMouseListener::OnButtonDown},
                      {"OnButtonUp", &RoutingMouseListener::OnButtonUp},
                      {"OnButtonDblClk", &RoutingMouseListener::OnButtonDblClk},
                      {"AfterButtonDown", &RoutingMouseListener::AfterButtonDown},
                      {"AfterButtonUp", &RoutingMouseListener::AfterButtonUp},
                      {"AfterButtonDblClk", &RoutingMouseListener::AfterButtonDblClk}};
  for (const Row &row : rows) {
    const std::string generic = row.name;
    // rfind with position 0 can match only at the start, so this is a prefix test for "On".
    const std::string phase = generic.rfind("On", 0) == 0 ? "On" : "After";
    // Takes what follows the word "Button": in "AfterButtonDblClk" it is found at 5, and 5 + 6 =
    // 11 starts "DblClk".
    const std::string kind = generic.substr(generic.find("Button") + 6);
    for (uint64_t button = 0; button < 4; ++button) {
      // A new listener for each button keeps names and pointer states of one case out of the next,
      // so index 0 can only be pointer 7.
      RoutingMouseListener listener;
      const bool consumed = (listener.*row.op)(nullptr, (button << 16) | 7, 1, 2);
      // Button 1 of "OnButtonDown" gives "On" + 'R' + "Button" + "Down", so "OnRButtonDown".
      // Button 3 is past the three letters and must reach nothing.
      const std::string expected = button < 3 ? phase + "LRM"[button] + "Button" + kind : "";
      EXPECT_EQ(listener.reached, expected) << row.name << " button " << button;
      EXPECT_EQ(consumed, button < 3) << row.name << " button " << button;
      // Presses and releases mark the pointer's button; double clicks and afters leave it.
      const bool marks = phase == "On" && kind == "Down" && button < 3;
      const MovenaGL::MGLSpriteMouseStateListener::PointerState *state =
          listener.GetStateCount() != 0 ? listener.GetStateAt(0) : nullptr;
      const int down = state == nullptr ? 0 : button == 0 ? state->left : button == 1 ? state->right : state->middle;
      EXPECT_EQ(down, marks ? 1 : 0) << row.name << " button " << button;
      // A press or release records the pointer even for button 3, which routes nowhere. Double
      // clicks and the operations of the after phase do not create a state.
      EXPECT_EQ(state != nullptr, phase == "On" && kind != "DblClk") << row.name << " button " << button;
    }
  }
}

// The order is focusable, modal first, focusable, focusable, modal end, focusable. Focus starts at
// index 3 and may move only between 2 and 3: the focusable sprites at 0 and 5 lie beyond the modal
// marks and must not be reached.
TEST_F(SpriteInput, TabStopsAtModalEndShiftTabAtModalFirst) {
  MGLSprite parent;
  std::vector<MGLSprite *> kids;
  const uint64_t focusable = MGLSprite::uiFocusable;
  for (uint64_t flags : {focusable, uint64_t{MGLSprite::uiModalFirst}, focusable, focusable,
                         uint64_t{MGLSprite::uiModalEnd}, focusable}) {
    kids.push_back(InputChild(0, 0, 0, 1, flags));
    // AppendChild is used here without passing ownership, so the test deletes the children itself
    // at the end.
    parent.AppendChild(kids.back());
  }
  kids[3]->SetKeyFocus();
  EXPECT_EQ(parent.GetKeyFocus(), kids[3]);
  parent.OnKeyDown(9, 0);
  EXPECT_EQ(parent.GetKeyFocus(), kids[3]);  // the modal end keeps it
  parent.OnKeyDown(9, MGLSprite::kKeyShift);
  EXPECT_EQ(parent.GetKeyFocus(), kids[2]);
  parent.OnKeyDown(9, MGLSprite::kKeyShift);
  EXPECT_EQ(parent.GetKeyFocus(), kids[2]);  // the modal first keeps it
  for (MGLSprite *kid : kids) delete kid;
}

TEST_F(SpriteInput, ArrowKeysIgnoreSiblingsWithinOne) {
  std::unique_ptr<MovenaGL::MGLImage> image(sprite_test::MakeSolidImage(10, 10, 0xFFFFFFFF));
  MGLSprite parent;
  // The farther sprite at 30 comes before the one at 20, so taking the first candidate in child
  // order would give the wrong answer.
  const double xs[] = {0, 0.5, 30, 20};
  std::vector<MGLSprite *> kids;
  for (double x : xs) {
    auto *kid = new MGLSprite();
    // All the sprites share one image, which stays owned by the test and is released only after
    // they are deleted.
    kid->AttachImage(image.get(), nullptr);
    kid->SetPosition(x, x == 30 ? 8 : 0);
    kid->ModifyUIFlags(MGLSprite::uiFocusable, 0);
    parent.AppendChild(kid);
    kids.push_back(kid);
  }
  kids[0]->SetKeyFocus();
  // 0x27 is the right arrow key. A candidate's score adds its distance down to its distance right:
  // 30 + 8 = 38 against 20 + 0 = 20, and the lowest wins.
  parent.OnKeyDown(0x27, 0);
  // 0.5 is within 1.0; (20, 0) scores 20, (30, 8) scores 38.
  EXPECT_EQ(parent.GetKeyFocus(), kids[3]);
  for (MGLSprite *kid : kids) delete kid;
}

// Pins that one KillKeyFocus notifies the sprite twice, so code in OnKillFocus must bear being
// repeated. A sprite without a parent reports success for both setting and killing the focus.
TEST_F(SpriteInput, KillKeyFocusCallsOnKillFocusTwice) {
  MGLSprite parent;
  auto *child = static_cast<WatchedSprite *>(InputChild(0, 0, 0, 1, MGLSprite::uiFocusable));
  parent.AddOwnedChild(child);
  EXPECT_EQ(child->SetKeyFocus(), 1);
  EXPECT_EQ(child->setFocus, 1);
  EXPECT_TRUE((child->GetUIFlags() & MGLSprite::uiKeyFocused) != 0);
  child->KillKeyFocus();
  EXPECT_EQ(child->killFocus, 2);
  EXPECT_EQ(parent.GetKeyFocus(), nullptr);
  MGLSprite lone;
  EXPECT_EQ(lone.SetKeyFocus(), 1);
  EXPECT_EQ(lone.KillKeyFocus(), 1);
}

// Commands and XML.

TEST_F(SpriteInput, InputElementKeyAttribute) {
  struct Row {
    const wchar_t *xml;
    bool startSet;
    bool endSet;
  };
  // Only the exact lowercase "true" clears uiNoKeyInput. Any other value, even "TRUE" or an empty
  // one, sets it, and a missing attribute leaves the flag as it was, which the last two rows show
  // from both starting states.
  const Row rows[] = {
      {L"<input key=\"true\"/>", true, false}, {L"<input key=\"false\"/>", false, true},
      {L"<input key=\"TRUE\"/>", false, true}, {L"<input key=\"\"/>", false, true},
      {L"<input/>", true, true},               {L"<input/>", false, false},
  };
  for (const Row &row : rows) {
    MGLSprite sprite;
    sprite.ModifyUIFlags(row.startSet ? uint64_t{MGLSprite::uiNoKeyInput} : 0, 0);
    EXPECT_EQ(sprite.InvokeCommands(row.xml, nullptr), 0);
    EXPECT_EQ((sprite.GetUIFlags() & MGLSprite::uiNoKeyInput) != 0, row.endSet);
  }
}

TEST_F(SpriteInput, InvokeCommandsAppliesKnownElementsAndReportsTheRest) {
  MGLSprite sprite;
  // The result 1 reports the unknown element, but it does not stop the call: the element after it
  // is still applied.
  EXPECT_EQ(sprite.InvokeCommands(L"<unknown a=\"1\"/><basic_flag hit_transparency=\"true\"/>", nullptr), 1);
  EXPECT_TRUE((sprite.GetUIFlags() & MGLSprite::uiHitTransparent) != 0);
  EXPECT_EQ(sprite.InvokeCommands(L"<basic_flag hit_transparency=\"false\" modal_end=\"true\"/>", nullptr), 0);
  EXPECT_EQ(sprite.GetUIFlags() & (MGLSprite::uiHitTransparent | MGLSprite::uiModalEnd), MGLSprite::uiModalEnd);
  // Each attribute sets its own bit; the wheel, like the key, is refused unless it is "true".
  EXPECT_EQ(sprite.InvokeCommands(L"<basic_flag modal_first=\"true\"/><input wheel=\"no\"/>", nullptr), 0);
  EXPECT_EQ(sprite.GetUIFlags() & (MGLSprite::uiModalFirst | MGLSprite::uiNoWheelInput | MGLSprite::uiNoKeyInput),
            MGLSprite::uiModalFirst | MGLSprite::uiNoWheelInput);
  EXPECT_EQ(sprite.InvokeCommands(L"<input wheel=\"true\"/><basic_flag modal_first=\"false\"/>", nullptr), 0);
  EXPECT_EQ(sprite.GetUIFlags() & (MGLSprite::uiModalFirst | MGLSprite::uiNoWheelInput), 0u);
  // Text that is not well formed also gives 1, here a tag that is never closed and then an end tag
  // with the wrong name.
  EXPECT_EQ(sprite.InvokeCommands(L"<basic_flag modal_first=\"true\"", nullptr), 1);
  EXPECT_EQ(sprite.InvokeCommands(L"<input key=\"true\"></wrong>", nullptr), 1);
}

// Keeps each command text as it arrives and returns true, so PostCommand reports the command as
// handled while this listener is attached.
class CommandCatcher : public MovenaGL::MGLSpriteKeyListener {
 public:
  std::vector<std::wstring> commands;
  bool OnCommand(MGLSprite *, const wchar_t *command, int64_t, int64_t, int32_t, bool) override {
    commands.emplace_back(command);
    return true;
  }
};

// The command climbs from the sprite to the listener at the top and collects ids on the way. The
// unnamed sprite in between and the top, which has no id, add neither a name nor a separator.
TEST_F(SpriteInput, CommandsCarryTheIdPath) {
  MGLSprite top;
  CommandCatcher catcher;
  top.AttachKeyListener(&catcher);
  auto *dlg = new MGLSprite();
  dlg->SetId(SSystem::SString(L"dlg"));
  top.AddOwnedChild(dlg);
  auto *unnamed = new MGLSprite();
  dlg->AddOwnedChild(unnamed);
  auto *ok = new MGLSprite();
  ok->SetId(SSystem::SString(L"ok"));
  unnamed->AddOwnedChild(ok);
  EXPECT_TRUE(ok->PostCommand(L"click", 1, 2, MGLSprite::commandNormal, false));
  ASSERT_EQ(catcher.commands.size(), 1u);
  EXPECT_EQ(catcher.commands[0], L"dlg\\ok\\click");
  // A character beyond U+FFFF joins as a surrogate pair.
  ok->PostCommand(L"\U0001F600", 0, 0, 0, false);
  // U+1F600 less 0x10000 is 0xF600. Its upper part 0x3D gives 0xD83D and its low ten bits 0x200
  // give 0xDE00. Joining two wchar_t keeps the expectation the same where wchar_t is 32 bits wide.
  EXPECT_EQ(catcher.commands[1], std::wstring(L"dlg\\ok\\") + wchar_t(0xD83D) + wchar_t(0xDE00));
  top.DetachKeyListener(&catcher);
  EXPECT_FALSE(ok->PostCommand(L"click", 0, 0, 0, false));
}

// Answers the queries it knows.
class QueryAnswering : public MGLSprite {
 public:
  bool QueryCommand(const wchar_t *command, int64_t, int64_t) override { return std::wstring(command) == L"save"; }
};

// The button is a sibling of the panel and not on the focus chain, so a true result means the
// query went from the top through the panel to the focused editor. The editor refuses "load",
// which then stays unhandled.
TEST_F(SpriteInput, UnhandledCommandsAreOfferedDownTheFocusChain) {
  MGLSprite top;
  auto *panel = new MGLSprite();
  top.AddOwnedChild(panel);
  auto *editor = new QueryAnswering();
  panel->AddOwnedChild(editor);
  auto *button = new MGLSprite();
  top.AddOwnedChild(button);
  EXPECT_FALSE(button->PostCommand(L"save", 0, 0, 0, false)) << "no sprite holds the focus";
  panel->ModifyUIFlags(MGLSprite::uiFocusable, 0);
  editor->ModifyUIFlags(MGLSprite::uiFocusable, 0);
  editor->SetKeyFocus();
  EXPECT_TRUE(button->PostCommand(L"save", 0, 0, 0, false));
  EXPECT_FALSE(button->PostCommand(L"load", 0, 0, 0, false));
}

// Enabling or disabling a shown sprite asks its parent to redraw it, once per change.
// The path operations hand each value to the control found and its answer back.
TEST_F(SpriteInput, PathOperationsForwardToTheControlFound) {
  // Setters store value + direction and getters return the stored value times ten + direction, so
  // a lost or swapped argument changes the result. Position, range and page size have separate
  // slots, which exposes a call forwarded to the wrong one.
  class Control : public MGLSprite {
   public:
    SSystem::SString GetText() override { return text; }
    void SetText(const SSystem::SString &t) override { text = t; }
    void SetTextFont(const wchar_t *face, int32_t size) override { font = std::wstring(face) + L" " + std::to_wstring(size); }
    int32_t GetScrollPos(int32_t direction) override { return values[0] * 10 + direction; }
    void SetScrollPos(int32_t v, int32_t direction) override { values[0] = v + direction; }
    int32_t GetScrollRange(int32_t direction) override { return values[1] * 10 + direction; }
    void SetScrollRange(int32_t v, int32_t direction) override { values[1] = v + direction; }
    int32_t GetScrollPageSize(int32_t direction) override { return values[2] * 10 + direction; }
    void SetScrollPageSize(int32_t v, int32_t direction) override { values[2] = v + direction; }
    bool IsButtonChecked() override { return checked; }
    void CheckButton(bool c) override { checked = c; }
    SSystem::SString text;
    std::wstring font;
    int32_t values[3] = {};
    bool checked = false;
  };
  MGLSprite root;
  auto *panel = new MGLSprite();
  panel->SetId(SSystem::SString(L"panel"));
  root.AddOwnedChild(panel);
  auto *control = new Control();
  control->SetId(SSystem::SString(L"c"));
  panel->AddOwnedChild(control);
  const wchar_t *path = L"panel\\c";
  root.SetSpriteText(path, SSystem::SString(L"hello"));
  EXPECT_EQ(root.GetSpriteText(path).Compare(L"hello"), 0);
  root.SetSpriteTextFont(path, L"Face", 12);
  EXPECT_EQ(control->font, L"Face 12");
  root.SetSpriteScrollPos(path, 3, MGLSprite::scrollVert);
  // With scrollVert 2 and scrollHorz 1, the setter stored 3 + 2 = 5 and the getter gives 5 * 10 +
  // 1 = 51. The range works out likewise as (7 + 1) * 10 + 2 = 82.
  EXPECT_EQ(root.GetSpriteScrollPos(path, MGLSprite::scrollHorz), 51);
  root.SetSpriteScrollRange(path, 7, MGLSprite::scrollHorz);
  EXPECT_EQ(root.GetSpriteScrollRange(path, MGLSprite::scrollVert), 82);
  root.SetSpriteScrollPageSize(path, 6, MGLSprite::scrollDefault);
  // scrollDefault adds 0, so 6 is stored and the vertical read gives 62.
  EXPECT_EQ(root.GetSpriteScrollPageSize(path, MGLSprite::scrollVert), 62);
  root.CheckSpriteButton(path, true);
  EXPECT_TRUE(root.IsSpriteButtonChecked(path));
  root.ChangeSpritePriority(path, 7);
  EXPECT_EQ(root.GetSpritePriority(path), 7);
  // Nothing answers for a path that names no sprite.
  EXPECT_EQ(root.GetSpriteText(L"panel\\none").GetLength(), 0u);
  EXPECT_EQ(root.GetSpriteScrollPos(L"none", 0), 0);
  EXPECT_FALSE(root.IsSpriteButtonChecked(L"c")) << "a path starts at the children";
}

TEST_F(SpriteInput, AChangedEnableStateRedrawsAShownSprite) {
  class CountingParent : public MGLSprite {
   public:
    // Counts the redraw requests that reach the parent and still passes them to the base class, so
    // the usual handling goes on.
    void PostUpdate(const MovenaGL::MGLSpriteRect *rect) override {
      ++updates;
      MGLSprite::PostUpdate(rect);
    }
    int updates = 0;
  };
  CountingParent parent;
  auto *child = new MGLSprite();
  parent.AddOwnedChild(child);
  // Cleared so that redraws requested while the child was being added do not count. The same is
  // done below after hiding the child.
  parent.updates = 0;
  child->SetEnable(false);
  EXPECT_EQ(parent.updates, 1);
  child->SetEnable(false);
  EXPECT_EQ(parent.updates, 1) << "no change, no redraw";
  child->SetVisible(false);
  parent.updates = 0;
  child->SetEnable(true);
  EXPECT_EQ(parent.updates, 0) << "a hidden sprite is not redrawn";
  EXPECT_TRUE(child->IsEnabled());
}

TEST_F(SpriteInput, PathOperationsReachDescendants) {
  MGLSprite root;
  auto *a = new MGLSprite();
  a->SetId(SSystem::SString(L"a"));
  root.AddOwnedChild(a);
  root.SetSpriteVisible(L"a", false);
  EXPECT_FALSE(a->IsVisible());
  root.SetSpriteTransparency(L"a", 77);
  EXPECT_EQ(root.GetSpriteTransparency(L"a"), 77);
  root.SetSpriteEnable(L"a", false);
  EXPECT_FALSE(root.IsSpriteEnabled(L"a"));
  // For a name that is not found, queries answer 0 or false, which a caller cannot tell from a
  // sprite that really has transparency 0 or is hidden.
  EXPECT_EQ(root.GetSpriteTransparency(L"nobody"), 0);
  EXPECT_FALSE(root.IsSpriteVisible(L"nobody"));
  EXPECT_EQ(std::wstring(root.GetSerialClassName()), L"RuxalTez4.Sprite");
  EXPECT_EQ(std::wstring(root.GetElementName()), L"Sprite");
}

}  // namespace

namespace {

// Answers composition in its own coordinates and adds up the wheel deltas it receives. Returning
// true marks both as handled.
class CompositionSprite : public MGLSprite {
 public:
  bool OnStartComposition(MovenaGL::MGLSpriteCompositionInfo *info) override {
    info->flags = 3;
    info->point[0] = pointX;
    info->point[1] = 3;
    info->rect[0] = 1;
    info->rect[1] = 1;
    info->rect[2] = 4;
    info->rect[3] = 5;
    return true;
  }
  bool OnMouseWheel(double, double, int32_t delta, uint64_t) override {
    wheel += delta;
    return true;
  }
  int wheel = 0;
  int32_t pointX = 2;
};

TEST_F(SpriteInput, CompositionPlacesTheFocusedChildsAnswerAndWheelSkipsRefusingChildren) {
  MGLSprite parent;
  parent.SetPosition(100, 200);
  auto *child = new CompositionSprite();
  child->ModifyUIFlags(MGLSprite::uiFocusable, 0);
  child->SetClickableRect(0, 0, 10, 10);
  parent.AddOwnedChild(child);
  child->SetKeyFocus();
  MovenaGL::MGLSpriteCompositionInfo info{};
  ASSERT_TRUE(parent.OnStartComposition(&info));
  // The parent adds its position (100, 200) to the point, 2 + 100 and 3 + 200, and to the first
  // pair of the rectangle. The second pair, 4 and 5, passes unchanged, as a size rather than a
  // corner.
  EXPECT_EQ(info.point[0], 102);
  EXPECT_EQ(info.point[1], 203);
  EXPECT_EQ(info.rect[0], 101);
  EXPECT_EQ(info.rect[1], 201);
  EXPECT_EQ(info.rect[2], 4);
  EXPECT_EQ(info.rect[3], 5);
  EXPECT_TRUE(parent.OnMouseWheel(5, 5, 120, 0));
  EXPECT_EQ(child->wheel, 120);
  child->ModifyUIFlags(MGLSprite::uiNoWheelInput, 0);
  // The only child under the pointer refuses the wheel, so nobody handles it and the parent
  // returns false.
  EXPECT_FALSE(parent.OnMouseWheel(5, 5, 120, 0));
  EXPECT_EQ(child->wheel, 120);
  // A place past the range of coordinates once the parent's zoom is applied stops at its edge.
  parent.SetZoom(4, 1);
  // Zoomed by 4 this becomes 8,000,000,000, far above the INT32_MAX of 2,147,483,647. The result
  // must be clamped rather than wrapped, and the negative value below checks the lower edge.
  child->pointX = 2'000'000'000;
  ASSERT_TRUE(parent.OnStartComposition(&info));
  EXPECT_EQ(info.point[0], INT32_MAX);
  child->pointX = -2'000'000'000;
  ASSERT_TRUE(parent.OnStartComposition(&info));
  EXPECT_EQ(info.point[0], INT32_MIN);
}

}  // namespace
