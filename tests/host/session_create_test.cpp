/*
 * Drives the C entry points that create, configure and tear down a session, never calling
 * pdruxal_start. Settings go in through the public functions and are then read back from the
 * object behind the handle, reached with EngineSession::FromHandle. A refused create leaves no
 * handle, so its text comes from pdruxal_error(nullptr), which is kept per thread. Only one
 * session can be live at a time, so a test that gets a handle has to destroy it before the next
 * create.
 */
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <thread>

#include "host/engine_session.h"
#include "host_test_support.h"

// Declared by hand with C linkage, so the name and signature must stay in step with the
// definition.
extern "C" int pdruxal_layout_checked(void);

using PDRuxalTez::EngineSession;

namespace {

TEST(SessionCreate, PublicHeaderCompilesAsC) { EXPECT_EQ(pdruxal_layout_checked(), 1); }

TEST(SessionCreate, RefusesMissingOrRelativeRoots) {
  host_test::Roots roots;
  // Each row spoils one root and leaves the other two absolute, so the refusal can only come from
  // that one. Null, relative and empty all give the same text, as does a null configuration.
  struct Row {
    const char *name;
    const char *game, *save, *cache;
  } rows[] = {
      {"null game", nullptr, "/tmp/s", "/tmp/c"},
      {"relative save", "/tmp/g", "save", "/tmp/c"},
      {"empty cache", "/tmp/g", "/tmp/s", ""},
  };
  EXPECT_EQ(pdruxal_create(nullptr, nullptr, nullptr), nullptr);
  EXPECT_STREQ(pdruxal_error(nullptr), "absolute game_root, save_root and cache_root are required");
  for (const Row &row : rows) {
    pdruxal_config c{};
    c.game_root = row.game;
    c.save_root = row.save;
    c.cache_root = row.cache;
    EXPECT_EQ(pdruxal_create(&c, nullptr, nullptr), nullptr) << row.name;
    EXPECT_STREQ(pdruxal_error(nullptr), "absolute game_root, save_root and cache_root are required") << row.name;
  }
}

TEST(SessionCreate, SaveAndCacheMustStayOutsideTheGameRoot) {
  host_test::TempDir dir;
  const std::string game = dir.Sub("game");
  const std::string loop = dir.path() + "/loop";
  std::filesystem::create_symlink(loop, loop);  // resolving it fails (ELOOP)
  // Containment is judged on resolved paths, not on text. "other/../game/x" does not begin with
  // the game path but resolves into it and is refused, while "game2" begins with the same
  // characters and is accepted as a sibling. A path that cannot be resolved is refused as if it
  // lay inside.
  struct Row {
    const char *name;
    std::string save;
    bool accepted;
  } rows[] = {
      {"equal", game, false},
      {"nested", game + "/save", false},
      {"nested through dot-dot", dir.path() + "/other/../game/x", false},
      {"sibling game2", dir.path() + "/game2", true},
      {"unresolvable", loop + "/save", false},
  };
  for (const Row &row : rows) {
    pdruxal_config c{};
    c.game_root = game.c_str();
    c.save_root = row.save.c_str();
    // A named string, because the configuration holds only a pointer to it during the create. It
    // lies outside the game root in every row, leaving the save root to decide.
    const std::string cache = dir.path() + "/cache";
    c.cache_root = cache.c_str();
    pdruxal_session *s = pdruxal_create(&c, nullptr, nullptr);
    EXPECT_EQ(s != nullptr, row.accepted) << row.name;
    if (s) {
      pdruxal_destroy(s);
    } else {
      EXPECT_STREQ(pdruxal_error(nullptr), "save_root and cache_root must stay outside game_root") << row.name;
    }
  }
}

TEST(SessionCreate, OnlyOneLiveSessionAndErrorsPerThread) {
  host_test::Roots roots;
  pdruxal_config c = roots.Config();
  pdruxal_session *first = pdruxal_create(&c, nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(pdruxal_error(nullptr), "");
  std::string other_thread_text = "unset";
  std::thread([&] {
    EXPECT_EQ(pdruxal_create(&c, nullptr, nullptr), nullptr);
    // Copied to a string inside the thread: the same call made after the join would read the outer
    // thread's own text.
    other_thread_text = pdruxal_error(nullptr);
  }).join();
  EXPECT_EQ(other_thread_text, "Another RuxalTez game is running");
  EXPECT_STREQ(pdruxal_error(nullptr), "") << "the failure belongs to the other thread";
  pdruxal_destroy(first);
  pdruxal_session *second = pdruxal_create(&c, nullptr, nullptr);
  EXPECT_NE(second, nullptr);
  pdruxal_destroy(second);
}

TEST(SessionCreate, ASuccessfulCreateEmptiesTheThreadsEarlierFailure) {
  host_test::Roots roots;
  EXPECT_EQ(pdruxal_create(nullptr, nullptr, nullptr), nullptr);
  EXPECT_STRNE(pdruxal_error(nullptr), "");
  pdruxal_config c = roots.Config();
  pdruxal_session *h = pdruxal_create(&c, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(pdruxal_error(nullptr), "") << "the text answers for the last create only";
  pdruxal_destroy(h);
}

TEST(SessionCreate, CopiesConfigurationWithDefaults) {
  host_test::Roots roots;
  pdruxal_config c = roots.Config(-5);
  // The canvas size is taken as a pair: with a height of 0 the usable width of 800 is dropped too,
  // and 1920 by 1080 is stored.
  c.canvas_width = 800;
  c.canvas_height = 0;
  c.has_psb_key = 1;
  c.psb_key = 0xDEADBEEF;
  c.disc_root = "";
  const std::string save = roots.dir.path() + "/new/save";
  c.save_root = save.c_str();
  pdruxal_session *h = pdruxal_create(&c, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  EngineSession *s = EngineSession::FromHandle(h);
  EXPECT_EQ(s->sample_rate, 0);
  EXPECT_EQ(s->canvas_width, 1920);
  EXPECT_EQ(s->canvas_height, 1080);
  EXPECT_TRUE(s->has_psb_key);
  EXPECT_EQ(s->psb_key, 0xDEADBEEFu);
  EXPECT_TRUE(s->disc_root.empty());
  EXPECT_TRUE(std::filesystem::is_directory(save)) << "missing save folders are made";
  pdruxal_destroy(h);
}

TEST(SessionCreate, TextScaleIsClamped) {
  host_test::Roots roots;
  pdruxal_config c = roots.Config();
  pdruxal_session *h = pdruxal_create(&c, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  // Finite positive values are clamped to 0.5 to 2.0. NaN, infinity and negatives become 1.0
  // instead of the nearest bound, so -1 does not give 0.5.
  const struct {
    float in, out;
  } rows[] = {{3.0f, 2.0f}, {0.1f, 0.5f}, {std::nanf(""), 1.0f}, {-1.0f, 1.0f},
              {std::numeric_limits<float>::infinity(), 1.0f}, {1.25f, 1.25f}};
  for (const auto &row : rows) {
    EXPECT_EQ(pdruxal_set_text_scale(h, row.in), 0);
    EXPECT_EQ(EngineSession::FromHandle(h)->text_scale, row.out) << row.in;
  }
  EXPECT_EQ(pdruxal_set_text_scale(nullptr, 1.0f), -1);
  pdruxal_destroy(h);
}

TEST(SessionCreate, CustomFontBeforeStartAndShutdownOfANeverStartedSession) {
  host_test::Roots roots;
  pdruxal_config c = roots.Config();
  pdruxal_session *h = pdruxal_create(&c, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  EngineSession *s = EngineSession::FromHandle(h);
  EXPECT_EQ(pdruxal_set_custom_font(h, "/fonts/a.ttf", 1, "/fonts/t.ttf"), 0);
  EXPECT_EQ(s->custom_font_path, "/fonts/a.ttf");
  EXPECT_TRUE(s->custom_font_force);
  // Empty and null both clear a font path, so the translation font set above is gone as well.
  EXPECT_EQ(pdruxal_set_custom_font(h, "", 0, nullptr), 0);
  EXPECT_EQ(s->custom_font_path, "");
  EXPECT_EQ(s->translation_font_path, "");
  EXPECT_EQ(pdruxal_set_custom_font(nullptr, "x", 0, nullptr), -1);

  EXPECT_EQ(pdruxal_shutdown(h, 0), 0);
  EXPECT_EQ(pdruxal_shutdown(h, 0), 0) << "a second shutdown returns at once";
  pdruxal_destroy(h);
  pdruxal_destroy(nullptr);
}

}  // namespace
