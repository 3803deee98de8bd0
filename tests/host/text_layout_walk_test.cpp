// The text layout read from real sprite trees: message and text sprites laid out with a test
// face, the name box beside a long message, ids and speaker names, hidden subtrees, glyphs off
// the canvas, 3D draw order, the fingerprint that spares an unchanged screen, and a session that
// publishes what its painted tree shows.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "common/movenagl/window/mgl_abstract_window.h"
#include "common/movenaglx/sprite/text/mglx_sprite_text.h"
#include "common/movenaglx/sprite/window/mglx_sprite_window_paint.h"
#include "fake_engine.h"
#include "host/engine_services.h"
#include "host/engine_session.h"
#include "host/text_layout_walk.h"
#include "bindings/lindrel/objects/sprite/sprite_text_layout.h"
#include "host_test_support.h"
#include "tests/movenaglx_sprite/message/message_test_support.h"

using MovenaGL::MGLSprite;
using MovenaGL::MGLSpriteMessage;
using MovenaGL::MGLSpriteText;
using PDRuxalTez::EngineSession;
using PDRuxalTez::TextLayoutBlock;

namespace {

using LayoutTextStyle = MovenaGL::MGLSpriteTextStyle::TextStyle;

// Letters of the test face at size 20: narrow ones 10 x 20, wide ones 20 x 20.
LayoutTextStyle WalkStyle(std::uint32_t size = 20) {
  LayoutTextStyle style;
  style.font.nSize = size;
  // A 600 by 400 writable area keeps the longest text here on one line: 50 narrow letters of 10
  // pixels take 500.
  style.context.rectWritable = {0, 0, 599, 399};
  return style;
}

// Builds a message sprite and hands it to the parent, which then owns it; the returned pointer is
// borrowed and must not be deleted or used after the parent is gone. The style and the timing are
// set before the text goes in, so that they apply to the letters being added. With msec_per_char 0
// the whole text shows at once.
MGLSpriteMessage *AddMessage(MGLSprite &parent, const wchar_t *text, double x, double y,
                             const wchar_t *id = L"", std::int32_t msec_per_char = 0, std::uint32_t size = 20) {
  auto *message = new MGLSpriteMessage;
  message->SetTextStyle(WalkStyle(size));
  MGLSpriteMessage::ViewActionStyle action;
  action.msecPerChar = msec_per_char;
  message->SetViewActionStyle(action);
  message->SetId(SSystem::SString(id));
  message->SetPosition(x, y);
  message->AddMessageText(text);
  parent.AddOwnedChild(message);
  return message;
}

// The text sprite counterpart of AddMessage, with the same ownership by the parent. It has no
// letter timing, and its id matters because the role of a text sprite can come from it.
MGLSpriteText *AddText(MGLSprite &parent, const wchar_t *text, const wchar_t *id, double x, double y) {
  auto *sprite = new MGLSpriteText;
  sprite->SetTextStyle(WalkStyle());
  sprite->SetText(SSystem::SString(text));
  sprite->SetId(SSystem::SString(id));
  sprite->SetPosition(x, y);
  parent.AddOwnedChild(sprite);
  return sprite;
}

// Children of a higher priority are drawn (and walked) first.
MGLSprite *AddGroup(MGLSprite &parent, std::int32_t priority) {
  auto *group = new MGLSprite;
  group->ChangePriority(priority);
  parent.AddOwnedChild(group);
  return group;
}

// Gives each test system locks and a freshly registered test face, plus helpers that run the
// layout update directly on a sprite tree, without a window or a running session.
class TextLayoutWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    // A session started later in the same process makes its own locks.
    made_locks_ = SSystem::ReferenceLock == nullptr;
    // Locks that already exist belong to someone else, so made_locks_ remembers whether TearDown
    // has to destroy them.
    if (made_locks_) SSystem::CreateSystemLocks();
    MovenaGL::MGLFont::RegisterFontFace(L"Default", new message_test::ScaledTestFace);
  }
  // Undoes SetUp in reverse order, so the fonts are released while the locks still exist.
  void TearDown() override {
    MovenaGL::MGLFont::ReleaseAllFonts();
    if (made_locks_) SSystem::DestroySystemLocks();
  }

  // A session whose last frame was 640 x 480 (a plain root sprite is no window).
  static std::unique_ptr<EngineSession> Session() {
    // No frame is painted in these tests, so the frame size is filled in by hand; at 0 x 0 an
    // update would have no canvas and publish nothing.
    auto session = std::make_unique<EngineSession>();
    session->frame_width = 640;
    session->frame_height = 480;
    return session;
  }
  // The null window makes the canvas fall back to the session's last frame size.
  static void Update(EngineSession &session, MGLSprite &root) {
    PDRuxalTez::UpdateTextLayout(session, nullptr, &root, MGLSprite::viewNone);
  }
  // Returns a copy made under the lock, so a test can keep the blocks across later updates without
  // holding layout_mutex.
  static std::vector<TextLayoutBlock> Blocks(EngineSession &session) {
    std::lock_guard<std::mutex> lock(session.layout_mutex);
    return session.layout_blocks;
  }
  // The number goes up by one with each publication, so an equal value before and after an update
  // shows that nothing new was published.
  static std::uint64_t Sequence(EngineSession &session) {
    std::lock_guard<std::mutex> lock(session.layout_mutex);
    return session.layout_sequence;
  }
  // "role/id:text" of every block, in order.
  static std::vector<std::string> Summary(EngineSession &session) {
    // Block ids count from 0 within each role, so a comparison with this list checks roles,
    // numbering, text and order together.
    std::vector<std::string> out;
    for (const TextLayoutBlock &b : Blocks(session)) out.push_back(b.role + "/" + b.block_id + ":" + b.utf8_text);
    return out;
  }

  bool made_locks_ = false;
};

