/*
 * Builds, stores and runs compute programs, and adds a 5 x 5 shadow-map filter on top of them. A
 * successful build or binary load records the local sizes and then calls OnProgramReady, where the
 * filter declares its uniforms. The filter's WriteParameters and GetDispatchSize produce the table
 * and group counts in the form Dispatch takes. Dispatch binds the program, sets the table's values
 * by name, runs the groups, issues the barrier and puts the previous program back.
 */
#include "common/movenagl/opengl/effect/mgl_opengl_compute_shader.h"

#include <GLES3/gl32.h>

#include <string>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/opengl/device/gl_check.h"
#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/device/opengl_settings.h"
#include "common/movenagl/opengl/effect/effect_shader_sources.h"
#include "common/movenagl/opengl/shader/s3d_shader_binary.h"
#include "common/movenagl/render/s3d_shader_parameter_table.h"
#include "common/movenagl/render/s3d_shader_value.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLOpenGLComputeShader, "MovenaGL::MGLOpenGLComputeShader", MGLOpenGLShaderProgram,
                            S3DComputeShaderInterface)
BSL_IMPLEMENT_RUNTIME_CLASS(S3DOpenGLShadowmapDepthFilter5x5Shader, "MovenaGL::S3DOpenGLShadowmapDepthFilter5x5Shader",
                            MGLOpenGLComputeShader, S3DShadowmapDepthFilter5x5Interface)

namespace {

using ComputeDescriptor = S3DRenderDevice::ShaderDescriptor;

// One index addresses this table, the FilterUniform enum and the values_ array set in the
// constructor, so all three must keep the same order. The kernel's 25 elements are the 5 x 5
// weights.
const EffectUniform kFilterUniforms[6] = {{L"u_imageOutput", uniformImageWrite, 1},
                                          {L"u_imageInput", uniformTexture, 1},
                                          {L"u_nImageWidth", uniformInt, 1},
                                          {L"u_nImageHeight", uniformInt, 1},
                                          {L"u_nImageLayers", uniformInt, 1},
                                          {L"u_filterKernel", uniformFloat, 25}};
enum FilterUniform : uint32_t { filter5x5Output, filter5x5Input, filter5x5Width, filter5x5Height, filter5x5Layers, filter5x5Kernel };

// Local sizes as the layout line and GL take them.
uint64_t ComputeLocalSize(int64_t value) { return value < 1 ? 1 : static_cast<uint64_t>(value); }

}  // namespace

// The gates are read again at each call, so turning one off also stops later builds and dispatches
// of shaders that already exist.
bool mglHasComputeCapability(MGLOpenGLContext *context) {
  const OpenGLGates &gates = mglGates();
  return gates.glsl.load() && gates.compute.load() && context != nullptr && context->GetFeatures().computeShader;
}

// Translates the caller's flags to GL barrier bits: bit 0 becomes 0x20 (shader image access) and
// bits 1 to 4 become bits 0 to 3. Flags of 0x11 give 0x20 | 0x08, image access plus texture fetch.
uint32_t mglComputeBarrierBits(uint32_t flags) { return ((flags >> 1) & 0xF) | ((flags << 5) & 0x20); }

// --- Compute shader ---

MGLOpenGLComputeShader::MGLOpenGLComputeShader(MGLOpenGLContext *owner) : MGLOpenGLShaderProgram(owner) {}
MGLOpenGLComputeShader::~MGLOpenGLComputeShader() = default;

// GLSL wants the version directive ahead of everything else, so this text has to be the first
// piece compiled. Local sizes below 1 are written as 1, as the layout qualifier accepts no smaller
// value.
std::string MGLOpenGLComputeShader::ComputeShaderHeader(const ComputeDescriptor &d) {
  std::string text = d.version >= 420 ? "#version 320 es\r\n" : "#version 310 es\r\n";
  text += "precision highp float;\r\n";
  text += "layout(local_size_x = " + std::to_string(ComputeLocalSize(d.localSize[0])) +
          ", local_size_y = " + std::to_string(ComputeLocalSize(d.localSize[1])) +
          ", local_size_z = " + std::to_string(ComputeLocalSize(d.localSize[2])) + ") in;\r\n";
  return text;
}

// Answers -1 when compute is not available or the descriptor is not for a compute program in the
// expected language, and otherwise passes on the compiler's result.
int32_t MGLOpenGLComputeShader::BuildComputeShaderSource(const ComputeDescriptor *d, MGLCompileListener *listener) {
  if (d == nullptr || !mglHasComputeCapability(GetOwner()) || d->programType != 1 || d->language != 1) return -1;
  const std::string header = ComputeShaderHeader(*d);
  const ShaderSourcePiece pieces[2] = {{header.c_str(), nullptr, 0}, d->pieces[ComputeDescriptor::stageCompute]};
  const uint64_t size[3] = {ComputeLocalSize(d->localSize[0]), ComputeLocalSize(d->localSize[1]),
                            ComputeLocalSize(d->localSize[2])};
  const int32_t result = CompileComputeProgram(pieces, 2, size, listener);
  if (result != 0) return result;
  // Recorded only after success, so a failed build keeps the earlier sizes. OnProgramReady comes
  // last because its uniform lookups need the finished program.
  for (int k = 0; k < 3; ++k) localSize_[k] = size[k];
  OnProgramReady();
  return 0;
}

