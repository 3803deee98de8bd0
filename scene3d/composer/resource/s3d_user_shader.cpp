/*
 * Builds a shader's program for a render device on first request and keeps one record per device,
 * sorted by address, in a list guarded by lock_. GetDeviceShader looks there, builds outside the
 * lock and records a node linked to the device. The device's notices reach that node, which has
 * its owner drop the record and delete it. Nodes are deleted outside lock_, because leaving the
 * device's list takes another lock.
 */
#include "scene3d/composer/resource/s3d_user_shader.h"

#include <string>

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer::UserShader, "MovenaGL::S3DSceneComposer::UserShader",
                            S3DRenderDevice::ShaderDescriptor)
BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer::UserShader::NotifyContainer,
                            "MovenaGL::S3DSceneComposer::UserShader::NotifyContainer", BSLObject)

S3DSceneComposer::UserShader::~UserShader() {
  std::vector<DeviceRecord> records;
  {
    SSystem::SCriticalSection::ScopedLock scoped(&lock_);
    records.swap(devices_);
  }
  for (const DeviceRecord &record : records) delete record.node;
}

// Call with lock_ held. std::less orders any two pointers, which a plain < does not promise. With
// devices at 0x10 and 0x30, a search for 0x20 sets hi to 1, then lo to 1, and returns 1, the place
// to insert it.
size_t S3DSceneComposer::UserShader::LowerBound(const S3DRenderDevice *device) const {
  size_t lo = 0, hi = devices_.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (std::less<const S3DRenderDevice *>()(devices_[mid].device, device)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// Devices whose build failed count too, since they have a record with a null program.
uint64_t S3DSceneComposer::UserShader::GetDeviceCount() {
  SSystem::SCriticalSection::ScopedLock scoped(&lock_);
  return devices_.size();
}

S3DCustomShader *S3DSceneComposer::UserShader::GetDeviceShader(S3DRenderDevice *device,
                                                               SSystem::SString *log,
                                                               SSystem::SString *failedSource) {
  if (device == nullptr) return nullptr;
  {
    SSystem::SCriticalSection::ScopedLock scoped(&lock_);
    const size_t at = LowerBound(device);
    if (at < devices_.size() && devices_[at].device == device && devices_[at].node != nullptr) {
      return devices_[at].node->program;
    }
  }
  // Not under the lock: the build waits for the device's render thread.
  SSystem::SString key(name);
  const wchar_t *wide = key.GetWideCharArray();
  S3DCustomShader *program = device->BuildCustomShader(wide != nullptr ? wide : L"", this, nullptr, log, failedSource);
  auto *node = new NotifyContainer(this, device, program);
  node->LinkNotify(device);
  NotifyContainer *loser = nullptr;
  {
    SSystem::SCriticalSection::ScopedLock scoped(&lock_);
    // Searched again, as the list may have changed while the lock was free during the build.
    const size_t at = LowerBound(device);
    if (at < devices_.size() && devices_[at].device == device) {
      // Another thread recorded this device meanwhile: its node stays, with the same program.
      loser = node;
      program = devices_[at].node != nullptr ? devices_[at].node->program : program;
    } else {
      devices_.insert(devices_.begin() + static_cast<std::ptrdiff_t>(at), DeviceRecord{device, node});
    }
  }
  delete loser;
  return program;
}

void S3DSceneComposer::UserShader::ReleaseDeviceShader(S3DRenderDevice *device) {
  NotifyContainer *node = nullptr;
  {
    SSystem::SCriticalSection::ScopedLock scoped(&lock_);
    const size_t at = LowerBound(device);
    if (at >= devices_.size() || devices_[at].device != device) return;
    node = devices_[at].node;
    devices_.erase(devices_.begin() + static_cast<std::ptrdiff_t>(at));
  }
  // When a node's own callback led here, this deletes that node, so the callbacks must touch no
  // member after ReleaseDeviceShader returns.
  delete node;
}

void S3DSceneComposer::UserShader::NotifyContainer::OnReleaseDevice(S3DRenderDevice *releasing) {
  owner->ReleaseDeviceShader(releasing);
}

void S3DSceneComposer::UserShader::NotifyContainer::OnRemoveCustomShaders(S3DRenderDevice *removing) {
  // A failed build kept no program: nothing of the table's can be gone.
  if (program == nullptr) return;
  const wchar_t *wide = owner->name.GetWideCharArray();
  if (removing->GetCustomShaderAs(wide != nullptr ? wide : L"") != program) owner->ReleaseDeviceShader(removing);
}

}  // namespace MovenaGL
