// The render device of the software mode: everything a device offers is done at once on the
// calling thread or reported as unavailable; its real service is making software renderers.
// Every software device is kept in one process-wide list; renderers name its head as their
// device.
#pragma once

#include <cstdint>

#include "common/movenagl/opengl/device/s3d_render_device.h"

namespace MovenaGL {

class MGLSoftwareRenderDevice : public S3DRenderDevice {
  BSL_DECLARE_RUNTIME_CLASS(MGLSoftwareRenderDevice)

 public:
  // Appends the device to the list of software devices.
  MGLSoftwareRenderDevice();
  // Unlinks the device from the list.
  ~MGLSoftwareRenderDevice() override;

  // The first software device alive, or null.
  static MGLSoftwareRenderDevice *GetHead();

  bool IsOnRenderThread() override { return true; }
  int32_t Procedure(SSystem::SProcedure *procedure, int32_t mode) override;
  int32_t WaitUntilAsyncAllProcedures(int64_t) override { return 0; }
  S3DRenderContextInterface *NewRenderer() override;
  int32_t CommitImage(MGLImageObject *, int64_t) override { return 0; }
  int32_t CommitVertexBuffer(S3DVertexBufferInterface *, int64_t) override { return 0; }
  int32_t ReleaseImage(MGLImageObject *) override { return 0; }
  int32_t ReleaseVertexBuffer(S3DVertexBufferInterface *) override { return 0; }
  int32_t GetDeviceFeatures(DeviceFeatures *record) override;
  S3DCustomShader *CreateCustomShader(int32_t) override { return nullptr; }
  S3DCustomShader *CreateEffectShader(const wchar_t *) override { return nullptr; }
  int32_t CompileCustomShader(S3DCustomShader *, const ShaderDescriptor *, MGLCompileListener *) override {
    return 1;
  }
  int32_t LoadCustomShader(S3DCustomShader *, S3DShaderBinary *, MGLCompileListener *) override { return 1; }
  int32_t SaveCustomShaderBinary(S3DShaderBinary *, S3DCustomShader *) override { return 1; }
  void BeginFrameLog() override {}
  void EndFrameLog() override {}
  void ReportFrameLog(FrameLogRecord *) override {}

  MGLSoftwareRenderDevice *Next() const { return next_; }

 private:
  MGLSoftwareRenderDevice *next_ = nullptr;
};

}  // namespace MovenaGL
