// Text layout: glyph rectangles, clusters, roles, publishing, the host's JSON document and its
// copy rules, and the tear-down at the end of a game.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "fake_engine.h"
#include "host/engine_session.h"
#include "host/session_registry.h"
#include "host/include/pd_android_engine_plugin.h"
#include "host/plugin_instance.h"
#include "host/text_layout_block.h"
#include "host/text_layout_document.h"
#include "host/text_layout_fingerprint.h"
#include "host/text_layout_publish.h"
#include "host/text_layout_role.h"
#include "host_test_support.h"

using namespace PDRuxalTez;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Points map as x' = a11*x + a12*y + a13 and y' = a21*x + a22*y + a23, so the scale sits on the
// diagonal and the move in the third column.
LayoutAffine Scale(float sx, float sy, float dx = 0.0f, float dy = 0.0f) {
  LayoutAffine a = MovenaGL::kMGLIdentityAffine;
  a.a11 = sx;
  a.a22 = sy;
  a.a13 = dx;
  a.a23 = dy;
  return a;
}

// The separator belongs to the glyph it is passed with and is written before that glyph, not after
// it. The default box is 10 by 20 with its top left corner at (x, y).
GlyphRunRecord Glyph(std::uint32_t code, float x, float y, std::uint8_t separator = kSeparatorNone,
                     std::uint32_t second = 0, float w = 10.0f, float h = 20.0f) {
  GlyphRunRecord g;
  g.code = code;
  g.second_code = second;
  g.x = x;
  g.y = y;
  g.width = w;
  g.height = h;
  g.separator = separator;
  return g;
}

// Builds a block as it stands before publishing: the role is set but block_id is still empty. It
// gets one cluster, because the document passes over blocks that have none.
TextLayoutBlock Block(const std::string &role, const std::string &text, bool from_message = false) {
  TextLayoutBlock b;
  b.role = role;
  b.writing_mode = "ltr";
  b.utf8_text = text;
  b.from_message = from_message;
  TextLayoutCluster c;
  // The single cluster covers just the first byte, or nothing for empty text. Tests that need real
  // spans replace it.
  c.e = static_cast<std::uint32_t>(text.size() < 1 ? 0 : 1);
  c.x = 1.0f;
  c.y = 2.0f;
  c.w = 3.0f;
  c.h = 4.0f;
  b.clusters.push_back(c);
  return b;
}

// --- Geometry and fingerprint arithmetic ---

TEST(TextLayoutGeometry, TransformGlyphRectBoundsAndRejects) {
  LayoutAffine rotate90 = MovenaGL::kMGLIdentityAffine;  // (x, y) -> (-y, x), then moved right by 100
  rotate90.a11 = 0.0f;
  rotate90.a21 = 1.0f;
  rotate90.a12 = -1.0f;
  rotate90.a22 = 0.0f;
  rotate90.a13 = 100.0f;
  struct Row {
    const char *name;
    float x, y, w, h;
    LayoutAffine g = MovenaGL::kMGLIdentityAffine;
    bool ok;
    LayoutRect want;
  } rows[] = {
      {"inside", 10, 20, 30, 40, MovenaGL::kMGLIdentityAffine, true, {10, 20, 30, 40}},
      {"scaled and moved", 1, 2, 3, 4, Scale(2, 3, 5, 6), true, {7, 12, 6, 12}},
      {"partly off the left keeps its unclamped box", -15, -5, 20, 10, MovenaGL::kMGLIdentityAffine, true, {-15, -5, 20, 10}},
      {"partly off the right", 190, 90, 30, 30, MovenaGL::kMGLIdentityAffine, true, {190, 90, 30, 30}},
      {"rotated", 0, 0, 10, 20, rotate90, true, {80, 0, 20, 10}},
      {"shrunk below one pixel", 5, 5, 1, 1, Scale(0.25f, 0.5f), true, {1.25f, 2.5f, 1, 1}},
      {"right edge on the canvas edge", -10, 0, 10, 5, MovenaGL::kMGLIdentityAffine, false, {}},
      {"bottom edge on the canvas edge", 0, -5, 10, 5, MovenaGL::kMGLIdentityAffine, false, {}},
      {"left edge at the width", 200, 0, 10, 5, MovenaGL::kMGLIdentityAffine, false, {}},
      {"top edge at the height", 0, 100, 10, 5, MovenaGL::kMGLIdentityAffine, false, {}},
      {"zero width", 0, 0, 0, 5, MovenaGL::kMGLIdentityAffine, false, {}},
      {"negative height", 0, 0, 5, -1, MovenaGL::kMGLIdentityAffine, false, {}},
      {"not finite", kNaN, 0, 5, 5, MovenaGL::kMGLIdentityAffine, false, {}},
      {"infinite size", 0, 0, kInf, 5, MovenaGL::kMGLIdentityAffine, false, {}},
      {"mapped out of range", 1, 1, 1, 1, Scale(3e38f, 3e38f), false, {}},
  };
  // The result is the box around the mapped corners. For "rotated", x runs from 100 - 20 to 100
  // and y from 0 to 10, giving {80, 0, 20, 10}. "Shrunk" maps to 0.25 by 0.5 and both sides are
  // raised to 1 while the position stays. A box that merely touches a canvas edge from outside is
  // rejected: -10 + 10 = 0 leaves no pixel inside.
  for (const Row &r : rows) {
    LayoutRect out;
    ASSERT_EQ(TransformGlyphRect(r.x, r.y, r.w, r.h, r.g, 200, 100, out), r.ok) << r.name;
    // For a rejected rectangle only the return value counts; the contents of out are not relied
    // on.
    if (!r.ok) continue;
    EXPECT_FLOAT_EQ(out.x, r.want.x) << r.name;
    EXPECT_FLOAT_EQ(out.y, r.want.y) << r.name;
    EXPECT_FLOAT_EQ(out.w, r.want.w) << r.name;
    EXPECT_FLOAT_EQ(out.h, r.want.h) << r.name;
  }
}

