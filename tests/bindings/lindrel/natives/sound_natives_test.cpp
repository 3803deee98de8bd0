#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "common/movenagl/audio/mgl_audio_lock.h"
#include "common/movenagl/audio/mgl_sound_player.h"
#include "sdl3/drivers/pdsdl.h"
#include "sdl3/internal/sdl_clock.h"
#include "platform/sdl/audio/mgl_sdl_sound_player.h"
#include "platform/sdl/audio/sdl_master_volume.h"
#include "bindings/lindrel/natives/graphics_natives.h"
#include "bindings/lindrel/natives/sound_objects.h"
#include "system/file/s_smart_buffer.h"
#include "system/thread/s_critical_section.h"
#include "system/thread/system_locks.h"
#include "tests/vm/natives/native_call_fixture.h"
#include "vm/core/runtime.h"

namespace {

// A platform output that keeps what it is written and the listener it is given.
class SoundNativesPlatform : public MovenaGL::MGLSoundPlayerInterface {
 public:
  MovenaGL::MGLError Open(const MovenaGL::MGLSoundFormat &format) override {
    opened = format;
    return 0;
  }
  MovenaGL::MGLError Close() override { return 0; }
  MovenaGL::MGLError WriteStatic(const void *, uint64_t size) override {
    staticSize = size;
    return 0;
  }
  MovenaGL::MGLError PrepareStream(uint64_t size) override {
    preparedSize = size;
    return 0;
  }
  uint64_t Write(const void *data, uint64_t size) override {
    received.insert(received.end(), static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
    return size;
  }
  MovenaGL::MGLError Play(uint32_t flags) override {
    playFlags = flags;
    return 0;
  }
  MovenaGL::MGLError Stop() override { return 0; }
  MovenaGL::MGLError Pause() override { return 0; }
  MovenaGL::MGLError Restart() override { return 0; }
  MovenaGL::MGLError GetVolume(float *, uint32_t) override { return 0; }
  MovenaGL::MGLError SetVolume(const float *volumes, uint32_t count) override {
    if (volumes != nullptr) setVolumes.assign(volumes, volumes + count);
    return 0;
  }
  bool IsPlaying() override { return false; }
  bool IsPaused() override { return false; }
  int64_t GetPlayingPosition() override { return playingPosition; }
  MovenaGL::MGLError SeekPosition(uint64_t position) override {
    seekedTo = position;
    return 0;
  }
  MovenaGL::MGLSoundPlayerListener *SetListener(MovenaGL::MGLSoundPlayerListener *l) override {
    std::swap(l, listener);
    return l;
  }
  MovenaGL::MGLSoundFormat opened{};
  uint64_t staticSize = 0;
  uint64_t preparedSize = 0, seekedTo = 0;
  uint32_t playFlags = 0;
  int64_t playingPosition = 0;
  std::vector<float> setVolumes;
  std::vector<uint8_t> received;
  MovenaGL::MGLSoundPlayerListener *listener = nullptr;
};

SoundNativesPlatform *gSoundNativesPlatform = nullptr;
MovenaGL::MGLSoundPlayerInterface *MakeSoundNativesPlatform(void *) {
  gSoundNativesPlatform = new SoundNativesPlatform;
  return gSoundNativesPlatform;
}

class SoundNativesTest : public vmtest::NativeCallTest {
 protected:
  void SetUp() override {
    NativeCallTest::SetUp();
    BVSMovena2::InstallGraphicsNatives();
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
    MovenaGL::MGLSoundPlayer::SetPlatformFactory(&MakeSoundNativesPlatform, nullptr);
  }
  void TearDown() override {
    NativeCallTest::TearDown();
    MovenaGL::MGLSoundPlayer::SetPlatformFactory(nullptr, nullptr);
    gSoundNativesPlatform = nullptr;
  }
  uint64_t Format() {
    const uint64_t format = Block(16);
    const uint32_t fields[4] = {0, 44100, 2, 16};
    std::memcpy(vmtest::Bytes(Context(), format, 16), fields, 16);
    return format;
  }
  // A machine-side listener object whose function 0 writes `samples` to the player it is
  // handed as its second argument and, when `written` is not 0, then deletes the object there.
  // The deletion takes the machine's lock after the write: a test that sees the object gone
  // under that lock sees what was written, where a count the listener stored in machine memory
  // would be read while the player's thread may be storing it.
  uint64_t WritingListener(uint64_t samples, uint64_t bytes, uint64_t written = 0) {
    vmtest::Program code;
    // The arguments lie above the return address: the player at sp + 16, here past two pushes.
    code.MoveImm(1, bytes).Push(1).MoveImm(1, samples).Push(1).Load(1, 8, 32).Push(1);
    code.SyscallTo(u"MovenaGL_SoundPlayer_Write").AddSp(24);
    if (written != 0) {
      code.MoveImm(1, written).Push(1);
      code.SyscallTo(u"object_delete").AddSp(8);
    }
    code.Ret();
    BVSMovena2::ExecutableModule *module = Module(code.Spec());
    EXPECT_EQ(machine_->AddModule(module, -1), nullptr);
    const uint64_t table = Block(8), object = Block(8);
    vmtest::PutQuad(Context(), table, BVSMovena2::MakeAddress(module->GetCode().GetSelector(), 0));
    vmtest::PutQuad(Context(), object, table);
    return object;
  }
};

// The player's stream requests run the listener's machine code, which writes the samples.
TEST_F(SoundNativesTest, AStreamRequestRunsTheListenersWrite) {
  const uint64_t player = New(L"MovenaGL_SoundPlayer");
  EXPECT_EQ(Call(L"MovenaGL_SoundPlayer_Open", {player, ExactBlock(15)}), L"invalid pointer for fmt at SoundPlayer::Open");
  // A null record is no message: the player refuses the missing format and opens nothing.
  EXPECT_EQ(Call(L"MovenaGL_SoundPlayer_Open", {player, 0}), L"");
  EXPECT_EQ(R0(), ~uint64_t{0});
  EXPECT_EQ(gSoundNativesPlatform, nullptr);
  ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_Open", {player, Format()}), L"");
  ASSERT_EQ(R0(), 0u);
  ASSERT_NE(gSoundNativesPlatform, nullptr);
  EXPECT_EQ(gSoundNativesPlatform->opened.frequency, 44100u);
  ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_PrepareStream", {player, 0}), L"");

  const std::vector<int16_t> sine = {0, 1000, 2000, 1000, 0, -1000, -2000, -1000};
  const uint64_t samples = Block(16);
  std::memcpy(vmtest::Bytes(Context(), samples, 16), sine.data(), 16);
  const uint64_t listener = WritingListener(samples, 16);
  ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_SetListener", {player, listener}), L"");
  EXPECT_EQ(R0(), 0u);
  ASSERT_NE(gSoundNativesPlatform->listener, nullptr);
  gSoundNativesPlatform->listener->OnStreamRequest(gSoundNativesPlatform);
  ASSERT_EQ(gSoundNativesPlatform->received.size(), 16u);
  EXPECT_EQ(std::memcmp(gSoundNativesPlatform->received.data(), sine.data(), 16), 0);

  // SetListener(0) hands back the old listener and leaves the player without one.
  ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_SetListener", {player, 0}), L"");
  EXPECT_EQ(R0(), listener);
  EXPECT_EQ(gSoundNativesPlatform->listener, nullptr);
}

TEST_F(SoundNativesTest, BuffersAreCheckedOnlyWhenTheyHaveBytes) {
  const uint64_t player = New(L"MovenaGL_SoundPlayer");
  ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_Open", {player, Format()}), L"");
  SetR0(77);
  ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_Write", {player, 0, 0}), L"");
  EXPECT_EQ(R0(), 0u);
  const struct {
    const wchar_t *native;
    uint64_t count;
    const wchar_t *message;
  } rows[] = {
      {L"MovenaGL_SoundPlayer_Write", 16, L"invalid pointer for ptrSound at SoundPlayer::Write"},
      {L"MovenaGL_SoundPlayer_WriteStatic", 16, L"invalid pointer for ptrSound at SoundPlayer::WriteStatic"},
      {L"MovenaGL_SoundPlayer_GetVolume", 4, L"invalid pointer for pVolumes at SoundPlayer::GetVolume"},
      {L"MovenaGL_SoundPlayer_SetVolume", 4, L"invalid pointer for pVolumes at SoundPlayer::SetVolume"},
  };
  for (const auto &row : rows) {
    EXPECT_EQ(Call(row.native, {player, ExactBlock(15), row.count}), row.message);
    EXPECT_EQ(Call(row.native, {player, 0, row.count}), L"") << row.native;  // null is absent
    EXPECT_EQ(Call(row.native, {player, ExactBlock(15), 0}), L"") << row.native;
  }
  SetR0(77);
  ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_Write", {player, 0, 16}), L"");
  EXPECT_EQ(R0(), 0u);
  ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_WriteStatic", {player, ExactBlock(16), 16}), L"");
  EXPECT_EQ(gSoundNativesPlatform->staticSize, 16u);
  EXPECT_EQ(Call(L"MovenaGL_SoundPlayer_Play", {New(L"MovenaGL_SoundRecorder"), 0}),
            L"invalid this pointer at SoundPlayer::Play");
}

// What the natives are given reaches the player behind them, and what it answers comes back.
TEST_F(SoundNativesTest, ArgumentsReachThePlayerAndItsAnswersComeBack) {
  const uint64_t player = New(L"MovenaGL_SoundPlayer");
  ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_Open", {player, Format()}), L"");
  ASSERT_NE(gSoundNativesPlatform, nullptr);
  ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_PrepareStream", {player, 4096}), L"");
  EXPECT_EQ(gSoundNativesPlatform->preparedSize, 4096u);
  ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_Play", {player, 0x101}), L"");
  EXPECT_EQ(gSoundNativesPlatform->playFlags, 0x101u);
  ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_SeekPosition", {player, 640}), L"");
  EXPECT_EQ(gSoundNativesPlatform->seekedTo, 640u);
  const uint64_t volumes = ExactBlock(8);
  const float pair[2] = {0.5f, 0.75f};
  std::memcpy(vmtest::Bytes(Context(), volumes, 8), pair, 8);
  ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_SetVolume", {player, volumes, 2}), L"");
  EXPECT_EQ(gSoundNativesPlatform->setVolumes, (std::vector<float>{0.5f, 0.75f}));
  gSoundNativesPlatform->playingPosition = 321;
  ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_GetPlayingPosition", {player}), L"");
  EXPECT_EQ(R0(), 321u);
}

TEST_F(SoundNativesTest, AReloadedPlayerKeepsItsListenerAndACutRecordFails) {
  const uint64_t player = New(L"MovenaGL_SoundPlayer");
  ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_SetListener", {player, 0x0000000500000010ull}), L"");
  ObjectAt<BVSMovena2::SoundPlayerObject>(player)->SetVolatileInterface(0x0000000700000020ull);
  SSystem::SSmartBuffer stream;
  ASSERT_EQ(ObjectAt<BVSMovena2::SoundPlayerObject>(player)->SaveObject(&stream, machine_.get(), Context()), 0);
  ASSERT_EQ(stream.GetLength(), 16u);
  std::string bytes(16, '\0');
  stream.Seek(0, SSystem::SeekBegin);
  stream.Read(bytes.data(), 16);

  BVSMovena2::SoundPlayerObject reloaded(nullptr);
  SSystem::SSmartBuffer in;
  in.Write(bytes.data(), 16);
  in.Seek(0, SSystem::SeekBegin);
  ASSERT_EQ(reloaded.LoadObject(&in, machine_.get(), Context()), 0);
  EXPECT_EQ(reloaded.GetListener(), 0x0000000500000010ull);
  EXPECT_EQ(reloaded.GetVolatileInterface(), 0x0000000700000020ull) << "what rebuilds the sound after the load";
  // The new player hands the listener to its output when it opens.
  const MovenaGL::MGLSoundFormat format{0, 44100, 2, 16};
  ASSERT_EQ(reloaded.GetPlayer()->Open(format), 0);
  ASSERT_NE(gSoundNativesPlatform, nullptr);
  EXPECT_EQ(gSoundNativesPlatform->listener, static_cast<MovenaGL::MGLSoundPlayerListener *>(&reloaded));

  for (size_t cut = 0; cut < 16; ++cut) {
    BVSMovena2::SoundPlayerObject shortened(nullptr);
    SSystem::SSmartBuffer part;
    part.Write(bytes.data(), cut);
    part.Seek(0, SSystem::SeekBegin);
    EXPECT_EQ(shortened.LoadObject(&part, machine_.get(), Context()), 1) << cut;
  }
}

// The object answers for its own classes, for its listener part (which sits at an offset of
// its own) and, for everything else, for its player.
TEST_F(SoundNativesTest, ThePlayerObjectAnswersForItsListenerPartAndItsPlayer) {
  const uint64_t player = New(L"MovenaGL_SoundPlayer");
  auto *object = ObjectAt<BVSMovena2::SoundPlayerObject>(player);
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->IsKindOf(&MovenaGL::MGLSoundPlayerListener::kClassRecord));
  EXPECT_EQ(object->DynamicCast(&MovenaGL::MGLSoundPlayerListener::kClassRecord),
            static_cast<void *>(static_cast<MovenaGL::MGLSoundPlayerListener *>(object)));
  EXPECT_EQ(object->DynamicCast(&MovenaGL::MGLSoundPlayerInterface::kClassRecord),
            static_cast<void *>(static_cast<MovenaGL::MGLSoundPlayerInterface *>(object->GetPlayer())));
  EXPECT_EQ(object->DynamicCast(&BVSMovena2::SoundPlayerObject::kClassRecord), static_cast<void *>(object));
}

TEST_F(SoundNativesTest, TheRecorderHasNothingToRecordFrom) {
  const uint64_t recorder = New(L"MovenaGL_SoundRecorder");
  const uint64_t names = Block(128);
  vmtest::PutQuad(Context(), names, 0x0041004100410041ull);
  ASSERT_EQ(Call(L"MovenaGL_SoundRecorder_EnumerateDevices", {recorder, names, 64}), L"");
  EXPECT_EQ(R0(), 0u);
  EXPECT_EQ(vmtest::Quad(Context(), names) & 0xFFFF, 0u);
  const struct {
    const wchar_t *native;
    std::initializer_list<uint64_t> tail;
    uint64_t expected;
  } rows[] = {
      {L"MovenaGL_SoundRecorder_Open", {0, Format()}, ~uint64_t{0}},
      {L"MovenaGL_SoundRecorder_IsRecording", {}, 0},
      {L"MovenaGL_SoundRecorder_Start", {0}, 1},
      {L"MovenaGL_SoundRecorder_Stop", {}, 1},
      {L"MovenaGL_SoundRecorder_Close", {}, 0},
      {L"MovenaGL_SoundRecorder_PrepareStream", {64}, 1},
      {L"MovenaGL_SoundRecorder_Read", {Block(16), 16}, 0},
      {L"MovenaGL_SoundRecorder_GetVolume", {Block(8), 2}, 1},
  };
  for (const auto &row : rows) {
    std::vector<uint64_t> slots{recorder};
    slots.insert(slots.end(), row.tail.begin(), row.tail.end());
    slots.resize(slots.size() + 8, 0);
    SetR0(77);
    const wchar_t *message = machine_->FindSystemCall(row.native)(Context(), slots.data());
    EXPECT_EQ(message, nullptr) << row.native;
    EXPECT_EQ(R0(), row.expected) << row.native;
  }
  EXPECT_EQ(Call(L"MovenaGL_SoundRecorder_EnumerateDevices", {recorder, ExactBlock(127), 64}),
            L"invalid pointer for pwNameBuf at SoundRecorder::EnumerateDevices");
  EXPECT_EQ(Call(L"MovenaGL_SoundRecorder_Open", {recorder, 0, ExactBlock(15)}),
            L"invalid pointer for fmt at SoundRecorder::Open");
  ASSERT_EQ(Call(L"MovenaGL_SoundRecorder_Open", {recorder, 0, 0}), L"");  // a null record passes as null
  EXPECT_EQ(R0(), ~uint64_t{0});
  ASSERT_EQ(Call(L"MovenaGL_SoundRecorder_Read", {recorder, 0, 16}), L"");
  EXPECT_EQ(R0(), 0u);
  EXPECT_EQ(Call(L"MovenaGL_SoundRecorder_Read", {recorder, ExactBlock(15), 16}),
            L"invalid pointer for ptrSound at SoundRecorder::Read");
}

// The same players on the SDL sound player and the host audio driver, which mixes only when
// the test pulls.
class SoundPullTest : public SoundNativesTest {
 protected:
  static constexpr int kRate = 48000;
  void SetUp() override {
    SoundNativesTest::SetUp();
    MovenaGL::MGLSoundPlayer::SetPlatformFactory(MovenaGL::MGLSDLSoundPlayer::Create, nullptr);
    PDSDL_SetAudioSampleRate(kRate);
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "pondrel");
    ASSERT_TRUE(SDL_Init(SDL_INIT_AUDIO)) << SDL_GetError();
  }
  void TearDown() override {
    SoundNativesTest::TearDown();
    SDL_Quit();
    SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
  }
};

