// The motion runtime's C interface as its host sees it: the owning-thread rule, one runtime per
// process, argument ranges, the reader protocol, project and player lifetimes, rendering.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "motion/runtime/kestrin_motion.h"
#include "motion_fixture_project.h"
#include "motion_test_seams.h"
#include "sdl3/internal/sdl_main_thread.h"

namespace {

// An in-memory storage reader that counts what it hands out and gets back.
struct MemoryStorage {
  // Keyed by the exact path string that the runtime passes to Read.
  std::map<std::string, std::string> files;
  int handedOut = 0;
  int released = 0;
  // Makes Read fail after it has already allocated and filled the buffer, the case in which a
  // buffer is easiest to lose.
  bool failRead = false;

  // The reader's side of the protocol: 1 means found, 0 means no such file, and -1 means failure
  // with a text in error. The buffer comes from malloc, so Release must give it to free.
  static int Read(void *user, const char *path, void **data, uint64_t *size, char *error, size_t errorSize) {
    auto *self = static_cast<MemoryStorage *>(user);
    auto it = self->files.find(path);
    if (it == self->files.end()) return 0;
    *size = it->second.size();
    // A null data pointer asks for the size only; nothing is allocated, so nothing is counted as
    // handed out.
    if (data == nullptr) return 1;
    *data = std::malloc(it->second.size());
    std::memcpy(*data, it->second.data(), it->second.size());
    // Counted before the failure below, because a failed read also leaves a buffer that has to
    // come back.
    ++self->handedOut;
    if (self->failRead) {
      std::snprintf(error, errorSize, "%s", "KVA PSB read truncated");
      return -1;
    }
    return 1;
  }
  static void Release(void *user, void *data, size_t) {
    ++static_cast<MemoryStorage *>(user)->released;
    std::free(data);
  }
};

// Each test gets a fresh runtime with the in-memory reader installed and one fixture project in
// storage. Nothing is loaded yet, so a test can still try the calls that are allowed only before a
// load.
class KestrinMotion : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the runtime is created: creation is refused on a thread other than the main
    // one.
    sdl3::InitMainThread();
    char error[512];
    runtime = kestrin_motion_create_runtime(error, sizeof error);
    ASSERT_NE(runtime, nullptr) << error;
    storage.files["chara/girl.psb"] = motion_test::FixtureProject();
    // The runtime keeps &storage as the user pointer and reads through it at each load. The member
    // outlives the runtime, since TearDown runs before the fixture's members are destroyed.
    ASSERT_EQ(kestrin_motion_set_reader(runtime, &MemoryStorage::Read, &MemoryStorage::Release, &storage), 1);
  }
  void TearDown() override {
    char error[512];
    // Also runs when a test has ended the runtime itself and set the pointer to null, since
    // destroying null succeeds.
    EXPECT_EQ(kestrin_motion_destroy_runtime(runtime, error, sizeof error), 1) << error;
    // The check is installed for the process, not for one runtime, so it would carry over into the
    // next test.
    motion::InstallGlParentCheck(nullptr);
    sdl3::QuitMainThread();
  }
  std::string Error() const { return kestrin_motion_get_last_error(runtime); }
  // GLES bound to stand-in handles, the fixture loaded and one player made.
  uint64_t LoadedPlayer() {
    // Static, so that the two addresses stay valid after this function returns, while the runtime
    // still holds them.
    static int window, context;
    EXPECT_EQ(kestrin_motion_initialize_gles(runtime, &window, &context), 1) << Error();
    // GLES has to be initialized before this call; once a project is loaded, initialization is
    // refused.
    project = kestrin_motion_load_project(runtime, "chara/girl.psb", 0);
    EXPECT_NE(project, 0u) << Error();
    const uint64_t player = kestrin_motion_create_player(runtime, project);
    EXPECT_NE(player, 0u) << Error();
    return player;
  }

  // Declared first, so it is built before the other members and destroyed after them.
  motion_test::ScopedTestSeams seams;
  MemoryStorage storage;
  KestrinMotionRuntime *runtime = nullptr;
  // Set by LoadedPlayer; 0 is what a failed load returns, so it never names a live project.
  uint64_t project = 0;
};