TEST(TextLayoutGeometry, ComposedAffineMapsThroughChildThenParent) {
  LayoutAffine local = Scale(2.0f, 0.5f, 3.0f, -4.0f);
  // The skew terms make the order of composition matter; with pure scaling and moving, swapped
  // terms in the skew cells could go unnoticed.
  local.a12 = 0.25f;
  LayoutAffine parent = Scale(1.5f, 1.0f, 10.0f, 20.0f);
  parent.a21 = -0.5f;
  const LayoutAffine g = ComposeAffine(local, parent);
  auto map = [](const LayoutAffine &a, float x, float y) {
    return std::pair<float, float>(a.a11 * x + a.a12 * y + a.a13, a.a21 * x + a.a22 * y + a.a23);
  };
  // Traced for (7, -3): the child gives (14 - 0.75 + 3, -1.5 - 4) = (16.25, -5.5), and the parent
  // turns that into (24.375 + 10, -8.125 - 5.5 + 20) = (34.375, 6.375). The composed matrix must
  // reach the same point in one step, within float rounding.
  for (auto [x, y] : {std::pair<float, float>{0, 0}, {7, -3}, {-2.5f, 11}}) {
    const auto inner = map(local, x, y);
    const auto want = map(parent, inner.first, inner.second);
    const auto got = map(g, x, y);
    EXPECT_NEAR(got.first, want.first, 1e-4) << x << "," << y;
    EXPECT_NEAR(got.second, want.second, 1e-4) << x << "," << y;
  }
}

TEST(TextLayoutGeometry, CombinedTransparency) {
  struct Row {
    std::uint32_t own, parent, want;
  } rows[] = {{0, 0, 0}, {256, 0, 256}, {128, 128, 192}, {300, 0, 256}, {0, 254, 254}, {1, 1, 2}};
  // Transparency runs from 0 to 256 and the visible shares multiply: 128 under 128 leaves 128 *
  // 128 / 256 = 64 visible, so 192. A value above the range, such as 300, counts as 256.
  for (const Row &r : rows) {
    EXPECT_EQ(CombineTransparency(r.own, r.parent), r.want) << r.own << " under " << r.parent;
  }
}

TEST(TextLayoutFingerprint, AffineIsMixedInQuarterPixelsInItsOrder) {
  // Pins the seed and the mixing step to a fixed result, since the checks below compute their
  // expected value with the same function and would not notice a change in it.
  EXPECT_EQ(FingerprintMix(kLayoutFingerprintSeed, 0), 0x44BD2BD473CCF799ull);
  LayoutAffine g = MovenaGL::kMGLIdentityAffine;
  g.a11 = 1.0f;      // 4
  g.a12 = 0.5f;      // 2
  g.a13 = 10.125f;    // 40.5 rounds away from zero: 41
  g.a21 = -0.625f;   // -2.5: -3
  g.a22 = kNaN;      // 0
  g.a23 = kInf;       // 0
  std::uint64_t want = kLayoutFingerprintSeed;
  // The order is row by row: a11, a12, a13, a21, a22, a23. Negative quarters are mixed as their
  // 64-bit two's complement value, so -3 differs from 3. Values that are not finite count as 0,
  // which avoids converting them to an integer.
  for (std::int64_t q : {4, 2, 41, -3, 0, 0}) want = FingerprintMix(want, static_cast<std::uint64_t>(q));
  EXPECT_EQ(MixAffineIntoFingerprint(kLayoutFingerprintSeed, g), want);
  LayoutAffine swapped = g;
  // The same six numbers in another order must give another fingerprint, otherwise a mirrored skew
  // would pass for an unchanged layout.
  std::swap(swapped.a12, swapped.a21);
  EXPECT_NE(MixAffineIntoFingerprint(kLayoutFingerprintSeed, swapped), want);
}

// --- Clusters and glyph-run blocks ---

struct GlyphRunFixture : ::testing::Test {
  // Blocks pile up over several Add calls in one test, so later checks look at the next index or
  // expect the count to stay the same.
  std::vector<TextLayoutBlock> blocks;
  LayoutSpriteView sprite;
  // 200 by 100 pixels with no speaker name; the positions in the tests below are chosen around
  // these edges.
  LayoutCanvas canvas{200, 100, ""};
  void Add(const std::vector<GlyphRunRecord> &run, bool vertical = false,
           TextLayoutKind kind = TextLayoutKind::kTextSprite, bool clip = false) {
    AddGlyphRunBlock(run, vertical, kind, clip, sprite, canvas, blocks);
  }
};

