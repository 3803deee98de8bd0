// The mesh builders' triangle lists drawn for real: each scene is recorded by the builders into
// a recording buffer, and its triangle lists are then handed to the software buffered renderer,
// which paints four billboards from a 2 x 2 atlas, a three-band ribbon and a capped tube, each on
// a 128 x 128 target, against golden pictures in tests/fixtures/mesh/ (each channel within 2). Set
// RUXAL_WRITE_MESH_GOLDEN=1 to write the pictures instead after a deliberate change.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/image/mgl_multi_image.h"
#include "common/movenagl/render/buffer/s3d_render_types.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "common/movenagl/render/software/s3d_software_buffered_renderer.h"
#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"
#include "mesh/mesh_list_buffer.h"
#include "mesh/mesh_vertex_buffer.h"
#include "system/thread/system_locks.h"
#include "tests/support/golden_png.h"

namespace {

using MovenaGL::S3DMeshShaper;

constexpr uint32_t kMeshGoldenSize = 128;

// A 32-bit image read back pixel by pixel (target and z-buffer).
struct MeshGoldenImage {
  MovenaGL::MGLImage image;
  MeshGoldenImage(uint32_t width, uint32_t height, uint32_t format) {
    MovenaGL::MGLImageBufferInfo info{};
    info.format = format;
    info.depth = 32;
    info.width = width;
    info.height = height;
    image.CreateBuffer(&info, 0, 1, 0);
  }
  std::vector<uint32_t> Pixels() {
    MovenaGL::MGLImageMemory *block = image.GetImageMemory();
    std::vector<uint32_t> all(block->info.width * block->info.height);
    for (uint32_t y = 0; y < block->info.height; ++y) {
      std::memcpy(&all[y * block->info.width], block->pixels + y * block->info.pitchLine, 4 * block->info.width);
    }
    return all;
  }
};

// A camera at the origin looking down +Z; a unit at depth 10 is 12.8 pixels.
struct MeshGoldenStage {
  MeshGoldenImage target{kMeshGoldenSize, kMeshGoldenSize, MovenaGL::formatARGB};
  MeshGoldenImage zbuffer{kMeshGoldenSize, kMeshGoldenSize, MovenaGL::formatZ};
  MovenaGL::S3DSoftwareBufferedRenderer renderer;

