// Running compute shaders and the parameter interfaces of effect shaders: the owner sets images
// and numbers on an interface, which writes them as named values into a render buffer (draw
// shaders) or a parameter table (compute shaders); a compute dispatch runs as a procedure on
// the device's GL side while the caller waits.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"
#include "system/thread/s_critical_section.h"

namespace MovenaGL {

class MGLImageObject;
class S3DRenderBufferInterface;
class S3DRenderDevice;
class S3DShaderParameterTable;

struct DispatchParams {
  uint64_t groups[3];
  S3DShaderParameterTable *parameters;  // not owned
  uint32_t barrierFlags;
};

class S3DComputeShaderInterface : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(S3DComputeShaderInterface)

 public:
  virtual void GetWorkGroupSize(uint64_t size[3]) = 0;
  // On the GL thread: sets the values, dispatches, issues the barriers. 0, 1, -1 (no compute).
  virtual int32_t Dispatch(S3DRenderDevice *device, const DispatchParams *parameters) = 0;
  // Runs Dispatch on the device's GL side and waits: the device's refusal, else Dispatch's result.
  virtual int32_t Execute(S3DRenderDevice *device, const DispatchParams *parameters);
  virtual int32_t ExecuteGroups(S3DRenderDevice *device, uint64_t x, uint64_t y, uint64_t z,
                                S3DShaderParameterTable *parameters, uint32_t barrierFlags);
};

class S3DShaderParameterInterface : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(S3DShaderParameterInterface)

 public:
  virtual void ApplyToRenderBuffer(S3DRenderBufferInterface *buffer) = 0;
  virtual void WriteParameters(S3DShaderParameterTable *table) = 0;
  SSystem::SCriticalSection &GetLock() { return lock_; }

 private:
  SSystem::SCriticalSection lock_;
};

class S3DComputeShaderParameterInterface : public S3DShaderParameterInterface {
  BSL_DECLARE_RUNTIME_CLASS(S3DComputeShaderParameterInterface)

 public:
  virtual void GetDispatchSize(uint64_t groups[3]) = 0;
  // Writes the parameters into a table under the lock and runs the compute shader that is the
  // same object (1 when the object is not also a compute-shader interface).
  virtual int32_t Execute(S3DRenderDevice *device, uint32_t barrierFlags);
};

class S3DShadowmapDepthFilter5x5Interface : public S3DComputeShaderParameterInterface {
  BSL_DECLARE_RUNTIME_CLASS(S3DShadowmapDepthFilter5x5Interface)

 public:
  virtual void SetInputImage(MGLImageObject *image) = 0;
  virtual void SetOutputImage(MGLImageObject *image) = 0;
  virtual void SetFilterKernel(const float kernel[25]) = 0;
};

// The 5x5 Gaussian kernel of deviation s, normalised, row by row (1 at the centre for s = 0).
void mglComputeGaussianWeights5x5(float deviation, float kernel[25]);
// Computes the kernel and hands it to the interface's SetFilterKernel.
void mglMakeGaussianWeights5x5(S3DShadowmapDepthFilter5x5Interface *filter, float deviation);

}  // namespace MovenaGL
