/*
 * Creates plug-in instances through the C function table and checks what the create record and its
 * JSON options turn into. The fixture fills the record, calls create, and then looks past the
 * opaque handle into PluginInstance and its EngineSession. Other cases call the option readers
 * directly with malformed or unusual text, without creating a session. Only one session may live
 * at a time, so a test that creates several destroys each before the next. Fallback fonts and the
 * pending restart are state of the process rather than of an instance, and they outlast a single
 * create.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include <gmock/gmock.h>

#include "host/engine_session.h"
#include "host/frame_interval.h"
#include "host/include/pd_android_engine_plugin.h"
#include "host/plugin_create_options.h"
#include "host/plugin_instance.h"
#include "host_test_support.h"

using PDRuxalTez::EngineSession;
using PDRuxalTez::PluginInstance;

namespace {

// Collects the lines the plug-in logs, as pairs of host level and text. Tests take the same mutex
// when they look at the last line, because a line may be added from another thread.
struct PluginLogCapture {
  std::mutex mutex;
  std::vector<std::pair<int, std::string>> lines;
  // A plain C function pointer carries no object, so the capture travels through the user pointer
  // that Create sets in the callbacks.
  static void Callback(void *user, int32_t level, const char *tag, const char *text) {
    auto *self = static_cast<PluginLogCapture *>(user);
    std::lock_guard<std::mutex> lock(self->mutex);
    EXPECT_STREQ(tag, "RuxalTez");
    self->lines.emplace_back(level, text);
  }
};

// Holds at most one live instance. Create does not store its result: the test assigns it to
// instance_, so a second create that is expected to fail does not lose the first handle.
class PluginCreate : public ::testing::Test {
 protected:
  // Both records are cleared first, so a value from an earlier call cannot leak into this one. The
  // root pointers borrow from roots_, which lives as long as the test. Options may be null.
  pd_plugin_instance *Create(const char *options, int fps = 0, float scale = 0.0f) {
    params_ = {};
    params_.game_root = roots_.game.c_str();
    params_.save_root = roots_.save.c_str();
    params_.cache_root = roots_.cache.c_str();
    params_.options_json = options;
    params_.frame_rate_limit = fps;
    params_.text_scale = scale;
    callbacks_ = {};
    callbacks_.user = &log_;
    callbacks_.log = &PluginLogCapture::Callback;
    return table_->create(&params_, &callbacks_);
  }
  // Runs before the members are destroyed, so the log capture still exists while destroy may write
  // to it. The null check covers tests that have already given the instance up.
  void TearDown() override {
    if (instance_ != nullptr) table_->destroy(instance_);
  }
  // Valid only between a successful create and the matching destroy.
  EngineSession &Session() { return *PluginInstance::From(instance_)->session; }

  const pd_android_engine_plugin *table_ = pd_android_engine_plugin_v1();
  host_test::Roots roots_;
  PluginLogCapture log_;
  pd_plugin_create_params params_{};
  pd_plugin_host_callbacks callbacks_{};
  pd_plugin_instance *instance_ = nullptr;
};

// Reads the table both through its fields and as raw words, because a host may rely on the
// position of a slot and on null meaning that the slot is not offered.
TEST(PluginTable, WordsAndNullSlots) {
  const pd_android_engine_plugin *table = pd_android_engine_plugin_v1();
  ASSERT_EQ(table, pd_android_engine_plugin_v1());
  uint64_t words[36];
  std::memcpy(words, table, sizeof words);
  EXPECT_EQ(words[0], 2u);
  EXPECT_STREQ(table->engine_id, "ruxaltez");
  EXPECT_STREQ(table->plugin_version, "1.0.0");
  EXPECT_EQ(table->api_pair[0], 1);
  EXPECT_EQ(table->api_pair[1], 1);
  for (int word = 4; word < 36; ++word) {
    // Of the 32 words from 4 to 35, ten must be null: 5, 14 to 16, 24 to 26 and 33 to 35. The
    // other 22 must be filled, so adding or removing a slot has to be reflected here.
    const bool null_word = word == 5 || (word >= 14 && word <= 16) || (word >= 24 && word <= 26) || word >= 33;
    EXPECT_EQ(words[word] == 0, null_word) << "word " << word;
  }
}

TEST_F(PluginCreate, OptionsReachTheSession) {
  // The blank before the colon, the hexadecimal string and the mixed case of the policy are all
  // accepted. The scale 3.0 is above the upper limit and reaches the session as 2.0.
  instance_ = Create("{\"psb_key\" : \"0x1F\", \"custom_font_policy\":\"Force_ALL\"}", 500, 3.0f);
  ASSERT_NE(instance_, nullptr);
  EXPECT_TRUE(Session().has_psb_key);
  EXPECT_EQ(Session().psb_key, 31u);
  // The sample rate was left at 0 in the create record, which selects 48000.
  EXPECT_EQ(Session().sample_rate, 48000);
  EXPECT_TRUE(Session().custom_font_force);
  EXPECT_FLOAT_EQ(Session().text_scale, 2.0f);
  EXPECT_EQ(PluginInstance::From(instance_)->frame_rate_request, 500);
  EXPECT_EQ(table_->set_option(instance_, "fps_limit", "500"), 0);
  EXPECT_EQ(PluginInstance::From(instance_)->frame_rate_request, 500);
  EXPECT_EQ(Session().frame_rate_limit.load(), 240);
  // 1,000,000,000 / 240 = 4,166,666.67 nanoseconds, cut to a whole number. The limit of 240 is
  // used here, not the 500 that was requested.
  EXPECT_EQ(PDRuxalTez::FrameIntervalNs(), 4166666);
}

// The font options reach the session whenever one of them is given; the force flag takes the
// three policy words in any case and no other. A text scale that is not a finite positive
// number leaves the session's scale alone.
TEST_F(PluginCreate, FontOptionsAndTextScalesReachTheSession) {
  // The scale 0.2 is raised to the lower limit 0.5, while infinity, NaN and -1 leave 1.0. The word
  // "forced" is not one of the policy words although it begins with one.
  const struct {
    const char *options;
    float scale;
    const char *translation;
    bool force;
    float sessionScale;
  } rows[] = {
      {R"({"translation_font_path":"/f/t.ttf"})", 0.2f, "/f/t.ttf", false, 0.5f},
      {R"({"custom_font_policy":"forced"})", std::numeric_limits<float>::infinity(), "", false, 1.0f},
      {R"({"custom_font_policy":"ForceAll"})", std::nanf(""), "", true, 1.0f},
      {R"({"custom_font_policy":"FORCE"})", -1.0f, "", true, 1.0f},
  };
  for (const auto &row : rows) {
    instance_ = Create(row.options, 0, row.scale);
    ASSERT_NE(instance_, nullptr) << row.options;
    EXPECT_EQ(Session().translation_font_path, row.translation) << row.options;
    EXPECT_EQ(Session().custom_font_force, row.force) << row.options;
    EXPECT_FLOAT_EQ(Session().text_scale, row.sessionScale) << row.options;
    table_->destroy(instance_);
    // Cleared at once, so that neither a failed assertion in the next row nor TearDown destroys
    // the same instance twice.
    instance_ = nullptr;
  }
}

// The key may be a bare number or a string, and reading stops at the first character that does not
// fit the base: 0x1_ gives 1. Octal 0755 is 7 * 64 + 5 * 8 + 5 = 493, and 4294967297 is 2^32 + 1,
// of which the low 32 bits give 1.
TEST(PluginCreateOptions, PsbKeyForms) {
  struct Row {
    const char *options;
    bool present;
    uint32_t key;
  } rows[] = {
      {"{\"psb_key\":\"0x1F\"}", true, 31},
      {"{\"psb_key\":\n 1234}", true, 1234},
      {"{\"psb_key\":\"0755\"}", true, 493},  // a leading 0 is octal
      {"{\"psb_key\":\"089\"}", true, 0},     // octal stops at the 8
      {"{\"psb_key\":0x1_}", true, 1},
      {"{\"psb_key\":\"abc\"}", false, 0},
      {"{\"psb_key\":-5}", false, 0},
      {"{\"psb_key\" 5}", false, 0},
      {"{\"name\":\"psb_key\"}", false, 0},
      {"{\"psb_key\":4294967297}", true, 1},
      {"", false, 0},
  };
  for (const Row &row : rows) {
    uint32_t key = 0;
    EXPECT_EQ(PDRuxalTez::ReadPsbKey(row.options, key), row.present) << row.options;
    // For a refused form only the result is checked; the content of key is left open.
    if (row.present) {
      EXPECT_EQ(key, row.key) << row.options;
    }
  }
  uint32_t key = 7;
  EXPECT_FALSE(PDRuxalTez::ReadPsbKey(nullptr, key));
}

// The disc root is narrowed to the deepest folder on the game's path named like an image file plus
// ".contents", with an optional dash and number. Case does not matter, but a dash without digits
// or an empty image name does not count. The result is empty when the game folder is itself that
// folder or the disc root, and unchanged when the game lies elsewhere.
TEST(PluginCreateOptions, DiscRootNarrowing) {
  struct Row {
    const char *disc, *game, *expected;
  } rows[] = {
      {"/sd/discs", "/sd/discs/Game Disc.ISO.contents-2/data", "/sd/discs/Game Disc.ISO.contents-2"},
      {"/sd/discs", "/sd/discs/a.iso.contents/x", "/sd/discs/a.iso.contents"},
      {"/sd/discs", "/sd/discs/Big.BIN.contents-12/x", "/sd/discs/Big.BIN.contents-12"},
      {"/sd/discs", "/sd/discs/a.iso.contents-/x", "/sd/discs"},
      {"/sd/discs", "/sd/discs/.iso.contents/x", "/sd/discs"},
      {"/sd/discs", "/sd/discs/a.iso.contents", ""},
      {"/sd/discs", "/sd/discs/one.img.contents/two.chd.contents/game",
       "/sd/discs/one.img.contents/two.chd.contents"},
      {"/sd/discs/", "/sd/discs", ""},
      {"/sd/other", "/sd/discs/a.iso.contents/x", "/sd/other"},
      {"", "/sd/discs/a.iso.contents/x", ""},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(PDRuxalTez::NarrowDiscRoot(row.disc, row.game), row.expected) << row.game;
  }
}

TEST(PluginCreateOptions, SystemFallbackFontArray) {
  using V = std::vector<std::string>;
  // The number, the empty string and the object are skipped without ending the list. The last
  // entry shows the escapes resolved: a backslash, a quote and a tab.
  EXPECT_EQ(PDRuxalTez::ReadSystemFallbackFonts(
                "{\"system_fallback_fonts\" : [\"/a.ttf\", 3, \"\", {\"x\":1}, \"b\\\\\\\"c\\t\"]}"),
            (V{"/a.ttf", "b\\\"c\t"}));
  // Text that breaks off keeps the entries completed before it and drops the open one.
  EXPECT_EQ(PDRuxalTez::ReadSystemFallbackFonts("{\"system_fallback_fonts\":[\"a\",\"open"), (V{"a"}));
  EXPECT_EQ(PDRuxalTez::ReadSystemFallbackFonts("{\"system_fallback_fonts\":\"a\"}"), V{});
}

TEST_F(PluginCreate, EmptyOptionsResetFontsAndNullRootsFail) {
  // Set beforehand so that the empty list checked below proves that create replaced it, even
  // without options.
  PDRuxalTez::SetSystemFallbackFonts({"/x.ttf"});
  instance_ = Create(nullptr);
  ASSERT_NE(instance_, nullptr);
  EXPECT_FALSE(Session().has_psb_key);
  EXPECT_TRUE(Session().disc_root.empty());
  EXPECT_TRUE(PDRuxalTez::SystemFallbackFonts().empty());
  EXPECT_FLOAT_EQ(Session().text_scale, 1.0f);
  EXPECT_EQ(PluginInstance::From(instance_)->frame_rate_request, 60);
  EXPECT_EQ(table_->create(nullptr, nullptr), nullptr);
  // A copy, so that only cache_root differs from the record that has just worked.
  pd_plugin_create_params missing = params_;
  missing.cache_root = nullptr;
  EXPECT_EQ(table_->create(&missing, nullptr), nullptr);
  // A second session while one lives is refused with the create failure text.
  EXPECT_EQ(Create("{}"), nullptr);
  std::lock_guard<std::mutex> lock(log_.mutex);
  ASSERT_FALSE(log_.lines.empty());
  EXPECT_EQ(log_.lines.back().first, 3);
}

// The session's log reaches the host with the plug-in's levels and tag, and nothing reaches it
// once logging is turned off (as after a stop that timed out).
TEST_F(PluginCreate, SessionLinesReachTheHostAtThePluginsLevels) {
  instance_ = Create("{}");
  ASSERT_NE(instance_, nullptr);
  // The session level is limited to 0 to 2 and then raised by one, so -1 gives 1 and 7 gives 3.
  const struct {
    int session_level;
    int host_level;
  } rows[] = {{-1, 1}, {0, 1}, {1, 2}, {2, 3}, {7, 3}};
  for (const auto &row : rows) {
    const std::string text = "line at " + std::to_string(row.session_level);
    Session().Log(row.session_level, text);
    std::lock_guard<std::mutex> lock(log_.mutex);
    ASSERT_FALSE(log_.lines.empty());
    EXPECT_EQ(log_.lines.back(), (std::pair<int, std::string>{row.host_level, text}));
  }
  PluginInstance::From(instance_)->logging_enabled.store(false);
  const std::size_t before = log_.lines.size();
  Session().Log(2, "after logging stopped");
  // Calls the logging function without the session, to show that the flag holds on this path too.
  PDRuxalTez::PluginLog(PluginInstance::From(instance_), 2, "directly");
  std::lock_guard<std::mutex> lock(log_.mutex);
  EXPECT_EQ(log_.lines.size(), before);
}

// Once a game did not stop, no create succeeds in this process; the host hears why. The state
// lasts for the process, so the case runs in a child of its own.
TEST_F(PluginCreate, ARestartPendingRefusesEveryCreate) {
  using Line = std::pair<int, std::string>;
  // Returns the number of the step that failed, which the child passes on as its exit code; 0
  // means that all held. The child's own log capture cannot be seen from the parent.
  const auto refusals = [this]() -> int {
    const auto last_line = [this] {
      std::lock_guard<std::mutex> lock(log_.mutex);
      return log_.lines.empty() ? Line{} : log_.lines.back();
    };
    // An empty reason still marks the restart as pending, and the host gets the general text.
    PDRuxalTez::SetPluginRestart("");
    if (Create("{}") != nullptr) return 1;
    if (last_line() != Line{3, "An earlier RuxalTez game did not stop; restart the app to play another."}) return 2;
    PDRuxalTez::SetPluginRestart("the script thread is stuck");
    if (Create("{}") != nullptr) return 3;
    if (last_line() != Line{3, "RuxalTez requires an app restart: the script thread is stuck"}) return 4;
    return 0;
  };
  // _Exit ends the child without running destructors or exit handlers. The matcher accepts any
  // error output, so only the exit code decides.
  EXPECT_EXIT(std::_Exit(refusals()), ::testing::ExitedWithCode(0), ::testing::A<const std::string &>());
}

TEST_F(PluginCreate, SetOptionKeys) {
  instance_ = Create("{\"disc_root\":\"/sd/none\"}");
  ASSERT_NE(instance_, nullptr);
  EXPECT_EQ(Session().disc_root, "/sd/none");
  PluginInstance *instance = PluginInstance::From(instance_);
  EXPECT_EQ(table_->set_option(instance_, "mute_audio", "on"), 0);
  EXPECT_EQ(instance->muted, 1);
  // Values are compared exactly: "On" is not a true word, so the call succeeds and switches muting
  // off. The key is case-sensitive too, but a wrong key is refused with -1.
  EXPECT_EQ(table_->set_option(instance_, "mute_audio", "On"), 0);
  EXPECT_EQ(instance->muted, 0);
  EXPECT_EQ(table_->set_option(instance_, "Mute_audio", "on"), -1);
  // Zero, negative and unreadable limits are accepted and fall back to 60.
  for (const char *value : {"0", "-5", "abc"}) {
    EXPECT_EQ(table_->set_option(instance_, "fps_limit", value), 0);
    EXPECT_EQ(instance->frame_rate_request, 60) << value;
  }
  EXPECT_EQ(table_->set_option(instance_, "frame_rate_limit", " 30"), 0);
  EXPECT_EQ(Session().frame_rate_limit.load(), 30);
  // The instance remembers what the host asked for; the session runs at most 240 frames a second.
  EXPECT_EQ(table_->set_option(instance_, "fps_limit", "500"), 0);
  EXPECT_EQ(instance->frame_rate_request, 500);
  EXPECT_EQ(Session().frame_rate_limit.load(), 240);
  EXPECT_EQ(PDRuxalTez::FrameIntervalNs(), 4'166'666);
  EXPECT_EQ(table_->set_option(instance_, "skip", "1"), 0);
  EXPECT_EQ(Session().skip_held.load(), 1);
  // "yes" does not count as true, so this call ends the skip that "1" started.
  EXPECT_EQ(table_->set_option(instance_, "skip_mode", "yes"), 0);
  EXPECT_EQ(Session().skip_held.load(), 0);
  EXPECT_EQ(table_->set_option(instance_, "text_layout_tracking", "false"), 0);
  EXPECT_FALSE(Session().text_layout_tracking);
  EXPECT_EQ(table_->set_option(instance_, "custom_font_path", "/x.ttf"), 0);
  EXPECT_EQ(table_->set_option(instance_, "virtual_mouse", nullptr), -1);
  EXPECT_EQ(table_->set_option(instance_, "unknown", "1"), -1);
  EXPECT_EQ(table_->set_option(nullptr, "mute_audio", "1"), -1);
}

}  // namespace