TEST_F(TextLayoutWalk, NameBoxBesideALongMessageIsTheSpeaker) {
  const wchar_t kLong[] = L"The quick brown fox jumps over the lazy dog again.";  // 50 bytes
  {
    auto session = Session();
    MGLSprite root;
    AddMessage(root, kLong, 20, 300);
    AddMessage(root, L"Alice", 20, 250);
    Update(*session, root);
    const std::vector<std::string> blocks = Summary(*session);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_NE(std::find(blocks.begin(), blocks.end(), "speaker/speaker-0:Alice"), blocks.end());
    EXPECT_NE(std::find(blocks.begin(), blocks.end(),
                        "dialogue/dialogue-0:The quick brown fox jumps over the lazy dog again."),
              blocks.end());
    for (const TextLayoutBlock &b : Blocks(*session)) EXPECT_EQ(b.writing_mode, "ltr");
  }
  {
    // Alone, a short line stays dialogue.
    auto session = Session();
    MGLSprite root;
    AddMessage(root, L"Alice", 20, 250);
    Update(*session, root);
    EXPECT_EQ(Summary(*session), std::vector<std::string>{"dialogue/dialogue-0:Alice"});
  }
}

// Covers two ways a text sprite becomes the speaker, by its id or by text equal to the session's
// message name, and the fall back to the ui role when neither fits.
TEST_F(TextLayoutWalk, TextSpriteRoleFromItsIdOrTheSpeakerName) {
  struct Row {
    const char *name;
    const wchar_t *id;
    const wchar_t *text;
    const char *message_name;
    const char *expected;
  };
  const Row rows[] = {
      {"id NameLabel", L"NameLabel", L"Bob", "", "speaker/speaker-0:Bob"},
      {"text equals the message name", L"label1", L"Alice", "Alice", "speaker/speaker-0:Alice"},
      {"other text", L"label1", L"Bob", "Alice", "ui/ui-0:Bob"},
  };
  for (const Row &row : rows) {
    auto session = Session();
    {
      // message_name is guarded by the session's general mutex, while the published layout has its
      // own layout_mutex. The inner scope releases the lock before the update runs.
      std::lock_guard<std::mutex> lock(session->mutex);
      session->message_name = row.message_name;
    }
    MGLSprite root;
    AddText(root, row.text, row.id, 30, 40);
    Update(*session, root);
    EXPECT_EQ(Summary(*session), std::vector<std::string>{row.expected}) << row.name;
  }
}