int32_t MGLOpenGLComputeShader::SaveProgramBinary(S3DShaderBinary *binary) {
  if (binary == nullptr || MGLOpenGLShaderProgram::SaveProgramBinary(binary) != 0) return 1;
  // The sizes travel with the binary because a load has no descriptor to take them from, and
  // GetDispatchSize needs them afterwards.
  binary->SetIntegerProperty(L"local_size_x", static_cast<int64_t>(localSize_[0]));
  binary->SetIntegerProperty(L"local_size_y", static_cast<int64_t>(localSize_[1]));
  binary->SetIntegerProperty(L"local_size_z", static_cast<int64_t>(localSize_[2]));
  return 0;
}

int32_t MGLOpenGLComputeShader::LoadProgramBinary(S3DShaderBinary *binary, MGLCompileListener *listener) {
  if (binary == nullptr) return 1;
  const int32_t result = MGLOpenGLShaderProgram::LoadProgramBinary(binary, listener);
  if (result != 0) return result;
  static const wchar_t *const kNames[3] = {L"local_size_x", L"local_size_y", L"local_size_z"};
  for (int k = 0; k < 3; ++k) {
    // A stored size below 1 (the cache file is outside input) keeps the current one.
    const int64_t value = binary->GetIntegerProperty(kNames[k], static_cast<int64_t>(localSize_[k]));
    if (value >= 1) localSize_[k] = static_cast<uint64_t>(value);
  }
  OnProgramReady();
  return 0;
}

void MGLOpenGLComputeShader::GetWorkGroupSize(uint64_t size[3]) {
  for (int k = 0; k < 3; ++k) size[k] = localSize_[k];
}

// Answers -1 without compute support, 1 for bad parameters or a GL error, and 0 once the work has
// been issued.
int32_t MGLOpenGLComputeShader::Dispatch(S3DRenderDevice *, const DispatchParams *parameters) {
  MGLOpenGLContext *context = GetOwner();
  if (!mglHasComputeCapability(context)) return -1;
  if (parameters == nullptr || GetProgramName() == 0) return 1;
  for (uint64_t count : parameters->groups) {
    // GL takes 32-bit group counts. Without this check the casts below would cut a larger one down
    // silently: 0x100000001 would run as 1.
    if (count > 0xFFFFFFFFu) return 1;
  }
  // Held until the return, so two dispatches of this shader cannot mix their uniform values.
  SSystem::SCriticalSection::ScopedLock scoped(&GetLock());
  MGLOpenGLShaderProgram *previous = context->GetCurrentProgram();
  context->UseShaderProgram(this);
  if (S3DShaderParameterTable *table = parameters->parameters) {
    for (uint32_t i = 0; i < table->GetCount(); ++i) {
      S3DShaderParameterTable::Entry *entry = table->GetAt(i);
      if (entry == nullptr || entry->value == nullptr) continue;
      // Entries the program does not have are passed over, so a table may carry more values than
      // this shader reads.
      const int64_t index = FindUniform(entry->name.GetWideCharArray());
      if (index < 0) continue;
      SetUniform(index, entry->value->kind, entry->value->data, entry->value->count);
    }
  }
  glDispatchCompute(static_cast<GLuint>(parameters->groups[0]), static_cast<GLuint>(parameters->groups[1]),
                    static_cast<GLuint>(parameters->groups[2]));
  if (!mglCheckGLError("glDispatchCompute")) {
    // The failure path has to restore the previous program too, or later drawing would run with
    // this one bound.
    context->UseShaderProgram(previous);
    return 1;
  }
  const uint32_t bits = mglComputeBarrierBits(parameters->barrierFlags);
  // The barrier follows the dispatch because it orders this run's writes before later reads. When
  // no flag maps to a GL bit, none is issued.
  if (bits != 0) {
    glMemoryBarrier(bits);
    mglCheckGLError("glMemoryBarrier");
  }
  context->UseShaderProgram(previous);
  return 0;
}

// --- 5 x 5 shadow-map filter ---

S3DOpenGLShadowmapDepthFilter5x5Shader::S3DOpenGLShadowmapDepthFilter5x5Shader(MGLOpenGLContext *owner)
    : MGLOpenGLComputeShader(owner),
      values_{&output_, &input_, &width_, &height_, &layers_, kernel_},
      uniforms_(kFilterUniforms, values_, 6) {
  // 0.04 is 1 / 25, so the starting weights add up to 1 and form a plain average.
  for (float &k : kernel_) k = 0.04f;
}

