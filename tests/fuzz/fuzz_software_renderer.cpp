// fuzz-libs: ruxal_movenagl ruxal_vm ruxal_media ruxal_system ruxal_base ruxal_sdl3
// Byte-driven scenes on the software buffered renderer over a 24 x 16 target with a z-buffer.
// The input is a list of operations, each an opcode byte followed by its operands:
//   0 triangle list: material byte, flags byte, triangle count byte, vertex count byte, then
//     per vertex 3 floats (raw bits: any value, not finite included), and when material bit 4
//     is set 2 texture floats, when bit 5 is set 2 colour words; then 3 index bytes per triangle
//     (indices may lie past the vertex count)
//   1 texture: one byte picks one of the textures (odd sizes, BGR, 24-bit, empty)
//   2 transparency: one byte (x 2)           3 clip range: 2 floats
//   4 lights: count byte, then per light kind byte, colour word, 4 floats
//   5 fog: colour word, 2 floats, on byte    6 rectangle: 4 bytes and a colour word
//   7 image: x byte, y byte                 8 clear: colour word
//   9 flush                                 10 camera: 3 floats of position
//   11 projection screen: 3 floats          12 strip: as 0 without indices
// Running out of bytes ends the list; Finish and Detach follow.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "common/movenagl/render/software/s3d_software_buffered_renderer.h"
#include "system/thread/system_locks.h"