TEST_F(TextLayoutWalk, HiddenSpritesAndTheirChildrenGiveNoBlocks) {
  struct Row {
    const char *name;
    // Transparency runs from 0, opaque, to 255, hidden. The combined values in the rows fit a + b
    // - a * b / 256 in whole numbers: 250 and 250 give 500 - 244 = 256, which hides the child,
    // while 128 and 128 give 256 - 64 = 192, which still shows it.
    std::int32_t group_transparency, child_transparency;
    bool group_visible;
    bool behind_camera;
    bool shown;
  };
  const Row rows[] = {
      {"child 255", 0, 255, true, false, false},
      {"group 255", 255, 0, true, false, false},
      {"250 under 250 combine to 256", 250, 250, true, false, false},
      {"128 under 128 combine to 192", 128, 128, true, false, true},
      {"invisible group", 0, 0, false, false, false},
      {"group behind the projection plane", 0, 0, true, true, false},
  };
  for (const Row &row : rows) {
    auto session = Session();
    MGLSprite root;
    AddMessage(root, L"Shown", 20, 20);
    // Priority 1 puts the group ahead of the message "Shown", so when its content is visible,
    // "Inner" takes dialogue-0 and "Shown" moves on to dialogue-1.
    MGLSprite *group = AddGroup(root, 1);
    group->SetTransparency(row.group_transparency);
    group->SetVisible(row.group_visible);
    if (row.behind_camera) {
      const float screen[3] = {320.0f, 240.0f, 512.0f};
      root.SetProjectionScreen(screen, 1.0, 1.0);
      // The flag and the z of -10 place the whole group in depth, behind the plane set on the
      // root; its children inherit this without any change of their own.
      group->ModifySpriteFlags(MGLSprite::flagZScale, 0);
      group->SetPosition3D(0, 0, -10);
    }
    MGLSpriteMessage *inner = AddMessage(*group, L"Inner", 20, 100);
    inner->SetTransparency(row.child_transparency);
    // A label inside the message inside the group checks that hiding reaches down through two
    // levels and through sprites of different kinds.
    AddText(*inner, L"Nested", L"", 0, 40);
    Update(*session, root);
    // The nested label is expected ahead of the message that holds it. Hidden text uses up no id,
    // so "Shown" is dialogue-0 again whenever the group gives no blocks.
    std::vector<std::string> expected;
    if (row.shown) expected = {"ui/ui-0:Nested", "dialogue/dialogue-0:Inner"};
    expected.push_back(row.shown ? "dialogue/dialogue-1:Shown" : "dialogue/dialogue-0:Shown");
    EXPECT_EQ(Summary(*session), expected) << row.name;
  }
}

TEST_F(TextLayoutWalk, GlyphsWhollyOffTheCanvasAreDroppedPartlyVisibleOnesKeptWhole) {
  auto session = Session();
  MGLSprite root;
  AddMessage(root, L"AB", -15, 100);  // A spans -15 to -5, B -5 to 5
  AddMessage(root, L"Gone", 700, 100);
  // At y 470 the 20 high letters also cross the bottom edge at 480, so C overlaps the canvas by
  // just 5 by 10 pixels and is still kept.
  AddText(root, L"CD", L"", 635, 470);  // C from 635 on, D from 645: past the right edge
  Update(*session, root);
  const std::vector<TextLayoutBlock> blocks = Blocks(*session);
  ASSERT_EQ(blocks.size(), 2u) << "a block whose glyphs all fall off is not made";
  // The blocks are told apart by from_message, so the test does not depend on which of the two
  // comes first.
  const TextLayoutBlock *message = blocks[0].from_message ? &blocks[0] : &blocks[1];
  const TextLayoutBlock *text = blocks[0].from_message ? &blocks[1] : &blocks[0];
  EXPECT_EQ(message->utf8_text, "B");
  // Text and clusters have to shrink together: a dropped letter leaves both, or the host would
  // match boxes to the wrong letters.
  ASSERT_EQ(message->clusters.size(), 1u);
  EXPECT_FLOAT_EQ(message->clusters[0].x, -5.0f) << "not clamped to the canvas";
  EXPECT_FLOAT_EQ(message->clusters[0].w, 10.0f);
  EXPECT_EQ(text->utf8_text, "C");
  ASSERT_EQ(text->clusters.size(), 1u);
  EXPECT_FLOAT_EQ(text->clusters[0].x, 635.0f);
  EXPECT_FLOAT_EQ(text->clusters[0].w, 10.0f) << "reaches past the right edge";
}

