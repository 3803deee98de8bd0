#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <SDL3/SDL_log.h>

#include "common/movenagl/audio/mgl_audio_lock.h"
#include "common/movenagl/movie/mgl_media_player.h"
#include "bindings/lindrel/natives/graphics_natives.h"
#include "bindings/lindrel/natives/media_player_object.h"
#include "bindings/lindrel/natives/sound_objects.h"
#include "system/file/s_smart_buffer.h"
#include "system/thread/s_critical_section.h"
#include "tests/system/fake_clock.h"
#include "tests/movenagl/movie/movie_test_support.h"
#include "tests/vm/natives/native_call_fixture.h"
#include "vm/core/runtime.h"

namespace {

// The log lines written while it is installed as SDL's log output.
struct CapturedLog {
  std::mutex mutex;
  std::vector<std::string> lines;
};

void CaptureLogLine(void *user, int, SDL_LogPriority, const char *message) {
  auto *captured = static_cast<CapturedLog *>(user);
  std::lock_guard<std::mutex> hold(captured->mutex);
  captured->lines.emplace_back(message);
}

// The runtime's quick lock, which the gated listener below waits for, held until Open (or the
// end of the scope, so that a failed check does not leave the listener waiting).
class HeldQuickLock {
 public:
  HeldQuickLock() : lock_(BVSMovena2::Runtime().quickLock) {
    if (lock_ != nullptr) lock_->Lock();
  }
  ~HeldQuickLock() { Open(); }
  HeldQuickLock(const HeldQuickLock &) = delete;
  HeldQuickLock &operator=(const HeldQuickLock &) = delete;
  bool Held() const { return lock_ != nullptr; }
  void Open() {
    if (lock_ != nullptr) lock_->Unlock();
    lock_ = nullptr;
  }

 private:
  SSystem::SCriticalSection *lock_;
};

class MediaPlayerNativesTest : public vmtest::NativeCallTest {
 protected:
  void SetUp() override {
    NativeCallTest::SetUp();
    BVSMovena2::InstallGraphicsNatives();
    audio_test::EnsureAudioLocks();
    MovenaGL::CreateAudioLock();
  }
  // A silent lossless movie of `frames` 8 x 8 frames, in the game folder.
  std::string WriteMovie(uint32_t frames, uint64_t totalTime) {
    movie_test::MovieSpec spec;
    spec.width = 8;
    spec.height = -8;
    spec.frames = frames;
    spec.totalTime = totalTime;
    const movie_test::Bytes bytes = movie_test::MakeMovie(spec);
    EXPECT_FALSE(bytes.empty());
    const std::string path = GamePath("clip.mxi");
    WriteHostFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
  }
  // A listener whose frame and end notifications both delete their player, counted at `calls`.
  uint64_t SelfDeletingListener(uint64_t calls) { return ListenerCalling(SelfDeletingHandler(calls)); }
  // The same listener, which after the deletion waits for the runtime's quick lock (held by the
  // test) before it counts its return in the second quad at `calls`.
  uint64_t GatedSelfDeletingListener(uint64_t calls) {
    vmtest::Program code;
    code.MoveImm(1, calls).Load(2, 1, 0).AddImm(2, 2, 1).Store(1, 2, 0);
    code.Load(1, 8, 16).Push(1);
    code.SyscallTo(u"object_delete").AddSp(8);
    code.SyscallTo(u"SSystem::QuickLock");
    code.SyscallTo(u"SSystem::QuickUnlock");
    code.MoveImm(1, calls + 8).Load(2, 1, 0).AddImm(2, 2, 1).Store(1, 2, 0);
    code.Ret();
    BVSMovena2::ExecutableModule *module = Module(code.Spec());
    EXPECT_EQ(machine_->AddModule(module, -1), nullptr);
    return ListenerCalling(BVSMovena2::MakeAddress(module->GetCode().GetSelector(), 0));
  }
  uint64_t ListenerCalling(uint64_t function) {
    const uint64_t table = Block(16), listener = Block(8);
    vmtest::PutQuad(Context(), table, function);
    vmtest::PutQuad(Context(), table + 8, function);
    vmtest::PutQuad(Context(), listener, table);
    return listener;
  }
  // A listener object whose functions 0 (a frame) and 1 (the end) count into the first two
  // quads at `counters`; the end also copies the frame count into the third, so a frame
  // notified after the end shows.
  uint64_t CountingListener(uint64_t counters) {
    vmtest::Program code;
    uint32_t starts[2] = {};
    for (int32_t function = 0; function < 2; ++function) {
      starts[function] = static_cast<uint32_t>(code.Here());
      code.MoveImm(1, counters + 8 * function).Load(2, 1, 0).AddImm(2, 2, 1);
      code.Store(1, 2, 0);
      if (function == 1) {
        code.Load(3, 1, -8);
        code.Store(1, 3, 8);
      }
      code.Ret();
    }
    BVSMovena2::ExecutableModule *module = Module(code.Spec());
    EXPECT_EQ(machine_->AddModule(module, -1), nullptr);
    const uint32_t selector = module->GetCode().GetSelector();
    const uint64_t table = Block(16), object = Block(8);
    vmtest::PutQuad(Context(), table, BVSMovena2::MakeAddress(selector, starts[0]));
    vmtest::PutQuad(Context(), table + 8, BVSMovena2::MakeAddress(selector, starts[1]));
    vmtest::PutQuad(Context(), object, table);
    return object;
  }
  // How many of this process's descriptors are open on the file.
  static int OpenDescriptorsOn(const std::string &path) {
    const std::filesystem::path target = std::filesystem::canonical(path);
    int count = 0;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
      std::error_code linkError;
      const std::filesystem::path link = std::filesystem::read_symlink(entry.path(), linkError);
      if (!linkError && link == target) ++count;
    }
    return count;
  }
  template <class Condition>
  static bool MediaEventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
};

