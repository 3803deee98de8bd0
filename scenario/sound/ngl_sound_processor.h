// The "sound" processor: numbered sound channels, each playing one file or a play list through
// an audio player on one volume line, the players that fade out after their channel let them
// go, and the names of the volume lines. It saves its channels with the kernel's state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "common/movenagl/audio/mgl_audio_player.h"
#include "scenario/object/ngl_epic_processor.h"
#include "system/string/s_string.h"

namespace SSystem {
class SFileInterface;
}

namespace SellundraGL {

class NGLSoundProcessor : public NGLEpicFuncProcessor {
  BSL_DECLARE_RUNTIME_CLASS(NGLSoundProcessor)

 public:
  // Channel numbers a game may name: tables grown from data stay small.
  static constexpr int64_t kMaxChannels = 256;
  static constexpr uint32_t kDefaultLine = MovenaGL::MGLAudioPlayer::lineMusic;
  static constexpr uint32_t kFadeOnReplaceMs = 500;

  enum LoopMode : int32_t { loopNo = 0, loopForce = 1, loopAuto = 2 };
  enum PlayOrder : uint32_t { orderInOrder = 0, orderReverse = 1, orderRandom = 2 };

  struct PlayList {
    std::vector<SSystem::SString> entries;
    uint32_t order = orderInOrder;
  };

  struct SoundChannel {
    std::unique_ptr<MovenaGL::MGLAudioPlayer> player;
    std::unique_ptr<PlayList> playList;
    bool playing = false;
    int64_t current = 0;
    uint32_t randomState = 0;
    uint32_t randomCounter = 0;
    SSystem::SString source;
    int32_t loopMode = loopNo;
    uint32_t lineMask = 1u << kDefaultLine;
    double leftVolume = 1.0;
    double rightVolume = 1.0;
    // Let go of while an opening held the channels (a load from a host's factory or opener):
    // kept until the opening ends, which goes no further with it.
    bool letGo = false;
  };

  // While one lives, channels let go of are kept (marked) instead of destroyed: what opens a
  // channel's sound calls host code that may load a game, and goes on with the channel after.
  class OpeningHold {
   public:
    explicit OpeningHold(NGLSoundProcessor &sound);
    ~OpeningHold();
    OpeningHold(const OpeningHold &) = delete;
    OpeningHold &operator=(const OpeningHold &) = delete;

   private:
    NGLSoundProcessor &sound_;
  };

  // Seams: how players are made and how play-list files are opened (tests replace them).
  using PlayerFactory = std::function<MovenaGL::MGLAudioPlayer *()>;
  using FileOpener = std::function<SSystem::SFileInterface *(const wchar_t *path)>;

  NGLSoundProcessor();
  ~NGLSoundProcessor() override;
  static BSLObject *Create() { return new NGLSoundProcessor; }

  int32_t SaveState(SSystem::SXMLDocument *element, NGLKernel *kernel) override;
  int32_t LoadState(SSystem::SXMLDocument *element, NGLKernel *kernel) override;
  void OnLoaded(NGLKernel *) override {}
  void LoadConfiguration(SSystem::SXMLDocument *configuration) override;
  void OnIdle() override;
  void FadeOutAll(int64_t timeMs) override;
  void ReleaseAll() override;

  void SetPlayerFactory(PlayerFactory factory) { playerFactory_ = std::move(factory); }
  void SetFileOpener(FileOpener opener) { fileOpener_ = std::move(opener); }

  // The channel of that number, made when missing; null outside 0..kMaxChannels-1.
  SoundChannel *GetChannel(int64_t number);
  SoundChannel *FindChannel(int64_t number);
  void StopChannel(int64_t number, uint32_t fadeMs);
  void DeleteChannel(int64_t number);
  void AddFadingPlayer(std::unique_ptr<MovenaGL::MGLAudioPlayer> player);
  uint64_t GetFadingCount();

  // Lines: the lowest line of that name, or -1; a configured line name.
  int32_t FindLine(const SSystem::SString &name);
  const SSystem::SString *GetLineName(uint32_t line) const;

  // Sources and play lists.
  bool OpenSoundSource(SoundChannel &channel, const SSystem::SString &source);
  void PlayListEntry(SoundChannel &channel, int64_t index);
  void ReleaseChannelSound(SoundChannel &channel);
  static void FreePlayList(std::unique_ptr<PlayList> &list);
  // Line mask (with lines 0 and 1) and volumes onto the channel's player.
  static void ApplyChannel(SoundChannel &channel);
  // Whether the channel counts as playing (a single file: its player too).
  static bool IsChannelPlaying(SoundChannel &channel);
  // The random order's next entry of n, stored as the current entry.
  static void SeedRandom(SoundChannel &channel);
  static int64_t NextRandomEntry(SoundChannel &channel, uint64_t n);

  std::recursive_mutex &GetLock() { return lock_; }

 private:
  MovenaGL::MGLAudioPlayer *NewPlayer();
  bool ReadPlayList(PlayList &list, const SSystem::SString &path);
  void AdvancePlayList(SoundChannel &channel);

  // A channel leaves the table through here: kept while an opening holds the channels.
  void LetChannelGo(std::unique_ptr<SoundChannel> &slot);

  std::recursive_mutex lock_;
  std::vector<std::unique_ptr<SoundChannel>> channels_;
  uint32_t openings_ = 0;
  std::vector<std::unique_ptr<SoundChannel>> letGo_;
  std::vector<std::unique_ptr<MovenaGL::MGLAudioPlayer>> fading_;
  std::vector<SSystem::SString> lineNames_;
  PlayerFactory playerFactory_;
  FileOpener fileOpener_;
};

}  // namespace SellundraGL