TEST_F(TextLayoutWalk, ThreeDimensionalChildrenOfOnePriorityComeFarthestFirst) {
  auto session = Session();
  MGLSprite root;
  struct Placed {
    const wchar_t *text;
    double z;
  };
  // The order near, far, mid is chosen so that neither the order of adding nor its reverse gives
  // the expected far, mid, near. A larger z is farther away.
  for (const Placed &p : {Placed{L"near", 100}, Placed{L"far", 300}, Placed{L"mid", 200}}) {
    MGLSpriteMessage *m = AddMessage(root, p.text, 20, 20);
    m->ModifySpriteFlags(MGLSprite::flagZScale, 0);
    m->SetPosition3D(20, 20, p.z);
  }
  Update(*session, root);
  EXPECT_EQ(Summary(*session), (std::vector<std::string>{"dialogue/dialogue-0:far", "dialogue/dialogue-1:mid",
                                                          "dialogue/dialogue-2:near"}));

  // A run holds one priority: the higher priority comes first however near it is.
  auto split = Session();
  MGLSprite tiers;
  // By depth alone "back" at 300 would come before "front" at 100; priority 2 over 1 turns that
  // around.
  for (const auto &[text, z, priority] : {std::tuple{L"front", 100.0, 2}, std::tuple{L"back", 300.0, 1}}) {
    MGLSpriteMessage *m = AddMessage(tiers, text, 20, 20);
    m->ChangePriority(priority);
    m->ModifySpriteFlags(MGLSprite::flagZScale, 0);
    m->SetPosition3D(20, 20, z);
  }
  Update(*split, tiers);
  EXPECT_EQ(Summary(*split), (std::vector<std::string>{"dialogue/dialogue-0:front", "dialogue/dialogue-1:back"}));
}

// A buffered message shows only the letters that lie in its buffer.
TEST_F(TextLayoutWalk, ABufferedMessageKeepsTheLettersInsideItsBuffer) {
  auto session = Session();
  MGLSprite root;
  MGLSpriteMessage *message = AddMessage(root, L"ABCDEFGH", 20, 20);  // letters 10 wide from x 0
  // The buffer is 45 wide. E spans 40 to 50, starts inside and is kept whole; F starts at 50 and
  // is dropped with the letters after it.
  ASSERT_EQ(message->CreateBuffer(45, 32, MovenaGL::formatARGB, 32, 0, false, false, 1), 0);
  message->PostUpdateToParent();
  Update(*session, root);
  EXPECT_EQ(Summary(*session), std::vector<std::string>{"dialogue/dialogue-0:ABCDE"});
}

TEST_F(TextLayoutWalk, AnUnchangedScreenCollectsNothing) {
  auto session = Session();
  MGLSprite root;
  MGLSpriteMessage *message = AddMessage(root, L"Hi!", 20, 20, L"", 30);  // letters at 0, 30 and 60 ms
  Update(*session, root);
  EXPECT_EQ(Sequence(*session), 1u);
  EXPECT_EQ(Summary(*session), std::vector<std::string>{"dialogue/dialogue-0:H"});
  Update(*session, root);
  EXPECT_EQ(Sequence(*session), 1u) << "same fingerprint: nothing collected or published";

  // At a ratio of 256 the 30 ms given to the timer count in full, so the letter due at 30 ms
  // appears and the one due at 60 ms does not.
  message->SetMessageSpeedRatio(256);
  message->OnTimer(30);
  Update(*session, root);
  EXPECT_EQ(Sequence(*session), 2u) << "a letter appeared";
  EXPECT_EQ(Summary(*session), std::vector<std::string>{"dialogue/dialogue-0:Hi"});
  Update(*session, root);
  EXPECT_EQ(Sequence(*session), 2u);

  message->SetPosition(21, 20);
  Update(*session, root);
  EXPECT_EQ(Sequence(*session), 3u) << "the message moved";
  ASSERT_EQ(Blocks(*session).size(), 1u);
  EXPECT_FLOAT_EQ(Blocks(*session)[0].clusters[0].x, 21.0f);

  // A second sprite joins the tree, so the next update publishes once more, and the one after it
  // does not.
  MGLSpriteText *label = AddText(root, L"Ann", L"", 20, 100);
  Update(*session, root);
  EXPECT_EQ(Sequence(*session), 4u);
  Update(*session, root);
  EXPECT_EQ(Sequence(*session), 4u);
  label->SetText(SSystem::SString(L"Bea"));  // same letters' boxes, a new rendering
  Update(*session, root);
  EXPECT_EQ(Sequence(*session), 5u) << "the text sprite rendered again";
  EXPECT_EQ(Blocks(*session).size(), 2u);
}

