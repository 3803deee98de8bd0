#include "common/movenagl/audio/mgl_audio_decoder_interface.h"

#include <memory>
#include <vector>

#include "common/movenagl/audio/mgl_wave_form_audio_decoder.h"
#include "common/movenagl/audio/mgl_zph_audio_decoder.h"
#include "system/environment/s_environment_interface.h"
#include "system/file/s_file_interface.h"
#include "system/thread/s_critical_section.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLAudioDecoderInterface, "MovenaGL::MGLAudioDecoderInterface", SSystem::SObject)

namespace {

// The prototypes, in asking order; null until the standard decoders are registered.
std::vector<MGLAudioDecoderInterface *> *g_audioDecoderRegistry = nullptr;

using AudioDecoderHolder = std::unique_ptr<MGLAudioDecoderInterface>;

// Fresh decoders of every prototype, made under the reference lock; the files are opened
// outside it.
std::vector<AudioDecoderHolder> FreshAudioDecoders() {
  std::vector<AudioDecoderHolder> fresh;
  SSystem::SCriticalSection::ScopedLock scoped(SSystem::ReferenceLock);
  if (g_audioDecoderRegistry == nullptr) return fresh;
  for (MGLAudioDecoderInterface *prototype : *g_audioDecoderRegistry) fresh.emplace_back(prototype->NewDecoder());
  return fresh;
}

}  // namespace

int32_t MGLAudioDecoderInterface::Open(const wchar_t *path, SSystem::SEnvironmentInterface *environment) {
  if (path == nullptr) return 1;
  SSystem::SFileInterface *file = environment != nullptr ? environment->OpenFile(path, kOpenFileMode)
                                                         : SSystem::OpenFile(path, kOpenFileMode);
  if (file == nullptr) return 1;
  const int32_t result = Create(file, true);
  if (result != 0) delete file;
  return result;
}

void MGLAudioDecoderInterface::RegisterStandardDecoders() {
  SSystem::SCriticalSection::ScopedLock scoped(SSystem::ReferenceLock);
  if (g_audioDecoderRegistry != nullptr) return;
  g_audioDecoderRegistry = new std::vector<MGLAudioDecoderInterface *>;
  g_audioDecoderRegistry->push_back(new MGLWaveFormAudioDecoder);
  g_audioDecoderRegistry->push_back(new MGLZPHAudioDecoder);
}

void MGLAudioDecoderInterface::ReleaseStandardDecoders() {
  std::vector<MGLAudioDecoderInterface *> *registry;
  {
    SSystem::SCriticalSection::ScopedLock scoped(SSystem::ReferenceLock);
    registry = g_audioDecoderRegistry;
    g_audioDecoderRegistry = nullptr;
  }
  if (registry == nullptr) return;
  for (MGLAudioDecoderInterface *prototype : *registry) delete prototype;
  delete registry;
}

SSystem::SString mglAudioFileExtension(const wchar_t *path) {
  if (path == nullptr) return SSystem::SString(L"");
  const wchar_t *dot = nullptr;
  for (const wchar_t *c = path; *c != 0; ++c) {
    if (*c == L'/' || *c == L'\\') dot = nullptr;
    else if (*c == L'.') dot = c;
  }
  return SSystem::SString(dot != nullptr ? dot + 1 : L"");
}

MGLAudioDecoderInterface *mglOpenAudioDecoder(const wchar_t *path, SSystem::SEnvironmentInterface *environment) {
  std::vector<AudioDecoderHolder> fresh = FreshAudioDecoders();
  SSystem::SString extension = mglAudioFileExtension(path);
  const wchar_t *wide = extension.GetWideCharArray();
  for (AudioDecoderHolder &decoder : fresh) {
    if (!decoder || !decoder->IsLoadableFileExtension(wide != nullptr ? wide : L"")) continue;
    if (decoder->Open(path, environment) == 0) return decoder.release();
    break;
  }
  for (AudioDecoderHolder &decoder : FreshAudioDecoders()) {
    if (decoder && decoder->Open(path, environment) == 0) return decoder.release();
  }
  return nullptr;
}

MGLAudioDecoderInterface *mglCreateAudioDecoder(SSystem::SFileInterface *file, bool ownsFile) {
  if (file == nullptr) return nullptr;
  for (AudioDecoderHolder &decoder : FreshAudioDecoders()) {
    if (!decoder) continue;
    const uint64_t position = file->GetPosition();
    if (decoder->Create(file, ownsFile) == 0) return decoder.release();
    file->Seek(static_cast<int64_t>(position), SSystem::SeekBegin);
  }
  return nullptr;
}

}  // namespace MovenaGL
