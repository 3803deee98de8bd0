// Machine objects for sound: a decoder that machine code pulls PCM from, and a player around
// the engine's decoding audio player. Neither writes engine state to a saved heap; machine code
// reopens them after a load. The media player object derives from the player object and
// replaces its open, create and clone operations.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/movenagl/audio/mgl_audio_decoder_interface.h"
#include "common/movenagl/audio/mgl_audio_player_interface.h"
#include "bindings/lindrel/natives/machine_object_owner.h"
#include "vm/objects/volatile_object.h"

namespace SSystem {
class SEnvironmentInterface;
class SFileInterface;
}  // namespace SSystem

namespace BVSMovena2 {

class AudioDecoderObject : public BVSVolatileObject {
  BSL_DECLARE_RUNTIME_CLASS(AudioDecoderObject)

 public:
  AudioDecoderObject() = default;
  ~AudioDecoderObject() override;

  const wchar_t *GetTypeName() const override { return L"MovenaGL::AudioDecoder"; }
  // The texts of the last optional-information query.
  SegmentDescriptor *GetMemoryBlock(SegmentDescriptor &descriptor) override;

  MovenaGL::MGLAudioDecoderInterface *GetDecoder() const { return decoder_; }
  // Replaces the decoder (deleting an owned one).
  void SetDecoder(MovenaGL::MGLAudioDecoderInterface *decoder, bool owns);

  // Empties the text block; its room stays.
  void ClearTexts() { used_ = 0; }
  uint32_t TextRoom() const { return static_cast<uint32_t>(texts_.size()); }
  // Appends the text with its zero unit; the byte offset of the copy, or -1 when the block
  // cannot grow.
  int64_t AppendText(const std::u16string &text);

 private:
  MovenaGL::MGLAudioDecoderInterface *decoder_ = nullptr;
  bool ownsDecoder_ = false;
  std::vector<uint8_t> texts_;  // its size is the block's capacity
  uint32_t used_ = 0;
};

class AudioPlayerObject : public BVSVolatileObject {
  BSL_DECLARE_RUNTIME_CLASS(AudioPlayerObject)

 public:
  explicit AudioPlayerObject(const wchar_t *typeName = L"MovenaGL::AudioPlayer",
                             MachineObjectOwner::EndFunction end = nullptr)
      : typeName_(typeName), owner_(this, end) {}
  ~AudioPlayerObject() override;

  const wchar_t *GetTypeName() const override { return typeName_; }
  // Stops the player before the machine frees the object (or, while a hold is out, leaves the
  // stop to the object's end).
  void ReleaseResources(VirtualMachine *machine, ProcessorContext *context) override;
  // Deleted now, or by the last hold out on it (a native or a notification still running).
  void Discard() override;
  // What a native holds for its call, and a notification for its length.
  MachineObjectOwner &GetOwner() { return owner_; }

  // 0 success.
  virtual int32_t Open(const wchar_t *path, int64_t flags, SSystem::SEnvironmentInterface *environment);
  // Plays a copy of the file from its current position; the copy is this object's. A null
  // file gives 1.
  virtual int32_t Create(SSystem::SFileInterface *file, int64_t flags);
  // A new, unregistered object on a clone of the player (none without one).
  virtual AudioPlayerObject *ClonePlayer();
  virtual int32_t Close();

  MovenaGL::MGLAudioPlayerInterface *GetPlayer() const { return player_.get(); }

 protected:
  // A fresh player of this object's kind.
  virtual MovenaGL::MGLAudioPlayerInterface *NewPlayer();
  // Drops the player, then the file copy it read.
  void DropPlayer();

  const wchar_t *typeName_;
  std::unique_ptr<MovenaGL::MGLAudioPlayerInterface> player_;
  std::unique_ptr<SSystem::SFileInterface> file_;

 private:
  MachineObjectOwner owner_;
};

// An owned copy of the file at the file's position; null when the file cannot be copied.
SSystem::SFileInterface *DuplicateAtPosition(SSystem::SFileInterface *file);

}  // namespace BVSMovena2