// A letter that has begun to fade in counts as shown; one whose fade has not started does not.
TEST_F(TextLayoutWalk, FadingLettersCountOnceTheirFadeHasBegun) {
  // The rows fit an opacity counted in 256 whole steps: 3 of 1000 ms is 0.77 of a step and rounds
  // down to nothing, 4 ms is 1.02 and shows, and 1 of 100 ms is already 2.56. A fade of 0 shows
  // the letters before any time has passed.
  const struct {
    std::uint32_t fade, elapsed;
    const char *shown;
  } rows[] = {{100, 0, ""}, {100, 1, "Hi"}, {1000, 3, ""}, {1000, 4, "Hi"}, {0, 0, "Hi"}};
  for (const auto &row : rows) {
    auto session = Session();
    MGLSprite root;
    // The message starts empty, so its letters are added after the fade has been set.
    MGLSpriteMessage *message = AddMessage(root, L"", 20, 20);
    MGLSpriteMessage::ViewActionStyle action;
    action.msecFade = static_cast<std::int32_t>(row.fade);
    message->SetViewActionStyle(action);
    message->AddMessageText(L"Hi");
    message->SetMessageSpeedRatio(256);
    if (row.elapsed != 0) message->OnTimer(row.elapsed);
    Update(*session, root);
    const std::vector<TextLayoutBlock> blocks = Blocks(*session);
    // Letters that are not yet shown give no block at all rather than a block with empty text, so
    // the list may be empty here.
    EXPECT_EQ(blocks.empty() ? std::string() : blocks[0].utf8_text, row.shown)
        << "fade " << row.fade << " after " << row.elapsed << " ms";
  }
}

// Counts how often a walk enters it.
class EnteredCounter : public MGLSprite {
 public:
  // The walk computes a transform for the sprites it visits, which makes this override a probe. It
  // passes the call on unchanged, so the sprite otherwise behaves like a plain one.
  bool ComputeTransform(MovenaGL::MGLPaintParam *param, MovenaGL::MGLAffine *affine, const Virtual3DParam *camera,
                        std::int32_t view) override {
    ++entered;
    return MGLSprite::ComputeTransform(param, affine, camera, view);
  }
  // Tests compare this with an earlier reading and not with a fixed number, as one walk may ask
  // for the transform more than once.
  int entered = 0;
};

// A tree in which no sprite posted an update since the last walk is not walked again; a change
// anywhere in it, or another canvas, is.
TEST_F(TextLayoutWalk, AnUnchangedTreeIsNotWalkedAgain) {
  auto session = Session();
  MGLSprite root;
  auto *counted = new EnteredCounter;
  root.AddOwnedChild(counted);
  AddMessage(root, L"Hi!", 20, 20, L"", 0);
  Update(*session, root);
  const int first = counted->entered;
  // Without a first visit the equality below would hold even if the walk never reached this
  // sprite.
  ASSERT_GT(first, 0);
  for (int i = 0; i < 3; ++i) Update(*session, root);
  EXPECT_EQ(counted->entered, first) << "nothing changed: no walk";
  // The counted sprite has no text, so this move changes no block; the tree is walked again all
  // the same, because the sprite posted an update.
  counted->SetPosition(5, 5);
  Update(*session, root);
  EXPECT_GT(counted->entered, first) << "a sprite moved";
  const int second = counted->entered;
  // No sprite changes here. The canvas size alone has to cause the walk, since it decides which
  // letters fall off the edge.
  session->frame_width = 800;
  Update(*session, root);
  EXPECT_GT(counted->entered, second) << "another canvas";
  EXPECT_EQ(Summary(*session), std::vector<std::string>{"dialogue/dialogue-0:Hi!"});
}