// A machine listener's stream writes of a 440 Hz sine come out of the mixer as they went in.
TEST_F(SoundPullTest, AListenersSineComesOutOfTheMixer) {
  // 50 ms: what the output queues, so the first request takes it whole.
  constexpr int kFrames = kRate / 20;
  std::vector<int16_t> sine(2 * kFrames);
  for (int i = 0; i < kFrames; ++i) {
    const auto v = static_cast<int16_t>(std::lround(12000 * std::sin(2.0 * M_PI * 440.0 * i / kRate)));
    sine[2 * i] = v;
    sine[2 * i + 1] = static_cast<int16_t>(-v);
  }
  const uint64_t bytes = sine.size() * 2;
  const uint64_t samples = Block(bytes);
  std::memcpy(vmtest::Bytes(Context(), samples, bytes), sine.data(), bytes);
  const uint64_t written = ExactBlock(8);

  const uint64_t player = New(L"MovenaGL_SoundPlayer");
  const uint64_t format = Block(16);
  const uint32_t fields[4] = {0, kRate, 2, 16};
  std::memcpy(vmtest::Bytes(Context(), format, 16), fields, 16);
  ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_Open", {player, format}), L"");
  ASSERT_EQ(R0(), 0u);
  ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_PrepareStream", {player, 0}), L"");
  ASSERT_EQ(R0(), 0u);
  ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_SetListener", {player, WritingListener(samples, bytes, written)}), L"");
  ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_Play", {player, 0}), L"");
  ASSERT_EQ(R0(), 0u);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The mark gone under the machine's lock: the listener's write went before it.
  while (ObjectAt<BVSMovena2::BufferObject>(written) != nullptr) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no stream request reached the listener";
    std::this_thread::yield();
  }

  std::vector<int16_t> pulled(2 * 1024);
  PDSDL_PullAudio(pulled.data(), 1024);
  int worst = 0;
  for (size_t i = 0; i < pulled.size(); ++i) worst = std::max(worst, std::abs(pulled[i] - sine[i]));
  EXPECT_LE(worst, 1);
  ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_Stop", {player}), L"");
  ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_SetListener", {player, 0}), L"");
}

