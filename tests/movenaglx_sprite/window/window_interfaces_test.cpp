// The sprite-tree window interfaces: pointer slots, mouse routing to the tree and its listener,
// the tree clock, key and command routing, and painting with the text-layout capture.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/movenagl/render/context/mgl_render_context_factory.h"
#include "common/movenagl/render/context/mgl_render_mode.h"
#include "common/movenaglx/sprite/window/mglx_sprite_window_key.h"
#include "common/movenaglx/sprite/window/mglx_sprite_window_mouse.h"
#include "common/movenaglx/sprite/window/mglx_sprite_window_paint.h"
#include "sprite/sprite_test_support.h"
#include "tests/system/fake_clock.h"
#include "tests/system/log_capture.h"

namespace {

using MovenaGL::MGLSprite;
using MovenaGL::MGLSpriteWindowKeyInterface;
using MovenaGL::MGLSpriteWindowMouseInterface;
using MovenaGL::MGLSpriteWindowPaintInterface;

using WindowInterfaces = sprite_test::SpriteTest;

// A root that answers as told and records what reached it.
class InterfaceProbeSprite : public MGLSprite {
 public:
  // The answer the handlers give. False means the tree leaves the event, which is what lets it go
  // on to the listener.
  bool handle = false;
  std::vector<std::string> log;
  std::vector<uint32_t> ticks;
  double lastX = 0, lastY = 0;
  uint64_t lastFlags = 0;
  // Starts at a value none of the tests expect, so a command that never arrived cannot pass for
  // one of kind 0 or 5.
  int32_t lastPriority = -100;
  std::wstring lastCommand;

  // A fixed shift makes the two coordinate systems easy to tell apart: the window position (130,
  // 80) becomes (30, 30) in the tree. The point is changed in place.
  bool GlobalToLocal(double point[2]) override {
    point[0] -= 100;
    point[1] -= 50;
    return true;
  }
  bool OnButtonUp(double x, double y, uint64_t flags) override {
    Note("up", x, y, flags);
    return handle;
  }
  bool OnMouseMove(double x, double y, uint64_t flags) override {
    Note("move", x, y, flags);
    return handle;
  }
  // A leave carries no position, so it bypasses Note and the last coordinates stay as they were.
  void OnMouseLeave(uint64_t flags) override {
    lastFlags = flags;
    log.push_back("leave");
  }
  void OnTimer(uint32_t elapsed) override { ticks.push_back(elapsed); }
  // The command must not be null, because it is assigned directly to a wstring.
  bool OnCommand(const wchar_t *command, int64_t, int64_t, int32_t priority, bool) override {
    lastCommand = command;
    lastPriority = priority;
    return handle;
  }

 private:
  // The log keeps the whole sequence, while the position and flags are those of the newest event.
  void Note(const char *what, double x, double y, uint64_t flags) {
    log.push_back(what);
    lastX = x;
    lastY = y;
    lastFlags = flags;
  }
};

// Answers true to a button, so a true result from the window interface can be traced to this
// listener when the root answers false.
class InterfaceProbeListener : public MovenaGL::MGLSpriteMouseListener {
 public:
  std::vector<std::string> log;
  double lastX = 0, lastY = 0;
  bool OnButtonUp(MGLSprite *, uint64_t, double x, double y) override {
    log.push_back("up");
    lastX = x;
    lastY = y;
    return true;
  }
  void OnMouseLeave(MGLSprite *, uint64_t) override { log.push_back("leave"); }
};

// Answers false, so a command that the root also leaves comes back from the window interface as
// not handled.
class InterfaceProbeKeyListener : public MovenaGL::MGLSpriteKeyListener {
 public:
  int commands = 0;
  int32_t lastPriority = -100;
  bool OnCommand(MGLSprite *, const wchar_t *, int64_t, int64_t, int32_t priority, bool) override {
    ++commands;
    lastPriority = priority;
    return false;
  }
};

// Id 0 belongs to the mouse and slot 0; other ids take the lowest free slot from 1 up. Here 7 gets
// slot 1 and 9 gets slot 2, and once 7 is released, 12 takes slot 1.
TEST_F(WindowInterfaces, PointerIdsMapToSmallSlots) {
  MGLSpriteWindowMouseInterface mouse;
  EXPECT_EQ(mouse.AcquirePointerSlot(0), 0u);
  EXPECT_EQ(mouse.AcquirePointerSlot(7), 1u);
  EXPECT_EQ(mouse.AcquirePointerSlot(9), 2u);
  EXPECT_EQ(mouse.AcquirePointerSlot(0), 0u) << "the mouse keeps slot 0 among touches";
  EXPECT_EQ(mouse.AcquirePointerSlot(9), 2u) << "a known id keeps its slot";
  mouse.ReleasePointerSlot(7);
  EXPECT_EQ(mouse.AcquirePointerSlot(12), 1u) << "a freed slot is taken again";
  mouse.ReleasePointerSlot(9);
  mouse.ReleasePointerSlot(12);
  EXPECT_EQ(mouse.GetPointerSlots().size(), 1u) << "releasing the last pointers shrinks the table";
  // The flags keep the button and touch bits and carry the slot in place of the id.
  EXPECT_EQ(mouse.MapPointerFlags(0x01010000 | 40), 0x01010000u | 1u);
}

TEST_F(WindowInterfaces, AFullPointerTableIsEmptiedForANewId) {
  MGLSpriteWindowMouseInterface mouse;
  // Ids 1001 to 1255 fill slots 1 to 255, which together with the mouse slot makes 256 slots in
  // use. The next new id finds none free.
  for (uint32_t id = 1; id < 256; ++id) ASSERT_EQ(mouse.AcquirePointerSlot(1000 + id), id);
  // Capturing starts after the table is full, so the single message expected below comes from the
  // overflow itself.
  ruxal_test::LogCapture log;
  EXPECT_EQ(mouse.AcquirePointerSlot(5000), 1u);
  const auto texts = log.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "too much mouse IDs.");
  // Had the table been kept, id 1001 would still have slot 1. Id 5000 holds that now, so 1001 is
  // treated as new and gets the next one.
  EXPECT_EQ(mouse.AcquirePointerSlot(1001), 2u) << "earlier pointers lost their slots";
}