// A painted window of a given display size (0 x 0: it has none yet).
class SizedWindow : public MovenaGL::MGLAbstractWindow {
 public:
  SizedWindow(std::int32_t w, std::int32_t h) : w_(w), h_(h) {}
  // A width of 0 reports failure through a nonzero result and leaves the caller's size untouched.
  MovenaGL::MGLError GetDisplaySize(MovenaGL::WindowSize *size) override {
    if (w_ == 0) return 1;
    *size = {w_, h_};
    return 0;
  }
  std::int32_t CaptureMouse(int32_t) override { return 0; }
  std::int32_t ReleaseMouse(int32_t) override { return 0; }
  void *GetRenderContext(int32_t) override { return nullptr; }
  void ReleaseRenderContext(void *) override {}
  MovenaGL::S3DRenderDevice *GetRenderDevice() override { return nullptr; }

 private:
  std::int32_t w_, h_;
};

TEST_F(TextLayoutWalk, CanvasIsThePaintedWindowElseTheLastFrame) {
  struct Row {
    const char *name;
    // A width of -1 stands for a window that is there but cannot tell its size, as opposed to 0,
    // where no window is passed at all.
    std::int32_t window_w, window_h;  // 0: no painted window
    std::int32_t frame_w, frame_h;
    std::int32_t canvas_w, canvas_h;  // 0: nothing published
  };
  const Row rows[] = {
      {"the painted window's display", 320, 200, 640, 480, 320, 200},
      {"a window without display: the last frame", -1, 0, 640, 480, 640, 480},
      {"no window: the last frame", 0, 0, 800, 600, 800, 600},
      {"no frame yet", 0, 0, 0, 0, 0, 0},
  };
  for (const Row &row : rows) {
    EngineSession session;
    session.frame_width = row.frame_w;
    session.frame_height = row.frame_h;
    MGLSprite root;
    AddMessage(root, L"Hello", 20, 20);
    // Turns -1 into the 0 that makes GetDisplaySize fail; the call below still passes this window,
    // because it tests the row's own value.
    SizedWindow window(row.window_w < 0 ? 0 : row.window_w, row.window_h);
    PDRuxalTez::UpdateTextLayout(session, row.window_w != 0 ? &window : nullptr, &root, MGLSprite::viewNone);
    // Held over all the checks, so the canvas size and the blocks are read from the same
    // publication.
    std::lock_guard<std::mutex> lock(session.layout_mutex);
    EXPECT_EQ(session.layout_canvas_width, row.canvas_w) << row.name;
    EXPECT_EQ(session.layout_canvas_height, row.canvas_h) << row.name;
    EXPECT_EQ(session.layout_blocks.size(), row.canvas_w != 0 ? 1u : 0u) << row.name;
  }
}

// --- A session: the tree its SDL thread paints shows up in the host's document ---

PDRuxalTez::EngineServices g_walkServices;
// The service entries are plain function pointers and can carry no state, so the replaced
// functions and the tree are kept in globals.
void (*g_walkBaseTick)() = nullptr;
void (*g_walkBaseRemove)() = nullptr;
MGLSprite *g_walkTree = nullptr;  // made and destroyed on the SDL thread