// Notifications start only when the listener is set after the movie opened. Open shows
// frame 0, so a run from frame 0 notifies the two frames it moves on to, then the end.
TEST_F(MediaPlayerNativesTest, AListenerSetAfterOpenCountsTheFramesAndTheEnd) {
  const std::string movie = WriteMovie(3, 30);
  const uint64_t counters = Block(24);
  const uint64_t listener = CountingListener(counters);
  auto played = [&](uint64_t player) {
    auto *object = ObjectAt<BVSMovena2::MediaPlayerObject>(player);
    return object != nullptr && MediaEventually([&] { return !object->GetMediaPlayer()->IsPlaying(); });
  };
  auto counted = [&](uint64_t frames, uint64_t ends, const char *name) {
    EXPECT_EQ(vmtest::Quad(Context(), counters), frames) << name;
    EXPECT_EQ(vmtest::Quad(Context(), counters + 8), ends) << name;
    EXPECT_EQ(vmtest::Quad(Context(), counters + 16), frames) << name << ": frames after the end";
  };
  const uint64_t early = New(L"MovenaGL_MediaPlayer");
  ASSERT_EQ(Call(L"MovenaGL_MediaPlayer_SetNotificationListener", {early, listener}), L"");
  EXPECT_EQ(R0(), 0u);
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Open", {early, Text(Units(movie)), 0}), L"");
  ASSERT_EQ(R0(), 0u);
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Play", {early, 0}), L"");
  ASSERT_EQ(R0(), 0u);
  ASSERT_TRUE(played(early));
  counted(0, 0, "set before the open");

  const uint64_t fresh = New(L"MovenaGL_MediaPlayer");
  const struct {
    const char *name;
    uint64_t player;
    bool replay;
  } rows[] = {
      {"first play", fresh, false},
      {"replay after a stop and a seek to 0", early, true},
  };
  for (const auto &row : rows) {
    for (int i = 0; i < 3; ++i) vmtest::PutQuad(Context(), counters + 8 * i, 0);
    if (!row.replay) {
      ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Open", {row.player, Text(Units(movie)), 0}), L"") << row.name;
      ASSERT_EQ(R0(), 0u) << row.name;
    }
    ASSERT_EQ(Call(L"MovenaGL_MediaPlayer_SetNotificationListener", {row.player, listener}), L"") << row.name;
    EXPECT_EQ(R0(), row.replay ? listener : 0u) << row.name;
    if (row.replay) {
      ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Stop", {row.player}), L"") << row.name;
      ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_SeekPosition", {row.player, 0}), L"") << row.name;
    }
    ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Play", {row.player, 0}), L"") << row.name;
    ASSERT_EQ(R0(), 0u) << row.name;
    ASSERT_TRUE(played(row.player)) << row.name;
    counted(2, 1, row.name);
    ASSERT_EQ(Call(L"MovenaGL_MediaPlayer_SetNotificationListener", {row.player, 0}), L"") << row.name;
    EXPECT_EQ(R0(), listener) << row.name;
  }
}