TEST_F(WindowInterfaces, UnhandledButtonReachesTheListenerWithTheWindowPosition) {
  InterfaceProbeSprite root;
  auto *listener = new InterfaceProbeListener();
  MGLSpriteWindowMouseInterface mouse(&root);
  mouse.SetListener(listener);

  // The root answers false, so the true result is the listener's. The tree sees (130 - 100, 80 -
  // 50) = (30, 30), while the listener is given the window position unchanged.
  EXPECT_TRUE(mouse.OnButtonUp(nullptr, 130, 80, 0x01000007));
  EXPECT_EQ(root.log, std::vector<std::string>{"up"});
  EXPECT_DOUBLE_EQ(root.lastX, 30);
  EXPECT_DOUBLE_EQ(root.lastY, 30);
  EXPECT_EQ(root.lastFlags, 0x01000001u) << "touch 7 reaches the tree as slot 1";
  EXPECT_EQ(listener->log, std::vector<std::string>{"up"});
  EXPECT_DOUBLE_EQ(listener->lastX, 130);
  EXPECT_DOUBLE_EQ(listener->lastY, 80);

  // A handled event stops at the tree, but a leave always reaches the listener and frees the
  // pointer's slot.
  root.handle = true;
  listener->log.clear();
  // The listener log was cleared first, so an empty log afterwards proves that the handled event
  // did not go on to it.
  EXPECT_TRUE(mouse.OnButtonUp(nullptr, 130, 80, 7));
  EXPECT_TRUE(listener->log.empty());
  // The result is false even though the root is set to handle events, because a leave has no
  // answer to give: the handlers of both tree and listener return void.
  EXPECT_FALSE(mouse.OnMouseLeave(nullptr, 7));
  EXPECT_EQ(listener->log, std::vector<std::string>{"leave"});
  EXPECT_EQ(mouse.GetPointerSlots().size(), 1u) << "only the mouse slot is left";

  MGLSpriteWindowMouseInterface detached;
  EXPECT_FALSE(detached.OnButtonUp(nullptr, 1, 1, 0)) << "no sprite: not handled";
  // The interface outlives the listener in this scope, so it is made to forget the pointer before
  // the listener is deleted. The other tests that allocate a listener end the same way.
  mouse.SetListener(nullptr);
  delete listener;
}