TEST_F(GlyphRunFixture, SecondCodePointJoinsTheClusterAndSeparatorsStayOutside) {
  // A's blank is dropped because nothing stands before it. B's blank and e's line feed take bytes
  // 1 and 3, which is why the spans below leave gaps there.
  Add({Glyph('A', 0, 0, kSeparatorBlank), Glyph('B', 10, 0, kSeparatorBlank),
       Glyph('e', 0, 20, kSeparatorLineBreak, 0x301), Glyph(0x1F600, 10, 20)});
  ASSERT_EQ(blocks.size(), 1u);
  const TextLayoutBlock &b = blocks[0];
  EXPECT_EQ(b.utf8_text, "A B\ne\xCC\x81\xF0\x9F\x98\x80") << "no separator before the first letter";
  ASSERT_EQ(b.clusters.size(), 4u);
  // Spans are half-open byte offsets, not character counts: e with its two-byte accent fills 4 to
  // 7, and the four-byte emoji 7 to 11.
  const std::pair<std::uint32_t, std::uint32_t> spans[] = {{0, 1}, {2, 3}, {4, 7}, {7, 11}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(b.clusters[i].s, spans[i].first) << i;
    EXPECT_EQ(b.clusters[i].e, spans[i].second) << i;
  }
  EXPECT_FLOAT_EQ(b.clusters[2].y, 20.0f);
  EXPECT_FALSE(b.from_message);
  // The number in an id depends on all blocks of the same role, so it is given only when the
  // layout is published.
  EXPECT_TRUE(b.block_id.empty());
}

TEST_F(GlyphRunFixture, InvalidCodePointsAreLeftOut) {
  // The rejected values are two control characters, a surrogate and a number past the last code
  // point, 0x10FFFF. The blank, 0x20, is the lowest value kept.
  Add({Glyph(0x1F, 0, 0), Glyph(0x7F, 0, 0), Glyph(0xD800, 0, 0), Glyph(0x110000, 0, 0),
       Glyph('x', 0, 0, kSeparatorNone, 0xDC00), Glyph(0x20, 10, 0)});
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].utf8_text, "x ") << "an invalid second code point is dropped, the letter kept";
  EXPECT_EQ(blocks[0].clusters.size(), 2u);
  Add({Glyph(0x7F, 0, 0), Glyph(0xDFFF, 0, 0)});
  EXPECT_EQ(blocks.size(), 1u) << "no valid letter: no block";
}

TEST_F(GlyphRunFixture, WritingModes) {
  struct Row {
    const char *name;
    std::vector<std::uint32_t> codes;
    bool vertical;
    const char *want;
  } rows[] = {
      {"latin", {'a', 'b'}, false, "ltr"},
      {"hebrew after latin", {'a', 0x5D0}, false, "rtl"},
      {"arabic presentation form", {0xFE70}, false, "rtl"},
      {"arabic form A", {0xFB50}, false, "rtl"},
      {"japanese vertical", {0x3042}, true, "vertical_rl"},
      {"hebrew vertical", {0x5D0}, true, "vertical_rl"},
      {"just past the arabic ranges", {0x900, 0xFE00, 0xFF00}, false, "ltr"},
  };
  // One right-to-left letter anywhere turns the whole block to "rtl", even after Latin text. The
  // vertical flag wins over the letters. The last row holds code points next to the right-to-left
  // ranges, to catch a limit that is off by one.
  for (const Row &r : rows) {
    blocks.clear();
    std::vector<GlyphRunRecord> run;
    for (std::uint32_t c : r.codes) run.push_back(Glyph(c, 0, 0));
    Add(run, r.vertical);
    ASSERT_EQ(blocks.size(), 1u) << r.name;
    EXPECT_EQ(blocks[0].writing_mode, r.want) << r.name;
  }
}

TEST_F(GlyphRunFixture, GlyphsOffTheCanvas) {
  // The move by -20 puts a at -20 to -10, b at -5 to 5 and c at 205, past the width of 200. Only b
  // touches the canvas.
  sprite.global = Scale(1.0f, 1.0f, -20.0f, 0.0f);
  Add({Glyph('a', 0, 0), Glyph('b', 15, 0), Glyph('c', 225, 0)});
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].utf8_text, "b") << "a lies wholly left, c wholly right of the canvas";
  EXPECT_FLOAT_EQ(blocks[0].clusters[0].x, -5.0f) << "partly off: not clamped";
  EXPECT_FLOAT_EQ(blocks[0].clusters[0].w, 10.0f);
  // a is again left of the canvas and z starts at 200, below the height of 100. A run without a
  // surviving glyph must not leave an empty block behind.
  Add({Glyph('a', 0, 0), Glyph('z', 0, 200)});
  EXPECT_EQ(blocks.size(), 1u) << "every glyph dropped: no block";
}

TEST_F(GlyphRunFixture, DrawnTextIsClippedToTheBuffer) {
  sprite.buffer_width = 50;
  sprite.buffer_height = 30;
  // Each glyph sits at an edge of the 50 by 30 buffer. a ends at 0 and is out, b reaches one pixel
  // in, and c starts on the last pixel. d and e start exactly on the right and bottom edges and
  // are out.
  const std::vector<GlyphRunRecord> run = {Glyph('a', -10, 0), Glyph('b', -9, 0), Glyph('c', 49, 29),
                                           Glyph('d', 50, 0), Glyph('e', 0, 30)};
  Add(run, false, TextLayoutKind::kDrawnText, true);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].utf8_text, "bc");
  // d and e lie well inside the canvas and come back. a stays out, since its right edge is on the
  // canvas edge too.
  Add(run, false, TextLayoutKind::kDrawnText, false);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[1].utf8_text, "bcde") << "without clipping only the canvas counts";
}