TEST_F(MediaPlayerNativesTest, VideoSizeRecordsAndRectanglesAreChecked) {
  const uint64_t player = New(L"MovenaGL_MediaPlayer");
  const uint64_t size = Block(8);
  vmtest::PutQuad(Context(), size, 0x5555555555555555ull);
  // No movie: 1, the record unchanged.
  ASSERT_EQ(Call(L"MovenaGL_MediaPlayer_GetVideoSize", {player, size}), L"");
  EXPECT_EQ(R0(), 1u);
  EXPECT_EQ(vmtest::Quad(Context(), size), 0x5555555555555555ull);

  const uint64_t file = [&] {
    EXPECT_EQ(Call(L"SSystem_File_NewOpen", {Text(Units(WriteMovie(3, 30))), 0x2}), L"");
    return R0();
  }();
  ASSERT_NE(file, 0u);
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Create", {player, file, 0}), L"");
  ASSERT_EQ(R0(), 0u);
  machine_->RemoveObject(file, Context());
  ASSERT_EQ(Call(L"MovenaGL_MediaPlayer_GetVideoSize", {player, size}), L"");
  EXPECT_EQ(R0(), 0u);
  EXPECT_EQ(vmtest::Quad(Context(), size), 0x0000000800000008ull);

  EXPECT_EQ(Call(L"MovenaGL_MediaPlayer_GetVideoSize", {player, ExactBlock(7)}),
            L"invalid pointer for sizeVideo at MediaPlayer::GetVideoSize");
  EXPECT_EQ(Call(L"MovenaGL_MediaPlayer_SetVideoView", {player, 0, ExactBlock(15), 0}),
            L"invalid pointer for rectVideo at MediaPlayer::SetVideoView");
  EXPECT_EQ(Call(L"MovenaGL_MediaPlayer_DrawVideo", {player, 0, ExactBlock(15), 0, 0}),
            L"invalid pointer for rectDst at MediaPlayer::DrawVideo");
  // A null record or rectangle is no machine error: the operation is not done and answers 1.
  for (const wchar_t *native :
       {L"MovenaGL_MediaPlayer_GetVideoSize", L"MovenaGL_MediaPlayer_SetVideoView", L"MovenaGL_MediaPlayer_DrawVideo"}) {
    SetR0(7);
    EXPECT_EQ(Call(native, {player}), L"") << native;
    EXPECT_EQ(R0(), 1u) << native;
  }
  const uint64_t audio = New(L"MovenaGL_AudioPlayer");
  EXPECT_EQ(Call(L"MovenaGL_MediaPlayer_GetVideoSize", {audio, size}),
            L"invalid this pointer at MediaPlayer::GetVideoSize");
  EXPECT_EQ(Call(L"MovenaGL_MediaPlayer_SetNotificationListener", {audio, 0}),
            L"invalid this pointer at MediaPlayer::SetNotificationListener");

  // A clone has its own movie player on the same movie and no listener.
  ASSERT_EQ(Call(L"MovenaGL_MediaPlayer_SetNotificationListener", {player, 0x0000000700000000ull}), L"");
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_ClonePlayer", {player}), L"");
  const uint64_t clone = R0();
  ASSERT_NE(ObjectAt<BVSMovena2::MediaPlayerObject>(clone), nullptr);
  EXPECT_EQ(ObjectAt<BVSMovena2::MediaPlayerObject>(clone)->GetListener(), 0u);
  ASSERT_EQ(Call(L"MovenaGL_MediaPlayer_GetVideoSize", {clone, size}), L"");
  EXPECT_EQ(R0(), 0u);
}