// Every positional event: the tree gets it at its own coordinates, the listener (when the
// tree leaves it) at the window's.
TEST_F(WindowInterfaces, EveryPointerEventFallsBackToTheListenerAtTheWindowPosition) {
  // One record type serves tree and listener, so the two sequences can be compared index by index.
  // The delta is 0 for everything but the wheel.
  struct Seen {
    std::string what;
    double x, y;
    int32_t delta;
  };
  // This root refuses every event it records, so each one has to go on to the listener.
  class Root : public MGLSprite {
   public:
    std::vector<Seen> seen;
    bool GlobalToLocal(double point[2]) override {
      point[0] -= 100;
      point[1] -= 50;
      return true;
    }
    bool OnMouseMove(double x, double y, uint64_t) override { return Note("move", x, y, 0); }
    // The wheel arguments come in a different order at each level: the tree takes x, y, delta, the
    // window call takes delta, x, y, and the listener takes delta, flags, x, y. Distinct values,
    // 256 for the delta and 130 and 80 for the position, would expose a mix-up.
    bool OnMouseWheel(double x, double y, int32_t delta, uint64_t) override { return Note("wheel", x, y, delta); }
    bool OnButtonDown(double x, double y, uint64_t) override { return Note("down", x, y, 0); }
    bool OnButtonUp(double x, double y, uint64_t) override { return Note("up", x, y, 0); }
    bool OnButtonDblClk(double x, double y, uint64_t) override { return Note("double", x, y, 0); }
    bool Note(const char *what, double x, double y, int32_t delta) {
      seen.push_back({what, x, y, delta});
      return false;
    }
  };
  // Accepting every event makes each window call below return true, which the refusing root alone
  // could not do.
  class Listener : public MovenaGL::MGLSpriteMouseListener {
   public:
    std::vector<Seen> seen;
    bool OnMouseMove(MGLSprite *, uint64_t, double x, double y) override { return Note("move", x, y, 0); }
    bool OnMouseWheel(MGLSprite *, int32_t delta, uint64_t, double x, double y) override {
      return Note("wheel", x, y, delta);
    }
    bool OnButtonDown(MGLSprite *, uint64_t, double x, double y) override { return Note("down", x, y, 0); }
    bool OnButtonUp(MGLSprite *, uint64_t, double x, double y) override { return Note("up", x, y, 0); }
    bool OnButtonDblClk(MGLSprite *, uint64_t, double x, double y) override { return Note("double", x, y, 0); }
    bool Note(const char *what, double x, double y, int32_t delta) {
      seen.push_back({what, x, y, delta});
      return true;
    }
  };
  Root root;
  auto *listener = new Listener();
  MGLSpriteWindowMouseInterface mouse(&root);
  mouse.SetListener(listener);
  EXPECT_TRUE(mouse.OnMouseMove(nullptr, 130, 80, 0));
  EXPECT_TRUE(mouse.OnMouseWheel(nullptr, 256, 130, 80, 0));
  EXPECT_TRUE(mouse.OnButtonDown(nullptr, 130, 80, 0));
  EXPECT_TRUE(mouse.OnButtonUp(nullptr, 130, 80, 0));
  EXPECT_TRUE(mouse.OnButtonDblClk(nullptr, 130, 80, 0));
  const std::vector<std::string> order = {"move", "wheel", "down", "up", "double"};
  // The sizes are asserted before the loop, since it indexes both lists up to the length of the
  // expected order.
  ASSERT_EQ(root.seen.size(), order.size());
  ASSERT_EQ(listener->seen.size(), order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(root.seen[i].what, order[i]);
    EXPECT_EQ(listener->seen[i].what, order[i]);
    EXPECT_DOUBLE_EQ(root.seen[i].x, 30) << order[i];
    EXPECT_DOUBLE_EQ(root.seen[i].y, 30) << order[i];
    EXPECT_DOUBLE_EQ(listener->seen[i].x, 130) << order[i];
    EXPECT_DOUBLE_EQ(listener->seen[i].y, 80) << order[i];
  }
  // Index 1 is the wheel, the one event with a delta, and both receivers must get it unscaled.
  EXPECT_EQ(root.seen[1].delta, 256);
  EXPECT_EQ(listener->seen[1].delta, 256);
  mouse.SetListener(nullptr);
  delete listener;
}

TEST_F(WindowInterfaces, TheTreeClockAdvancesAtMostOneSecondPerTick) {
  // The fake clock is set up before the interface, so time moves just when the test advances it.
  ruxal_test::FakeClock clock;
  InterfaceProbeSprite root;
  MGLSpriteWindowPaintInterface paint(&root);
  // Restarting sets the moment from which the first tick is measured.
  paint.RestartClock();
  clock.AdvanceMs(2500);
  paint.OnTimer(nullptr, 0);
  clock.AdvanceMs(16);
  paint.OnTimer(nullptr, 0);
  paint.OnTimer(nullptr, 0);  // no time passed: nothing
  // The 2500 ms step is cut to 1000, and the remaining 1500 ms are dropped rather than carried
  // over: the next tick is 16, not another 1000. The third call has 0 ms elapsed and reaches the
  // tree not at all.
  EXPECT_EQ(root.ticks, (std::vector<uint32_t>{1000, 16}));

  MGLSpriteWindowPaintInterface idle;
  clock.AdvanceMs(5);
  idle.OnTimer(nullptr, 0);  // no sprite: nothing, no crash
}