TEST_F(GlyphRunFixture, Limits) {
  // More glyphs than a block may hold: the run is cut at the cluster limit instead of being
  // refused or split over two blocks.
  std::vector<GlyphRunRecord> many(3000, Glyph('a', 0, 0));
  Add(many);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].clusters.size(), kMaxLayoutClusters);

  // The text limit strikes before the cluster limit here. With the first blank dropped, n glyphs
  // need 5n - 1 bytes, so 1638 of them end at byte 8189. A glyph that no longer fits is left out
  // whole, so the text never ends inside a character.
  std::vector<GlyphRunRecord> wide(2048, Glyph(0x1F600, 0, 0, kSeparatorBlank));
  Add(wide);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_LE(blocks[1].utf8_text.size(), kMaxLayoutBlockText);
  EXPECT_EQ(blocks[1].clusters.size(), (kMaxLayoutBlockText + 1) / 5) << "4 bytes and a blank each";
  EXPECT_EQ(blocks[1].clusters.back().e, 5u * 1638u - 1u);

  while (blocks.size() < kMaxLayoutBlocks) blocks.push_back(Block("ui", "x"));
  // With the list full, a further run is dropped and the earlier blocks stay.
  Add({Glyph('a', 0, 0)});
  EXPECT_EQ(blocks.size(), kMaxLayoutBlocks);
}

// --- Roles ---

TEST(TextLayoutRole, Table) {
  using K = TextLayoutKind;
  // Only the first 64 characters of an id are searched, so "name" right after this prefix is not
  // found and the block falls back to "ui".
  const std::u32string long_prefix(64, U'x');
  struct Row {
    std::u32string id;
    K kind;
    std::string text, speaker;
    std::string want;
  } rows[] = {
      {U"NameLabel", K::kTextSprite, "anything at all", "", "speaker"},
      {U"SpeakerBox", K::kDrawnText, "a long line of drawn text", "", "speaker"},
      {U"chara_face", K::kButton, "", "", "speaker"},
      {U"SELECT_1", K::kMessage, "", "", "choice"},
      {U"branchA", K::kTextSprite, "", "", "choice"},
      {U"OptionMenu", K::kTextSprite, "", "", "choice"},
      {U"msgwnd", K::kButton, "", "", "dialogue"},
      {U"SerifArea", K::kTextSprite, "", "", "dialogue"},
      {U"DialogText", K::kTextSprite, "", "", "dialogue"},
      {U"choice_name", K::kTextSprite, "", "", "speaker"},
      {U"名前name", K::kTextSprite, "", "", "speaker"},
      {U"\u540D\nsel\u540Dect", K::kMessage, "", "", "choice"},
      {long_prefix + U"name", K::kTextSprite, "", "", "ui"},
      {U"", K::kMessage, "hi", "", "dialogue"},
      {U"label", K::kTextSprite, "Alice", "Alice", "speaker"},
      {U"label", K::kTextSprite, "Alice", "Bob", "ui"},
      {U"label", K::kTextSprite, "", "", "ui"},
      {U"", K::kButton, "Yes", "", "choice"},
      {U"", K::kDrawnText, "0123456789abcdef", "", "ui"},
      {U"", K::kDrawnText, "0123456789abcdefg", "", "dialogue"},
      {U"", K::kDrawnText, "a\nb", "", "dialogue"},
  };
  // Words in the id come first, in any letter case, and beat both kind and text; "name" beats
  // "choice". Characters outside ASCII and line feeds are skipped, so a split "select" still
  // matches. Without a known word, messages are dialogue and buttons are choices, and text equal
  // to a non-empty speaker name is the speaker. Drawn text becomes dialogue from 17 characters or
  // with a line feed; the 16-character row stays "ui".
  for (const Row &r : rows) {
    EXPECT_EQ(ClassifyBlockRole(r.id, r.kind, r.text, r.speaker), r.want)
        << "id " << r.id.size() << " chars, text '" << r.text << "'";
  }
}

TEST_F(GlyphRunFixture, BlockRoleUsesTheSpriteIdAndSpeakerName) {
  // The three blocks reach their roles by different routes: the text "Bob" equals the speaker
  // name, the id contains "name", and a button without an id is a choice. The sprite is read
  // during Add, so its id is set before each call.
  canvas.speaker_name = "Bob";
  sprite.id_text = U"label";
  Add({Glyph('B', 0, 0), Glyph('o', 10, 0), Glyph('b', 20, 0)});
  sprite.id_text = U"NameLabel";
  Add({Glyph('Z', 0, 0)});
  sprite.id_text = U"";
  Add({Glyph('Y', 0, 0)}, false, TextLayoutKind::kButton);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].role, "speaker");
  EXPECT_EQ(blocks[1].role, "speaker");
  EXPECT_EQ(blocks[2].role, "choice");
}

// --- Publishing and the host's document ---

