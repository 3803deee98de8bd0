// Audio decoders turn a sound file into blocks of interleaved PCM on request. A registry holds
// one prototype of each decoder class; the factory asks them which one takes a path or a file
// and returns a fresh decoder opened on it.
#pragma once

#include <cstdint>

#include "common/movenagl/audio/mgl_sound_player.h"
#include "system/string/s_string.h"

namespace SSystem {
class SEnvironmentInterface;
class SFileInterface;
}  // namespace SSystem

namespace MovenaGL {

// The optional information of a sound: loop points and description texts.
struct MGLAudioOptionalInfo {
  static constexpr uint64_t flagLoopStart = 0x01;
  static constexpr uint64_t flagLoopEnd = 0x02;
  static constexpr uint64_t flagTitle = 0x04;
  static constexpr uint64_t flagVocalPlayer = 0x08;
  static constexpr uint64_t flagComposer = 0x10;
  static constexpr uint64_t flagArranger = 0x20;

  uint64_t flags = 0;
  int64_t loopStart = 0;
  int64_t loopEnd = 0;
  SSystem::SString title;
  SSystem::SString vocalPlayer;
  SSystem::SString composer;
  SSystem::SString arranger;
};

class MGLAudioDecoderInterface : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLAudioDecoderInterface)

 public:
  // The mode files are opened with by path.
  static constexpr uint64_t kOpenFileMode = 18;

  // `extension` has no dot.
  virtual bool IsLoadableFileExtension(const wchar_t *extension) = 0;
  // A new, closed decoder of the same class, owned by the caller.
  virtual MGLAudioDecoderInterface *NewDecoder() = 0;
  virtual int32_t Open(const wchar_t *path, SSystem::SEnvironmentInterface *environment);
  // Ownership passes only when this succeeds and `ownsFile` is set.
  virtual int32_t Create(SSystem::SFileInterface *file, bool ownsFile) = 0;
  virtual int32_t Close() = 0;
  virtual int32_t GetFormat(MGLSoundFormat &format) = 0;
  virtual int32_t GetOptinalInfo(MGLAudioOptionalInfo &info) = 0;
  // Samples per channel.
  virtual uint64_t GetTotalLength() = 0;
  virtual int32_t SeekPosition(uint64_t sample) = 0;
  // Bytes decoded into the block; 0 at the end of the sound or on failure.
  virtual uint64_t DecodeNext() = 0;
  virtual uint64_t ReadDecodedBuffer(void *destination, uint64_t count, uint64_t offset) = 0;

  static void RegisterStandardDecoders();
  static void ReleaseStandardDecoders();
};

// The text after the last dot that follows the last slash or backslash; empty without one.
SSystem::SString mglAudioFileExtension(const wchar_t *path);
// The first decoder (by extension, then by content) that opens the path; null when none does.
MGLAudioDecoderInterface *mglOpenAudioDecoder(const wchar_t *path, SSystem::SEnvironmentInterface *environment);
// The first decoder that takes the file by content; the file is put back where it was after
// each refusal. Null when none takes it (the file stays with the caller).
MGLAudioDecoderInterface *mglCreateAudioDecoder(SSystem::SFileInterface *file, bool ownsFile);

}  // namespace MovenaGL