// A listener that deletes its own player inside the stream request: the handle goes at once and
// the output, ended inside its own refill callback, is dropped by its feeder afterwards.
TEST_F(SoundPullTest, AListenerDeletingItsPlayerEndsItAfterTheRequest) {
  const uint64_t calls = Block(8);
  const uint64_t table = Block(8), listener = Block(8);
  vmtest::PutQuad(Context(), table, SelfDeletingHandler(calls));
  vmtest::PutQuad(Context(), listener, table);
  const int outputsBefore = MovenaGL::MGLSDLSoundPlayer::LiveOutputsForTesting();

  const uint64_t player = New(L"MovenaGL_SoundPlayer");
  const uint64_t format = Block(16);
  const uint32_t fields[4] = {0, kRate, 2, 16};
  std::memcpy(vmtest::Bytes(Context(), format, 16), fields, 16);
  ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_Open", {player, format}), L"");
  ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_PrepareStream", {player, 0}), L"");
  ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_SetListener", {player, listener}), L"");
  ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_Play", {player, 0}), L"");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The player gone under the machine's lock: the handler's count, written before, is read.
  while (ObjectAt<BVSMovena2::SoundPlayerObject>(player) != nullptr) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no stream request reached the listener";
    std::this_thread::yield();
  }
  EXPECT_EQ(vmtest::Quad(Context(), calls), 1u);
  // The mixer keeps pulling from nothing; no second request comes.
  std::vector<int16_t> pulled(2 * 1024);
  PDSDL_PullAudio(pulled.data(), 1024);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(vmtest::Quad(Context(), calls), 1u);
  // The feeder drops the output once the request has returned out of the machine: the machine
  // goes with the fixture only after that, as it goes only after the engine's end.
  while (MovenaGL::MGLSDLSoundPlayer::LiveOutputsForTesting() != outputsBefore) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the feeder kept the deleted player's output";
    std::this_thread::yield();
  }
}