class TextLayoutSession : public ::testing::Test {
 protected:
  // The C interface answers only the live session's handle.
  void SetUp() override {
    std::lock_guard<std::mutex> lock(PDRuxalTez::CreationLock());
    // The slot holds a plain pointer to a member of the fixture. TearDown must empty it before the
    // fixture is destroyed, or the C interface would be left with a dangling session.
    PDRuxalTez::LiveSessionSlot() = &session_;
  }
  void TearDown() override {
    std::lock_guard<std::mutex> lock(PDRuxalTez::CreationLock());
    PDRuxalTez::LiveSessionSlot() = nullptr;
  }
  pdruxal_session *handle() { return session_.Handle(); }
  // Returns a copy made under layout_mutex, so the tests can inspect it without holding the lock.
  std::vector<TextLayoutBlock> Published() {
    std::lock_guard<std::mutex> lock(session_.layout_mutex);
    return session_.layout_blocks;
  }
  std::uint64_t Sequence() {
    // The odd start value shows up in a check if the call fails to write the sequence. The return
    // value is ignored because the sequence is also reported when there is no document or, as
    // here, no room for one.
    std::uint64_t seq = 12345;
    char buffer[4];
    pdruxal_copy_text_layout_json(handle(), &seq, buffer, 0);
    return seq;
  }
  // Uses the two-step protocol a host follows: a call without a buffer gives the length without
  // the terminator, then a second call copies into length + 1 bytes. An empty result stands for no
  // document as well as for an error.
  std::string Copy() {
    const int n = pdruxal_copy_text_layout_json(handle(), nullptr, nullptr, 0);
    if (n <= 0) return std::string();
    // The filler is not zero, so the check on the last byte proves that the terminator was really
    // written.
    std::string out(static_cast<std::size_t>(n) + 1, '\x7f');
    EXPECT_EQ(pdruxal_copy_text_layout_json(handle(), nullptr, out.data(), out.size()), n);
    EXPECT_EQ(out.back(), '\0');
    out.pop_back();
    return out;
  }
  EngineSession session_;
};

TEST_F(TextLayoutSession, NameBoxBesideALongMessageBecomesTheSpeaker) {
  // 49 characters count as a long message, while five-letter names are short. A short message is
  // renamed to speaker only when a long one is published with it.
  const std::string long_line(49, 'm');
  PublishTextLayout(session_, 1, 640, 480,
                    {Block("dialogue", "Alice", true), Block("dialogue", long_line, true)});
  auto blocks = Published();
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].block_id, "speaker-0");
  EXPECT_EQ(blocks[0].role, "speaker");
  EXPECT_EQ(blocks[1].block_id, "dialogue-0");

  struct Row {
    const char *name;
    std::vector<TextLayoutBlock> in;
    std::vector<std::string> want_ids;
  } rows[] = {
      {"a single short message stays dialogue", {Block("dialogue", "Hello", true)}, {"dialogue-0"}},
      {"two short messages stay dialogue",
       {Block("dialogue", "Hi", true), Block("dialogue", "There", true)},
       {"dialogue-0", "dialogue-1"}},
      {"a line feed makes a message long",
       {Block("dialogue", "Bob", true), Block("dialogue", "one\ntwo", true)},
       {"speaker-0", "dialogue-0"}},
      {"a long text sprite is no message",
       {Block("dialogue", "Bob", true), Block("dialogue", long_line, false)},
       {"dialogue-0", "dialogue-1"}},
      {"short text sprites are not renamed",
       {Block("dialogue", "Bob", false), Block("dialogue", "Hi", true), Block("dialogue", long_line, true)},
       {"dialogue-0", "speaker-0", "dialogue-1"}},
  };
  // Each publish replaces the blocks of the row before. In the last row "Bob" is no message and
  // keeps dialogue-0. "Hi" is the short message beside the long one and becomes speaker-0, which
  // leaves dialogue-1 for the long line.
  for (const Row &r : rows) {
    PublishTextLayout(session_, 2, 640, 480, r.in);
    blocks = Published();
    ASSERT_EQ(blocks.size(), r.want_ids.size()) << r.name;
    for (std::size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(blocks[i].block_id, r.want_ids[i]) << r.name;
  }
}

