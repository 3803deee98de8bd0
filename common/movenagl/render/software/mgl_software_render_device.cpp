/*
 * Makes software renderers and runs procedures directly on the calling thread. Devices link
 * themselves into one list through next_ as they are constructed and leave it when destroyed;
 * ReferenceLock guards each walk of that list in this code.
 */
#include "common/movenagl/render/software/mgl_software_render_device.h"

#include <cstring>

#include "common/movenagl/render/software/s3d_software_buffered_renderer.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLSoftwareRenderDevice, "MovenaGL::MGLSoftwareRenderDevice", S3DRenderDevice)

namespace {

MGLSoftwareRenderDevice *softwareDeviceHead = nullptr;

}  // namespace

MGLSoftwareRenderDevice::MGLSoftwareRenderDevice() {
  SSystem::SCriticalSection::ScopedLock lock(SSystem::ReferenceLock);
  MGLSoftwareRenderDevice **link = &softwareDeviceHead;
  while (*link != nullptr) {
    // Linking a device twice would close the list into a ring, so one already present is left
    // alone. Walking to the end keeps the oldest device at the head.
    if (*link == this) return;
    link = &(*link)->next_;
  }
  *link = this;
}

MGLSoftwareRenderDevice::~MGLSoftwareRenderDevice() {
  SSystem::SCriticalSection::ScopedLock lock(SSystem::ReferenceLock);
  for (MGLSoftwareRenderDevice **link = &softwareDeviceHead; *link != nullptr; link = &(*link)->next_) {
    if (*link == this) {
      *link = next_;
      // After unlinking, *link may be null, and the loop's step would dereference it.
      break;
    }
  }
  next_ = nullptr;
}

MGLSoftwareRenderDevice *MGLSoftwareRenderDevice::GetHead() {
  SSystem::SCriticalSection::ScopedLock lock(SSystem::ReferenceLock);
  return softwareDeviceHead;
}

int32_t MGLSoftwareRenderDevice::Procedure(SSystem::SProcedure *procedure, int32_t) {
  if (procedure == nullptr) return 1;
  procedure->OnBegin();
  procedure->Execute();
  procedure->OnEnd();
  return 0;
}

S3DRenderContextInterface *MGLSoftwareRenderDevice::NewRenderer() { return new S3DSoftwareBufferedRenderer(); }

int32_t MGLSoftwareRenderDevice::GetDeviceFeatures(DeviceFeatures *record) {
  if (record == nullptr) return 1;
  // Clearing the record first makes every field not set below read as 0.
  std::memset(record, 0, sizeof(*record));
  record->features = deviceNonPowerOf2 | deviceDepthTexture;
  record->maxTextureSize = 32767;
  record->textureImageUnits = 1;
  return 0;
}

}  // namespace MovenaGL
