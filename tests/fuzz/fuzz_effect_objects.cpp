// fuzz-libs: ruxal_movenaglx_sprite ruxal_movenagl ruxal_system ruxal_base
// Saved effect filters, highlight sprites, movie sprites and virtual input devices: an object
// record read with those classes registered, ticked, written back and read again; the second
// read must succeed and give the same class.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/movenagl/object/mgl_object.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_mesh_warp.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_shading_off.h"
#include "common/movenaglx/sprite/input/mglx_virtual_input.h"
#include "common/movenaglx/sprite/mesh/mglx_sprite_mesh_highlight.h"
#include "common/movenaglx/sprite/movie/mglx_sprite_movie.h"
#include "system/file/s_byte_buffer.h"
#include "system/file/s_memory_reference_file.h"
#include "system/thread/system_locks.h"

namespace {

// LLVMFuzzerInitialize walks this list and stops the run if a record has no create function, so a
// broken class shows up before the first input.
const BSLClassRecord *const kEffectFuzzClasses[] = {
    &MovenaGL::MGLSpriteFilterShadingOff::kClassRecord, &MovenaGL::MGLSpriteFilterMeshWarp::kClassRecord, &MovenaGL::MGLSpriteFilterMeshWarp::Effector::kClassRecord,
    &MovenaGL::MGLSpriteMeshHighlight::kClassRecord,  &MovenaGL::MGLSpriteWaveHighlight::kClassRecord,
    &MovenaGL::MGLSpriteWaveHighlight::Effector::kClassRecord,
    &MovenaGL::MGLSpriteWaveHighlight::WaveEffector::kClassRecord, &MovenaGL::MGLSpriteMovie::kClassRecord,
    &MovenaGL::MGLVirtualInput::kClassRecord,         &MovenaGL::MGLVirtualInput::PollingTimer::kClassRecord};

// A player that opens nothing: saved movie paths never reach the file system here.
class EffectFuzzPlayer : public MovenaGL::MGLMediaPlayer {
 public:
  MovenaGL::MGLError Open(const wchar_t *, int64_t, SSystem::SEnvironmentInterface *) override { return 1; }
};

// Nothing here keeps the pointer, so the new player is left to whoever calls the factory.
MovenaGL::MGLMediaPlayer *EffectFuzzMakePlayer() { return new EffectFuzzPlayer(); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  for (const BSLClassRecord *record : kEffectFuzzClasses) {
    if (record->create == nullptr) __builtin_trap();
  }
  SSystem::CreateSystemLocks();
  // The factory has to be in place before the first input, because a movie sprite may come out of
  // any record that is read.
  MovenaGL::MGLSpriteMovie::SetPlayerFactory(EffectFuzzMakePlayer);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 16)) return 0;
  // The file reads through a pointer into this copy, which must outlive it; the fuzzer's own bytes
  // must stay unmodified.
  std::vector<uint8_t> copy(data, data + size);
  SSystem::SMemoryReferenceFile file(copy.data(), copy.size());
  MovenaGL::MGLObject *object = MovenaGL::MGLObject::ReadObject(&file);
  // Null here is an ordinary rejected input, while null from the second read below is a failure.
  if (object == nullptr) return 0;
  object->FinishLoading();
  // An object that matches neither cast is written without being ticked.
  if (auto *sprite = BSLCast<MovenaGL::MGLSprite>(object)) {
    sprite->OnTimer(16);
    sprite->UpdateBufferImage(-1);
  } else if (auto *warp = BSLCast<MovenaGL::MGLSpriteFilterMeshWarp>(object)) {
    warp->OnTimer(nullptr, 16);
  }
  SSystem::SByteBuffer out;
  out.SetLength(1u << 22);
  if (MovenaGL::MGLObject::WriteObject(object, &out) == 0) {
    // The buffer is 4 MiB long whatever was written, so the position, not the length, bounds the
    // second read.
    const uint64_t written = out.GetPosition();
    SSystem::SMemoryReferenceFile again(out.items, written);
    MovenaGL::MGLObject *second = MovenaGL::MGLObject::ReadObject(&again);
    // The first object must still exist here for the class comparison, so it is deleted only at
    // the end.
    if (second == nullptr || second->GetRuntimeClass() != object->GetRuntimeClass()) __builtin_trap();
    delete second;
  }
  delete object;
  return 0;
}
