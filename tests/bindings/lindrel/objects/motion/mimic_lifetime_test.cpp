// Lifetimes across threads: a device let go while its sprite renders, a sprite destroyed while
// its tick waits on the main thread, and the environment ended while players live.
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "mimic_sprite_fixture.h"
#include "motion/runtime/motion_player_entry.h"
#include "motion_test_seams.h"
#include "sdl3/internal/sdl_main_thread.h"
#include "system/platform/system_paths.h"
#include "motion/runtime/kestrin_motion.h"
#include "motion_fixture_project.h"

namespace {

using motionrig::MimicSpriteTest;

// The flat renderer with a hook run before each render.
class HookedRenderer : public motion::LayerRenderer {
 public:
  explicit HookedRenderer(std::function<void()> hook) : hook_(std::move(hook)) {}
  bool Render(motion::PlayerEntry &player, const motion::RenderTarget &target, std::string &error) override {
    if (hook_) std::exchange(hook_, nullptr)();
    return inner_->Render(player, target, error);
  }
  bool Bounds(motion::PlayerEntry &player, double bounds[4], std::string &error) override {
    return inner_->Bounds(player, bounds, error);
  }

 private:
  std::function<void()> hook_;
  std::shared_ptr<motion::LayerRenderer> inner_ = motion_test::MakeFlatLayerRenderer();
};

class MimicLifetime : public MimicSpriteTest {};

TEST_F(MimicLifetime, ADeviceLetGoMidRenderLeavesTheSpriteItsService) {
  BVSMimicSprite sprite;
  ASSERT_EQ(Call(sprite, L"SetScreenSize", {Int(8), Int(8)}).value, 0);
  ASSERT_EQ(Load(sprite), 0);
  motion::InstallLayerRenderer(std::make_shared<HookedRenderer>([&] { device.reset(); }));
  sprite.GetNative()->PrepareFrame();
  EXPECT_FALSE(sprite.frameFailure);
  EXPECT_EQ(sprite.deviceRef.GetTarget(), nullptr) << "the reference let go of the deleted device";
  sprite.GetNative()->PrepareFrame();
  EXPECT_FALSE(sprite.frameFailure);
  EXPECT_EQ(Call(sprite, L"ReleasePlayer", {}).value, 0);
}

TEST_F(MimicLifetime, ASpriteDestroyedWhileItsTickWaitsOnTheMainThread) {
  auto sprite = std::make_unique<BVSMimicSprite>();
  ASSERT_EQ(Load(*sprite), 0);
  std::atomic<bool> ticked{false}, gone{false};
  std::thread ticker([&] {
    sprite->GetNative()->OnTimer(16);
    ticked = true;
  });
  // The tick's hand-over waits in the queue (nothing pumps it yet).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (sdl3::PendingMainThreadCallbacksForTesting() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  ASSERT_GT(sdl3::PendingMainThreadCallbacksForTesting(), 0);
  BVSMimicSprite *raw = sprite.release();
  std::thread ender([&] {
    delete raw;
    gone = true;
  });
  PumpUntil([&] { return ticked.load() && gone.load(); });
  ticker.join();
  ender.join();
  EXPECT_EQ(LivePlayers(), 0u);
}

// The same for a copy: the sprite's end waits until the copy has its own player, and takes
// nothing from under it (the project's use, the references it copies).
TEST_F(MimicLifetime, ASpriteDestroyedWhileItsCopyWaitsOnTheMainThread) {
  auto sprite = std::make_unique<BVSMimicSprite>();
  ASSERT_EQ(Load(*sprite), 0);
  BVSMimicSprite *raw = sprite.release();
  std::atomic<bool> copied{false}, gone{false};
  std::unique_ptr<BVSObject> copy;
  std::thread copier([&] {
    copy.reset(raw->Duplicate());
    copied = true;
  });
  auto waitForPending = [](int count, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (sdl3::PendingMainThreadCallbacksForTesting() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
  };
  waitForPending(1, std::chrono::seconds(10));
  ASSERT_GT(sdl3::PendingMainThreadCallbacksForTesting(), 0);
  std::thread ender([&] {
    delete raw;
    gone = true;
  });
  // An end that does not wait would queue the release of the player meanwhile.
  waitForPending(2, std::chrono::milliseconds(300));
  PumpUntil([&] { return copied.load() && gone.load(); });
  copier.join();
  ender.join();
  auto *twin = BSLCast<BVSMimicSprite>(copy.get());
  ASSERT_NE(twin, nullptr) << "the copy was made whole";
  EXPECT_NE(twin->playerId, 0u);
  EXPECT_EQ(LivePlayers(), 1u);
  copy.reset();
  EXPECT_EQ(LivePlayers(), 0u);
}

// And for "ReleasePlayer": its player is destroyed on the main thread, and the sprite's end
// waits until the release has done with the sprite.
TEST_F(MimicLifetime, ASpriteDestroyedWhileItsReleaseWaitsOnTheMainThread) {
  auto sprite = std::make_unique<BVSMimicSprite>();
  ASSERT_EQ(Load(*sprite), 0);
  BVSMimicSprite *raw = sprite.release();
  std::atomic<bool> released{false}, gone{false};
  std::thread releaser([&] {
    raw->ReleaseMedia();
    released = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (sdl3::PendingMainThreadCallbacksForTesting() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  ASSERT_GT(sdl3::PendingMainThreadCallbacksForTesting(), 0);
  std::thread ender([&] {
    delete raw;
    gone = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(gone.load()) << "the end waits for the release in flight";
  PumpUntil([&] { return released.load() && gone.load(); });
  releaser.join();
  ender.join();
  EXPECT_EQ(LivePlayers(), 0u);
}

TEST_F(MimicLifetime, TheEnvironmentEndsWithPlayersAlive) {
  device.reset();
  auto game = std::make_unique<BVSEnvironment>();
  game->AttachEnvironment();
  auto own = std::make_unique<BVSMimicDevice>(*game);
  BVSSpriteObjects::LegacyMotionGLParent parent;
  parent.window = &glWindow;
  parent.context = &glContext;
  parent.majorVersion = 3;
  ASSERT_TRUE(own->GetService()->InitializeGLES(parent));
  dev = own.get();
  auto sprite = std::make_unique<BVSMimicSprite>();
  ASSERT_EQ(Load(*sprite), 0);
  game.reset();
  // The last holders let go on a script thread: the runtime ends on the main thread.
  OnScriptThread([&] {
    sprite.reset();
    own.reset();
  });
  auto next = LegacyMotionService::Acquire(environment);
  EXPECT_EQ(next->Capabilities(), 15u) << "a new runtime: the old one is gone";
}

}  // namespace

namespace {

// The JSON decoder with a hook run during the first decode.
class HookedDecoder : public motion::ProjectDecoder {
 public:
  explicit HookedDecoder(std::function<void()> hook) : hook_(std::move(hook)) {}
  RXS::tRXSVariant Decode(const std::vector<uint8_t> &bytes, const std::string &path, std::string &error) override {
    if (hook_) std::exchange(hook_, nullptr)();
    return inner_->Decode(bytes, path, error);
  }

 private:
  std::function<void()> hook_;
  std::shared_ptr<motion::ProjectDecoder> inner_ = motion_test::MakeJsonDecoder();
};

TEST_F(MimicLifetime, ALoadThatFinishesAfterANewerOneKeepsNothing) {
  std::ofstream(SSystem::GetSystemPaths().game_root + "/motion/boy.psb", std::ios::binary)
      << motion_test::FixtureProject();
  BVSMimicSprite sprite;
  int64_t newer = -99;
  // While the first load reads its project (the system lock given up), the script loads
  // another one into the same sprite.
  motion::InstallProjectDecoder(
      std::make_shared<HookedDecoder>([&] { newer = Load(sprite, "$(CURRENT)/motion/boy.psb"); }));
  EXPECT_EQ(Load(sprite), 1) << "the older load gives way";
  EXPECT_EQ(newer, 0);
  EXPECT_EQ(sprite.path, L"$(CURRENT)/motion/boy.psb");
  EXPECT_EQ(LivePlayers(), 1u) << "the older load's player is gone";
  EXPECT_EQ(dev->GetService()->UseCountForTesting(sprite.projectId), 1);
  const uint32_t projects = dev->GetService()->Call([](KestrinMotionRuntime *runtime) {
    KestrinMotionStats stats{};
    kestrin_motion_get_stats(runtime, &stats);
    return stats.projects;
  });
  EXPECT_EQ(projects, 1u) << "and so is its project";
}

}  // namespace