// A refused call returns 0 and leaves its own text behind. The limits include their end: a delta
// of 3600.5 is refused here, while 3600.0 passes at the end of the test.
TEST_F(KestrinMotion, RulesEveryCallShares) {
  // Loading first matters: the rows on the reader, the key source, GLES and unloading are refused
  // only because a project and a player exist.
  const uint64_t player = LoadedPlayer();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  KestrinMotionRenderOutput out;
  struct Case {
    const char *what;
    // The call is kept as a function and not run while the table is built, since each error text
    // must be read before the next call replaces it.
    std::function<int()> call;
    const char *error;
  };
  // 1e39 is finite as a double but above the largest float, about 3.4e38, so a check for finite
  // doubles alone would let it through.
  const Case cases[] = {
      {"delta 3600.5", [&] { return kestrin_motion_advance_player(runtime, player, 3600.5); },
       "motion delta out of range"},
      {"delta -inf", [&] { return kestrin_motion_advance_player(runtime, player, -INFINITY); },
       "motion delta out of range"},
      {"NaN ease", [&] { return kestrin_motion_set_variable(runtime, player, "v", 1, 0, nan); },
       "invalid motion variable arguments"},
      {"negative time", [&] { return kestrin_motion_set_variable(runtime, player, "v", 1, -1, 0); },
       "invalid motion variable arguments"},
      {"null name", [&] { return kestrin_motion_set_variable(runtime, player, nullptr, 1, 0, 0); },
       "invalid motion variable arguments"},
      {"unload with a live player", [&] { return kestrin_motion_unload_project(runtime, project); },
       "destroy project players before unloading"},
      {"render 8192x4097", [&] { return kestrin_motion_render_player(runtime, player, 8192, 4097, nullptr, &out); },
       "motion render size/output invalid"},
      {"render 0 wide", [&] { return kestrin_motion_render_player(runtime, player, 0, 1, nullptr, &out); },
       "motion render size/output invalid"},
      {"render null record", [&] { return kestrin_motion_render_player(runtime, player, 8, 8, nullptr, nullptr); },
       "motion render size/output invalid"},
      {"render NaN transform",
       [&] {
         // One bad element is enough: the first four are the identity and only the x offset is
         // NaN.
         const double t[6] = {1, 0, 0, 1, nan, 0};
         return kestrin_motion_render_player(runtime, player, 8, 8, t, &out);
       },
       "nonfinite motion render transform"},
      {"pixels before a render", [&] {
         unsigned char b[4];
         return kestrin_motion_read_pixels(runtime, player, b, 4);
       }, "motion pixel output buffer invalid"},
      {"null label", [&] { return kestrin_motion_play_timeline(runtime, player, nullptr, 1); },
       "null motion timeline label"},
      {"null query output", [&] { return kestrin_motion_query_timeline(runtime, player, "", nullptr); },
       "invalid motion timeline query"},
      {"blend time beyond float", [&] { return kestrin_motion_blend_timeline(runtime, player, "idle", 0, 1, 1e39, 0); },
       "invalid motion timeline blend arguments"},
      {"weight beyond float", [&] { return kestrin_motion_set_physics_weight(runtime, player, 1e39); },
       "invalid motion physics weight"},
      {"coordinate 1e7+1", [&] { return kestrin_motion_set_controller_coordinate(runtime, player, 1e7 + 1, 0, 0, 0); },
       "invalid motion coordinate"},
      {"duration 360001", [&] { return kestrin_motion_set_controller_coordinate(runtime, player, 0, 0, 360001, 0); },
       "invalid motion controller duration/ease"},
      {"scale 1e5+1", [&] { return kestrin_motion_set_controller_scale(runtime, player, 100001, 0, 0); },
       "invalid motion scale"},
      {"ease 1e6+1", [&] { return kestrin_motion_set_controller_scale(runtime, player, 1, 0, 1000001); },
       "invalid motion controller duration/ease"},
      {"null stats", [&] { return kestrin_motion_get_stats(runtime, nullptr); }, "null stats output"},
      {"null transform", [&] { return kestrin_motion_get_player_transform(runtime, player, nullptr); },
       "null motion transform output"},
      {"null bounds", [&] {
         // Three of the four outputs are valid; a single null refuses the call.
         double l, t, r;
         return kestrin_motion_get_player_bounds(runtime, player, &l, &t, &r, nullptr);
       }, "null motion bounds output"},
      {"reader after a load", [&] { return kestrin_motion_set_reader(runtime, nullptr, nullptr, nullptr); },
       "set motion reader before loading projects"},
      {"key source after a load", [&] { return kestrin_motion_set_psb_key_resolver(runtime, nullptr, nullptr); },
       "set motion PSB key resolver before loading projects"},
      {"GLES twice", [&] {
         // With a project loaded, this text comes before the one about GLES being initialized
         // already, which GlesNeedsLiveHandlesOnce reaches with no project loaded.
         int w, c;
         return kestrin_motion_initialize_gles(runtime, &w, &c);
       }, "initialize GLES before loading projects"},
      {"empty path", [&] { return int(kestrin_motion_load_project(runtime, "", 0)); }, "empty motion project path"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.call(), 0) << c.what;
    EXPECT_EQ(Error(), c.error) << c.what;
  }
  // A success clears the text again.
  EXPECT_EQ(kestrin_motion_advance_player(runtime, player, 3600.0), 1) << Error();
  EXPECT_EQ(Error(), "");
  EXPECT_EQ(kestrin_motion_destroy_player(runtime, player), 1);
}

