// Drawing recorded primitives with the fixed-function pipeline of OpenGL ES 1 (client arrays,
// lights, materials and fog): the 3D renderer's path when no shader program is in use. It
// caches the material, pass and texture it applied last; ResetState forgets them whenever the
// renderer changes GL state behind its back, and the end of the image or material cached
// forgets them too (another made at the same address is not taken for it).
#pragma once

#include <GLES3/gl32.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "common/movenagl/image/mgl_image_end_scope.h"
#include "common/movenagl/image/mgl_image_end_watch.h"
#include "common/movenagl/pixel/mgl_vertex_functions.h"
#include "common/movenagl/render/context/s3d_render_context_types.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/material/s3d_material_end_watch.h"

namespace MovenaGL {

class MGLImageObject;
class MGLOpenGLContext;

class MGLOpenGLRenderingContext {
 public:
  MGLOpenGLRenderingContext() = default;
  virtual ~MGLOpenGLRenderingContext() = default;
  MGLOpenGLRenderingContext(const MGLOpenGLRenderingContext &) = delete;
  MGLOpenGLRenderingContext &operator=(const MGLOpenGLRenderingContext &) = delete;

  // 0 when drawn; 3 for a primitive without a material.
  virtual int32_t RenderBuffer(const S3DMaterial *material, int32_t type, uint64_t indexCount, uint64_t vertexCount,
                               const MGLVector4 *positions, const MGLVector4 *normals, const float *texCoords,
                               const Color3D *colours, const uint32_t *indices);
  void ApplyLights(const Light *entries, uint32_t count);
  void ApplyFog(uint32_t colour, float nearDepth, float farDepth);
  void EnableFog(bool on);
  // 0 when applied or unchanged, 3 when the back pass is not needed.
  int32_t ApplyMaterial(MGLOpenGLContext *context, const S3DMaterial *material, uint8_t pass);
  void BeginAddPass(MGLOpenGLContext *context);
  void EndAddPass(MGLOpenGLContext *context);
  void ResetState();
  // The texture resource bound for the image, or null.
  const void *SelectTexture(MGLImageObject *image);
  void SetTextureFilter(bool smooth);
  void SetTextureWrap(bool tiling);
  // The scope the cached image's and material's ends are heard in (a renderer drawing on
  // another thread gives its frame scope).
  void SetImageEndScope(const std::shared_ptr<MGLImageEndScope> &scope);
  // Forgets the cached material and texture without GL calls, so that they are applied afresh
  // (an image or material cached ended; the owner lets go of its images).
  void ForgetCached();

  // Written by the renderer; before each primitive the base opacity and the opacity alike (the
  // primitive's own), which applying its material reduces by the surface's transparency.
  bool lighting = false;
  bool smoothingAllowed = true;
  bool multiplierActive = false;
  bool addendActive = false;
  float multiplier[3] = {1, 1, 1};
  float addend[3] = {0, 0, 0};
  float baseOpacity = 1.0f;
  float opacity = 1.0f;

  // What was applied (for the renderer and tests).
  const S3DMaterial *GetAppliedMaterial() const { return material_.Get(); }
  uint8_t GetAppliedPass() const { return pass_; }
  const void *GetTexture() const { return texture_; }
  // Image pixels to the bound texture's coordinates: u = t[0] x + t[2] y + t[4], v = t[1] x + t[3] y + t[5].
  const float *GetTextureTransform() const { return transform_; }

 private:
  // The context of the render thread (the first of the process-wide list that is on it).
  static MGLOpenGLContext *RenderThreadContext();
  void DrawOnce(GLenum mode, uint64_t indexCount, uint64_t vertexCount, bool indexed);
  static void CachedImageEnded(void *owner, MGLImageEndWatch *) {
    static_cast<MGLOpenGLRenderingContext *>(owner)->ForgetCached();
  }
  static void CachedMaterialEnded(void *owner, S3DMaterialEndWatch *) {
    static_cast<MGLOpenGLRenderingContext *>(owner)->ForgetCached();
  }

  S3DMaterialEndWatch material_{this, &CachedMaterialEnded};
  uint8_t pass_ = 0;
  bool sourceAlpha_ = false;
  bool opaqueTexture_ = false;
  const SurfaceAttribute *surface_ = nullptr;
  // The base opacity the material was applied for and the opacity that made: a primitive of
  // the same material and base takes that opacity again, another base applies it afresh.
  float appliedBase_ = 1.0f;
  float appliedOpacity_ = 1.0f;
  MGLImageEndWatch image_{this, &CachedImageEnded};
  const void *texture_ = nullptr;
  float transform_[6] = {1, 0, 0, 1, 0, 0};
  std::vector<float> texCoords_;
  std::vector<float> addColours_;
  std::vector<float> mainColours_;
  std::vector<uint16_t> indices_;
};

}  // namespace MovenaGL
