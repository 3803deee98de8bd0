// The render-context factory: which class each render mode gets, against the process default.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "common/movenagl/render/context/mgl_render_context_factory.h"
#include "common/movenagl/render/context/mgl_render_mode.h"
#include "common/movenagl/render/context/mgl_standard_render_context.h"
#include "common/movenagl/render/context/s3d_hybrid_render_context.h"
#include "common/movenagl/render/software/s3d_software_buffered_renderer.h"

namespace {

using MovenaGL::S3DRenderContextInterface;

// The outcomes the tests tell apart. A null context and a context of another class both count as
// none.
enum class FactoryKind { hybrid, plainBuffered, standard, software, none };

// The standard context is also a kind of the OpenGL buffered renderer, so these two are told apart
// by their exact runtime class. An IsKindOf test for the plain renderer would match both.
FactoryKind KindOfFactoryContext(S3DRenderContextInterface *context) {
  if (context == nullptr) return FactoryKind::none;
  if (context->IsKindOf(BSL_RUNTIME_CLASS(MovenaGL::S3DHybridRenderContext))) return FactoryKind::hybrid;
  if (context->IsKindOf(BSL_RUNTIME_CLASS(MovenaGL::S3DSoftwareBufferedRenderer))) return FactoryKind::software;
  if (context->GetRuntimeClass() == BSL_RUNTIME_CLASS(MovenaGL::MGLStandardRenderContext)) return FactoryKind::standard;
  if (context->GetRuntimeClass() == BSL_RUNTIME_CLASS(MovenaGL::S3DOpenGLBufferedRenderer)) {
    return FactoryKind::plainBuffered;
  }
  return FactoryKind::none;
}

// Mode 0 follows the process default, so a default of 3 gives the plain renderer, while an
// explicit mode 1 under that same default still gives the hybrid.
TEST(RenderContextFactory, ModesMakeTheirClasses) {
  struct FactoryRow {
    int32_t defaultMode, mode;
    FactoryKind expected;
  } rows[] = {
      {1, 0, FactoryKind::hybrid},   {3, 0, FactoryKind::plainBuffered}, {1, 4, FactoryKind::standard},
      {1, -1, FactoryKind::standard}, {3, 1, FactoryKind::hybrid},        {1, 3, FactoryKind::plainBuffered},
      // With the software default, modes 0 and 1 both get the software renderer.
      {2, 0, FactoryKind::software}, {2, 1, FactoryKind::software}, {3, 2, FactoryKind::software},
  };
  for (const FactoryRow &row : rows) {
    // The default has to be in place before the factory is called. It is a global, so each row
    // overwrites the one before.
    MovenaGL::mglDefaultRenderMode = row.defaultMode;
    std::unique_ptr<S3DRenderContextInterface> context(MovenaGL::mglCreateRenderContext(row.mode));
    EXPECT_EQ(KindOfFactoryContext(context.get()), row.expected)
        << "default " << row.defaultMode << " mode " << row.mode;
  }
  // The last row leaves the default at 3, which later tests in the same process would otherwise
  // inherit.
  MovenaGL::mglDefaultRenderMode = MovenaGL::renderModeHybrid;
}

TEST(RenderContextFactory, StandardAndPlainAnswerClassQueries) {
  std::unique_ptr<S3DRenderContextInterface> plain(MovenaGL::mglCreateRenderContext(MovenaGL::renderModeOpenGL));
  std::unique_ptr<S3DRenderContextInterface> standard(MovenaGL::mglCreateRenderContext(MovenaGL::renderModeStandard));
  // These stop the test on null, because both pointers are dereferenced below.
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(standard, nullptr);
  EXPECT_FALSE(plain->IsKindOf(BSL_RUNTIME_CLASS(MovenaGL::MGLStandardRenderContext)));
  EXPECT_TRUE(standard->IsKindOf(BSL_RUNTIME_CLASS(MovenaGL::MGLStandardRenderContext)));
  for (S3DRenderContextInterface *context : {plain.get(), standard.get()}) {
    EXPECT_TRUE(context->IsKindOf(BSL_RUNTIME_CLASS(MovenaGL::S3DOpenGLBufferedRenderer)));
    EXPECT_TRUE(context->IsKindOf(BSL_RUNTIME_CLASS(MovenaGL::MGLDrawContextInterface)));
    // The cast to the base interface has to return the very same pointer.
    EXPECT_EQ(context->DynamicCast(BSL_RUNTIME_CLASS(MovenaGL::S3DRenderContextInterface)), context);
  }
  EXPECT_STREQ(standard->GetClassName(), "MovenaGL::MGLStandardRenderContext");
  // A handle around a standard context casts to it; around the plain renderer it does not.
  MovenaGL::S3DRenderContext aroundStandard(standard.get());
  // The handles are declared after the unique_ptrs and so are destroyed first, while the contexts
  // they wrap still exist.
  MovenaGL::S3DRenderContext aroundPlain(plain.get());
  // The handle passes the query on to the context inside it, so the result is the wrapped pointer
  // and not the handle.
  EXPECT_EQ(aroundStandard.DynamicCast(BSL_RUNTIME_CLASS(MovenaGL::MGLStandardRenderContext)), standard.get());
  EXPECT_EQ(aroundPlain.DynamicCast(BSL_RUNTIME_CLASS(MovenaGL::MGLStandardRenderContext)), nullptr);
}

// Whether a paint buffer exists shows which way the hybrid constructor went: explicit hybrid mode
// makes one, while the default mode under an OpenGL default and the software mode do not.
TEST(RenderContextFactory, HybridModeConstructorAndDefaultHandle) {
  // Mode 1 gets a paint buffer even when the default is the software mode.
  MovenaGL::mglDefaultRenderMode = MovenaGL::renderModeSoftware;
  MovenaGL::S3DHybridRenderContext hybrid(MovenaGL::renderModeHybrid);
  EXPECT_NE(hybrid.GetPaintBuffer(), nullptr);
  EXPECT_NE(hybrid.DynamicCast(BSL_RUNTIME_CLASS(MovenaGL::MGLStandardRenderContext)), nullptr);
  // Set before the next constructor runs, since the default mode is resolved against this global.
  MovenaGL::mglDefaultRenderMode = MovenaGL::renderModeOpenGL;
  MovenaGL::S3DHybridRenderContext plainHandle(MovenaGL::renderModeDefault);
  EXPECT_EQ(plainHandle.GetPaintBuffer(), nullptr);
  EXPECT_NE(plainHandle.DynamicCast(BSL_RUNTIME_CLASS(MovenaGL::S3DOpenGLBufferedRenderer)), nullptr);
  // A handle made without arguments comes with an inner context of its own, here under the OpenGL
  // default set above.
  MovenaGL::S3DRenderContext handle;
  EXPECT_NE(handle.GetInnerContext(), nullptr);
  // A hybrid made for the software mode has no paint buffer: a plain handle around it.
  MovenaGL::S3DHybridRenderContext software(MovenaGL::renderModeSoftware);
  EXPECT_EQ(software.GetPaintBuffer(), nullptr);
  EXPECT_NE(software.DynamicCast(BSL_RUNTIME_CLASS(MovenaGL::S3DSoftwareBufferedRenderer)), nullptr);
  // Puts back the hybrid default, as the tests above do, so that the order of the tests does not
  // matter.
  MovenaGL::mglDefaultRenderMode = MovenaGL::renderModeHybrid;
}

}  // namespace
