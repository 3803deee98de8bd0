/*
 * Carries a compute dispatch from the calling thread to the device's GL side and brings its result
 * back. A parameter interface first writes its values and group counts under its own lock, then
 * goes through the compute shader's Execute, which wraps Dispatch in a procedure and waits for it.
 * The Gaussian functions are plain arithmetic that fills the kernel of the shadow map filter.
 */
#include "common/movenagl/opengl/shader/s3d_compute_shader_interface.h"

#include <cmath>

#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/render/s3d_shader_parameter_table.h"
#include "system/thread/s_procedure.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DComputeShaderInterface, "MovenaGL::S3DComputeShaderInterface", BSLObject)
BSL_IMPLEMENT_RUNTIME_CLASS(S3DShaderParameterInterface, "MovenaGL::S3DShaderParameterInterface", BSLObject)
BSL_IMPLEMENT_RUNTIME_CLASS(S3DComputeShaderParameterInterface, "MovenaGL::S3DComputeShaderParameterInterface",
                            S3DShaderParameterInterface)
BSL_IMPLEMENT_RUNTIME_CLASS(S3DShadowmapDepthFilter5x5Interface, "MovenaGL::S3DShadowmapDepthFilter5x5Interface",
                            S3DComputeShaderParameterInterface)

namespace {

// Carries one dispatch to the GL side. It copies the DispatchParams, but the parameter table
// inside is still the caller's and must live until the procedure has run.
class ExecuterProc : public SSystem::SProcedure {
 public:
  ExecuterProc(S3DComputeShaderInterface *shader, S3DRenderDevice *device, const DispatchParams &parameters)
      : shader_(shader), device_(device), parameters_(parameters) {}
  void Execute() override { result = shader_->Dispatch(device_, &parameters_); }
  // Stays 1, a failure, if the procedure is accepted but never run.
  int32_t result = 1;

 private:
  S3DComputeShaderInterface *shader_;
  S3DRenderDevice *device_;
  DispatchParams parameters_;
};

}  // namespace

int32_t S3DComputeShaderInterface::Execute(S3DRenderDevice *device, const DispatchParams *parameters) {
  if (device == nullptr || parameters == nullptr) return 1;
  ExecuterProc proc(this, device, *parameters);
  // The call must be synchronous: proc lives on this stack frame and its result is read right
  // after.
  const int32_t handed = device->Procedure(&proc, procedureSync);
  return handed != 0 ? handed : proc.result;
}

int32_t S3DComputeShaderInterface::ExecuteGroups(S3DRenderDevice *device, uint64_t x, uint64_t y, uint64_t z,
                                                 S3DShaderParameterTable *parameters, uint32_t barrierFlags) {
  const DispatchParams params{{x, y, z}, parameters, barrierFlags};
  return Execute(device, &params);
}

int32_t S3DComputeShaderParameterInterface::Execute(S3DRenderDevice *device, uint32_t barrierFlags) {
  // The two interfaces do not derive from each other, so the runtime class record is used to find
  // the compute side of the same object.
  auto *compute = static_cast<S3DComputeShaderInterface *>(DynamicCast(&S3DComputeShaderInterface::kClassRecord));
  if (compute == nullptr) return 1;
  S3DShaderParameterTable table;
  DispatchParams params{{0, 0, 0}, &table, barrierFlags};
  {
    // Values and group counts are taken under one lock, so they belong together. The lock ends
    // before Execute, so it is not held while this thread waits for the GL side.
    SSystem::SCriticalSection::ScopedLock scoped(&GetLock());
    WriteParameters(&table);
    GetDispatchSize(params.groups);
  }
  const int32_t result = compute->Execute(device, &params);
  table.RemoveBetween(0, table.GetCount());
  return result;
}

// Builds five weights and multiplies them pairwise into the 25 cells. The exponents are -1, -9 and
// -25 over 2s² for the centre, its neighbours and the ends. For s = 1 the centre weight is about
// 0.965, each neighbour about 0.018, and the middle cell about 0.93.
void mglComputeGaussianWeights5x5(float s, float kernel[25]) {
  const float q = s * s;
  const auto e0 = static_cast<float>(std::exp(-0.5 / static_cast<double>(q)));
  const auto e1 = static_cast<float>(std::exp(-4.5 / static_cast<double>(q)));
  const auto e2 = static_cast<float>(std::exp(-12.5 / static_cast<double>(q)));
  const float sum = e0 + e1 + e1 + e2 + e2;
  float a0 = 1, a1 = e1, a2 = e2;
  // With s = 0 the exponents are minus infinity and all three terms become 0. The sum is then 0
  // and the defaults lead to a kernel of 1 in the middle and 0 elsewhere.
  if (sum > 0) {
    // Divided, not multiplied by a reciprocal: the kernel must match bit for bit.
    a0 = e0 / sum;
    a1 = e1 / sum;
    a2 = e2 / sum;
  }
  const float w[5] = {a2, a1, a0, a1, a2};
  float total = 0;
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) {
      kernel[i * 5 + j] = w[i] * w[j];
      total += kernel[i * 5 + j];
    }
  }
  // The weights already add up to about 1; this second pass takes out the rounding error left by
  // the 25 products.
  const float inverse = 1.0f / total;
  for (int k = 0; k < 25; ++k) kernel[k] *= inverse;
}

void mglMakeGaussianWeights5x5(S3DShadowmapDepthFilter5x5Interface *filter, float deviation) {
  if (filter == nullptr) return;
  float kernel[25];
  mglComputeGaussianWeights5x5(deviation, kernel);
  // The kernel is a local array, so an implementation of SetFilterKernel has to copy the 25
  // values.
  filter->SetFilterKernel(kernel);
}

}  // namespace MovenaGL