  MeshGoldenStage() {
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
    const float screen[3] = {64, 64, 128};
    renderer.SetProjectionScreen(screen, 1.0, 1.0);
    renderer.SetZClipRange(1.0, 100.0);
    renderer.AttachTargetImage(&target.image, &zbuffer.image, nullptr);
    renderer.FillClearTarget(0xFF182028, 0);
    renderer.Begin3DRenderer(0);
  }
  std::vector<uint32_t> Finish() {
    renderer.End3DRenderer(0);
    renderer.Finish();
    renderer.DetachTargetImage();
    return target.Pixels();
  }
};

// Hands the primitives a builder added to the renderer as triangle lists in one material.
void MeshGoldenDraw(MeshGoldenStage *stage, MovenaGL::S3DMaterial *material,
                    const mesh_test::MeshPrimitiveBuffer &buffer) {
  EXPECT_EQ(buffer.added.size(), 1u);
  for (const mesh_test::MeshPrimitiveBuffer::Primitive &p : buffer.added) {
    EXPECT_EQ(p.type, MovenaGL::primitiveTriangle);
    EXPECT_EQ(stage->renderer.AddIndexedPrimitiveList(material, p.flags, p.type, p.indexCount, p.vertexCount,
                                                      p.positions.data(), p.normals.data(), p.texCoords.data(),
                                                      p.colours.data(), p.indices.data()),
              0);
  }
}

// Lighting off, white base, black add: vertex colours pass through. Single-sided, so that a
// reversed winding shows.
void MakeMeshFlatMaterial(MovenaGL::S3DMaterial *material) {
  MovenaGL::SurfaceAttribute attribute = MovenaGL::DefaultSurfaceAttribute();
  attribute.flagsShading = MovenaGL::shadingSingleSidePlane;
  attribute.colorBase = {0xFFFFFF, 0};
  attribute.colorShade = {0, 0};
  attribute.nTransparency = 0;
  attribute.nDeepness = 0;
  material->SetSurfaceAttribute(attribute);
}

// Four 14 x 14 frames packed two by two into one 32 x 32 sheet. Each frame has its own colour
// and a white 4 x 4 mark in its top-left corner, so a flipped or turned quad shows.
void MakeMeshGoldenAtlas(MovenaGL::MGLMultiImage *atlas) {
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = 14;
  info.height = 14;
  ASSERT_EQ(atlas->CreateBuffer(&info, 0, 4, 0), 0);
  const uint32_t colours[4] = {0xFFE04030, 0xFF40C050, 0xFF3060E0, 0xFFE0C020};
  for (uint32_t f = 0; f < 4; ++f) {
    MovenaGL::MGLImageMemory *frame = atlas->GetFrameMemory(f);
    ASSERT_NE(frame, nullptr);
    for (uint32_t y = 0; y < 14; ++y) {
      for (uint32_t x = 0; x < 14; ++x) {
        const uint32_t v = (x < 4 && y < 4) ? 0xFFFFFFFF : (((x + y) % 7 == 0) ? 0xFF000000 : colours[f]);
        std::memcpy(frame->pixels + y * frame->info.pitchLine + 4 * x, &v, 4);
      }
    }
  }
  ASSERT_EQ(atlas->NormalizeFormat(0, 0, MovenaGL::normalizeFormatMergeAnimation, 32, 32), 0);
}

std::vector<uint32_t> MeshGoldenBillboards(bool straightIntoTheRenderer = false) {
  // The atlas and the lists (which keep the atlas reference the batch hands over) outlive the
  // renderer.
  MovenaGL::MGLMultiImage atlas;
  MakeMeshGoldenAtlas(&atlas);
  mesh_test::MeshListBuffer lists;
  MeshGoldenStage stage;
  constexpr MovenaGL::MGLMatrix3x4 identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
  const float view[3] = {0, 0, 0};
  // Centred on each frame, a third of a unit a pixel: 4.67 units, about 60 pixels at depth 10.
  const S3DMeshShaper::BillboardParams params{&atlas, 7, 7, 1.0f / 3, 1.0f / 3, 0, 0};
  const float positions[16] = {-2.5f, -2.5f, 10, 0, 2.5f, -2.5f, 10, 0, -2.5f, 2.5f, 10, 0, 2.5f, 2.5f, 10, 0};
  const uint64_t frames[4] = {0, 1, 2, 3};
  // The last one at half size, rolled a quarter turn (radians) about the view.
  const float scales[4] = {1, 1, 1, 0.5f};
  const float directions[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.5707964f};
  S3DMeshShaper shaper;
  if (straightIntoTheRenderer) {
    // The renderer keeps the atlas reference the batch hands over and deletes it when it
    // discards its recording, after its drawing threads have let go of the texture.
    EXPECT_EQ(shaper.AddBillboards(&stage.renderer, identity, view, 0, params, 4, positions, frames, nullptr,
                                   scales, directions, nullptr),
              0);
    return stage.Finish();
  }
  EXPECT_EQ(shaper.AddBillboards(&lists, identity, view, 0, params, 4, positions, frames, nullptr, scales,
                                 directions, nullptr),
            0);
  EXPECT_EQ(lists.lists.size(), 1u) << "frames of one atlas make one list";
  for (const mesh_test::MeshListBuffer::List &list : lists.lists) {
    // The atlas's own unlit material, two-sided as billboards are always drawn.
    EXPECT_EQ(stage.renderer.AddIndexedPrimitiveList(list.material, list.flags, MovenaGL::primitiveTriangle,
                                                     list.indices.size(), list.vertexCount, list.positions.data(),
                                                     list.normals.data(), list.texCoords.data(),
                                                     list.colours.data(), list.indices.data()),
              0);
  }
  return stage.Finish();
}

std::vector<uint32_t> MeshGoldenRibbon(bool throughAVertexBuffer = false) {
  MeshGoldenStage stage;
  MovenaGL::S3DMaterial material;
  MakeMeshFlatMaterial(&material);
  mesh_test::MeshPrimitiveBuffer buffer;
  // Centre band red, then green, then blue at the edges. Untextured, the renderer paints the
  // add colour of each pair (multiply, add).
  const uint32_t bands[6] = {0xFFFFFFFF, 0x00FF4040, 0xFFFFFFFF, 0x0040FF40, 0xFFFFFFFF, 0x004060FF};
  const float levels[3] = {0, 0.3f, 0.7f};
  S3DMeshShaper::RibbonParams params{};
  params.ribbonFlags = 0;
  params.uScale = 1;
  params.vScale = 0.1f;
  params.bandColors = bands;
  params.bandCount = 3;
  params.bandLevels = levels;
  // A gentle S across the picture, widening towards the end, in one plane facing the camera.
  const float points[16] = {-4.5f, -1, 10, 0, -1.5f, -2.5f, 10, 0, 1.5f, 1.5f, 10, 0, 4.5f, 0, 10, 0};
  const float widths[4] = {1.2f, 1.6f, 1.6f, 2.2f};
  const float view[3] = {0, 0, 1};  // the camera's line of sight
  EXPECT_EQ(S3DMeshShaper::AddBeamRibbon(&buffer, view, params, 4, points, widths, nullptr), 0);
  if (throughAVertexBuffer) {
    // The same triangles in a real vertex buffer, with their material, handed to the renderer
    // whole: it replays them as primitive lists.
    MovenaGL::S3DVertexBuffer vertices;
    for (const mesh_test::MeshPrimitiveBuffer::Primitive &p : buffer.added) {
      MovenaGL::PrimitiveBuffer storage{};
      EXPECT_EQ(vertices.AllocatePrimitiveBuffer(&storage, p.type, p.indexCount, p.vertexCount), 0);
      std::memcpy(storage.pvVertex, p.positions.data(), p.positions.size() * sizeof(float));
      std::memcpy(storage.pvNormal, p.normals.data(), p.normals.size() * sizeof(float));
      std::memcpy(storage.pvUVMap, p.texCoords.data(), p.texCoords.size() * sizeof(float));
      std::memcpy(storage.pColor, p.colours.data(), p.colours.size() * sizeof(uint32_t));
      std::memcpy(storage.pIndexedList, p.indices.data(), p.indices.size() * sizeof(uint32_t));
      EXPECT_EQ(vertices.AddPrimitiveBuffer(&material, p.flags, p.type, &storage, p.indexCount, p.vertexCount), 0);
    }
    EXPECT_EQ(stage.renderer.AddVertexBuffer(&material, 0, &vertices, 0, -1, 0, nullptr, nullptr), 0);
    return stage.Finish();
  }
  MeshGoldenDraw(&stage, &material, buffer);
  return stage.Finish();
}

std::vector<uint32_t> MeshGoldenTube() {
  MeshGoldenStage stage;
  // A sun and white ambient light: the surface's ambient level is its ambient light.
  MovenaGL::Light lights[2] = {};
  MovenaGL::Light &light = lights[0];
  light.typeLight = MovenaGL::lightTypeVector;
  light.rgbColor = 0x00FFFFFF;
  light.fpBrightness = 1.0f;
  light.vecDirection[0] = 0.5f;
  light.vecDirection[1] = 0.7f;
  light.vecDirection[2] = 0.6f;
  lights[1].typeLight = MovenaGL::lightTypeAmbient;
  lights[1].rgbColor = 0x00FFFFFF;
  lights[1].fpBrightness = 1.0f;
  stage.renderer.SetLightEntries(lights, 2);
  MovenaGL::S3DMaterial material;
  MovenaGL::SurfaceAttribute attribute = MovenaGL::DefaultSurfaceAttribute();
  // Lit and single-sided: the far side of the tube, and any reversed triangle, is culled.
  attribute.flagsShading = 2 | MovenaGL::shadingSingleSidePlane;
  attribute.colorBase = {0xFFFFFF, 0};
  attribute.colorShade = {0, 0};
  attribute.nAmbient = 48;
  attribute.nDiffusion = 256;
  attribute.nSpecular = 0;
  attribute.nTransparency = 0;
  attribute.nDeepness = 0;
  material.SetSurfaceAttribute(attribute);
  mesh_test::MeshPrimitiveBuffer buffer;
  S3DMeshShaper::TubeParams params{};
  params.tubeFlags = S3DMeshShaper::TubeTopCap | S3DMeshShaper::TubeTailCap;
  params.radius = 1.2f;
  params.ringVertexCount = 16;
  params.capRingCount = 4;
  params.uScale = 1;
  params.vScale = 0.1f;
  params.capV = 0.2f;
  // Untextured, the lit add colour is the surface's.
  params.color = 0xFFFFFFFF;
  params.addColor = 0x0060B0F0;
  // A bent tube: across, then away from the viewer and down.
  const float points[12] = {-3.5f, -1.5f, 12, 0, 0.5f, -1.0f, 11, 0, 2.5f, 2.5f, 14, 0};
  const float up[3] = {0, -1, 0};
  EXPECT_EQ(S3DMeshShaper::AddBeamTube(&buffer, params, up, 3, points, nullptr, nullptr, false), 0);
  MeshGoldenDraw(&stage, &material, buffer);
  return stage.Finish();
}

std::string MeshGoldenPath(const char *name) {
  return std::string(RUXAL_FIXTURE_DIR) + "/mesh/" + name;
}

void ExpectMeshGolden(const char *name, const std::vector<uint32_t> &scene) {
  const std::string path = MeshGoldenPath(name);
  if (golden_png::RewriteRequested("RUXAL_WRITE_MESH_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteARGB(path, kMeshGoldenSize, kMeshGoldenSize, scene)) << path;
  }
  const std::vector<uint32_t> golden = golden_png::ReadARGB(path, kMeshGoldenSize, kMeshGoldenSize);
  ASSERT_FALSE(golden.empty()) << path;
  ASSERT_EQ(scene.size(), golden.size());
  int differing = 0;
  for (size_t i = 0; i < scene.size(); ++i) {
    for (int c = 0; c < 4; ++c) {
      const int d = std::abs(static_cast<int>((scene[i] >> (8 * c)) & 0xFF) -
                             static_cast<int>((golden[i] >> (8 * c)) & 0xFF));
      if (d > 2) {
        if (++differing < 5) {
          ADD_FAILURE() << "pixel (" << i % kMeshGoldenSize << ", " << i / kMeshGoldenSize << "): " << std::hex
                        << scene[i] << " against " << golden[i];
        }
        break;
      }
    }
  }
  EXPECT_EQ(differing, 0) << path;
}

TEST(MeshGolden, FourBillboardsFromATwoByTwoAtlas) {
  ExpectMeshGolden("billboards.png", MeshGoldenBillboards());
}

TEST(MeshGolden, BillboardsDrawnStraightIntoTheRenderer) {
  ExpectMeshGolden("billboards.png", MeshGoldenBillboards(true));
}

TEST(MeshGolden, ThreeBandRibbon) { ExpectMeshGolden("ribbon.png", MeshGoldenRibbon()); }

TEST(MeshGolden, RibbonInAVertexBuffer) { ExpectMeshGolden("ribbon.png", MeshGoldenRibbon(true)); }

TEST(MeshGolden, CappedTube) { ExpectMeshGolden("tube.png", MeshGoldenTube()); }

}  // namespace
