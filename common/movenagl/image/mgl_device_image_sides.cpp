/*
 * Keeps the smallest device limits told so far in process-wide atomics and checks image sizes
 * against them. Contexts report through mglTellDeviceImageSides; mglDeviceImageFitsSides turns
 * buffer flags into a storage kind, takes a copy of the limits and tests the size against those
 * that matter for that kind. A limit of 0 means not told and refuses nothing.
 */
#include "common/movenagl/image/mgl_device_image_sides.h"

#include <atomic>

#include "common/movenagl/image/mgl_image_types.h"
#include "system/platform/trace.h"

namespace MovenaGL {
namespace {

// The limits are independent of each other, so relaxed access is enough; a copy taken while
// another thread reports may mix older and newer values.
struct KnownSides {
  std::atomic<int32_t> texture{0}, cubeMap{0}, volume{0}, renderBuffer{0}, samples{0};
};

KnownSides &Known() {
  static KnownSides *known = new KnownSides;  // read by image creation on any thread, never freed
  return *known;
}

void KeepSmallest(std::atomic<int32_t> &kept, int32_t told) {
  // Without this test a 0 or negative value would pass as the smallest and wipe out a real limit.
  if (told <= 0) return;
  int32_t now = kept.load(std::memory_order_relaxed);
  // A failed exchange reloads now, so the comparison is repeated against what another thread just
  // stored. Told 16384, 8192 and 16384 again, the kept value ends at 8192.
  while ((now == 0 || told < now) && !kept.compare_exchange_weak(now, told, std::memory_order_relaxed)) {
  }
}

// Within a side told (a side not told holds nothing back).
bool Within(uint64_t value, int32_t side) { return side <= 0 || value <= static_cast<uint64_t>(side); }

}  // namespace

void mglTellDeviceImageSides(const MGLDeviceImageSides &sides) {
  KnownSides &known = Known();
  KeepSmallest(known.texture, sides.texture);
  KeepSmallest(known.cubeMap, sides.cubeMap);
  KeepSmallest(known.volume, sides.volume);
  KeepSmallest(known.renderBuffer, sides.renderBuffer);
  KeepSmallest(known.samples, sides.samples);
}

MGLDeviceImageSides mglDeviceImageSides() {
  const KnownSides &known = Known();
  MGLDeviceImageSides sides;
  sides.texture = known.texture.load(std::memory_order_relaxed);
  sides.cubeMap = known.cubeMap.load(std::memory_order_relaxed);
  sides.volume = known.volume.load(std::memory_order_relaxed);
  sides.renderBuffer = known.renderBuffer.load(std::memory_order_relaxed);
  sides.samples = known.samples.load(std::memory_order_relaxed);
  return sides;
}

void mglForgetDeviceImageSides() {
  KnownSides &known = Known();
  for (std::atomic<int32_t> *side : {&known.texture, &known.cubeMap, &known.volume, &known.renderBuffer, &known.samples}) {
    side->store(0, std::memory_order_relaxed);
  }
}

void mglTraceDeviceSideRefusal(uint32_t width, uint32_t height, int64_t layers) {
  SSystem::Trace("the device holds no %ux%u texture of %lld layers: it passes the largest side\n", width, height,
                 static_cast<long long>(layers));
}

// The order of the tests decides when several flags are set: a cube map flag wins over the rest,
// and a multisampled render buffer counts as multisample.
MGLDeviceStorage mglDeviceStorageOf(uint64_t bufferFlags) {
  if ((bufferFlags & bufferCubeMapTexture) != 0) return MGLDeviceStorage::cubeMap;
  if ((bufferFlags & bufferTexture3D) != 0) return MGLDeviceStorage::volume;
  if ((bufferFlags & bufferLayeredTexture) != 0) return MGLDeviceStorage::layers;
  // One render buffer of that many samples.
  if ((bufferFlags & bufferMultisample) != 0) return MGLDeviceStorage::multisample;
  if ((bufferFlags & bufferDeviceRenderBuffer) != 0) return MGLDeviceStorage::renderBuffer;
  return MGLDeviceStorage::texture;
}

bool mglSidesHold(const MGLDeviceImageSides &sides, MGLDeviceStorage storage, uint64_t width, uint64_t height,
                  uint64_t count) {
  // What count means depends on the kind. With a volume limit of 2048, a 1024x1024 volume of 4096
  // layers is refused, while a layered texture of the same size is tested by width and height
  // only.
  switch (storage) {
    case MGLDeviceStorage::cubeMap:
      return Within(width, sides.cubeMap) && Within(height, sides.cubeMap);
    case MGLDeviceStorage::volume:
      return Within(width, sides.volume) && Within(height, sides.volume) && Within(count, sides.volume);
    case MGLDeviceStorage::multisample:
      return Within(width, sides.renderBuffer) && Within(height, sides.renderBuffer) && Within(count, sides.samples);
    case MGLDeviceStorage::renderBuffer:
      return Within(width, sides.renderBuffer) && Within(height, sides.renderBuffer);
    case MGLDeviceStorage::texture:
    case MGLDeviceStorage::layers:
      break;
  }
  return Within(width, sides.texture) && Within(height, sides.texture);
}

bool mglDeviceImageFitsSides(uint64_t bufferFlags, uint32_t width, uint32_t height, uint32_t frames) {
  const MGLDeviceStorage storage = mglDeviceStorageOf(bufferFlags);
  if (mglSidesHold(mglDeviceImageSides(), storage, width, height, frames)) return true;
  // Needed for the trace text only. A cube map is reported with its 6 faces and plain storage with
  // 1, while volumes, layered textures and multisampled buffers report frames as given.
  const int64_t layers = storage == MGLDeviceStorage::cubeMap                                  ? 6
                         : storage == MGLDeviceStorage::texture || storage == MGLDeviceStorage::renderBuffer ? 1
                                                                                                 : frames;
  mglTraceDeviceSideRefusal(width, height, layers);
  return false;
}

}  // namespace MovenaGL