TEST_F(KestrinMotion, OwningThreadAndOneRuntimePerProcess) {
  std::string offThread;
  // Starts at -1 so that the 0 below can only have come from the call.
  int result = -1;
  // The stats pointer is null as well, yet the thread text is the one reported: the thread is
  // checked before the arguments. The join makes it certain that the call has ended before Error()
  // reads the text.
  std::thread([&] { result = kestrin_motion_get_stats(runtime, nullptr); }).join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Error(), "motion runtime must be used on its owning thread");

  char error[512];
  // With no runtime handle to ask for the last error, creation writes its text into the caller's
  // buffer.
  EXPECT_EQ(kestrin_motion_create_runtime(error, sizeof error), nullptr);
  EXPECT_STREQ(error, "a motion runtime already owns process-wide RXS/RXB state");
  char tiny[8];
  // Eight bytes hold seven characters and the terminator.
  EXPECT_EQ(kestrin_motion_create_runtime(tiny, sizeof tiny), nullptr);
  EXPECT_STREQ(tiny, "a motio") << "cut to the buffer and terminated";
  // A runtime exists here too, so both refusals apply; the text shows that the thread rule is
  // tested first.
  std::thread([&] { EXPECT_EQ(kestrin_motion_create_runtime(error, sizeof error), nullptr); }).join();
  EXPECT_STREQ(error, "Create the SDL motion runtime on the main thread");
  // A null runtime fails quietly; destroying it succeeds.
  EXPECT_EQ(kestrin_motion_get_stats(nullptr, nullptr), 0);
  EXPECT_EQ(kestrin_motion_destroy_runtime(nullptr, error, sizeof error), 1);
}

TEST_F(KestrinMotion, StatsCountCapabilitiesProjectsAndPlayers) {
  KestrinMotionStats stats;
  ASSERT_EQ(kestrin_motion_get_stats(runtime, &stats), 1);
  // 15 is the four lowest bits. LoadedPlayer turns it into 31, which adds one bit, 16.
  EXPECT_EQ(stats.capabilities, 15u);
  const uint64_t player = LoadedPlayer();
  ASSERT_EQ(kestrin_motion_get_stats(runtime, &stats), 1);
  EXPECT_EQ(stats.capabilities, 31u);
  EXPECT_EQ(stats.projects, 1u);
  EXPECT_EQ(stats.players, 1u);
  // Loading the path again gives the same handle and takes no extra hold on it: the single unload
  // below is enough, and a second one fails.
  EXPECT_EQ(kestrin_motion_load_project(runtime, "chara/girl.psb", 0), project) << "one project per path";
  const uint64_t twin = kestrin_motion_duplicate_player(runtime, player);
  // The copy gets a handle of its own, larger than the earlier one, and lives on after the
  // original is destroyed.
  EXPECT_GT(twin, player);
  ASSERT_EQ(kestrin_motion_get_stats(runtime, &stats), 1);
  EXPECT_EQ(stats.players, 2u);
  EXPECT_EQ(kestrin_motion_destroy_player(runtime, player), 1);
  EXPECT_EQ(kestrin_motion_destroy_player(runtime, player), 0) << "gone already";
  EXPECT_EQ(kestrin_motion_destroy_player(runtime, twin), 1);
  // Works only now that both players are gone; with one alive the unload would be refused.
  EXPECT_EQ(kestrin_motion_unload_project(runtime, project), 1) << Error();
  EXPECT_EQ(kestrin_motion_unload_project(runtime, project), 0);
  // A handle that has been unloaded no longer makes players; 0 is the failure value.
  EXPECT_EQ(kestrin_motion_create_player(runtime, project), 0u);
}