TEST_F(TextLayoutSession, NumberingCountsPerRoleAndUnknownRolesBecomeDialogue) {
  // "narration" is turned into dialogue before the numbers are given, so it takes dialogue-0 and
  // the real dialogue block after it gets dialogue-1. Order within a role follows the order of
  // publishing.
  PublishTextLayout(session_, 1, 640, 480,
                    {Block("ui", "a"), Block("choice", "b"), Block("ui", "c"), Block("speaker", "d"),
                     Block("narration", "e"), Block("dialogue", "f"), Block("choice", "g")});
  const std::vector<std::string> want = {"ui-0", "choice-0", "ui-1", "speaker-0", "dialogue-0", "dialogue-1",
                                         "choice-1"};
  const auto blocks = Published();
  ASSERT_EQ(blocks.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(blocks[i].block_id, want[i]) << i;
  EXPECT_EQ(blocks[4].role, "dialogue");
}

TEST_F(TextLayoutSession, SequenceRisesOnlyWhenBlocksAppearChangeOrGo) {
  EXPECT_FALSE(TextLayoutIsCurrent(session_, 0)) << "nothing published yet";
  PublishTextLayout(session_, 7, 640, 480, {});
  EXPECT_EQ(Sequence(), 0u) << "empty stays empty";
  // The fingerprint is stored even though the sequence did not move, so a screen without text is
  // also recognised as up to date.
  EXPECT_TRUE(TextLayoutIsCurrent(session_, 7));
  EXPECT_FALSE(TextLayoutIsCurrent(session_, 8));
  PublishTextLayout(session_, 8, 640, 480, {Block("ui", "a")});
  EXPECT_EQ(Sequence(), 1u);
  // The text is the same but the fingerprint is new, and that counts as a change: the blocks
  // themselves are not compared.
  PublishTextLayout(session_, 9, 640, 480, {Block("ui", "a")});
  EXPECT_EQ(Sequence(), 2u);
  // Going from some blocks to none is a change the host must hear of, unlike the empty publish at
  // the start.
  PublishTextLayout(session_, 10, 640, 480, {});
  EXPECT_EQ(Sequence(), 3u);
  EXPECT_EQ(Copy(), "");
}

TEST_F(TextLayoutSession, SpeakerNameComesFromTheMessageTracking) {
  struct Row {
    const char *message_name, *pending_name;
    bool pending_set;
    const char *want;
  } rows[] = {
      {"Alice", "Bob", true, "Alice"},
      {"", "Bob", true, "Bob"},
      {"", "Bob", false, ""},
      {"", "", true, ""},
  };
  for (const Row &r : rows) {
    {
      // These fields are guarded by the session's main mutex, not by layout_mutex. The inner scope
      // releases it before LayoutSpeakerName is called, because a std::mutex must not be locked
      // twice by the same thread.
      std::lock_guard<std::mutex> lock(session_.mutex);
      session_.message_name = r.message_name;
      session_.pending_name = r.pending_name;
      session_.pending_name_set = r.pending_set;
    }
    // The current message's name wins. The pending name serves only as a fallback and only while
    // its flag is set, so a leftover value is ignored.
    EXPECT_EQ(LayoutSpeakerName(session_), r.want) << r.message_name << "/" << r.pending_name;
  }
}

TEST_F(TextLayoutSession, CopyRules) {
  // The result codes are -1 for a bad handle, 0 for no document, -2 for a buffer that is too
  // small, and otherwise the length without the terminator.
  EXPECT_EQ(pdruxal_copy_text_layout_json(nullptr, nullptr, nullptr, 0), -1);
  char buffer[8] = "xxxxxxx";
  std::uint64_t seq = 99;
  // With no document the buffer still becomes an empty string, so a host that prints it never sees
  // old contents.
  EXPECT_EQ(pdruxal_copy_text_layout_json(handle(), &seq, buffer, sizeof buffer), 0) << "no layout";
  EXPECT_EQ(seq, 0u);
  EXPECT_STREQ(buffer, "");

  PublishTextLayout(session_, 1, 640, 480, {Block("dialogue", "Hello", true)});
  seq = 0;
  const int n = pdruxal_copy_text_layout_json(handle(), &seq, nullptr, 0);
  ASSERT_GT(n, 0);
  EXPECT_EQ(seq, 1u);
  // Exactly n bytes lack room for the terminator. The call must refuse with -2 and leave the
  // buffer alone rather than hand over cut JSON.
  std::string exact(static_cast<std::size_t>(n), '#');
  EXPECT_EQ(pdruxal_copy_text_layout_json(handle(), nullptr, exact.data(), exact.size()), -2);
  EXPECT_EQ(exact, std::string(static_cast<std::size_t>(n), '#')) << "nothing copied";
  std::string room(static_cast<std::size_t>(n) + 1, '#');
  EXPECT_EQ(pdruxal_copy_text_layout_json(handle(), nullptr, room.data(), room.size()), n);
  EXPECT_EQ(room[static_cast<std::size_t>(n)], '\0');
  EXPECT_EQ(std::strlen(room.c_str()), static_cast<std::size_t>(n));

  // A canvas without size publishes no document, but the sequence still tells the change.
  PublishTextLayout(session_, 2, 0, 480, {Block("dialogue", "Hello", true)});
  // The earlier call emptied the buffer, so it is filled again to show that this one clears it
  // too.
  std::strcpy(buffer, "xxxxxxx");
  EXPECT_EQ(pdruxal_copy_text_layout_json(handle(), &seq, buffer, sizeof buffer), 0);
  EXPECT_EQ(seq, 2u);
  EXPECT_STREQ(buffer, "");
}

TEST_F(TextLayoutSession, RepeatedCopiesReuseTheBuiltDocument) {
  PublishTextLayout(session_, 1, 640, 480, {Block("dialogue", "Hello", true)});
  const std::string first = Copy();
  ASSERT_FALSE(first.empty());
  {
    // Changing the blocks behind the sequence's back shows whether a copy rebuilds.
    std::lock_guard<std::mutex> lock(session_.layout_mutex);
    // The sequence stays at 1, so the stored document still counts as valid and the new text must
    // not appear. Code that changes the blocks has to raise the sequence, or hosts keep getting
    // the old document.
    session_.layout_blocks[0].utf8_text = "Changed";
  }
  EXPECT_EQ(Copy(), first);
  PublishTextLayout(session_, 2, 640, 480, {Block("dialogue", "Again", true)});
  const std::string next = Copy();
  EXPECT_NE(next.find("\"utf8_text\":\"Again\""), std::string::npos);
  EXPECT_NE(next.find("\"sequence\":2,"), std::string::npos);
}

TEST_F(TextLayoutSession, DocumentShapeAndNumbers) {
  TextLayoutBlock odd = Block("dialogue", "say \"hi\"\\\n\x01", true);
  // Numbers get one decimal: -3.25 is an exact tie and prints as -3.2, 12.04 as 12.0 and 7.96 as
  // 8.0. The width 0.5 is raised to 1.0.
  odd.clusters[0] = {0, 4, -3.25f, 12.04f, 0.5f, 7.96f};
  // JSON has no NaN or infinity. Such a position is written as 0.0 and such a size as 1.0, which
  // keeps the document parseable.
  TextLayoutCluster bad{4, 5, kNaN, -kInf, kNaN, kInf};
  TextLayoutCluster huge{5, 6, -3e38f, 1.0f, 1e30f, 3e38f};
  odd.clusters.push_back(bad);
  odd.clusters.push_back(huge);
  TextLayoutBlock no_clusters = Block("ui", "ghost");
  no_clusters.clusters.clear();
  // Only the last of the three blocks can be printed: the first has no clusters and the second no
  // text.
  PublishTextLayout(session_, 1, 640, 480, {no_clusters, Block("ui", ""), odd});
  const std::string doc = Copy();
  ASSERT_FALSE(doc.empty());
  EXPECT_EQ(std::count(doc.begin(), doc.end(), ' '), 1) << "compact: the only blank is the text's";
  EXPECT_EQ(doc.find('\n'), std::string::npos);
  // rfind with start position 0 tests for a prefix, which fixes the order of the leading keys as
  // well as their values.
  EXPECT_EQ(doc.rfind("{\"schema\":1,\"sequence\":1,\"canvas_width\":640,\"canvas_height\":480,\"blocks\":[", 0), 0u);
  EXPECT_NE(doc.find("{\"s\":0,\"e\":4,\"x\":-3.2,\"y\":12.0,\"w\":1.0,\"h\":8.0}"), std::string::npos) << doc;
  EXPECT_NE(doc.find("{\"s\":4,\"e\":5,\"x\":0.0,\"y\":0.0,\"w\":1.0,\"h\":1.0}"), std::string::npos) << doc;

  // ordered_json keeps the keys in document order; the plain json type would sort them and hide a
  // change of order.
  const nlohmann::ordered_json j = nlohmann::ordered_json::parse(doc);
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"schema", "sequence", "canvas_width", "canvas_height", "blocks"}));
  ASSERT_EQ(j["blocks"].size(), 1u) << "blocks without clusters or text are passed over";
  const auto &b = j["blocks"][0];
  keys.clear();
  for (auto it = b.begin(); it != b.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"block_id", "role", "writing_mode", "utf8_text", "clusters"}));
  EXPECT_EQ(b["block_id"], "dialogue-0");
  EXPECT_EQ(b["utf8_text"], "say \"hi\"\\\n\x01");
  ASSERT_EQ(b["clusters"].size(), 3u);
  EXPECT_DOUBLE_EQ(b["clusters"][2]["x"].get<double>(), -3e38f) << "huge numbers are printed whole";
  EXPECT_GT(b["clusters"][2]["w"].get<double>(), 9.9e29);

  // The sequence follows what was published, not what could be printed, so it rises to 2 although
  // no document results.
  PublishTextLayout(session_, 2, 640, 480, {no_clusters});
  std::uint64_t seq = 0;
  EXPECT_EQ(pdruxal_copy_text_layout_json(handle(), &seq, nullptr, 0), 0) << "nothing printable: no document";
  EXPECT_EQ(seq, 2u);
}

