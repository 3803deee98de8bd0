// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// Scene files with sub-composition and instance items, from bytes: every composition of the file
// (the first eight) is built, initialised, started and advanced 10 frames; each frame its
// sub-composition items hand out, release and queue instances and the scene collects them.
// Nothing may crash or hang, the queues and the live instances stay within their bounds, and
// every instance is gone once the compositions are.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/subcomp/s3d_sub_comp_instance_serializer.h"
#include "scene3d/items/subcomp/s3d_sub_composition_serializer.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/file/s_memory_reference_file.h"
#include "system/string/s_string_array.h"
#include "system/thread/system_locks.h"

namespace {

using MovenaGL::S3DSceneComposer;
using MovenaGL::S3DSubCompositionSerializer;
using Composition = S3DSceneComposer::Composition;

void Frame(MovenaGL::S3DScene &scene, Composition &composition, int frame) {
  std::vector<BSLObject *> items;
  composition.CollectObjectsOfClass(items, &S3DSubCompositionSerializer::kClassRecord);
  for (BSLObject *object : items) {
    auto *item = BSLCast<S3DSubCompositionSerializer>(object);
    if (item == nullptr) continue;
    Composition *instance = item->NewInstance();
    if ((frame & 1) != 0) item->DelayReleaseInstance(instance);
    if ((frame & 2) != 0) item->ReleaseInstance(instance);
    const float positions[8] = {1, 2, 3, 0, -1, 0, 5, 0};
    const int64_t frames[2] = {frame, -frame};
    item->AddParticleSprites(2, positions, frames, nullptr, nullptr, nullptr, nullptr);
    if (item->GetQueuedCount() > S3DSubCompositionSerializer::kMaxQueuedInstances) std::abort();
  }
  composition.Update(&scene, 16);
  composition.ApplySpaceSequencers(frame % 3 == 2 ? 2 : 0, frame * 1.5);
  scene.PrepareSpace(&composition, true);
  if (S3DSubCompositionSerializer::GetLiveInstanceCount() > S3DSubCompositionSerializer::kMaxLiveInstances) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  const uint64_t before = S3DSubCompositionSerializer::GetLiveInstanceCount();
  {
    MovenaGL::S3DCompositionManager manager;
    S3DSceneComposer composer(&manager);
    MovenaGL::S3DScene scene;
    SSystem::SMemoryReferenceFile file(const_cast<uint8_t *>(data), size);
    if (composer.LoadStream(&file, nullptr) != 0) return 0;
    SSystem::SStringArray ids;
    composer.ListCompositionIDs(ids, false);
    for (uint32_t i = 0; i < ids.count && i < 8; ++i) {
      const wchar_t *id = ids.items[i] != nullptr ? ids.items[i]->GetWideCharArray() : nullptr;
      if (id == nullptr) continue;
      std::unique_ptr<Composition> composition(composer.CreateComposition(composer.FindCompositionInfo(id, false), nullptr, 0));
      if (composition == nullptr) continue;
      composition->InitializeItems(&scene);
      composition->Play();
      for (int frame = 1; frame <= 10; ++frame) Frame(scene, *composition, frame);
      composition->Stop();
      composition->Finish();
    }
  }
  if (S3DSubCompositionSerializer::GetLiveInstanceCount() != before) std::abort();
  return 0;
}