TEST_F(KestrinMotion, ReaderBuffersComeBackAndItsErrorsReachTheCaller) {
  int w, c;
  ASSERT_EQ(kestrin_motion_initialize_gles(runtime, &w, &c), 1);
  // Here the reader returns 0, which is not an error of its own, so the runtime supplies the text
  // and adds the path.
  EXPECT_EQ(kestrin_motion_load_project(runtime, "missing.psb", 0), 0u);
  EXPECT_EQ(Error(), "motion project file not found: missing.psb");
  storage.failRead = true;
  EXPECT_EQ(kestrin_motion_load_project(runtime, "chara/girl.psb", 0), 0u);
  // The reader's own text reaches the caller unchanged.
  EXPECT_EQ(Error(), "KVA PSB read truncated");
  EXPECT_EQ(storage.handedOut, 1);
  EXPECT_EQ(storage.released, 1) << "the buffer of a failed read goes back too";
  storage.failRead = false;
  storage.files["bad.psb"] = "{not json";
  EXPECT_EQ(kestrin_motion_load_project(runtime, "bad.psb", 0), 0u);
  // rfind from position 0 tests for a prefix: the parser's details may follow, and they are not
  // pinned down.
  EXPECT_EQ(Error().rfind("motion project is not JSON", 0), 0u) << Error();
  // Valid JSON but not an object, so parsing succeeds and the load fails one step later, with a
  // different text.
  storage.files["number.psb"] = "5";
  EXPECT_EQ(kestrin_motion_load_project(runtime, "number.psb", 0), 0u);
  EXPECT_EQ(Error(), "motion project load returned no dispatch");
  // Covers the two failures after a complete read as well: a buffer whose content is refused still
  // goes back.
  EXPECT_EQ(storage.released, storage.handedOut);
}

TEST_F(KestrinMotion, NoDecoderNoRendererGiveTheirTexts) {
  // The project and player must exist before the decoder and renderer are taken away, or there
  // would be nothing to render.
  const uint64_t player = LoadedPlayer();
  motion::InstallProjectDecoder(nullptr);
  motion::InstallLayerRenderer(nullptr);
  // A second path is needed, because loading the first one again would return the existing handle
  // without decoding.
  storage.files["other.psb"] = motion_test::FixtureProject();
  EXPECT_EQ(kestrin_motion_load_project(runtime, "other.psb", 0), 0u);
  EXPECT_EQ(Error(), "motion project load returned no dispatch");
  KestrinMotionRenderOutput out;
  EXPECT_EQ(kestrin_motion_render_player(runtime, player, 8, 8, nullptr, &out), 0);
  EXPECT_EQ(Error(), "motion player has no renderable content");
  EXPECT_EQ(kestrin_motion_destroy_player(runtime, player), 1);
}

TEST_F(KestrinMotion, GlesNeedsLiveHandlesOnce) {
  int w, c;
  KestrinMotionRenderOutput out;
  // Neither GLES nor player 1 exists yet; only the failure is checked here, not which text it
  // gives.
  EXPECT_EQ(kestrin_motion_render_player(runtime, 1, 8, 8, nullptr, &out), 0);
  EXPECT_EQ(kestrin_motion_initialize_gles(runtime, nullptr, &c), 0);
  EXPECT_EQ(Error(), "Supply a live SDL window and shared parent context");
  // A null result from the check refuses the handles, and the text it sets becomes the runtime's
  // last error. The refusal is not final: a later initialization succeeds.
  motion::InstallGlParentCheck([](void *, void *, std::string &error) -> std::shared_ptr<void> {
    error = "Shared GL parent is closing or differs from the registered window context";
    return nullptr;
  });
  EXPECT_EQ(kestrin_motion_initialize_gles(runtime, &w, &c), 0);
  EXPECT_EQ(Error(), "Shared GL parent is closing or differs from the registered window context");
  // Static, so that the lambda below can use it without a capture. A weak pointer does not keep
  // the lease alive, so expired() tells whether the runtime still holds it.
  static std::weak_ptr<void> held;
  motion::InstallGlParentCheck([](void *, void *, std::string &) -> std::shared_ptr<void> {
    auto lease = std::make_shared<int>(1);
    held = lease;
    return lease;
  });
  EXPECT_EQ(kestrin_motion_initialize_gles(runtime, &w, &c), 1);
  // With the check gone, the runtime is the only holder left to keep the lease alive.
  motion::InstallGlParentCheck(nullptr);
  EXPECT_FALSE(held.expired()) << "the runtime keeps the pair alive";
  EXPECT_EQ(kestrin_motion_initialize_gles(runtime, &w, &c), 0);
  EXPECT_EQ(Error(), "motion GLES already initialized");
  char error[512];
  ASSERT_EQ(kestrin_motion_destroy_runtime(runtime, error, sizeof error), 1);
  // Tells TearDown that there is nothing left to destroy.
  runtime = nullptr;
  EXPECT_TRUE(held.expired()) << "and lets go when it ends";
}