// Each tick draws the fake window and then hands the tree to the installed capture hook, as the
// window sprite's paint does.
void WalkTick() {
  g_walkBaseTick();
  // The tree is built on the first tick, so that it is made on the thread that paints it. This
  // test does not use the fixture, so the face has to be registered here, before the message is
  // laid out.
  if (g_walkTree == nullptr) {
    MovenaGL::MGLFont::RegisterFontFace(L"Default", new message_test::ScaledTestFace);
    g_walkTree = new MGLSprite;
    AddMessage(*g_walkTree, L"Hi there", 2, 2, L"", 0, 8);
  }
  // The hook can be null, as it is once the back-ends are removed. The null window makes the
  // canvas the last frame, so ticks before the first frame publish nothing.
  if (MovenaGL::MGLTextLayoutCaptureHook capture = MovenaGL::mglxGetTextLayoutCaptureHook()) {
    capture(nullptr, g_walkTree, -1);
  }
}

void WalkRemoveBackends() {
  // Runs before the base function, so the sprites go while the back-ends still exist. The pointer
  // is cleared so that no later tick uses the deleted tree; if no tick ever ran, deleting null
  // does nothing.
  delete g_walkTree;
  g_walkTree = nullptr;
  g_walkBaseRemove();
}

TEST(TextLayoutWalkSession, PublishedDocumentHoldsThePaintedDialogue) {
  // The fakes must be installed before the services are copied, or the copy and the saved base
  // functions would not be the fake ones.
  fake_engine::Install();
  g_walkServices = PDRuxalTez::Services();
  g_walkBaseTick = g_walkServices.tick_windows;
  g_walkBaseRemove = g_walkServices.remove_backends;
  g_walkServices.tick_windows = WalkTick;
  g_walkServices.remove_backends = WalkRemoveBackends;
  // The table is a global because the session's threads call through it until the shutdown.
  PDRuxalTez::SetEngineServices(&g_walkServices);

  host_test::Roots roots;
  host_test::LogCapture log;
  pdruxal_config config = roots.Config();
  config.canvas_width = 64;
  config.canvas_height = 48;
  pdruxal_session *handle = pdruxal_create(&config, host_test::LogCapture::Callback, &log);
  ASSERT_NE(handle, nullptr) << pdruxal_error(nullptr);
  ASSERT_EQ(pdruxal_start(handle), 0) << pdruxal_error(handle);
  // The first paints come before the first frame gives the canvas its size.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int length = 0;
  // A null buffer asks for the length alone. The loop ends at the first published document or
  // after 20 seconds, so a failure shows up as a test result and not as a hang.
  while ((length = pdruxal_copy_text_layout_json(handle, nullptr, nullptr, 0)) <= 0 &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::yield();
  }
  EXPECT_GT(length, 0) << "no text layout was published";
  // One byte more than the length leaves room for the terminator, which pop_back removes again
  // before parsing. After a timeout the length may be 0 or less, and the buffer is then a single
  // byte.
  std::string document(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
  EXPECT_EQ(pdruxal_copy_text_layout_json(handle, nullptr, document.data(), document.size()), length);
  document.pop_back();
  // Parsing without exceptions gives a value that is no object when the text is malformed; seen
  // then stays null and the comparison fails with the document printed.
  const nlohmann::json parsed = nlohmann::json::parse(document, nullptr, false);
  // "Hi there" has eight characters but seven clusters, as the space gets none, while it does stay
  // in the text.
  const nlohmann::json expected = {
      {"schema", 1}, {"canvas_width", 64}, {"canvas_height", 48},
      {"block", {{"block_id", "dialogue-0"}, {"role", "dialogue"}, {"utf8_text", "Hi there"}, {"clusters", 7}}}};
  nlohmann::json seen;
  if (parsed.is_object() && parsed["blocks"].size() == 1) {
    const nlohmann::json &b = parsed["blocks"][0];
    seen = {{"schema", parsed["schema"]}, {"canvas_width", parsed["canvas_width"]},
            {"canvas_height", parsed["canvas_height"]},
            {"block", {{"block_id", b["block_id"]}, {"role", b["role"]}, {"utf8_text", b["utf8_text"]},
                       {"clusters", b["clusters"].size()}}}};
  }
  EXPECT_EQ(seen, expected) << document;

  EXPECT_EQ(pdruxal_shutdown(handle, 5000), 0);
  // The handle remains valid between shutdown and destroy, which allows the cleared layout to be
  // checked here.
  EXPECT_EQ(pdruxal_copy_text_layout_json(handle, nullptr, nullptr, 0), 0) << "the game's end clears it";
  EXPECT_EQ(MovenaGL::mglxGetTextLayoutCaptureHook(), nullptr) << "removed with the back-ends";
  pdruxal_destroy(handle);
  // The fakes are taken away last, when no session is left that could call them.
  fake_engine::Uninstall();
}

}  // namespace

