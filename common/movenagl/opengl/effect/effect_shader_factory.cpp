/*
 * Creates effect shaders by name and prepares the two stereo composers. mglNewEffectShader finds
 * the name in a table whose rows fill the caller's descriptor and return an object that still has
 * to be built. mglPrepareStereoComposer goes further and registers its shader with the context,
 * whose table then owns it. If that registration fails, mglDiscardUnbuiltShader releases the
 * program on the render thread before deleting the object.
 */
#include "common/movenagl/opengl/effect/effect_shader_factory.h"

#include <cwchar>

#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/device/stereo_view_layout.h"
#include "common/movenagl/opengl/effect/mgl_opengl_compute_shader.h"
#include "common/movenagl/opengl/effect/mgl_opengl_delay_light_shader.h"
#include "common/movenagl/opengl/effect/mgl_opengl_depth_sampling_shaders.h"
#include "common/movenagl/opengl/effect/mgl_opengl_gaussian_blur_shader.h"
#include "common/movenagl/opengl/effect/mgl_opengl_simple_effect_shaders.h"
#include "common/movenagl/opengl/effect/mgl_opengl_simple_water_shader.h"
#include "common/movenagl/opengl/effect/mgl_opengl_ssgi_shaders.h"
#include "common/movenagl/opengl/shader/s3d_shader_descriptor.h"