TEST_F(WindowInterfaces, ApplicationCommandsReachTheTreeWithKindFive) {
  struct CommandRow {
    const char16_t *id;
    int32_t kind;
  };
  // The last row shows that the whole id is compared: ID_APP_BACKX begins like ID_APP_BACK yet
  // gets kind 0. Resume and the size change are also ordinary commands of kind 0.
  const CommandRow rows[] = {{u"ID_APP_EXIT", 5},   {u"ID_APP_BACK", 5},
                             {u"ID_APP_SUSPEND", 5}, {u"ID_APP_RESUME", 0},
                             {u"ID_WINDOW_SIZE_CHANGED", 0}, {u"ID_APP_BACKX", 0}};
  InterfaceProbeSprite root;
  auto *listener = new InterfaceProbeKeyListener();
  MGLSpriteWindowKeyInterface keys(&root);
  keys.SetListener(listener);
  for (const CommandRow &row : rows) {
    const std::u16string id(row.id);
    // False is expected because the root leaves the command and the key listener answers false
    // too.
    EXPECT_FALSE(keys.OnCommand(nullptr, row.id, 1, 2));
    // The ids in the table are plain ASCII, so copying them unit by unit to a wider or narrower
    // string keeps the text intact.
    EXPECT_EQ(root.lastCommand, std::wstring(id.begin(), id.end()));
    EXPECT_EQ(root.lastPriority, row.kind) << std::string(id.begin(), id.end());
    EXPECT_EQ(listener->lastPriority, row.kind) << "the listener gets what the tree left";
  }
  // One call for each of the six rows. The count staying at 6 after the next command proves that
  // the listener was passed over.
  EXPECT_EQ(listener->commands, 6);
  root.handle = true;
  EXPECT_TRUE(keys.OnCommand(nullptr, u"ID_APP_BACK", 0, 0));
  EXPECT_EQ(listener->commands, 6) << "a handled command stops at the tree";
  keys.SetListener(nullptr);
  delete listener;

  // An id with a character beyond the 16-bit plane reaches the tree as that one character.
  InterfaceProbeSprite wide;
  MGLSpriteWindowKeyInterface wideKeys(&wide);
  // In UTF-16 this character takes two units, D83D and DE00. The tree must get them joined, so the
  // expected string has four characters; the comparison relies on a wchar_t wide enough to hold
  // 0x1F600.
  wideKeys.OnCommand(nullptr, u"ID_\U0001F600", 0, 0);
  EXPECT_EQ(wide.lastCommand, std::wstring(L"ID_") + static_cast<wchar_t>(0x1F600));
}

// Keys and characters the tree leaves reach the key listener; characters as 16-bit units.
TEST_F(WindowInterfaces, KeysAndCharactersFallBackToTheKeyListener) {
  // Refuses everything, as the pointer test's root does, so that each key and character also
  // reaches the listener.
  class Root : public MGLSprite {
   public:
    std::vector<std::string> seen;
    uint32_t lastChar = 0;
    bool OnKeyDown(uint32_t key, uint64_t) override { return Note("down " + std::to_string(key)); }
    bool OnKeyUp(uint32_t key, uint64_t) override { return Note("up " + std::to_string(key)); }
    bool OnChar(uint16_t character) override {
      lastChar = character;
      return Note("char");
    }
    bool Note(const std::string &what) {
      seen.push_back(what);
      return false;
    }
  };
  class Listener : public MovenaGL::MGLSpriteKeyListener {
   public:
    std::vector<std::string> seen;
    uint32_t lastChar = 0;
    bool OnKeyDown(MGLSprite *, uint32_t key, uint64_t) override { return Note("down " + std::to_string(key)); }
    bool OnKeyUp(MGLSprite *, uint32_t key, uint64_t) override { return Note("up " + std::to_string(key)); }
    bool OnChar(MGLSprite *, uint16_t character) override {
      lastChar = character;
      return Note("char");
    }
    bool Note(const std::string &what) {
      seen.push_back(what);
      return true;
    }
  };
  Root root;
  auto *listener = new Listener();
  MGLSpriteWindowKeyInterface keys(&root);
  keys.SetListener(listener);
  EXPECT_TRUE(keys.OnKeyDown(nullptr, 13, 0));
  EXPECT_TRUE(keys.OnKeyUp(nullptr, 13, 0));
  // The character is cut to its low 16 bits, so 0x1F600 arrives as 0xF600. It is not split into
  // two units: the expected order holds a single char entry.
  EXPECT_TRUE(keys.OnChar(nullptr, 0x1F600));
  const std::vector<std::string> order = {"down 13", "up 13", "char"};
  EXPECT_EQ(root.seen, order);
  EXPECT_EQ(listener->seen, order);
  EXPECT_EQ(root.lastChar, 0xF600u);
  EXPECT_EQ(listener->lastChar, 0xF600u);
  keys.SetListener(nullptr);
  delete listener;
}

