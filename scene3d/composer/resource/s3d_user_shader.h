// A shader description of a scene, independent of devices: the program is built once per
// render device on first use and forgotten when the device says so, through a node the shader
// links into the device.
#pragma once

#include <cstdint>
#include <vector>

#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/opengl/shader/s3d_shader_descriptor.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "system/string/s_string.h"
#include "system/thread/s_critical_section.h"

namespace MovenaGL {

class S3DCustomShader;

class S3DSceneComposer::UserShader : public S3DRenderDevice::ShaderDescriptor {
  BSL_DECLARE_RUNTIME_CLASS(UserShader)

 public:
  class NotifyContainer;

  UserShader() = default;
  UserShader(const UserShader &) = delete;
  UserShader &operator=(const UserShader &) = delete;
  // Every node leaves its device first.
  ~UserShader() override;

  // The program on the device, built on first use; a failed build stays null until the
  // device's record is released. The texts receive the builder's messages (may be null).
  S3DCustomShader *GetDeviceShader(S3DRenderDevice *device, SSystem::SString *log,
                                   SSystem::SString *failedSource);
  virtual void ReleaseDeviceShader(S3DRenderDevice *device);

  uint64_t GetDeviceCount();
  SSystem::SString name;

 private:
  struct DeviceRecord {
    S3DRenderDevice *device;
    NotifyContainer *node;  // owned
  };
  // The first record whose device is not below `device`.
  size_t LowerBound(const S3DRenderDevice *device) const;

  SSystem::SCriticalSection lock_;
  std::vector<DeviceRecord> devices_;  // by device address
};

class S3DSceneComposer::UserShader::NotifyContainer : public BSLObject, public S3DRenderDevice::Notify {
  BSL_DECLARE_RUNTIME_CLASS(NotifyContainer)

 public:
  NotifyContainer(UserShader *owner, S3DRenderDevice *device, S3DCustomShader *program)
      : owner(owner), device(device), program(program) {}
  // Leaves the device's list (the Notify part, under the reference lock).
  ~NotifyContainer() override = default;
  // The device lets go of its programs: the owner forgets this device (deleting this node).
  void OnReleaseDevice(S3DRenderDevice *releasing) override;
  // Shaders leave the device's table: when the program is no longer the table's under the
  // shader's name it is being deleted, and the owner forgets this device as above.
  void OnRemoveCustomShaders(S3DRenderDevice *removing) override;

  UserShader *owner;
  S3DRenderDevice *device;
  S3DCustomShader *program;  // the device's
};

}  // namespace MovenaGL