// A listener that deletes its player and then waits for the system lock, which the thread
// ending the engine holds: the end gives the lock up while it waits for the listener's call,
// and returns only once the call is out of the machine (which, like the host's audio, goes
// after the engine's end).
TEST_F(SoundPullTest, TheEngineEndWaitsForAListenerThatWaitsForItsSystemLock) {
  vmtest::Program code;
  const uint64_t calls = Block(16);
  code.MoveImm(1, calls).Load(2, 1, 0).AddImm(2, 2, 1).Store(1, 2, 0);
  code.Load(1, 8, 16).Push(1);
  code.SyscallTo(u"object_delete").AddSp(8);
  code.MoveImm(1, ~uint64_t{0}).Push(1);
  code.SyscallTo(u"SSystem::LockSystem").AddSp(8);
  code.SyscallTo(u"SSystem::UnlockSystem");
  code.MoveImm(1, calls + 8).Load(2, 1, 0).AddImm(2, 2, 1).Store(1, 2, 0);
  code.Ret();
  BVSMovena2::ExecutableModule *module = Module(code.Spec());
  ASSERT_EQ(machine_->AddModule(module, -1), nullptr);
  const uint64_t table = Block(8), listener = Block(8);
  vmtest::PutQuad(Context(), table, BVSMovena2::MakeAddress(module->GetCode().GetSelector(), 0));
  vmtest::PutQuad(Context(), listener, table);
  MovenaGL::CreateAudioLock();

  const uint64_t player = New(L"MovenaGL_SoundPlayer");
  const uint64_t format = Block(16);
  const uint32_t fields[4] = {0, kRate, 2, 16};
  std::memcpy(vmtest::Bytes(Context(), format, 16), fields, 16);
  ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_Open", {player, format}), L"");
  ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_PrepareStream", {player, 0}), L"");
  ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_SetListener", {player, listener}), L"");
  // Held by this thread, the engine's end, until the end of the test.
  struct HeldSystemLock {
    HeldSystemLock() : held(SSystem::SystemLock->Wait(-1) == 0) {}
    ~HeldSystemLock() {
      if (held) SSystem::SystemLock->Unlock();
    }
    const bool held;
  } systemLock;
  ASSERT_TRUE(systemLock.held);
  ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_Play", {player, 0}), L"");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ObjectAt<BVSMovena2::SoundPlayerObject>(player) != nullptr) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no stream request reached the listener";
    std::this_thread::yield();
  }
  MovenaGL::DestroyAudioLock();
  EXPECT_EQ(vmtest::Quad(Context(), calls + 8), 1u) << "the listener's call was still in the machine";
  EXPECT_EQ(MovenaGL::AudioLock, nullptr);
  EXPECT_EQ(vmtest::Quad(Context(), calls), 1u);
}