// What the capture hook saw, and whether it should throw.
std::vector<int32_t> g_interfaceCapturedViews;
// The hook is a plain function without captured state, so it shares its data with the test through
// globals. Whatever is set here lasts beyond one test and has to be put back.
bool g_interfaceCaptureThrows = false;

// The view is recorded before the throw, so a call that fails is still counted.
void InterfaceCaptureHook(MovenaGL::MGLAbstractWindow *, MGLSprite *, int32_t view) {
  g_interfaceCapturedViews.push_back(view);
  if (g_interfaceCaptureThrows) throw std::runtime_error("host failure");
}

// Of the views -1, 0 and 1, the hook is called for the first two, so a frame painted for a second
// view is not captured twice. The second half makes the hook throw and expects OnPaint to let
// nothing escape.
TEST_F(WindowInterfaces, CaptureSeesSingleAndFirstViewsAndIsShielded) {
  std::unique_ptr<MovenaGL::S3DRenderContextInterface> context(
      MovenaGL::mglCreateRenderContext(MovenaGL::renderModeSoftware));
  ASSERT_NE(context, nullptr);
  std::unique_ptr<MovenaGL::MGLImage> target(sprite_test::MakeSolidImage(16, 16, 0xFF000000));
  ASSERT_EQ(context->AttachTargetImage(target.get(), nullptr, nullptr), 0);
  MGLSprite root;
  MGLSpriteWindowPaintInterface paint(&root);
  MovenaGL::mglxSetTextLayoutCaptureHook(InterfaceCaptureHook);
  // The list is global and could hold entries from an earlier run.
  g_interfaceCapturedViews.clear();
  for (int32_t view : {-1, 0, 1}) {
    context->SelectParallaxView(view);
    paint.OnPaint(nullptr, context.get());
  }
  EXPECT_EQ(g_interfaceCapturedViews, (std::vector<int32_t>{-1, 0}));
  g_interfaceCaptureThrows = true;
  context->SelectParallaxView(-1);
  EXPECT_NO_THROW(paint.OnPaint(nullptr, context.get()));
  // The third entry proves that the hook really ran and threw, so the missing exception is not due
  // to a skipped call.
  EXPECT_EQ(g_interfaceCapturedViews.size(), 3u);
  g_interfaceCaptureThrows = false;
  // The hook stays installed until it is replaced; left in place, it would be called by later
  // tests that paint.
  MovenaGL::mglxSetTextLayoutCaptureHook(nullptr);
  // The target is declared after the context and so is destroyed first. Detaching here keeps the
  // context from holding a dead image.
  context->DetachTargetImage();
}

TEST_F(WindowInterfaces, PaintWithoutSpriteNeitherClearsNorDraws) {
  // A colour with a different value in each channel, none of them zero, makes both a clear and a
  // swapped channel order visible.
  std::unique_ptr<MovenaGL::MGLImage> target(sprite_test::MakeSolidImage(4, 4, 0xFF123456));
  std::unique_ptr<MovenaGL::S3DRenderContextInterface> context(
      MovenaGL::mglCreateRenderContext(MovenaGL::renderModeSoftware));
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(context->AttachTargetImage(target.get(), nullptr, nullptr), 0);
  MGLSpriteWindowPaintInterface paint;
  paint.OnPaint(nullptr, context.get());
  // The context is finished and detached before the pixels are locked, so the bytes read are the
  // final ones.
  context->Finish();
  context->DetachTargetImage();
  MovenaGL::MGLImageBufferInfo info{};
  auto *pixels = static_cast<const uint8_t *>(target->LockBuffer(&info, MovenaGL::lockRead, nullptr));
  ASSERT_NE(pixels, nullptr);
  // The pixel 0xFF123456 lies in memory as blue, green, red: 56, 34, 12. Unchanged bytes mean that
  // painting did not touch this first pixel.
  EXPECT_EQ(pixels[0], 0x56);
  EXPECT_EQ(pixels[1], 0x34);
  EXPECT_EQ(pixels[2], 0x12);
  // The unlock repeats the mode of the lock. The null check above leaves the test early just when
  // no buffer was obtained.
  target->UnlockBuffer(MovenaGL::lockRead);
}

}  // namespace
