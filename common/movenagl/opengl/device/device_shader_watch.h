// Tells whoever keeps a shader of a device's table that the table let shaders go (the device's
// release, a removal by name), so that it asks the device again before it uses the one it kept.
#pragma once

#include <atomic>

#include "common/movenagl/opengl/device/s3d_render_device.h"

namespace MovenaGL {

class S3DDeviceShaderWatch : public S3DRenderDevice::Notify {
 public:
  // Watches device from now on (nothing when null), with nothing gone yet.
  void Watch(S3DRenderDevice *device) {
    gone_.store(false, std::memory_order_relaxed);
    if (device != nullptr) {
      LinkNotify(device);
    } else {
      UnlinkNotify();
    }
  }
  // Whether the table let shaders go since Watch; the kept shader may be one of them.
  bool Gone() const { return gone_.load(std::memory_order_acquire); }

  // Told under the reference lock, on whichever thread removes the shaders.
  void OnRemoveCustomShaders(S3DRenderDevice *) override { gone_.store(true, std::memory_order_release); }
  void OnReleaseDevice(S3DRenderDevice *) override { gone_.store(true, std::memory_order_release); }

 private:
  std::atomic<bool> gone_{false};
};

}  // namespace MovenaGL
