// Compute dispatches run as procedures on the device's GL side; parameter interfaces write
// their values into a table first.
#include <gtest/gtest.h>

#include <string>

#include "common/movenagl/opengl/shader/s3d_compute_shader_interface.h"
#include "common/movenagl/render/s3d_shader_parameter_table.h"
#include "tools/gl_rig/gl_rig.h"

namespace {

using namespace MovenaGL;

// An effect shader that is both a compute shader and its own parameter interface.
class FakeFilter : public S3DComputeShaderParameterInterface, public S3DComputeShaderInterface {
 public:
  // The window is borrowed: the rig that made it must outlive the filter, because Dispatch asks it
  // which thread is running.
  explicit FakeFilter(gltest::TestWindow *window) : window_(window) {}
  const BSLClassRecord *GetRuntimeClass() const override { return S3DComputeShaderParameterInterface::GetRuntimeClass(); }
  const char *GetClassName() const override { return "FakeFilter"; }
  bool IsKindOf(const BSLClassRecord *cls) const override {
    return S3DComputeShaderParameterInterface::IsKindOf(cls) || S3DComputeShaderInterface::IsKindOf(cls);
  }
  // The compute shader base is a second subobject at its own address, so the static_cast has to
  // adjust the pointer. Handing back plain this for that record would make the caller use the
  // wrong vtable.
  void *DynamicCast(const BSLClassRecord *cls) override {
    if (void *part = S3DComputeShaderParameterInterface::DynamicCast(cls)) return part;
    return cls == &S3DComputeShaderInterface::kClassRecord ? static_cast<S3DComputeShaderInterface *>(this) : nullptr;
  }

  void ApplyToRenderBuffer(S3DRenderBufferInterface *) override {}
  void WriteParameters(S3DShaderParameterTable *table) override {
    const int32_t width = 640;
    table->SetValue(L"u_nImageWidth", uniformInt, &width, 1);
  }
  void GetDispatchSize(uint64_t groups[3]) override {
    groups[0] = 40;
    groups[1] = 23;
    groups[2] = 1;
  }
  void GetWorkGroupSize(uint64_t size[3]) override { size[0] = size[1] = 16, size[2] = 1; }
  // Records what arrived instead of drawing. The two group counts are packed into one number, 40 *
  // 100 + 23 = 4023, which stays unambiguous while the second count is below 100.
  int32_t Dispatch(S3DRenderDevice *, const DispatchParams *parameters) override {
    onRenderThread = window_->IsRenderThread();
    groups = parameters->groups[0] * 100 + parameters->groups[1];
    barrier = parameters->barrierFlags;
    // The width stays 0 unless the table holds exactly the one value from WriteParameters, so a
    // missing table shows up as a wrong width.
    if (parameters->parameters && parameters->parameters->GetCount() == 1) {
      width = *reinterpret_cast<int32_t *>(parameters->parameters->GetAt(0)->value->data);
    }
    return 0;
  }

  bool onRenderThread = false;
  uint64_t groups = 0;
  uint32_t barrier = 0;
  int32_t width = 0;

 private:
  gltest::TestWindow *window_;
};

TEST(ComputeExecution, ParametersAndDispatchOnTheGLSide) {
  gltest::Rig rig;
  FakeFilter filter(rig.window);
  // The fields are read straight after this call, so the test also relies on Execute returning
  // only once the dispatch has run on the render thread.
  EXPECT_EQ(filter.S3DComputeShaderParameterInterface::Execute(rig.producer, 0x21), 0);
  EXPECT_TRUE(filter.onRenderThread);
  EXPECT_EQ(filter.groups, 4023u);
  EXPECT_EQ(filter.barrier, 0x21u);
  EXPECT_EQ(filter.width, 640);

  // A device that takes no work answers for the dispatch.
  gltest::EnsureSystemLocks();
  MGLOpenGLWindowProducer unbound;
  EXPECT_EQ(filter.ExecuteGroups(&unbound, 1, 1, 1, nullptr, 0), 1);
}

// A parameter interface whose object is no compute shader: nothing to run its values with.
class ParametersOnly : public S3DComputeShaderParameterInterface {
 public:
  void ApplyToRenderBuffer(S3DRenderBufferInterface *) override {}
  void WriteParameters(S3DShaderParameterTable *) override { ++written; }
  void GetDispatchSize(uint64_t groups[3]) override { groups[0] = groups[1] = groups[2] = 1; }
  int written = 0;
};

TEST(ComputeExecution, AnInterfaceWithoutAComputeShaderRunsNothing) {
  ParametersOnly parameters;
  // The class inherits DynamicCast unchanged and so offers no compute shader part. The answer is 1
  // even with a null device, and written stays 0 because the refusal comes before the values are
  // asked for.
  EXPECT_EQ(parameters.Execute(nullptr, 0), 1);
  EXPECT_EQ(parameters.written, 0);
}

}  // namespace