TEST_F(MediaPlayerNativesTest, ASavedPlayerKeepsItsListenerAndACutRecordFails) {
  const uint64_t player = New(L"MovenaGL_MediaPlayer");
  ASSERT_EQ(Call(L"MovenaGL_MediaPlayer_SetNotificationListener", {player, 0x0000000900000020ull}), L"");
  SSystem::SSmartBuffer stream;
  ASSERT_EQ(ObjectAt<BVSMovena2::MediaPlayerObject>(player)->SaveObject(&stream, machine_.get(), Context()), 0);
  ASSERT_EQ(stream.GetLength(), 16u);
  std::string bytes(16, '\0');
  stream.Seek(0, SSystem::SeekBegin);
  stream.Read(bytes.data(), 16);
  for (size_t cut = 0; cut <= 16; ++cut) {
    BVSMovena2::MediaPlayerObject reloaded(nullptr);
    SSystem::SSmartBuffer part;
    part.Write(bytes.data(), cut);
    part.Seek(0, SSystem::SeekBegin);
    EXPECT_EQ(reloaded.LoadObject(&part, machine_.get(), Context()), cut == 16 ? 0 : 1) << cut;
    if (cut == 16) {
      EXPECT_EQ(reloaded.GetListener(), 0x0000000900000020ull);
    }
  }
}

