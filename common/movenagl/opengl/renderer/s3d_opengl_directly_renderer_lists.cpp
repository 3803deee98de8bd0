// The immediate renderer's waiting triangle lists: consecutive single-pass lists that the plain
// program draws with the same state are gathered and sent as one draw, which costs the driver
// one draw's set-up instead of one per list. Their model-views may differ when the plain program
// takes one from each vertex: 2D images, each placed by its own, become one draw.
#include <cstring>

#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/renderer/s3d_opengl_directly_renderer.h"
#include "common/movenagl/opengl/shader/default/mgl_opengl_default_shader.h"
#include "common/movenagl/render/buffer/s3d_render_types.h"
#include "common/movenagl/render/material/s3d_material.h"

namespace MovenaGL {

namespace {

// The draw takes 16-bit indices where 32-bit ones are missing.
constexpr uint64_t kPendingListMaxVertices = 65536;

}  // namespace

bool S3DOpenGLDirectlyRenderer::JoinsPendingLists(const ListDraw &list) const {
  const PendingLists &p = pending_;
  if (p.drawer == nullptr || list.material != p.material || list.flags != p.flags) return false;
  // The same material object may come back changed.
  const SurfaceAttribute &surface = list.material->GetFrontSurface().attribute;
  if (std::memcmp(&surface, &p.surface, sizeof(surface)) != 0) return false;
  if (list.effect.rgbMul != p.effect.rgbMul || list.effect.rgbAdd != p.effect.rgbAdd) return false;
  if (list.transparency != p.transparency || FogEnabled() != p.fog) return false;
  if ((list.normals != nullptr) != p.normals || (list.texCoords != nullptr) != p.texCoords ||
      (list.colours != nullptr) != p.colours) {
    return false;
  }
  if (p.positions.size() + list.vertexCount > kPendingListMaxVertices) return false;
  MGLOpenGLContext *device = FindRenderThreadDevice();
  if (device == nullptr || device->GetCurrentProgram() != p.drawer || !p.drawer->HoldsMaterialState()) return false;
  if (!p.drawer->TakesVertexModelViews() && std::memcmp(list.modelView, p.modelView, sizeof(p.modelView)) != 0) {
    return false;
  }
  return p.drawer->PlainKindFits(list.colours, list.vertexCount);
}

void S3DOpenGLDirectlyRenderer::AppendPendingList(const ListDraw &list) {
  PendingLists &p = pending_;
  const uint32_t base = static_cast<uint32_t>(p.positions.size());
  if (base != 0 && std::memcmp(list.modelView, p.modelView, sizeof(p.modelView)) != 0) {
    PendingLists::ModelViewRun run{base, {}};
    // Columns, as the program's matrix input takes them.
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) run.columns[c * 4 + r] = list.modelView[r * 4 + c];
    }
    p.modelViewRuns.push_back(run);
    std::memcpy(p.modelView, list.modelView, sizeof(p.modelView));
  }
  p.positions.insert(p.positions.end(), list.positions, list.positions + list.vertexCount);
  if (p.normals) p.normalData.insert(p.normalData.end(), list.normals, list.normals + list.vertexCount);
  if (p.texCoords) {
    p.texCoordData.insert(p.texCoordData.end(), list.texCoords, list.texCoords + 2 * uint64_t{list.vertexCount});
  }
  if (p.colours) p.colourData.insert(p.colourData.end(), list.colours, list.colours + list.vertexCount);
  for (uint32_t i = 0; i < list.indexCount; ++i) {
    p.indices.push_back(base + (list.indices != nullptr ? list.indices[i] : i));
  }
}

bool S3DOpenGLDirectlyRenderer::StartPendingLists(MGLOpenGLDefaultShader *drawer, const ListDraw &list) {
  if (list.vertexCount > kPendingListMaxVertices) return false;
  PendingLists &p = pending_;
  p.drawer = drawer;
  p.material = list.material;
  std::memcpy(&p.surface, &list.material->GetFrontSurface().attribute, sizeof(p.surface));
  p.flags = list.flags;
  p.effect = list.effect;
  p.transparency = list.transparency;
  p.fog = FogEnabled();
  std::memcpy(p.modelView, list.modelView, sizeof(p.modelView));
  p.normals = list.normals != nullptr;
  p.texCoords = list.texCoords != nullptr;
  p.colours = list.colours != nullptr;
  p.positions.clear();
  p.normalData.clear();
  p.texCoordData.clear();
  p.colourData.clear();
  p.indices.clear();
  p.modelViewRuns.clear();
  AppendPendingList(list);
  return true;
}

void S3DOpenGLDirectlyRenderer::DrawPendingLists() {
  PendingLists &p = pending_;
  if (p.drawer == nullptr) return;
  MGLOpenGLDefaultShader *drawer = p.drawer;
  p.drawer = nullptr;
  // Lists of one model-view draw with the drawer's; otherwise every vertex gets its list's.
  const float *vertexModelViews = nullptr;
  if (!p.modelViewRuns.empty()) {
    const uint64_t count = p.positions.size();
    p.vertexModelViews.resize(count * 16);
    const float *columns = drawer->GetModelViewColumns();
    size_t next = 0;
    for (uint64_t v = 0; v < count; ++v) {
      if (next < p.modelViewRuns.size() && p.modelViewRuns[next].firstVertex == v) {
        columns = p.modelViewRuns[next++].columns;
      }
      std::memcpy(&p.vertexModelViews[v * 16], columns, 16 * sizeof(float));
    }
    vertexModelViews = p.vertexModelViews.data();
  }
  drawer->DrawClientPrimitives(p.flags, primitiveTriangle, static_cast<uint32_t>(p.indices.size()),
                               static_cast<uint32_t>(p.positions.size()), p.positions.data(),
                               p.normals ? p.normalData.data() : nullptr, p.texCoords ? p.texCoordData.data() : nullptr,
                               p.colours ? p.colourData.data() : nullptr, p.indices.data(), vertexModelViews);
}

}  // namespace MovenaGL