// The real clock, counting the reads that one thread makes (the engine's end reads it as it
// waits, once it knows what it waits for).
struct ReadCountingClock {
  static inline std::atomic<std::thread::id> watched{};
  static inline std::atomic<int> reads{0};
  static Uint64 Now() {
    if (std::this_thread::get_id() == watched.load()) reads.fetch_add(1);
    return static_cast<Uint64>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
  }
  static void Delay(Uint64 ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); }
  static constexpr sdl3::ClockSource kSource = {Now, Delay};
};

// Two streamed players fed in one step of the feeder: the first one's listener deletes its
// player and waits for the runtime's quick lock, the second one's waits for the system lock
// (both held by the test). The engine's end, arriving while the first listener runs, returns
// only once the deleted player's stream has gone, although the feeder is still held in the
// second player's request.
TEST_F(SoundPullTest, TheEngineEndWaitsForTheFeederToReleaseADeletedPlayersStream) {
  auto listenerOf = [&](const vmtest::Program &code) {
    BVSMovena2::ExecutableModule *module = Module(code.Spec());
    EXPECT_EQ(machine_->AddModule(module, -1), nullptr);
    const uint64_t table = Block(8), listener = Block(8);
    vmtest::PutQuad(Context(), table, BVSMovena2::MakeAddress(module->GetCode().GetSelector(), 0));
    vmtest::PutQuad(Context(), listener, table);
    return listener;
  };
  vmtest::Program deleting;
  deleting.Load(1, 8, 16).Push(1);
  deleting.SyscallTo(u"object_delete").AddSp(8);
  deleting.SyscallTo(u"SSystem::QuickLock");
  deleting.SyscallTo(u"SSystem::QuickUnlock");
  deleting.Ret();
  const uint64_t mark = New(L"MovenaGL_SoundRecorder");  // deleted when the second request began
  vmtest::Program waiting;
  waiting.MoveImm(1, mark).Push(1);
  waiting.SyscallTo(u"object_delete").AddSp(8);
  waiting.MoveImm(1, ~uint64_t{0}).Push(1);
  waiting.SyscallTo(u"SSystem::LockSystem").AddSp(8);
  waiting.SyscallTo(u"SSystem::UnlockSystem");
  waiting.Ret();
  MovenaGL::CreateAudioLock();

  // One step feeds both outputs in turn on a thread of the test's.
  MovenaGL::MGLSDLSoundPlayer::SetFeederStepped(true);
  struct Unstep {
    ~Unstep() { MovenaGL::MGLSDLSoundPlayer::SetFeederStepped(false); }
  } unstep;
  const size_t streamsBefore = kestrin::platform::sdl::CountMasterVolumeStreams();
  const uint64_t format = Block(16);
  const uint32_t fields[4] = {0, kRate, 2, 16};
  std::memcpy(vmtest::Bytes(Context(), format, 16), fields, 16);
  const uint64_t players[2] = {New(L"MovenaGL_SoundPlayer"), New(L"MovenaGL_SoundPlayer")};
  const uint64_t listeners[2] = {listenerOf(deleting), listenerOf(waiting)};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_Open", {players[i], format}), L"");
    ASSERT_EQ(R0(), 0u);
    ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_PrepareStream", {players[i], 0}), L"");
    ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_SetListener", {players[i], listeners[i]}), L"");
  }
  ASSERT_EQ(kestrin::platform::sdl::CountMasterVolumeStreams(), streamsBefore + 2);

  SSystem::SCriticalSection *quickLock = BVSMovena2::Runtime().quickLock;
  ASSERT_NE(quickLock, nullptr);
  quickLock->Lock();
  ASSERT_EQ(SSystem::SystemLock->Wait(-1), 0);
  // The gates open at the end of the scope whatever fails, so that no listener is left waiting.
  struct Gates {
    SSystem::SCriticalSection *quick;
    bool system = true;
    void OpenQuick() {
      if (quick != nullptr) quick->Unlock();
      quick = nullptr;
    }
    void OpenSystem() {
      if (system) SSystem::SystemLock->Unlock();
      system = false;
    }
    ~Gates() {
      OpenQuick();
      OpenSystem();
    }
  } gates{quickLock};
  for (uint64_t player : players) {
    ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_Play", {player, 0}), L"");
    ASSERT_EQ(R0(), 0u);
  }
  std::thread feeding([] { MovenaGL::MGLSDLSoundPlayer::FeedStep(); });
  struct Joined {
    std::thread &thread;
    ~Joined() {
      if (thread.joinable()) thread.join();
    }
  } feedingJoined{feeding};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ObjectAt<BVSMovena2::SoundPlayerObject>(players[0]) != nullptr) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no stream request reached the first listener";
    std::this_thread::yield();
  }

  ReadCountingClock::reads.store(0);
  const sdl3::ClockSource *previousClock = sdl3::SetClockSourceForTesting(&ReadCountingClock::kSource);
  struct ClockBack {
    const sdl3::ClockSource *previous;
    ~ClockBack() { sdl3::SetClockSourceForTesting(previous); }
  } clockBack{previousClock};
  size_t streamsAtTheEnd = 0;
  std::thread engineEnd([&] {
    ReadCountingClock::watched.store(std::this_thread::get_id());
    MovenaGL::DestroyAudioLock();
    streamsAtTheEnd = kestrin::platform::sdl::CountMasterVolumeStreams();
  });
  // The end has taken the notifications to wait for (the first listener's, still running) once
  // it reads the clock for its time-out a second time.
  while (ReadCountingClock::reads.load() < 2) {
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::yield();
  }
  EXPECT_GE(ReadCountingClock::reads.load(), 2) << "the engine's end did not wait for the listener";
  gates.OpenQuick();
  while (ObjectAt<BVSMovena2::SoundRecorderObject>(mark) != nullptr) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no stream request reached the second listener";
    std::this_thread::yield();
  }
  engineEnd.join();
  EXPECT_EQ(MovenaGL::AudioLock, nullptr);
  EXPECT_EQ(streamsAtTheEnd, streamsBefore + 1) << "the deleted player's stream outlived the engine's end";
  gates.OpenSystem();
  feeding.join();
  EXPECT_EQ(kestrin::platform::sdl::CountMasterVolumeStreams(), streamsBefore + 1);
  ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_SetListener", {players[1], 0}), L"");
}