TEST_F(KestrinMotion, TimelinesPlayQueryAndSkip) {
  const uint64_t player = LoadedPlayer();
  int playing = -1;
  // An unknown label fails the call and starts nothing.
  EXPECT_EQ(kestrin_motion_play_timeline(runtime, player, "nope", 1), 0);
  ASSERT_EQ(kestrin_motion_play_timeline(runtime, player, "wave", 1), 1) << Error();
  // An empty label asks without naming a timeline; it answers 1 here because "wave" is playing.
  ASSERT_EQ(kestrin_motion_query_timeline(runtime, player, "", &playing), 1);
  EXPECT_EQ(playing, 1);
  ASSERT_EQ(kestrin_motion_advance_player(runtime, player, 25), 1) << Error();
  ASSERT_EQ(kestrin_motion_query_timeline(runtime, player, "wave", &playing), 1);
  EXPECT_EQ(playing, 0) << "a 20-frame timeline ends";
  ASSERT_EQ(kestrin_motion_play_timeline(runtime, player, "idle", 1), 1);
  // For stopping, too, the empty label works without a name: "idle" is ended by it.
  ASSERT_EQ(kestrin_motion_stop_timeline(runtime, player, ""), 1);
  ASSERT_EQ(kestrin_motion_query_timeline(runtime, player, "idle", &playing), 1);
  EXPECT_EQ(playing, 0);
  ASSERT_EQ(kestrin_motion_play_timeline(runtime, player, "wave", 1), 1);
  ASSERT_EQ(kestrin_motion_skip_timeline(runtime, player), 1) << Error();
  ASSERT_EQ(kestrin_motion_query_timeline(runtime, player, "wave", &playing), 1);
  EXPECT_EQ(playing, 0) << "skipping runs it to its end";
  EXPECT_EQ(kestrin_motion_destroy_player(runtime, player), 1);
}

TEST_F(KestrinMotion, RenderFillsTheTargetAndCountsItsSerial) {
  const uint64_t player = LoadedPlayer();
  // The offset is half of 640 by 480, which puts the player's origin in the middle of the target.
  const double centre[6] = {1, 0, 0, 1, 320, 240};
  KestrinMotionRenderOutput out;
  ASSERT_EQ(kestrin_motion_render_player(runtime, player, 640, 480, centre, &out), 1) << Error();
  EXPECT_EQ(out.width, 640u);
  EXPECT_EQ(out.height, 480u);
  EXPECT_EQ(out.serial, 1u);
  EXPECT_EQ(out.complete, 1u);
  EXPECT_EQ(out.synchronized, 1u);
  std::vector<unsigned char> pixels(640 * 480 * 4);
  // The buffer must hold 640 * 480 * 4 = 1228800 bytes; one byte less is refused.
  EXPECT_EQ(kestrin_motion_read_pixels(runtime, player, pixels.data(), pixels.size() - 1), 0);
  ASSERT_EQ(kestrin_motion_read_pixels(runtime, player, pixels.data(), pixels.size()), 1);
  // Gives the first of a pixel's four bytes, with rows packed without padding: (320, 41) is at (41
  // * 640 + 320) * 4 = 106240.
  auto at = [&](int x, int y) { return pixels[(size_t(y) * 640 + x) * 4]; };
  EXPECT_EQ(at(0, 0), 10);
  // The origin is at row 240, so 200 above it is row 40, and row 41 falls inside that layer. Row
  // 120 shows the first layer again.
  EXPECT_EQ(at(320, 41), 200) << "the second layer sits 200 above the centre";
  EXPECT_EQ(at(320, 120), 10);
  ASSERT_EQ(kestrin_motion_render_player(runtime, player, 16, 16, nullptr, &out), 1);
  // The serial counts this player's renders and goes on across a change of size; a null transform
  // is accepted.
  EXPECT_EQ(out.serial, 2u);
  KestrinMotionTransform transform;
  double l, t, r, b;
  ASSERT_EQ(kestrin_motion_get_player_transform(runtime, player, &transform), 1) << Error();
  ASSERT_EQ(kestrin_motion_get_player_bounds(runtime, player, &l, &t, &r, &b), 1) << Error();
  // Bounds are measured from the player's origin. Had the centring offset been added, the left
  // would be 0 and the bottom 480.
  EXPECT_EQ(l, -320);
  EXPECT_EQ(b, 240);
  EXPECT_EQ(kestrin_motion_destroy_player(runtime, player), 1);
}

}  // namespace
