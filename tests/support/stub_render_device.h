// A render device that does nothing and succeeds: tests derive from it and override only what
// they watch (the renderers it hands out, the effect shaders it offers, how it runs procedures).
#pragma once

#include "common/movenagl/opengl/device/s3d_render_device.h"

namespace test_support {

class StubRenderDevice : public MovenaGL::S3DRenderDevice {
 public:
  bool IsOnRenderThread() override { return true; }
  int32_t Procedure(SSystem::SProcedure *, int32_t) override { return 1; }
  int32_t WaitUntilAsyncAllProcedures(int64_t) override { return 0; }
  MovenaGL::S3DRenderContextInterface *NewRenderer() override { return nullptr; }
  int32_t CommitImage(MovenaGL::MGLImageObject *, int64_t) override { return 0; }
  int32_t CommitVertexBuffer(MovenaGL::S3DVertexBufferInterface *, int64_t) override { return 0; }
  int32_t ReleaseImage(MovenaGL::MGLImageObject *) override { return 0; }
  int32_t ReleaseVertexBuffer(MovenaGL::S3DVertexBufferInterface *) override { return 0; }
  int32_t GetDeviceFeatures(MovenaGL::DeviceFeatures *) override { return 1; }
  MovenaGL::S3DCustomShader *CreateCustomShader(int32_t) override { return nullptr; }
  MovenaGL::S3DCustomShader *CreateEffectShader(const wchar_t *) override { return nullptr; }
  int32_t CompileCustomShader(MovenaGL::S3DCustomShader *, const ShaderDescriptor *,
                              MovenaGL::MGLCompileListener *) override {
    return 1;
  }
  int32_t LoadCustomShader(MovenaGL::S3DCustomShader *, MovenaGL::S3DShaderBinary *,
                           MovenaGL::MGLCompileListener *) override {
    return 1;
  }
  int32_t SaveCustomShaderBinary(MovenaGL::S3DShaderBinary *, MovenaGL::S3DCustomShader *) override { return 1; }
  void BeginFrameLog() override {}
  void EndFrameLog() override {}
  void ReportFrameLog(MovenaGL::FrameLogRecord *) override {}
};

}  // namespace test_support
