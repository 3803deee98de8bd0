// fuzz-libs: ruxal_lindrel_objects
// Saved media objects from arbitrary bytes: the first byte picks an AudioPlayer (even) or a
// MovieSprite (odd), the rest is read as its record, committed, and saved again.
#include <cstddef>
#include <cstdint>

#include "base/e_memory_file.h"
#include "bindings/lindrel/objects/media/bvs_audio_player.h"
#include "bindings/lindrel/objects/media/bvs_movie_sprite.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/lindrel/runtime/support/context_double.cpp"  // the record reader

namespace {
ContextDouble *MediaFuzzContext() {
  static auto *context = new ContextDouble();
  return context;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::QuietLog();
  MediaFuzzContext();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  ContextDouble *context = MediaFuzzContext();
  EMemoryFile file;
  file.SetBufferLength(size);
  if (size > 1) file.Write(data + 1, size - 1);
  file.Seek(0, 0);
  BVSResource *object = nullptr;
  if ((data[0] & 1) == 0) {
    object = new BVSAudioPlayer();
  } else {
    object = new BVSMovieSprite();
  }
  context->globals.elements.SetAt(0, object);
  context->globals.LinkChildren();
  if (object->Deserialize(&file, context) == nullptr) object->ResolveLoadedReferences(context);
  EMemoryFile again;
  again.SetBufferLength(1024);
  object->Serialize(&again, context);
  context->globals.elements.DeleteAll();
  return 0;
}