// A listener that deletes its player inside a frame or end notification: the handle goes at
// once, and the player's playing thread, which made the call, is not left running on it.
TEST_F(MediaPlayerNativesTest, AListenerDeletingItsPlayerInsideANotification) {
  const std::string movie = WriteMovie(3, 30);
  const uint64_t calls = Block(8);
  const uint64_t listener = SelfDeletingListener(calls);

  const uint64_t player = New(L"MovenaGL_MediaPlayer");
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Open", {player, Text(Units(movie)), 0}), L"");
  ASSERT_EQ(R0(), 0u);
  ASSERT_EQ(Call(L"MovenaGL_MediaPlayer_SetNotificationListener", {player, listener}), L"");
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Play", {player, 0}), L"");
  ASSERT_TRUE(MediaEventually([&] { return ObjectAt<BVSMovena2::MediaPlayerObject>(player) == nullptr; }));
  EXPECT_EQ(vmtest::Quad(Context(), calls), 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(vmtest::Quad(Context(), calls), 1u);
  // The player's thread, still on its way out of the call, ends before the machine it called
  // into goes with the fixture, as it does before the engine's end.
  MovenaGL::DestroyAudioLock();
  MovenaGL::CreateAudioLock();
}

// The engine's end right after such a deletion: the player, which reads the movie on its own
// thread until it is deleted, has gone (its file closed) before the audio system goes.
TEST_F(MediaPlayerNativesTest, TheEngineEndWaitsForAPlayerDeletedInsideItsNotification) {
  const std::string movie = WriteMovie(3, 30);
  const uint64_t calls = Block(8);
  const uint64_t listener = SelfDeletingListener(calls);

  const uint64_t player = New(L"MovenaGL_MediaPlayer");
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Open", {player, Text(Units(movie)), 0}), L"");
  ASSERT_EQ(R0(), 0u);
  ASSERT_GT(OpenDescriptorsOn(movie), 0);
  ASSERT_EQ(Call(L"MovenaGL_MediaPlayer_SetNotificationListener", {player, listener}), L"");
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Play", {player, 0}), L"");
  ASSERT_TRUE(MediaEventually([&] { return ObjectAt<BVSMovena2::MediaPlayerObject>(player) == nullptr; }));
  MovenaGL::DestroyAudioLock();
  EXPECT_EQ(OpenDescriptorsOn(movie), 0);
  MovenaGL::CreateAudioLock();
  EXPECT_EQ(vmtest::Quad(Context(), calls), 1u);
}

// A listener that deletes its player and then, still inside the notification, waits for a
// lock: the engine's end, arriving while the script has seen the player go but the call has not
// returned, waits for the call and for the player's end before the audio system goes.
TEST_F(MediaPlayerNativesTest, TheEngineEndWaitsForAListenerStillRunningAfterItDeletedItsPlayer) {
  const std::string movie = WriteMovie(3, 30);
  const uint64_t calls = Block(16);
  const uint64_t listener = GatedSelfDeletingListener(calls);

  const uint64_t player = New(L"MovenaGL_MediaPlayer");
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Open", {player, Text(Units(movie)), 0}), L"");
  ASSERT_EQ(R0(), 0u);
  ASSERT_EQ(Call(L"MovenaGL_MediaPlayer_SetNotificationListener", {player, listener}), L"");
  HeldQuickLock gate;
  ASSERT_TRUE(gate.Held());
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Play", {player, 0}), L"");
  ASSERT_TRUE(MediaEventually([&] { return ObjectAt<BVSMovena2::MediaPlayerObject>(player) == nullptr; }));

  std::mutex mutex;
  std::condition_variable changed;
  bool ended = false;
  int descriptorsAtTheEnd = -1;
  std::thread engineEnd([&] {
    MovenaGL::DestroyAudioLock();
    const int descriptors = OpenDescriptorsOn(movie);
    std::lock_guard<std::mutex> hold(mutex);
    descriptorsAtTheEnd = descriptors;
    ended = true;
    changed.notify_all();
  });
  {
    // An end that does not wait shows at once; one that waits ends only after the gate opens.
    std::unique_lock<std::mutex> hold(mutex);
    changed.wait_for(hold, std::chrono::milliseconds(200), [&] { return ended; });
    EXPECT_FALSE(ended) << "the engine's end returned while the listener was still running";
  }
  gate.Open();
  engineEnd.join();
  EXPECT_EQ(descriptorsAtTheEnd, 0) << "the player was still reading its movie after the engine's end";
  EXPECT_EQ(vmtest::Quad(Context(), calls), 1u);
  EXPECT_EQ(vmtest::Quad(Context(), calls + 8), 1u) << "the listener's call had not returned";
  MovenaGL::CreateAudioLock();
}

// The same listener waiting for a lock that the thread ending the engine holds itself: the end
// does not hang. It gives up after its bound, says so in the log and keeps the audio system for
// the player still on its way out; a later end, once the listener is through, finishes the job.
TEST_F(MediaPlayerNativesTest, AnEngineEndBehindAStuckListenerGivesUpAndKeepsTheAudioSystem) {
  const std::string movie = WriteMovie(3, 30);
  const uint64_t calls = Block(16);
  const uint64_t listener = GatedSelfDeletingListener(calls);

  const uint64_t player = New(L"MovenaGL_MediaPlayer");
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Open", {player, Text(Units(movie)), 0}), L"");
  ASSERT_EQ(R0(), 0u);
  ASSERT_EQ(Call(L"MovenaGL_MediaPlayer_SetNotificationListener", {player, listener}), L"");
  HeldQuickLock gate;
  ASSERT_TRUE(gate.Held());
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Play", {player, 0}), L"");
  ASSERT_TRUE(MediaEventually([&] { return ObjectAt<BVSMovena2::MediaPlayerObject>(player) == nullptr; }));

  CapturedLog captured;
  SDL_LogOutputFunction previous = nullptr;
  void *previousUser = nullptr;
  SDL_GetLogOutputFunction(&previous, &previousUser);
  SDL_SetLogOutputFunction(&CaptureLogLine, &captured);
  {
    // The player's thread is parked in the listener; the bound passes within a few reads.
    ruxal_test::FakeClock clock(1000 * 1000000ull);
    MovenaGL::DestroyAudioLock();
  }
  SDL_SetLogOutputFunction(previous, previousUser);
  EXPECT_NE(MovenaGL::AudioLock, nullptr) << "the audio lock went while the player was still to end";
  {
    std::lock_guard<std::mutex> hold(captured.mutex);
    bool reported = false;
    for (const std::string &line : captured.lines) {
      reported = reported || line.find("1 player notification(s) still running after 5000 ms") != std::string::npos;
    }
    EXPECT_TRUE(reported);
  }

  gate.Open();
  MovenaGL::DestroyAudioLock();
  EXPECT_EQ(MovenaGL::AudioLock, nullptr);
  EXPECT_EQ(OpenDescriptorsOn(movie), 0);
  EXPECT_EQ(vmtest::Quad(Context(), calls + 8), 1u);
  MovenaGL::CreateAudioLock();
}

// A native that stops the player's thread, called on another thread while the player's frame
// notification is under way, and the listener then deleting the player: the native waits for
// the thread to leave the listener and returns on a player still whole; the player ends after
// it, once, and has gone (its movie closed) by the engine's end.
TEST_F(MediaPlayerNativesTest, ANativeStoppingThePlayerWhileItsListenerDeletesIt) {
  const std::string movie = WriteMovie(30, 300);
  const struct {
    const char *name;
    const wchar_t *native;
    uint64_t argument;
  } rows[] = {
      {"stop", L"MovenaGL_AudioPlayer_Stop", 0},
      {"pause", L"MovenaGL_AudioPlayer_Pause", 0},
      {"seek", L"MovenaGL_AudioPlayer_SeekPosition", 2},
  };
  for (const auto &row : rows) {
    // The listener deletes a mark as it enters, waits for the runtime's quick lock (held by the
    // test), then deletes its player.
    const uint64_t mark = New(L"MovenaGL_SoundRecorder");
    vmtest::Program code;
    code.MoveImm(1, mark).Push(1);
    code.SyscallTo(u"object_delete").AddSp(8);
    code.SyscallTo(u"SSystem::QuickLock");
    code.SyscallTo(u"SSystem::QuickUnlock");
    code.Load(1, 8, 16).Push(1);
    code.SyscallTo(u"object_delete").AddSp(8);
    code.Ret();
    BVSMovena2::ExecutableModule *module = Module(code.Spec());
    ASSERT_EQ(machine_->AddModule(module, -1), nullptr);
    const uint64_t listener = ListenerCalling(BVSMovena2::MakeAddress(module->GetCode().GetSelector(), 0));

    const uint64_t player = New(L"MovenaGL_MediaPlayer");
    ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Open", {player, Text(Units(movie)), 0}), L"") << row.name;
    ASSERT_EQ(R0(), 0u) << row.name;
    ASSERT_EQ(Call(L"MovenaGL_MediaPlayer_SetNotificationListener", {player, listener}), L"") << row.name;
    HeldQuickLock gate;
    ASSERT_TRUE(gate.Held());
    ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Play", {player, 0}), L"") << row.name;
    ASSERT_TRUE(MediaEventually([&] { return ObjectAt<BVSMovena2::SoundRecorderObject>(mark) == nullptr; }))
        << row.name << ": no notification reached the listener";

    std::mutex mutex;
    std::condition_variable changed;
    bool calling = false, returned = false;
    std::wstring message = L"(not called)";
    std::thread caller([&] {
      {
        std::lock_guard<std::mutex> hold(mutex);
        calling = true;
      }
      changed.notify_all();
      const std::wstring answer = Call(row.native, {player, row.argument});
      std::lock_guard<std::mutex> hold(mutex);
      message = answer;
      returned = true;
      changed.notify_all();
    });
    {
      // The native cannot return while the player's thread is held in the listener.
      std::unique_lock<std::mutex> hold(mutex);
      changed.wait(hold, [&] { return calling; });
      changed.wait_for(hold, std::chrono::milliseconds(100), [&] { return returned; });
      EXPECT_FALSE(returned) << row.name << ": the native did not wait for the player's thread";
    }
    gate.Open();
    caller.join();
    EXPECT_EQ(message, L"") << row.name;
    ASSERT_TRUE(MediaEventually([&] { return ObjectAt<BVSMovena2::MediaPlayerObject>(player) == nullptr; }))
        << row.name;
    MovenaGL::DestroyAudioLock();
    EXPECT_EQ(OpenDescriptorsOn(movie), 0) << row.name << ": the deleted player outlived the engine's end";
    MovenaGL::CreateAudioLock();
  }
}

// Natives that look at the player or set its volume, called over and over on one thread
// while the player's listener deletes it on another: each call finds the player whole or finds
// no player, never one half ended.
TEST_F(MediaPlayerNativesTest, QueriesAndVolumeRacingADeletionFromTheListener) {
  const std::string movie = WriteMovie(3, 30);
  const uint64_t calls = Block(8);
  const uint64_t listener = SelfDeletingListener(calls);
  const uint64_t volumes = Block(8), size = Block(8);
  const float pair[2] = {0.5f, 0.25f};
  std::memcpy(vmtest::Bytes(Context(), volumes, 8), pair, 8);
  const struct {
    const wchar_t *native;
    std::vector<uint64_t> tail;
  } rows[] = {
      {L"MovenaGL_AudioPlayer_SetVolume", {volumes, 2}}, {L"MovenaGL_AudioPlayer_GetVolume", {volumes, 2}},
      {L"MovenaGL_AudioPlayer_IsPlaying", {}},          {L"MovenaGL_AudioPlayer_GetPosition", {}},
      {L"MovenaGL_MediaPlayer_GetVideoSize", {size}},
  };
  for (int round = 0; round < 5; ++round) {
    const uint64_t player = New(L"MovenaGL_MediaPlayer");
    ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Open", {player, Text(Units(movie)), 0}), L"");
    ASSERT_EQ(Call(L"MovenaGL_MediaPlayer_SetNotificationListener", {player, listener}), L"");
    ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Play", {player, 0}), L"");
    std::wstring last;
    std::thread caller([&] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (last.empty() && std::chrono::steady_clock::now() < deadline) {
        for (const auto &row : rows) {
          std::vector<uint64_t> slots{player};
          slots.insert(slots.end(), row.tail.begin(), row.tail.end());
          slots.resize(slots.size() + 8, 0);
          const wchar_t *message = machine_->FindSystemCall(row.native)(Context(), slots.data());
          if (message != nullptr) {
            last = message;
            break;
          }
        }
      }
    });
    caller.join();
    EXPECT_EQ(last.rfind(L"invalid this pointer at ", 0), 0u) << "round " << round << ": the player was never deleted";
  }
  MovenaGL::DestroyAudioLock();
  EXPECT_EQ(OpenDescriptorsOn(movie), 0);
  MovenaGL::CreateAudioLock();
  EXPECT_EQ(vmtest::Quad(Context(), calls), 5u);
}