void S3DOpenGLShadowmapDepthFilter5x5Shader::Describe(ComputeDescriptor *d) {
  d->programType = 1;
  d->language = 1;
  d->version = 420;
  d->baseShader = 0;
  d->features = 0;
  d->renderTargets = 0;
  d->boneLimit = d->lightLimit = d->shadowMapLimit = 0;
  d->subShaderFlags = 0;
  // Clears all stages first, so a descriptor that was used before keeps no source of another
  // shader.
  for (ShaderSourcePiece &piece : d->pieces) piece = {nullptr, nullptr, 0};
  d->pieces[ComputeDescriptor::stageCompute] = mglEffectShaderPiece(effectShadowmapFilterCompute);
  d->localSize[0] = 16;
  d->localSize[1] = 16;
  d->localSize[2] = 1;
}

void S3DOpenGLShadowmapDepthFilter5x5Shader::OnProgramReady() {
  // Declare comes first because a kernel upload goes through the index found here; before that it
  // would do nothing.
  uniforms_.Declare(this);
  mglMakeGaussianWeights5x5(this, 3.0f);
}

// Refreshes the stored sizes from the input image. The uniforms are signed ints, so larger values
// are capped at 0x7FFFFFFF; a missing image or a failed query gives a width and height of 0.
void S3DOpenGLShadowmapDepthFilter5x5Shader::ReadInputSize() {
  MGLImageBufferInfo info{};
  if (input_ != nullptr && input_->GetImageInfo(&info) == 0) {
    width_ = static_cast<int32_t>(info.width > 0x7FFFFFFFu ? 0x7FFFFFFFu : info.width);
    height_ = static_cast<int32_t>(info.height > 0x7FFFFFFFu ? 0x7FFFFFFFu : info.height);
  } else {
    width_ = height_ = 0;
  }
  const uint32_t frames = input_ ? input_->GetFrameCount() : 0;
  layers_ = static_cast<int32_t>(frames > 0x7FFFFFFFu ? 0x7FFFFFFFu : frames);
}

void S3DOpenGLShadowmapDepthFilter5x5Shader::WriteParameters(S3DShaderParameterTable *table) {
  static const uint32_t kImagesAndKernel[3] = {filter5x5Output, filter5x5Input, filter5x5Kernel};
  uniforms_.Export(table, kImagesAndKernel, 3);
  if (input_ == nullptr) return;
  // Read again here, not just in SetInputImage, so the table gets the image's current size.
  // Without an input the three size entries are left out of the table.
  ReadInputSize();
  static const uint32_t kSizes[3] = {filter5x5Width, filter5x5Height, filter5x5Layers};
  uniforms_.Export(table, kSizes, 3);
}

void S3DOpenGLShadowmapDepthFilter5x5Shader::GetDispatchSize(uint64_t groups[3]) {
  groups[0] = groups[1] = groups[2] = 0;
  if (output_ == nullptr) return;
  MGLImageBufferInfo info{};
  uint64_t w = 0, h = 0;
  if (output_->GetImageInfo(&info) == 0) {
    w = info.width;
    h = info.height;
  }
  uint64_t local[3];
  GetWorkGroupSize(local);
  // Rounds up so that a partly filled group still covers the edge: with a local size of 16, a
  // width of 1000 gives 1015 / 16 = 63 groups. If the size query fails, w and h stay 0 and so do
  // these counts.
  groups[0] = (w + local[0] - 1) / local[0];
  groups[1] = (h + local[1] - 1) / local[1];
  // One group per layer, which fits the local z size of 1 set in Describe.
  groups[2] = output_->GetFrameCount();
}

void S3DOpenGLShadowmapDepthFilter5x5Shader::SetInputImage(MGLImageObject *image) {
  // The list holds the address of input_, so the field has to change before Upload reads it.
  // Clearing the image uploads the null input but leaves the size uniforms at their last values.
  input_ = image;
  uniforms_.Upload(this, filter5x5Input);
  if (image == nullptr) return;
  ReadInputSize();
  uniforms_.Upload(this, filter5x5Width);
  uniforms_.Upload(this, filter5x5Height);
  uniforms_.Upload(this, filter5x5Layers);
}

void S3DOpenGLShadowmapDepthFilter5x5Shader::SetOutputImage(MGLImageObject *image) {
  output_ = image;
  uniforms_.Upload(this, filter5x5Output);
}

void S3DOpenGLShadowmapDepthFilter5x5Shader::SetFilterKernel(const float kernel[25]) {
  // Null keeps the current weights. Otherwise all 25 are copied, so the caller's array need not
  // outlive the call.
  if (kernel == nullptr) return;
  for (int k = 0; k < 25; ++k) kernel_[k] = kernel[k];
  uniforms_.Upload(this, filter5x5Kernel);
}

}  // namespace MovenaGL