// Natives that look at the player or set its volume, called over and over on one thread
// while the player's listener deletes it on the feeder: each call finds the player whole or
// finds no player.
TEST_F(SoundPullTest, QueriesAndVolumeRacingADeletionFromTheListener) {
  const uint64_t calls = Block(8);
  const uint64_t table = Block(8), listener = Block(8);
  vmtest::PutQuad(Context(), table, SelfDeletingHandler(calls));
  vmtest::PutQuad(Context(), listener, table);
  const uint64_t format = Block(16);
  const uint32_t fields[4] = {0, kRate, 2, 16};
  std::memcpy(vmtest::Bytes(Context(), format, 16), fields, 16);
  const uint64_t volumes = Block(8);
  const float pair[2] = {0.5f, 0.25f};
  std::memcpy(vmtest::Bytes(Context(), volumes, 8), pair, 8);
  const struct {
    const wchar_t *native;
    std::vector<uint64_t> tail;
  } rows[] = {
      {L"MovenaGL_SoundPlayer_SetVolume", {volumes, 2}}, {L"MovenaGL_SoundPlayer_GetVolume", {volumes, 2}},
      {L"MovenaGL_SoundPlayer_IsPlaying", {}},          {L"MovenaGL_SoundPlayer_GetPlayingPosition", {}},
  };
  for (int round = 0; round < 5; ++round) {
    const uint64_t player = New(L"MovenaGL_SoundPlayer");
    ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_Open", {player, format}), L"");
    ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_PrepareStream", {player, 0}), L"");
    ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_SetListener", {player, listener}), L"");
    ASSERT_EQ(Call(L"MovenaGL_SoundPlayer_Play", {player, 0}), L"");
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
  EXPECT_EQ(vmtest::Quad(Context(), calls), 5u);
}

}  // namespace
