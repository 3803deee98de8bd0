/*
 * Checks how a session turns the texts of sprites into counted messages with a speaker's name, by
 * feeding the text hooks directly and reading the outcome from the diagnostics. Time is a counter
 * that the tests advance by hand, so hold times are hit to the millisecond without sleeping. The
 * fixture creates a session but starts no game. The last two tests look at session fields
 * themselves, under the session's mutex.
 */
#include <atomic>

#include "host/engine_session.h"
#include "host/engine_text_hooks.h"
#include "host_test_support.h"
#include "sdl3/internal/sdl_clock.h"

using PDRuxalTez::EngineSession;

namespace {

// Not reset between tests: each one starts at the time the last one left, so only differences
// count. Atomic, so a read from another thread is no data race.
std::atomic<Uint64> g_now{5'000'000'000};
Uint64 Now() { return g_now.load(); }
// A wait through this clock moves the time on and returns at once.
void Delay(Uint64 ns) { g_now += ns; }
const sdl3::ClockSource kClock = {Now, Delay};
constexpr Uint64 kMs = 1'000'000;


class MessageTracking : public ::testing::Test {
 protected:
  // The clock goes in before the session exists and comes out after it is destroyed, so the
  // session never sees a jump between fake and real time.
  void SetUp() override {
    sdl3::SetClockSourceForTesting(&kClock);
    config_ = roots_.Config();
    handle_ = pdruxal_create(&config_, nullptr, nullptr);
    ASSERT_NE(handle_, nullptr);
    session_ = EngineSession::FromHandle(handle_);
  }
  void TearDown() override {
    pdruxal_destroy(handle_);
    sdl3::SetClockSourceForTesting(nullptr);
  }
  // The sprite is just an address that tells one source of text from another; the tests pass
  // locals that are alive together, so no two share one.
  void Show(const void *sprite, const std::u32string &text) {
    PDRuxalTez::OnMessageSpriteText(sprite, reinterpret_cast<const std::uint32_t *>(text.data()), text.size());
  }
  pdruxal_diagnostics_record Diagnostics() {
    pdruxal_diagnostics_record d;
    pdruxal_diagnostics(handle_, &d);
    return d;
  }

  host_test::Roots roots_;
  pdruxal_config config_{};
  pdruxal_session *handle_ = nullptr;
  EngineSession *session_ = nullptr;
};

TEST(MessagePlainText, Markup) {
  // Markup goes, visible text stays: a base text is kept without its reading, a command's argument
  // up to the colon is dropped, and white space at the end is trimmed. Unfinished markup, such as
  // a lone backslash at the end, must not lose the text before it.
  const struct {
    const char32_t *in;
    const char *out;
  } rows[] = {
      {U"plain", "plain"},
      {U"a\\\\b", "a\\b"},
      {U"\\bbold\\i", "bold"},
      {U"one\\n:two", "one\ntwo"},
      {U"\\r;\u6f22;\u304b\u3093:\u5b57", "\u6f22\u5b57"},
      {U"x\\c;12:y", "xy"},
      {U"\\n;a;b:c", "abc"},
      {U"trail \t\n", "trail"},
      {U"end\\", "end"},
      {U"a\\fXb", "ab"},
      {U"a\\f;7:b", "ab"},
      {U"a\\nXb", "ab"},
      {U"\\r;base", "base"},
  };
  for (const auto &row : rows) {
    const std::u32string in = row.in;
    EXPECT_EQ(PDRuxalTez::MessagePlainText(reinterpret_cast<const std::uint32_t *>(in.data()), in.size()), row.out)
        << row.out;
  }
}

TEST_F(MessageTracking, AHeldMessageIsCommittedAfterItsDelay) {
  int sprite;
  Show(&sprite, U"This first line is long enough not to be a short single-line text at all.");
  // 200 ms is still within the hold; with the next 110 ms the text is 310 ms old and counts, with
  // no further Show needed.
  g_now += 200 * kMs;
  EXPECT_EQ(Diagnostics().messageCount, 0u);
  g_now += 110 * kMs;
  const auto d = Diagnostics();
  EXPECT_EQ(d.messageCount, 1u);
  EXPECT_STREQ(d.messageText, "This first line is long enough not to be a short single-line text at all.");
  Show(&sprite, U"This first line is long enough not to be a short single-line text at all.");
  EXPECT_EQ(Diagnostics().messageCount, 1u) << "the same text again";

  // A short single line may be a name box: it waits 1.5 s.
  int other;
  g_now += 400 * kMs;
  Show(&other, U"Short line.");
  g_now += 310 * kMs;
  EXPECT_EQ(Diagnostics().messageCount, 1u) << "a short line after 0.31 s";
  // 310 + 1189 = 1499 ms, one short of the limit; the next step lands exactly on 1500, which
  // already counts.
  g_now += 1189 * kMs;
  EXPECT_EQ(Diagnostics().messageCount, 1u) << "a short line after 1.499 s";
  g_now += 1 * kMs;
  EXPECT_EQ(Diagnostics().messageCount, 2u);
  EXPECT_STREQ(Diagnostics().messageText, "Short line.");
}

// Two first texts 100 ms apart are no burst here, as the earlier one is short: it becomes the name
// of the long one. Once the pair is known, a short second line counts at once, with no 1.5 s wait.
TEST_F(MessageTracking, ANameBoxIsDiscovered) {
  int name_box, message;
  Show(&name_box, U"Alice");
  g_now += 100 * kMs;
  Show(&message, U"A first message line that is certainly longer than forty-eight bytes.");
  g_now += 310 * kMs;
  auto d = Diagnostics();
  EXPECT_EQ(d.messageCount, 1u);
  EXPECT_STREQ(d.messageName, "Alice");
  Show(&name_box, U"Bob");
  Show(&message, U"Second line.");
  d = Diagnostics();
  EXPECT_EQ(d.messageCount, 2u);
  EXPECT_STREQ(d.messageName, "Bob") << "later texts of the name box only set the name";
  EXPECT_STREQ(d.messageText, "Second line.");
}

// First texts of two sprites within 0.3 s are a burst (a screen being built), not messages.
TEST_F(MessageTracking, ABurstOfFirstTextsIsDropped) {
  int a, b, c;
  Show(&a, U"The first of two long lines shown at once by two different sprites.");
  g_now += 100 * kMs;
  Show(&b, U"The second of two long lines shown at once by two different sprites.");
  g_now += 200 * kMs;
  // Only 200 ms after b, so it is dropped along with the two before it.
  Show(&c, U"A third first text, shown while the burst hold-off still runs on.");
  g_now += 2000 * kMs;
  EXPECT_EQ(Diagnostics().messageCount, 0u) << "nothing of the burst is held";
  Show(&a, U"The next text of a sprite that has shown one is committed at once.");
  const auto d = Diagnostics();
  EXPECT_EQ(d.messageCount, 1u);
  EXPECT_STREQ(d.messageText, "The next text of a sprite that has shown one is committed at once.");
  // A sprite that goes away takes its held text with it.
  int gone;
  g_now += 1000 * kMs;
  Show(&gone, U"A first text of a sprite that is destroyed before its hold ends.");
  // A null text reports that the sprite is gone; the 1000 ms that follow would otherwise have been
  // ample to commit its long line.
  PDRuxalTez::OnMessageSpriteText(&gone, nullptr, 0);
  g_now += 1000 * kMs;
  EXPECT_EQ(Diagnostics().messageCount, 1u);
}

TEST_F(MessageTracking, SpriteItemNamesAndCopies) {
  const std::u32string name = U"Carol";
  // No length is passed here, so the text must end in a zero.
  PDRuxalTez::OnSpriteItemText(reinterpret_cast<const std::uint32_t *>(name.c_str()));
  {
    std::lock_guard<std::mutex> lock(session_->mutex);
    EXPECT_TRUE(session_->pending_name_set);
    EXPECT_EQ(session_->pending_name, "Carol");
    // Cleared so that the check after the second call shows what that call did; the block ends
    // first, releasing the mutex before the hook runs.
    session_->pending_name_set = false;
  }
  const std::u32string long_name(49, U'x');
  PDRuxalTez::OnSpriteItemText(reinterpret_cast<const std::uint32_t *>(long_name.c_str()));
  std::lock_guard<std::mutex> lock(session_->mutex);
  EXPECT_FALSE(session_->pending_name_set) << "49 bytes is no name";
}

TEST_F(MessageTracking, LatestFrameScaled) {
  {
    std::lock_guard<std::mutex> lock(session_->mutex);
    session_->back_buffer = {10, 20, 30, 0, 30, 40, 50, 0};  // 2 x 1
    session_->back_width = 2;
    session_->back_height = 1;
    session_->back_sequence = 1;
  }
  std::uint8_t one[4];
  ASSERT_TRUE(PDRuxalTez::CopyLatestFrameScaled(one, 1, 1));
  // Shrinking averages the two pixels channel by channel: (10 + 30) / 2 = 20, then 30 and 40. The
  // fourth byte comes out as 255 although the source holds 0.
  EXPECT_EQ(one[0], 20);
  EXPECT_EQ(one[1], 30);
  EXPECT_EQ(one[2], 40);
  EXPECT_EQ(one[3], 255);
  std::uint8_t four[16];
  ASSERT_TRUE(PDRuxalTez::CopyLatestFrameScaled(four, 4, 1));
  EXPECT_EQ(four[0], 10);
  EXPECT_EQ(four[4], 10) << "source pixels repeat";
  EXPECT_EQ(four[8], 30);
  std::uint8_t tall[2 * 3 * 4];
  ASSERT_TRUE(PDRuxalTez::CopyLatestFrameScaled(tall, 2, 3));
  for (int row = 0; row < 3; ++row) {
    // A row of two pixels takes 8 bytes, so these are the first bytes of its left and right pixel.
    EXPECT_EQ(tall[row * 8], 10) << "the one source row repeats down, row " << row;
    EXPECT_EQ(tall[row * 8 + 4], 30) << "row " << row;
  }
  EXPECT_FALSE(PDRuxalTez::CopyLatestFrameScaled(nullptr, 1, 1));
  EXPECT_FALSE(PDRuxalTez::CopyLatestFrameScaled(one, 0, 1));
}

}  // namespace