TEST(TextLayoutDocument, StaysWithinItsSizeCap) {
  // Must match what the builder writes for the arguments used below, because its length enters the
  // size sums.
  const std::string header = "{\"schema\":1,\"sequence\":1,\"canvas_width\":100,\"canvas_height\":50,\"blocks\":[";
  auto object_size = [&](const TextLayoutBlock &b) {
    // A document with one block is the header, the object and the closing "]}", hence the 2. Two
    // blocks add a comma, which makes the 3 in the loop.
    return BuildTextLayoutDocument(1, 100, 50, {b}).size() - header.size() - 2;
  };
  const TextLayoutBlock small = Block("ui", "b");
  const std::size_t small_size = object_size(small);
  TextLayoutBlock big = Block("dialogue", "a");
  const std::size_t big_base = object_size(big);
  // The second block fits exactly with its comma; one byte more and it is left out.
  for (std::size_t over : {0u, 1u}) {
    // Solves header + big + comma + small + "]}" = limit for the size of the big block. With over
    // = 1 the sum is one byte too long: the big block still fits alone, and the small one is
    // dropped whole.
    const std::size_t big_size = kMaxLayoutDocument - header.size() - 3 - small_size + over;
    // big_base already includes one letter of text, so that one is added back. The letter a needs
    // no escaping, so each one adds exactly one byte.
    big.utf8_text.assign(big_size - big_base + 1, 'a');
    const std::string doc = BuildTextLayoutDocument(1, 100, 50, {big, small});
    EXPECT_LE(doc.size(), kMaxLayoutDocument) << over;
    EXPECT_EQ(nlohmann::json::parse(doc)["blocks"].size(), over == 0 ? 2u : 1u) << over;
  }
  // The text alone fills the limit, so the block cannot fit with its keys and the header around
  // it.
  big.utf8_text.assign(kMaxLayoutDocument, 'a');
  EXPECT_EQ(BuildTextLayoutDocument(1, 100, 50, {big, small}), "") << "a first block too large: no document";

  // The builder enforces the block limit itself and does not rely on the list having been capped
  // earlier.
  std::vector<TextLayoutBlock> many(70, Block("ui", "x"));
  EXPECT_EQ(nlohmann::json::parse(BuildTextLayoutDocument(1, 100, 50, many))["blocks"].size(), kMaxLayoutBlocks);
}