// The script deleting the player on its thread while the player's frame notification is under
// way on the player's own: the deletion returns at once (it neither races the listener's call
// nor waits for it), and the player ends after the call, before the engine's end.
TEST_F(MediaPlayerNativesTest, ADeletionDuringANotificationLeavesTheStopToThePlayersEnd) {
  const std::string movie = WriteMovie(30, 300);
  const uint64_t mark = New(L"MovenaGL_SoundRecorder");
  vmtest::Program code;
  code.MoveImm(1, mark).Push(1);
  code.SyscallTo(u"object_delete").AddSp(8);
  code.SyscallTo(u"SSystem::QuickLock");
  code.SyscallTo(u"SSystem::QuickUnlock");
  code.Ret();
  BVSMovena2::ExecutableModule *module = Module(code.Spec());
  ASSERT_EQ(machine_->AddModule(module, -1), nullptr);
  const uint64_t listener = ListenerCalling(BVSMovena2::MakeAddress(module->GetCode().GetSelector(), 0));

  const uint64_t player = New(L"MovenaGL_MediaPlayer");
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Open", {player, Text(Units(movie)), 0}), L"");
  ASSERT_EQ(Call(L"MovenaGL_MediaPlayer_SetNotificationListener", {player, listener}), L"");
  HeldQuickLock gate;
  ASSERT_TRUE(gate.Held());
  ASSERT_EQ(Call(L"MovenaGL_AudioPlayer_Play", {player, 0}), L"");
  ASSERT_TRUE(MediaEventually([&] { return ObjectAt<BVSMovena2::SoundRecorderObject>(mark) == nullptr; }))
      << "no notification reached the listener";

  std::mutex mutex;
  std::condition_variable changed;
  bool deleted = false;
  std::thread script([&] {
    machine_->RemoveObject(player, Context());
    std::lock_guard<std::mutex> hold(mutex);
    deleted = true;
    changed.notify_all();
  });
  {
    std::unique_lock<std::mutex> hold(mutex);
    changed.wait_for(hold, std::chrono::seconds(5), [&] { return deleted; });
    EXPECT_TRUE(deleted) << "the deletion waited for the listener on the player's thread";
  }
  EXPECT_EQ(ObjectAt<BVSMovena2::MediaPlayerObject>(player), nullptr);
  gate.Open();
  script.join();
  MovenaGL::DestroyAudioLock();
  EXPECT_EQ(OpenDescriptorsOn(movie), 0) << "the deleted player outlived the engine's end";
  MovenaGL::CreateAudioLock();
}

}  // namespace
