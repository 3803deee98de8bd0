// A shader of a device's table that its user keeps between draws (an effect found by name).
// The table owns it: once the table let shaders go (a removal, the device's release) or the
// user draws with another device, the kept one is dropped and looked up again. Used from the
// thread that draws.
#pragma once

#include "common/movenagl/opengl/device/device_shader_watch.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"

namespace MovenaGL {

class S3DKeptTableShader {
 public:
  // Whether a look-up that found nothing is made again at the next Get, or only once the
  // device changes (a shader that cannot be built is not tried at every draw).
  enum class Missing { lookUpAgain, untilDeviceChanges };
  explicit S3DKeptTableShader(Missing missing) : missing_(missing) {}
  S3DKeptTableShader(const S3DKeptTableShader &) = delete;
  S3DKeptTableShader &operator=(const S3DKeptTableShader &) = delete;

  // The kept shader while the table holds it; otherwise lookUp(device) answers the one to keep
  // (null for none). The watch starts before the look-up, so a removal racing it is not lost.
  template <class LookUp>
  S3DCustomShader *Get(S3DRenderDevice *device, LookUp &&lookUp) {
    const bool again = device != device_ || (shader_ != nullptr ? watch_.Gone() : missing_ == Missing::lookUpAgain);
    if (again) {
      shader_ = nullptr;
      watch_.Watch(device);
      device_ = device;
      if (device != nullptr) shader_ = lookUp(device);
    }
    return shader_;
  }
  // Drops the kept one; the next Get looks up again.
  void Forget() {
    shader_ = nullptr;
    device_ = nullptr;
    watch_.Watch(nullptr);
  }
  S3DCustomShader *Kept() const { return shader_; }
  S3DRenderDevice *GetDevice() const { return device_; }

 private:
  Missing missing_;
  S3DDeviceShaderWatch watch_;
  S3DRenderDevice *device_ = nullptr;
  S3DCustomShader *shader_ = nullptr;
};

}  // namespace MovenaGL
