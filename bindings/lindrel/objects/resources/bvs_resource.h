// The script's "Resource": one value that holds an image, a sound, or both slots empty, loaded
// from a game file, a script File or a skin. It plays and pauses its sound, scales it by its
// own channel volumes and by one of nine process-wide total volumes, shares a sound with
// another Resource, moves its volume along a timed curve, writes its image to a file, and
// saves where its media came from rather than the media themselves. The script Sprite and the
// script audio players derive from it and inherit its media slots and playback.
//
// Results follow the runtime's convention: null for success, a small code (BVSContext's
// ResultCode: 1 failure, 3 invalid parameter, -1 not supported) or a message text.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/e_wide_string.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/references/bvs_reference.h"

class BSLFileObject;
class BVSContextServices;
class SBSLFileInterface;
class LegacyVolumeEnvelope;

namespace SSystem {
class SEnvironmentInterface;
}  // namespace SSystem

namespace MovenaGL {
class MGLAudioPlayer;
class MGLImageObject;
}  // namespace MovenaGL

// One point of a volume curve: the left and the right channel volume.
struct LegacyVolumePoint {
  float left = 0.0f;
  float right = 0.0f;
};

class BVSResource : public BVSObject {
  BSL_DECLARE_RUNTIME_CLASS(BVSResource)

 public:
  // Script methods by index; a call's argument count includes the object itself.
  enum Method : int32_t {
    kLoadImage, kLoadSound, kLoadMidi, kSaveImage, kRelease, kAttachSound, kPlay, kPlayFrom,
    kSetRewindingPortion, kStop, kPause, kRestart, kGetVolume, kSetVolume, kGetTotalVolume,
    kSetTotalVolume, kIsPlaying, kGetPlayingPosition, kGetInfo, kGetImageInfo, kGetSoundInfo,
    kSetVolumeEnvelope, kCancelVolumeEnvelope, kIsPendingEnvelope, kGetPixel, kGetPixelRect,
    kSetPixelRect, kGetWaveData,
    kMethodCount
  };
  // Total-volume classes 0 to 8; this index reaches the application's master volume instead.
  static constexpr uint32_t kTotalVolumeClasses = 9;
  static constexpr uint32_t kMasterVolumeIndex = 0x80000000u;
  static constexpr uint32_t kNoTotalVolume = 0xFFFFFFFFu;

  // Messages.
  static const char kUnknownMethod[];         // "Unknown Resource method"
  static const char kUnknownMethodIndex[];    // "Unknown Resource method index"
  static const char kRealArgument[];          // "実数型引数に不正な型のオブジェクトが渡されました。"
  static const char kMidiUnavailable[];       // "Resource.LoadMidi is not implemented by ..."
  static const char kPixelBufferUnported[];   // "This Resource pixel/wave buffer operation ..."
  static const char kMasterVolumeFailed[];    // "Media master volume query failed"
  static const char kAssignmentNeedsResource[];  // "Resource assignment requires a Resource"
  static const char kNoUnary[];               // "Resource has no unary operator"
  static const char kNoArithmetic[];          // "Resource has no arithmetic operator"
  static const char kNoComparison[];          // "Resource has no value comparison"
  static const char kEnvelopeNeedsVectors[];  // "Resource.SetVolumeEnvelope requires an array ..."
  // Saving and restoring.
  static const char kAnonymousMedia[];
  static const char kRestoreNotCommitted[];
  static const char kMidiNotRestorable[];
  static const char kImageWithoutName[];
  static const char kAttachmentCycle[];
  static const char kAttachmentConflict[];
  static const char kSoundNotRestorable[];

  BVSResource();
  ~BVSResource() override;

  // The member-name table (built with the runtime's other tables; exact, case-sensitive).
  static int32_t FindMethod(const wchar_t *name);
  static const wchar_t *MethodName(int32_t index);

  // ---- BVSObject ----
  const wchar_t *GetTypeName() const override;
  BVSObject *IsTypeOf(const wchar_t *name) override;
  BVSObject *Duplicate() override;
  const char *Assign(BVSContextServices *context, BVSObject *source) override;
  const char *UnaryOperation(BVSContextServices *context, uint32_t code) override;
  const char *BinaryOperation(BVSContextServices *context, uint32_t code,
                              BVSObject *operand) override;
  const char *Compare(BVSContextServices *context, int32_t *truth, uint32_t code,
                      BVSObject *operand) override;
  // Index -1 is the attachment (the Resource whose sound this one shares).
  BVSObject *GetElementAt(int32_t elementIndex) override;
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;
  void LinkChildren() override;
  void NotifyReferences(BVSContextServices *context) override;
  // Saving: the media's source, playback and volumes (resource_saving.cpp).
  const char *ResolveLoadedReferences(BVSContextServices *context) override;
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *Deserialize(BSLFileObject *file, BVSContextServices *context) override;
  // The runtime lets go of the object: its media go with it.
  void Recycle(BVSContextServices *context) override;