namespace MovenaGL {

namespace {

using FactoryDescriptor = S3DRenderDevice::ShaderDescriptor;

// Keeps a class and its description together so that a row cannot pair one with the other's
// sources. Member needs a static Describe and a constructor taking the context.
template <class Member>
S3DCustomShader *NewDescribedEffect(MGLOpenGLContext *context, FactoryDescriptor *d) {
  Member::Describe(d);
  return new Member(context);
}

// The lambdas in the table capture nothing, which is what lets them convert to this plain function
// pointer; a row that captured something would not compile.
struct EffectFactoryRow {
  const wchar_t *name;
  S3DCustomShader *(*make)(MGLOpenGLContext *context, FactoryDescriptor *d, bool described);
};

// Names are compared whole and with case, so changing a string here makes lookups by the old
// spelling return null.
const EffectFactoryRow kEffectFactoryRows[] = {
    {L"DRAW_WITH_DEPTH",
     [](MGLOpenGLContext *c, FactoryDescriptor *d, bool) -> S3DCustomShader * {
       // This row and DELAY_LIGHT call DescribeSources instead of Describe, so the descriptor's
       // other fields have to be filled by the caller.
       MGLOpenGLDrawWithDepthShader::DescribeSources(d);
       return new MGLOpenGLDrawWithDepthShader(c);
     }},
    {L"DELAY_LIGHT",
     [](MGLOpenGLContext *c, FactoryDescriptor *d, bool) -> S3DCustomShader * {
       MGLOpenGLDelayLightShader::DescribeSources(d);
       return new MGLOpenGLDelayLightShader(c);
     }},
    {L"DEFAULT_SSGI_SAMPPLER",
     [](MGLOpenGLContext *c, FactoryDescriptor *d, bool) { return NewDescribedEffect<MGLOpenGLSSGISamplingShader>(c, d); }},
    {L"DEFAULT_SSGI_COMPOSER",
     [](MGLOpenGLContext *c, FactoryDescriptor *d, bool) { return NewDescribedEffect<MGLOpenGLSSGIComposerShader>(c, d); }},
    {L"GAUSSIAN_BLUR_1X9",
     [](MGLOpenGLContext *c, FactoryDescriptor *d, bool) { return NewDescribedEffect<MGLOpenGLGaussianBlurShader>(c, d); }},
    {L"GAUSSIAN_RADIAL_BLUR_X9",
     [](MGLOpenGLContext *c, FactoryDescriptor *d, bool) {
       return NewDescribedEffect<MGLOpenGLGaussianRadialBlurShader>(c, d);
     }},
    {L"DEPTH_BLENDER",
     [](MGLOpenGLContext *c, FactoryDescriptor *d, bool) { return NewDescribedEffect<MGLOpenGLDepthBlenderShader>(c, d); }},
    {L"SIMPLE_MOSAIC",
     [](MGLOpenGLContext *c, FactoryDescriptor *d, bool) { return NewDescribedEffect<MGLOpenGLSimpleMosaicShader>(c, d); }},
    {L"SIMPLE_WATER",
     [](MGLOpenGLContext *c, FactoryDescriptor *d, bool) { return NewDescribedEffect<MGLOpenGLSimpleWaterShader>(c, d); }},
    {L"SHADOWMAP_FILTER_5X5",
     [](MGLOpenGLContext *c, FactoryDescriptor *d, bool) {
       return NewDescribedEffect<S3DOpenGLShadowmapDepthFilter5x5Shader>(c, d);
     }},
    {L"SIMPLE_WIRE_FRAME",
     [](MGLOpenGLContext *c, FactoryDescriptor *d, bool) {
       return NewDescribedEffect<MGLOpenGLSimpleTriangle2LineShader>(c, d);
     }},
    {L"SIMPLE_UV_WIRE_FRAME",
     [](MGLOpenGLContext *c, FactoryDescriptor *d, bool) {
       return NewDescribedEffect<MGLOpenGLSimpleTriangle2UVLineShader>(c, d);
     }},
};

}  // namespace

// Takes the first row whose name matches. With a null argument or an unknown name it returns null
// and leaves the descriptor as it was; otherwise the new object is handed over as a raw pointer
// that nothing here keeps.
S3DCustomShader *mglNewEffectShader(MGLOpenGLContext *context, const wchar_t *name, FactoryDescriptor *descriptor,
                                    bool described) {
  if (context == nullptr || name == nullptr || descriptor == nullptr) return nullptr;
  for (const EffectFactoryRow &row : kEffectFactoryRows) {
    if (std::wcscmp(name, row.name) == 0) return row.make(context, descriptor, described);
  }
  return nullptr;
}

// GL objects can only be released where the GL context is current, so the release depends on the
// calling thread: directly on the render thread, through a procedure from another one. Without a
// context only the object itself is deleted.
void mglDiscardUnbuiltShader(MGLOpenGLContext *context, S3DCustomShader *shader) {
  if (shader == nullptr) return;
  if (auto *program = BSLCast<MGLOpenGLShaderProgram>(shader)) {
    if (context != nullptr && context->IsOnRenderThread()) {
      program->ReleaseProgram();
    } else if (context != nullptr) {
      class ReleaseUnbuiltWork : public SSystem::SProcedure {
       public:
        explicit ReleaseUnbuiltWork(MGLOpenGLShaderProgram *program) : program_(program) {}
        void Execute() override { program_->ReleaseProgram(); }

       private:
        MGLOpenGLShaderProgram *program_;
      };
      // The work item lives on this stack and points to the program, so the call has to be
      // synchronous: if it returned early, the item would be gone and the delete below could run
      // before the release.
      ReleaseUnbuiltWork work(program);
      context->Procedure(&work, procedureSync);
    }
  }
  delete shader;
}

namespace {

// A script may have built a shader of its own under the composer's name: that one composes
// nothing, and the name stays taken.
S3DCustomShader *ComposerOrNull(S3DCustomShader *shader, int32_t mode) {
  if (shader == nullptr) return nullptr;
  // Every mode except anaglyph is tested as interleave, which holds because
  // mglPrepareStereoComposer lets only those two modes through.
  const bool composer = mode == viewAnaglyph ? BSLCast<MGLOpenGLAnaglyphShader>(shader) != nullptr
                                             : BSLCast<MGLOpenGLInterleaveShader>(shader) != nullptr;
  return composer ? shader : nullptr;
}

}  // namespace

// Looks for a registered composer first and builds one only when the name is free. A name held by
// a shader of another class ends in null, without an attempt to replace it.
S3DCustomShader *mglPrepareStereoComposer(MGLOpenGLContext *context, int32_t mode, uint32_t option) {
  if (context == nullptr || (mode != viewAnaglyph && mode != viewInterleaved)) return nullptr;
  const wchar_t *name = mode == viewAnaglyph ? L"ANAGLYPH" : L"INTERLEAVE";
  S3DCustomShader *shader = context->GetCustomShaderAs(name);
  if (shader != nullptr) {
    shader = ComposerOrNull(shader, mode);
    if (shader == nullptr) return nullptr;
  } else {
    FactoryDescriptor descriptor;
    MGLOpenGLCustomShader *made = nullptr;
    if (mode == viewAnaglyph) {
      MGLOpenGLAnaglyphShader::Describe(&descriptor);
      made = new MGLOpenGLAnaglyphShader(context);
    } else {
      MGLOpenGLInterleaveShader::Describe(&descriptor);
      made = new MGLOpenGLInterleaveShader(context);
    }
    // A nonzero answer means the table did not take the shader, so it is still owned here and has
    // to be discarded. After that made is dangling, and the result can only come from a new
    // lookup.
    if (context->MakeCustomShader(name, made, &descriptor, nullptr) != 0) {
      mglDiscardUnbuiltShader(context, made);
      // Another thread may have registered the name meanwhile.
      shader = ComposerOrNull(context->GetCustomShaderAs(name), mode);
      if (shader == nullptr) return nullptr;
    } else {
      shader = made;
    }
  }
  // Set on every call, so a composer that was already registered follows the current option as
  // well. Option 3, for example, draws columns with the views swapped; the anaglyph composer fails
  // the cast and ignores the option.
  if (auto *interleave = BSLCast<MGLOpenGLInterleaveShader>(shader)) interleave->SetLineOption(option);
  return shader;
}

}  // namespace MovenaGL