TEST_F(TextLayoutSession, TrackingSwitch) {
  EXPECT_EQ(pdruxal_set_text_layout_tracking(nullptr, 1), -1);
  // Tracking is on in a new session, and the refused call with a null handle has not changed that.
  // Any value other than 0 switches it on, even a negative one.
  EXPECT_TRUE(session_.text_layout_tracking.load());
  EXPECT_EQ(pdruxal_set_text_layout_tracking(handle(), 0), 0);
  EXPECT_FALSE(session_.text_layout_tracking.load());
  EXPECT_EQ(pdruxal_set_text_layout_tracking(handle(), -7), 0);
  EXPECT_TRUE(session_.text_layout_tracking.load());
}

TEST_F(TextLayoutSession, ClearingRaisesTheSequenceOnceAndEmptiesTheResult) {
  PublishTextLayout(session_, 5, 640, 480, {Block("dialogue", "Hello", true)});
  ASSERT_FALSE(Copy().empty());
  ClearTextLayout(session_);
  EXPECT_EQ(Sequence(), 2u);
  EXPECT_EQ(Copy(), "");
  // Clearing sets the fingerprint back to 0, so the old value 5 no longer counts as current and
  // the same screen can be published again.
  EXPECT_FALSE(TextLayoutIsCurrent(session_, 5));
  {
    std::lock_guard<std::mutex> lock(session_.layout_mutex);
    EXPECT_EQ(session_.layout_fingerprint, 0u);
  }
  ClearTextLayout(session_);
  EXPECT_EQ(Sequence(), 2u) << "nothing shown: no change to report";
}

// --- The plug-in export and the end of a game ---

TEST(TextLayoutPlugin, ExportForwardsToTheSession) {
  EXPECT_EQ(pd_android_copy_text_layout_v1(nullptr, nullptr, nullptr, 0), -1);
  host_test::Roots roots;
  pd_plugin_create_params params{};
  // The parameters carry plain pointers into the strings of roots, which therefore has to outlive
  // the create call.
  params.game_root = roots.game.c_str();
  params.save_root = roots.save.c_str();
  params.cache_root = roots.cache.c_str();
  pd_plugin_host_callbacks callbacks{};
  const pd_android_engine_plugin *table = pd_android_engine_plugin_v1();
  pd_plugin_instance *instance = table->create(&params, &callbacks);
  ASSERT_NE(instance, nullptr);
  // Goes through the instance to its session so that a layout can be published without running a
  // game. The reference must not be used after destroy.
  EngineSession &session = *PluginInstance::From(instance)->session;
  PublishTextLayout(session, 1, 320, 240, {Block("choice", "Yes")});
  std::uint64_t seq = 0;
  const int n = pd_android_copy_text_layout_v1(instance, &seq, nullptr, 0);
  // Both routes must report the same length, and the checks below expect the same -2 and
  // terminator rule from the export.
  EXPECT_EQ(n, pdruxal_copy_text_layout_json(session.Handle(), nullptr, nullptr, 0));
  EXPECT_EQ(seq, 1u);
  std::string out(static_cast<std::size_t>(n), '\0');
  EXPECT_EQ(pd_android_copy_text_layout_v1(instance, nullptr, out.data(), out.size()), -2);
  out.resize(out.size() + 1);
  EXPECT_EQ(pd_android_copy_text_layout_v1(instance, nullptr, out.data(), out.size()), n);
  EXPECT_NE(out.find("\"block_id\":\"choice-0\""), std::string::npos);
  table->destroy(instance);
}

TEST(TextLayoutTeardown, TheEndOfTheGameClearsTheLayout) {
  // The fake engine has to be in place before the session is created and started, and it is
  // removed only after the session is destroyed.
  fake_engine::Install();
  host_test::Roots roots;
  pdruxal_config config = roots.Config();
  config.canvas_width = 64;
  config.canvas_height = 48;
  pdruxal_session *handle = pdruxal_create(&config, nullptr, nullptr);
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(pdruxal_start(handle), 0) << pdruxal_error(handle);
  while (!fake_engine::Get().runner_started.load()) std::this_thread::yield();
  // The runner has started by now, so the shutdown below ends a running game with a layout on
  // show.
  PublishTextLayout(*EngineSession::FromHandle(handle), 3, 64, 48, {Block("dialogue", "Hello", true)});
  std::uint64_t seq = 0;
  ASSERT_GT(pdruxal_copy_text_layout_json(handle, &seq, nullptr, 0), 0);
  ASSERT_EQ(seq, 1u);
  EXPECT_EQ(pdruxal_shutdown(handle, 5000), 0);
  char buffer[16] = "x";
  // The handle still answers between shutdown and destroy. The sequence goes from 1 to 2, which
  // tells a polling host that the text is gone, and the buffer is emptied.
  EXPECT_EQ(pdruxal_copy_text_layout_json(handle, &seq, buffer, sizeof buffer), 0);
  EXPECT_EQ(seq, 2u);
  EXPECT_STREQ(buffer, "");
  pdruxal_destroy(handle);
  fake_engine::Uninstall();
}

}  // namespace