namespace {

// A buffered sprite with the letter boxes a game's DrawText left in it, in buffer coordinates.
MGLSprite *AddDrawnText(MGLSprite &parent, const wchar_t *text, double x, double y, bool vertical = false) {
  // Fills in by hand what drawing text leaves behind: a 64 by 32 buffer and one box per character,
  // with letter n at x 2 + 10 * n and y from 4 to 24. The parent owns the returned sprite.
  auto *canvas = new MGLSprite;
  EXPECT_EQ(canvas->CreateBuffer(64, 32, MovenaGL::formatARGB, 32, 0, false, false, 1), 0);
  canvas->SetPosition(x, y);
  // Passing true creates the layout record if the sprite has none yet; the later lookup with false
  // expects to find this one.
  BVSSpriteObjects::LegacySpriteTextLayout *layout = BVSSpriteObjects::FindSpriteTextLayout(canvas, true);
  float pen = 2;
  for (const wchar_t *c = text; *c != 0; ++c) {
    MovenaGL::MGLLetterBox box;
    box.code = static_cast<std::uint32_t>(*c);
    box.x = pen;
    box.y = 4;
    box.width = 10;
    box.height = 20;
    layout->boxes.push_back(box);
    pen += 10;
  }
  layout->vertical = vertical;
  // Raised after the boxes are complete, since the revision is what tells a reader that their
  // content has changed.
  ++layout->revision;
  parent.AddOwnedChild(canvas);
  return canvas;
}

TEST_F(TextLayoutWalk, TextDrawnIntoABufferIsReadClippedToTheBuffer) {
  auto session = Session();
  MGLSprite root;
  // Seven letters 10 wide from x 2: the last starts at 62, past the buffer's 64 only by its width,
  // so it stays; an eighth at 72 lies outside and is dropped.
  MGLSprite *canvas = AddDrawnText(root, L"Drawn!!x", 100, 50);
  Update(*session, root);
  const std::vector<TextLayoutBlock> blocks = Blocks(*session);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].utf8_text, "Drawn!!");
  EXPECT_EQ(blocks[0].role, "ui");
  EXPECT_EQ(blocks[0].writing_mode, "ltr");
  ASSERT_EQ(blocks[0].clusters.size(), 7u);
  // Buffer coordinates are moved by the sprite's position: 100 + 2 across and 50 + 4 down.
  EXPECT_EQ(blocks[0].clusters[0].x, 102.0f);
  EXPECT_EQ(blocks[0].clusters[0].y, 54.0f);

  // Drawing again is seen by its revision; a sprite without a buffer shows no drawn text.
  const std::uint64_t before = Sequence(*session);
  BVSSpriteObjects::LegacySpriteTextLayout *layout = BVSSpriteObjects::FindSpriteTextLayout(canvas, false);
  // Keeps the boxes of D and r. The sprite neither moves nor changes size, so the new revision has
  // to reveal the change, and the posted update gets the tree walked again.
  layout->boxes.resize(2);
  ++layout->revision;
  canvas->PostUpdateToParent();  // as DrawText does after drawing
  Update(*session, root);
  EXPECT_GT(Sequence(*session), before);
  EXPECT_EQ(Blocks(*session).at(0).utf8_text, "Dr");
  canvas->ReleaseBuffer();
  // The two boxes are still in the record, so the empty result below comes from the lost buffer
  // alone.
  canvas->PostUpdateToParent();
  Update(*session, root);
  EXPECT_TRUE(Blocks(*session).empty());
  // The record is looked up by the sprite's address, so it is erased while the sprite still lives;
  // root deletes the sprite at the end of the test.
  BVSSpriteObjects::EraseSpriteTextLayout(canvas);
}

}  // namespace