namespace {

struct FuzzSoftReader {
  const uint8_t *data;
  size_t size, at = 0;
  bool More() const { return at < size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  uint32_t Word() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{Byte()} << (8 * i);
    return v;
  }
  float Float() {
    const uint32_t bits = Word();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
};

void FuzzSoftImage(MovenaGL::MGLImage *image, uint32_t format, uint32_t depth, uint32_t width, uint32_t height,
                   uint32_t seed) {
  MovenaGL::MGLImageBufferInfo info{};
  info.format = format;
  info.depth = depth;
  info.width = width;
  info.height = height;
  if (image->CreateBuffer(&info, 0, 1, 0) != 0) return;
  MovenaGL::MGLImageBufferInfo locked{};
  auto *pixels = static_cast<uint8_t *>(image->LockBuffer(&locked, MovenaGL::lockReadWrite, nullptr));
  if (pixels == nullptr) return;
  for (uint32_t y = 0; y < locked.height; ++y) {
    for (uint32_t x = 0; x < static_cast<uint32_t>(locked.pitchLine); ++x) {
      pixels[int64_t{y} * locked.pitchLine + x] = static_cast<uint8_t>(seed * 31 + x * 7 + y * 13);
    }
  }
  image->UnlockBuffer(MovenaGL::lockReadWrite);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  FuzzSoftReader in{data, size};
  MovenaGL::MGLImage target, zbuffer;
  FuzzSoftImage(&target, MovenaGL::formatARGB, 32, 24, 16, 1);
  FuzzSoftImage(&zbuffer, MovenaGL::formatZ, 32, 24, 16, 2);
  MovenaGL::MGLImage textures[5];
  FuzzSoftImage(&textures[0], MovenaGL::formatARGB, 32, 3, 5, 3);
  FuzzSoftImage(&textures[1], MovenaGL::formatBGR, 32, 7, 1, 4);
  FuzzSoftImage(&textures[2], MovenaGL::formatRGB, 24, 5, 3, 5);
  FuzzSoftImage(&textures[3], MovenaGL::formatARGB, 32, 16, 16, 6);
  MovenaGL::MGLImageObject *texture = &textures[0];
  std::vector<float> positions, normals, uv;
  std::vector<uint32_t> colours, indices;
  std::vector<std::unique_ptr<MovenaGL::S3DMaterial>> materials;
  {
    MovenaGL::S3DSoftwareBufferedRenderer renderer;
    const float screen[3] = {12, 8, 12};
    renderer.SetProjectionScreen(screen, 1.0, 1.0);
    renderer.AttachTargetImage(&target, &zbuffer, nullptr);
    renderer.Begin3DRenderer(0);
    for (int operations = 0; in.More() && operations < 64; ++operations) {
      switch (in.Byte() % 13) {
        case 0:
        case 12: {
          const bool strip = in.data[in.at - 1] % 13 == 12;
          const uint8_t materialBits = in.Byte();
          const uint8_t flags = in.Byte();
          const uint32_t triangles = in.Byte() % 8 + 1;
          const uint32_t vertices = strip ? triangles + 2 : in.Byte() % 12 + 1;
          // Recorded lists keep their material until the replay: every material lives to the end.
          materials.push_back(std::make_unique<MovenaGL::S3DMaterial>());
          MovenaGL::S3DMaterial &material = *materials.back();
          MovenaGL::SurfaceAttribute attribute = MovenaGL::DefaultSurfaceAttribute();
          attribute.flagsShading = (materialBits & 1 ? 2 : 0) | (materialBits & 2 ? 0x1000 : 0) |
                                   (materialBits & 4 ? 0x100 : 0) | (materialBits & 8 ? 0x400 : 0) |
                                   (flags & 1 ? 0x10000 : 0) | (flags & 2 ? 0x20000 : 0) | (flags & 4 ? 0x40000 : 0);
          attribute.colorBase = {0xFFFFFF ^ (uint32_t{flags} << 8), uint32_t{materialBits} << 16};
          attribute.nTransparency = static_cast<int32_t>(flags >> 3) * 16 - 32;
          attribute.nDeepness = (materialBits & 0x40) ? 300 : 0;
          attribute.nSpecular = (materialBits & 0x80) ? 256 : 0;
          material.SetSurfaceAttribute(attribute);
          material.SetTexture(texture, 0, 0, nullptr, 1.0f, 0.0f);
          positions.assign(uint64_t{vertices} * 4, 0.0f);
          uv.clear();
          colours.clear();
          for (uint32_t v = 0; v < vertices; ++v) {
            for (int k = 0; k < 3; ++k) positions[4 * v + k] = in.Float();
            if (materialBits & 0x10) {
              uv.push_back(in.Float());
              uv.push_back(in.Float());
            }
            if (materialBits & 0x20) {
              colours.push_back(in.Word());
              colours.push_back(in.Word());
            }
          }
          const float *uvData = uv.empty() ? nullptr : uv.data();
          const uint32_t *colourData = colours.empty() ? nullptr : colours.data();
          if (strip) {
            renderer.AddTriangleStrip(&material, 0, triangles, positions.data(), nullptr, uvData, colourData);
            renderer.Renderer().AddTriangleStrip(&material, 0, triangles, positions.data(), nullptr, uvData,
                                                 colourData);
            break;
          }
          indices.clear();
          for (uint32_t i = 0; i < 3 * triangles; ++i) indices.push_back(in.Byte() % (vertices + 2));
          renderer.AddIndexedPrimitiveList(&material, flags & 0x80 ? 2 : 0, 4, indices.size(), vertices,
                                           positions.data(), nullptr, uvData, colourData, indices.data());
          break;
        }
        case 1: {
          const uint8_t pick = in.Byte() % 5;
          texture = &textures[pick];
          break;
        }
        case 2: {
          static constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
          static constexpr double kOrigin[3] = {0, 0, 0};
          renderer.SetMatrixTransformation(kIdentity, kOrigin, nullptr, uint32_t{in.Byte()} * 2);
          break;
        }
        case 3: {
          const float zNear = in.Float(), zFar = in.Float();
          renderer.SetZClipRange(zNear, zFar);
          break;
        }
        case 4: {
          MovenaGL::Light lights[4] = {};
          const uint32_t count = in.Byte() % 5;
          for (uint32_t i = 0; i < count; ++i) {
            lights[i].typeLight = in.Byte() % 10;
            lights[i].rgbColor = in.Word();
            lights[i].fpBrightness = in.Float();
            lights[i].fpAttenuationPower = in.Float();
            lights[i].vecPosition[2] = in.Float();
            lights[i].vecDirection[0] = in.Float();
            lights[i].fpAngle = 0.5f;
            lights[i].fpGradation = 0.25f;
          }
          renderer.SetLightEntries(lights, count);
          break;
        }
        case 5: {
          const uint32_t colour = in.Word();
          const float fogNear = in.Float(), fogFar = in.Float();
          renderer.SetFog(colour, fogNear, fogFar);
          renderer.EnableFog(in.Byte() & 1);
          break;
        }
        case 6: {
          const int32_t x = static_cast<int8_t>(in.Byte()), y = static_cast<int8_t>(in.Byte());
          const int32_t w = in.Byte(), h = in.Byte();
          renderer.FillRectangle(x, y, w, h, in.Word(), 0, 0);
          break;
        }
        case 7: {
          MovenaGL::MGLPaintParam param{};
          param.ptPaintX = static_cast<int8_t>(in.Byte());
          param.ptPaintY = static_cast<int8_t>(in.Byte());
          renderer.DrawImage(&param, texture, nullptr);
          break;
        }
        case 8:
          renderer.FillClearTarget(in.Word(), 0);
          break;
        case 9:
          renderer.Flush();
          break;
        case 10: {
          static constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
          const double position[3] = {in.Float(), in.Float(), in.Float()};
          renderer.SetCamera(kIdentity, position);
          break;
        }
        case 11: {
          const float projection[3] = {in.Float(), in.Float(), in.Float()};
          renderer.SetProjectionScreen(projection, 1.0, 1.0);
          break;
        }
        default:
          break;
      }
    }
    renderer.End3DRenderer(0);
    renderer.Finish();
    renderer.DetachTargetImage();
  }
  return 0;
}
