// The script's "MimicSprite": a Sprite whose picture is one player of a motion project,
// rendered by the motion runtime on the main thread. The script loads a project through a
// MimicDevice, moves and scales the character through the player's controllers, plays, queues
// and queries timelines and can drive a mouth variable from a voice. Every member is guarded by
// the system lock; every runtime call goes through the device's motion service.
#pragma once

#include <cstdint>
#include <deque>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include "bindings/lindrel/objects/sprite/bvs_sprite.h"
#include "bindings/lindrel/objects/sprite/legacy_callback_sprite.h"
#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"

class BVSMimicDevice;
class LegacyMotionService;
struct KestrinMotionRuntime;

class BVSMimicSprite : public BVSSprite {
  BSL_DECLARE_RUNTIME_CLASS(BVSMimicSprite)

 public:
  enum Method : int32_t {
    kLoadPlayer = 4096, kReleasePlayer, kSetScreenSize, kSetScale, kSetCoord, kPlayTimeline, kPostTimeline,
    kIsPlayingTimeline, kAttachVoiceSync, kSetPhysWeight, kEnablePhysAnimation, kDefaultTimeline, kSkipTimeline,
    kLastMimicMethod = kSkipTimeline
  };
  static constexpr uint32_t kMaxSide = 8192;
  static constexpr uint64_t kMaxPixels = 33554432;
  static constexpr size_t kMaxQueuedLabels = 65536;
  static constexpr size_t kMaxSavedUnits = 8388608;

  static const char kInvalidIndex[];       // "Invalid MimicSprite method index"
  static const char kRequiresDevice[];     // "LoadPlayer requires MimicDevice"
  static const char kNoPlayer[];           // "MimicSprite has no loaded Player"
  static const char kQueryFailed[];        // "MimicSprite timeline query failed"
  static const char kVoiceFormat[];        // "Mimic voice analysis currently requires mono 16-bit PCM"
  static const char kVoiceSource[];        // "AttachVoiceSync requires a Resource or null"
  static const char kAssignRequires[];     // "MimicSprite assignment requires a MimicSprite"
  static const char kDuplicationFailed[];  // "MimicSprite actor-state duplication failed"
  static const char kSaveBeforeCommit[];   // "MimicSprite cannot save before player restoration is committed"
  static const char kNoSavedDevice[];      // "Saved MimicSprite has no initialized MimicDevice reference"
  static const char kNotReconstructed[];   // "Saved MimicSprite transform or timeline cannot be reconstructed"

  // The native sprite: its timer advances the player, its frame preparation draws it.
  class MotionNative : public BVSSpriteObjects::LegacyCallbackSprite<MovenaGL::MGLSpriteFormed> {
   public:
    void OnTimer(uint32_t elapsed) override;
    void PrepareFrame() override;
    // Under the system lock; null once the owner has gone.
    BVSMimicSprite *owner = nullptr;
  };

  BVSMimicSprite();
  ~BVSMimicSprite() override;

  static BVSObject *Create(BVSContextServices *context);
  // 1 to 8192 each, at most 33,554,432 pixels.
  static bool ScreenSizeFits(uint32_t width, uint32_t height);

  // 0 loaded, 1 the project or the player failed, -1 no shared GL renderer.
  int32_t OpenPlayer(BVSContextServices *context, BVSMimicDevice *device, const std::wstring &path);
  void ReleaseMotionPlayer();

  // The per-tick and per-frame steps of the native sprite (mimic_sprite_drawing.cpp); the
  // caller holds the system lock.
  bool AdvanceMotion(uint32_t elapsedMs);
  bool DrawMotion();
  void TraceMotion(const char *label);
  // Under the system lock.
  void Tick(uint32_t elapsedMs);
  void Frame();

  // ---- BVSObject ----
  const wchar_t *GetTypeName() const override;
  BVSObject *IsTypeOf(const wchar_t *name) override;
  BVSObject *Duplicate() override;
  const char *Assign(BVSContextServices *context, BVSObject *source) override;
  // -11 the device reference, -12 the voice reference, others the Sprite's.
  BVSObject *GetElementAt(int32_t elementIndex) override;
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;
  void LinkChildren() override;
  void NotifyReferences(BVSContextServices *context) override;
  const char *ResolveLoadedReferences(BVSContextServices *context) override;
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *Deserialize(BSLFileObject *file, BVSContextServices *context) override;
  // Releases the player, the settings and the voice, then the Sprite's media.
  const char *ReleaseMedia() override;

  // The saved record's form for this game: extended when its image declares "MimicSprite"
  // with "DefaultTimeline".
  static bool UsesExtendedRecord(BVSContextServices *context);
  // Tests without a compiled game: 0 plain, 1 extended, -1 ask the game again.
  static void SetExtendedRecordForTesting(int mode);

  // State (guarded by the system lock), read by tests too.
  std::shared_ptr<LegacyMotionService> service;
  uint64_t projectId = 0;
  uint64_t playerId = 0;
  uint32_t screenWidth = 1280;
  uint32_t screenHeight = 1024;
  std::wstring path;
  float scale = 1.0f;
  float x = 0.0f;
  float y = 0.0f;
  bool restorationPending = false;
  std::string currentTimeline;
  std::string defaultTimeline;
  std::deque<std::string> timelineQueue;
  double physicsWeight = 1.0;
  bool physicsAnimation = true;
  bool advanceOnce = false;
  std::vector<uint8_t> pixels;
  BVSReference deviceRef;
  BVSReference voiceRef;
  std::string voiceVariable;
  std::vector<double> voiceLevels;
  uint32_t samplesPerLevel = 0;
  double voiceGain = 5.0;
  bool voiceActive = false;
  bool frameFailure = false;
  uint32_t drawCount = 0;
  uint32_t advanceCount = 0;
  // Counts loads so that a load finishing after a newer one gives its player back.
  uint64_t loadGeneration = 0;

 private:
  friend class MimicSpriteCall;
  // Calls waiting on the main thread with the system lock dropped; the destructor waits for
  // them, and refuses new ones once it has begun.
  std::mutex callsLock_;
  std::condition_variable callsDone_;
  int32_t callsInFlight_ = 0;
  bool ending_ = false;

  const char *CallMimicMethod(BVSContextServices *context, int32_t index, ObjectList &arguments);
  const char *AttachVoiceSync(BVSContextServices *context, ObjectList &arguments);
  void ClearVoice(BVSContextServices *context);
  // Runs a motion step with the player on the main thread; false when it failed or could not
  // be handed over (that error is logged, never passed to the script machine).
  bool RunStep(const std::function<bool(KestrinMotionRuntime *, uint64_t)> &step);
  // Takes over everything a duplicate owns (Assign).
  void TakeOver(BVSMimicSprite &from, BVSContextServices *context);
  friend class MimicSpriteAccess;
  MotionNative *native() const { return static_cast<MotionNative *>(GetNative()); }
};

// Voice levels of mono 16-bit little-endian samples, one per window of `window` samples.
std::vector<double> AnalyzeVoiceLevels(const std::vector<uint8_t> &bytes, uint32_t window);