  // ---- Resource operations (the Sprite and the players override some) ----
  virtual MovenaGL::MGLImageObject *GetImage();
  // Loads an image by path through the context's file opening; remembers the path.
  virtual const char *OpenFile(const wchar_t *path, BVSContextServices *context);
  // Decodes an image from a duplicate of the file object.
  virtual const char *OpenImageFile(BSLFileObject *file);
  virtual const char *LoadSound(const wchar_t *path, uint32_t loadOption,
                                BVSContextServices *context);
  virtual const char *LoadSoundFile(BSLFileObject *file, uint32_t loadOption);
  // Drops image, sound and playback state and stops a running volume curve; always succeeds.
  virtual const char *ReleaseMedia();
  // loopPosition: -1 loops as the file says, -2 plays once, n >= 0 loops back to n.
  virtual const char *Play(int32_t loopPosition, uint32_t totalVolumeIndex);
  virtual const char *PlayFrom(uint32_t start, int32_t end, bool loop, int32_t loopStart,
                               uint32_t totalVolumeIndex);
  virtual const char *Stop();
  virtual const char *Pause();
  virtual const char *Restart();
  virtual bool IsPlaying();
  virtual const char *SetVolume(float left, float right);

  // ---- Non-virtual members ----
  // Sends the channel volumes times the total volume of the current class to the player.
  const char *ApplyVolume();
  // Plays the same sound as source (a clone of its player) and remembers source.
  const char *AttachSound(BVSResource *source, BVSContextServices *context = nullptr);
  // Takes a skin item's image (sharing the skin's ownership) or a clone of its sound; -1 for
  // an item that is neither.
  const char *AttachSkinResource(BSLObject *item, const std::shared_ptr<void> &owner);
  // Pushes the "SoundInfo" or "ImageInfo" record (a null reference without such media).
  const char *CreateInfoRecord(BVSContextServices *context, bool sound);
  // Volume curve (resource_envelope.cpp): 3n + 1 points over durationMs; 0 jumps to point 3.
  const char *SetVolumeEnvelope(const std::vector<LegacyVolumePoint> &points, uint32_t durationMs);
  void CancelVolumeEnvelope();
  bool IsPendingEnvelope();
  // Encodes the image by MIME type and writes it to the path (image_export.cpp).
  const char *SaveImage(const wchar_t *path, const wchar_t *mimeType, int32_t quality,
                        BVSContextServices *context);

  // Process-wide total volumes, classes 0 to 8 (1.0 at start).
  static float GetTotalVolume(uint32_t index);
  // Sets a class's volume and applies it to every Resource playing with that class: null, a
  // small code (3 bad index or volume, 1 a player refused) for the script's result.
  static const char *SetTotalVolume(uint32_t index, double volume, int32_t *integerResult);

  // State, for the members and for tests.
  const std::shared_ptr<MovenaGL::MGLAudioPlayer> &GetPlayer() const { return player_; }
  const EWideString &GetFileName() const { return fileName_; }
  uint32_t GetTotalVolumeIndex() const { return totalVolumeIndex_.load(); }
  float GetVolumeLeft() const { return volumeLeft_.load(); }
  float GetVolumeRight() const { return volumeRight_.load(); }
  uint32_t GetLoadOption() const { return loadOption_; }
  int32_t GetLoopStart() const { return loopStart_; }
  uint32_t GetStartPosition() const { return startPosition_; }
  int32_t GetEndPosition() const { return endPosition_; }
  uint32_t GetLoopMode() const { return loopMode_; }
  bool IsRestorePending() const { return restorePending_; }
  BVSReference &Attachment() { return attachment_; }

 protected:
  // Shares this one's media with copy (image and source shared, player cloned, name copied).
  void CopyMediaInto(BVSResource &copy);
  // Gives copy this one's volumes, total-volume class, play range, rewinding portion and loop.
  void CopyPlaybackInto(BVSResource &copy) const;
  // A clone of another player wrapped in a new owning handle, or null.
  static std::shared_ptr<MovenaGL::MGLAudioPlayer> ClonePlayerOf(MovenaGL::MGLAudioPlayer &player);
  // The file opener of the context's script environment (null outside a running context).
  static SSystem::SEnvironmentInterface *FileOpenerOf(BVSContextServices *context);
  // The volume factor of the current class (1.0 outside 0..8).
  float TotalVolumeFactor() const;
  // Under mediaMutex_: the player's SetVolume with the factor.
  const char *ApplyVolumeLocked();

  std::shared_ptr<MovenaGL::MGLImageObject> image_;
  std::shared_ptr<SBSLFileInterface> imageSource_;
  std::shared_ptr<MovenaGL::MGLAudioPlayer> player_;
  EWideString fileName_;
  // The path OpenFile is reading, for the warning of an image no decoder reads (null otherwise).
  const wchar_t *openingPath_ = nullptr;
  std::atomic<float> volumeLeft_{1.0f};
  std::atomic<float> volumeRight_{1.0f};
  std::atomic<uint32_t> totalVolumeIndex_{kNoTotalVolume};
  BVSReference attachment_;
  uint32_t loadOption_ = 0xFFFFFFFFu;
  int32_t loopStart_ = -1;
  uint32_t startPosition_ = 0;
  int32_t endPosition_ = -1;
  uint32_t loopMode_ = 2;
  bool restorePending_ = false;
  uint32_t savedMediaKind_ = 0;
  bool linked_ = false;
  bool linking_ = false;
  std::mutex mediaMutex_;
  std::mutex envelopeMutex_;
  std::unique_ptr<LegacyVolumeEnvelope> envelope_;

 private:
  // Stops a running curve under envelopeMutex_ (the curve object stays).
  void StopEnvelopeLocked();
};
